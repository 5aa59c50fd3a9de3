/*
 * Runs a stack-allocated box in a nested event loop, so timers and queued signals still arrive
 * meanwhile.
 */
#include "ui/take_limit_message.h"

#include <QMessageBox>

#include "ui/layout.h"

namespace tonkelin {

void showTakeLimitMessage(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, kTakeLimitText, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tonkelin
