#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>

#include "platform/midi/winmm.h"

namespace tonkelin::test {

// Runs the window's event loop until the mapper has passed on all it was handed, at most
// `limit`: right after Form_Load the mapper has not begun, and begins only once the loop has
// drawn the window. False when that did not happen in time.
inline bool runUntilMapperCaughtUp(Winmm& winmm, std::chrono::milliseconds limit) {
    QElapsedTimer waited;
    waited.start();
    while (!winmm.flush(std::chrono::milliseconds(0))) {
        if (waited.elapsed() >= limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace tonkelin::test
