#include "tests/support/xvfb_server.h"

#include <QElapsedTimer>
#include <QFile>

namespace tonkelin::test {

namespace {

// Far longer than a start takes, even on a busy machine.
constexpr int kPatienceMs = 30000;
constexpr int kDisplaysTried = 20;

}  // namespace

bool XvfbServer::start(int firstDisplay, const QString& screenSize) {
    stop();
    m_display.clear();
    for (int display = firstDisplay; display < firstDisplay + kDisplaysTried; ++display) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) continue;
        if (startOn(display, screenSize)) return true;
    }
    return false;
}

bool XvfbServer::startOn(int display, const QString& screenSize) {
    // Xvfb writes the display's number to the descriptor given once it takes connections, and
    // ends at once if the display is taken. It keeps its state when its last client leaves: a
    // reset would drop the keyboard layout set for the program, and turn away a client
    // connecting meanwhile.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral(":%1").arg(display), QStringLiteral("-displayfd"), QStringLiteral("1"),
         QStringLiteral("-screen"), QStringLiteral("0"), screenSize + QStringLiteral("x24"),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(kPatienceMs)) return false;
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.contains('\n') && timer.elapsed() < kPatienceMs &&
           m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        number += m_process.readAllStandardOutput();
    }
    if (number.trimmed() == QByteArray::number(display)) {
        m_display = QStringLiteral(":%1").arg(display);
        return true;
    }
    stop();
    return false;
}

void XvfbServer::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

}  // namespace tonkelin::test
