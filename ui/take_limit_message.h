#pragma once

class QWidget;

namespace tonkelin {

// The take limit's message box over the window: modal, OK only, no icon. Returns when the
// user has closed it.
void showTakeLimitMessage(QWidget* parent);

}  // namespace tonkelin
