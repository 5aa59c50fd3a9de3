#pragma once

#include <QByteArray>
#include <optional>

#include "app/application_id.h"

class QApplication;

namespace tonkelin {

// Chooses the windowing system before the application object exists: under Wayland with
// XWayland at hand X11, where a window may be centred and kept on top; Wayland when it is all
// there is; an explicit platform choice wins. Returns the toolkit platform asked for (empty:
// the toolkit's own choice), or nothing when there is nowhere to show the window, after one
// line on standard error that says what is missing.
std::optional<QByteArray> chooseWindowingSystem();

// Names and desktop integration of the application object.
void setUpApplication(QApplication& application);

}  // namespace tonkelin
