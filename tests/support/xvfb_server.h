#pragma once

#include <QProcess>
#include <QString>

namespace tonkelin::test {

// An X server of a test's (or a benchmark's) own: Xvfb with one screen (1024x768 unless told)
// on the first free display of twenty from `firstDisplay`, stopped (SIGTERM, then waited
// for) when the object goes.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Stops a server left running first. False: no display could be had.
    bool start(int firstDisplay, const QString& screenSize = QStringLiteral("1024x768"));
    // Asks the server to end, as a session ending does; `stop()` waits for it.
    void terminate() { m_process.terminate(); }
    void stop();

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // ":N" of the last server started.
    const QString& display() const { return m_display; }

private:
    bool startOn(int display, const QString& screenSize);

    QProcess m_process;
    QString m_display;
};

}  // namespace tonkelin::test
