// Playback on the real clock: the whole program on the steady tick count and the event
// loop's own yield, recorded and played with real key events and real clicks. Each line goes
// out in take order and not before its time, the waits end by themselves without spinning,
// and a click on Stop during a wait ends the playback at once.
#include <time.h>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "tests/support/test_app.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

// A wait that never wakes by itself is ended by this timer instead of hanging the test; it
// fires only long after every line of the takes here is due.
constexpr int kRescueMs = 5000;
// How late a line may go out on a busy machine.
constexpr std::uint32_t kLateLimitMs = 1000;

// Processor time of this thread, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The program as main() builds it, on a capturing sink and a fake window manager: the steady
// tick count, and the event loop's yield since the environment names none.
struct SteadyApp {
    SteadyApp() {
        app.Form_Load();
        QApplication::setActiveWindow(&app.form());
        if (!QTest::qWaitForWindowExposed(&app.form())) qFatal("the window was never shown");
        if (!QTest::qWaitFor([this] { return capture.opens() > 0; }, int(kFlushLimit.count())))
            qFatal("the MIDI mapper never began: the window's first paint did not start it");
    }
    Form1& form() { return app.form(); }
    Recorder& recorder() { return app.recorder(); }
    std::uint32_t now() { return ticks.GetTickCount(); }

    // Real key events to the key button that has the focus.
    void press(Qt::Key key) { QTest::keyPress(QApplication::focusWidget(), key); }
    void release(Qt::Key key) { QTest::keyRelease(QApplication::focusWidget(), key); }
    void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    // Waits until the mapper has passed on to the sink all it was handed; the sink stamps each
    // message as it arrives.
    void flush() {
        if (!app.winmm().flush(kFlushLimit)) qFatal("the MIDI mapper did not pass its messages on");
    }
    // Lets the window run until the tick count is `ms` past `from`.
    void runUntil(std::uint32_t from, std::uint32_t ms) {
        QVERIFY(QTest::qWaitFor([&] { return now() - from >= ms; }, int(ms) + 60000));
    }

    SteadyTickSource ticks;
    MidiCapture capture{&ticks};
    FakeWindowPlacement placement;
    // No time limit: only the window's start begins the mapper.
    App app{Environment{capture, ticks, placement, nullptr, {}, std::nullopt}};
};

}  // namespace

class PlaybackWaitTest : public QObject {
    Q_OBJECT
private slots:
    void linesGoOutAtTheirTimes();
    void stopClickEndsThePlaybackAtOnce();
};

void PlaybackWaitTest::linesGoOutAtTheirTimes() {
    SteadyApp t;
    Form1& f = t.form();
    Recorder& r = t.recorder();
    // Silence before the first note; a release and the next press at one moment.
    t.click(f.Command2(0));
    const std::uint32_t recorded = r.recStartTick;
    t.runUntil(recorded, 200);
    t.press(Qt::Key_Z);
    t.runUntil(recorded, 500);
    t.release(Qt::Key_Z);
    t.press(Qt::Key_X);
    t.runUntil(recorded, 800);
    t.release(Qt::Key_X);
    t.click(f.Command2(1));
    const QStringList take = r.take().lines();
    QCOMPARE(take.size(), 4);

    int rescues = 0;
    QTimer rescue;
    connect(&rescue, &QTimer::timeout, [&] { ++rescues; });
    rescue.start(int(parseTakeLine(take.back()).time) + kRescueMs);
    t.flush();
    t.capture.clear();
    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    t.click(f.Command2(2));
    const double cpuMs = threadCpuMs() - cpuBefore;
    const qint64 wallMs = wall.elapsed();

    QVERIFY2(rescues == 0, "a wait did not end by itself at its line's time");
    const std::vector<std::uint32_t> lines = {on(60), off(60), on(62), off(62)};
    std::vector<std::uint32_t> expected = lines;
    for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    t.flush();
    QCOMPARE(t.capture.packed(), expected);
    for (int i = 0; i < take.size(); ++i) {
        const std::uint32_t due = parseTakeLine(take[i]).time;
        const std::uint32_t sentAt = t.capture.messages()[size_t(i)].tick - r.recStartTick;
        QVERIFY2(sentAt >= due && sentAt <= due + kLateLimitMs,
                 qPrintable(QStringLiteral("line %1, due at %2 ms, went out at %3 ms")
                                .arg(take[i])
                                .arg(due)
                                .arg(sentAt)));
    }
    // A sleeping wait takes next to no processor time; a spinning one keeps a core busy.
    QVERIFY2(cpuMs <= 10 + wallMs / 4.0,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(cpuMs).arg(wallMs)));
    QCOMPARE(r.recMode, Recorder::kIdle);
    QVERIFY(f.Command2(2)->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));
}

// The click on Stop is handled inside the wait for the release, long before that is due: the
// release is dropped and the playback ends then, with the stop's note-offs and the closing
// ones.
void PlaybackWaitTest::stopClickEndsThePlaybackAtOnce() {
    SteadyApp t;
    Form1& f = t.form();
    Recorder& r = t.recorder();
    constexpr std::uint32_t kReleaseMs = 2000;
    constexpr int kStopMs = 100;
    t.click(f.Command2(0));
    const std::uint32_t recorded = r.recStartTick;
    t.press(Qt::Key_Z);
    t.runUntil(recorded, kReleaseMs);
    t.release(Qt::Key_Z);
    t.click(f.Command2(1));
    QCOMPARE(r.take().count(), 2);
    const std::uint32_t releaseDue = parseTakeLine(r.take().line(1)).time;
    QVERIFY(releaseDue >= kReleaseMs);

    bool stopped = false;
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, [&] {
        QCOMPARE(r.recMode, Recorder::kPlaying);
        stopped = true;
        t.click(f.Command2(1));
    });
    stop.start(kStopMs);
    t.flush();
    t.capture.clear();
    t.click(f.Command2(2));
    const std::uint32_t endedAt = t.now() - r.recStartTick;

    QVERIFY(stopped);
    QVERIFY2(endedAt < releaseDue,
             qPrintable(QStringLiteral("the playback ended %1 ms after its start").arg(endedAt)));
    std::vector<std::uint32_t> expected = {on(60)};
    for (int i = 0; i < 2; ++i)
        for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    t.flush();
    QCOMPARE(t.capture.packed(), expected);
    QCOMPARE(r.recMode, Recorder::kIdle);
    QVERIFY(f.Command2(2)->isEnabled());
}

QTEST_MAIN(PlaybackWaitTest)
#include "test_playback_wait.moc"
