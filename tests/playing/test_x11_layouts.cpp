// The computer keys on a real X server. The same physical keys play the same notes on a US,
// a German, a French, a Dvorak and a Japanese layout; holding a key down lets the server
// repeat it without a second note; handing the keyboard to another application releases the
// held key.
//
// The test starts its own Xvfb on a free display and runs this executable twice more on the
// xcb platform: once as the program on a capturing MIDI sink, which prints every message it
// sends, and once as another application with a window of its own. xdotool types through the
// XTest extension into whichever window has the focus, as a keyboard does.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "app/app.h"
#include "platform/input/key_translation.h"
#include "tests/support/test_app.h"
#include "tests/support/test_clock.h"
#include "tests/support/xvfb_server.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

constexpr char kRoleVariable[] = "TONKELIN_X11_ROLE";
constexpr int kSkip = 77;
// How long the test waits for the program or a tool to show what it waits for: far longer
// than anything takes, even on a busy machine.
constexpr int kPatienceMs = 30000;

// One write each, so that the MIDI lines, printed on the mapper's thread, never break into
// another line.
void printLine(const QByteArray& line) {
    const QByteArray whole = line + '\n';
    std::fwrite(whole.constData(), 1, std::size_t(whole.size()), stdout);
    std::fflush(stdout);
}

// Prints "press" for every key-down that reaches a widget of the program. The program asks
// the server to repeat a held key as key-downs only, so a held key shows as many presses.
class RepeatReporter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) printLine("press");
        if (event->type() == QEvent::KeyRelease && receiver->isWidgetType() &&
            static_cast<QKeyEvent*>(event)->isAutoRepeat())
            printLine("repeat release");
        return false;
    }
};

// The program, as started by main, on a sink that prints each message as "midi %06x".
int runProgram(int argc, char** argv) {
    QApplication application(argc, argv);
    if (platformScanCodes() != ScanCodes::Xkb) {
        std::fprintf(stderr, "the platform reports no XKB keycodes\n");
        return 2;
    }
    test::TestClock clock{0};
    MidiCapture capture{&clock};
    FakeWindowPlacement placement;
    capture.setOnSend([](std::uint32_t packed) {
        printLine(QByteArray("midi ") + QByteArray::number(packed, 16).rightJustified(6, '0'));
    });
    App app(Environment{capture, clock, placement});
    RepeatReporter repeats;
    application.installEventFilter(&repeats);
    app.Form_Load();
    if (!QTest::qWaitForWindowExposed(&app.form())) return 3;
    printLine("window " + QByteArray::number(app.form().winId()));
    return application.exec();
}

int runOtherApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("another application"));
    window.resize(200, 100);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 3;
    printLine("window " + QByteArray::number(window.winId()));
    return application.exec();
}

QString formatted(const std::vector<std::uint32_t>& messages) {
    QStringList parts;
    for (std::uint32_t m : messages) parts << QString::number(m, 16).rightJustified(6, '0');
    return parts.join(' ');
}

}  // namespace

class X11LayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sameKeysPlayOnEveryLayout_data();
    void sameKeysPlayOnEveryLayout();
    void holdingAKeyRepeatsNoNote();
    void aHeldKeySoundsOnceAcrossALayoutChange();
    void anotherApplicationTakingTheKeyboardReleasesHeldKeys();

private:
    QProcessEnvironment childEnvironment(const char* role) const;
    // Starts this executable in a role; returns the id of the window that it shows.
    QString startChild(QProcess& process, const char* role, QByteArray* rest = nullptr);
    bool run(const QString& program, const QStringList& args);
    bool xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args); }
    bool focus(const QString& window);
    // Reads the program's output until `count` MIDI messages have come, or half a minute has
    // passed.
    std::vector<std::uint32_t> readMidi(std::size_t count);
    // Reads the program's output until it has reported `count` key-downs in all, or half a
    // minute has passed.
    void readPresses(int count);
    void readOutput(int waitMs);

    XvfbServer m_xvfb;
    QProcess m_program;
    QProcess m_other;
    QString m_programWindow;
    QString m_otherWindow;
    QByteArray m_pending;
    std::vector<std::uint32_t> m_midi;
    int m_presses = 0;
    int m_repeatReleases = 0;
};

QProcessEnvironment X11LayoutsTest::childEnvironment(const char* role) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    if (role) env.insert(QString::fromLatin1(kRoleVariable), QString::fromLatin1(role));
    return env;
}

QString X11LayoutsTest::startChild(QProcess& process, const char* role, QByteArray* rest) {
    process.setProcessEnvironment(childEnvironment(role));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(), {});
    if (!process.waitForStarted(kPatienceMs)) return {};
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kPatienceMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
        int start = 0;
        for (int end; (end = out.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArray line = out.mid(start, end - start);
            if (!line.startsWith("window ")) continue;
            // What the child printed before and after, for the caller to read.
            if (rest) *rest = out.left(start) + out.mid(end + 1);
            return QString::fromLatin1(line.mid(7).trimmed());
        }
    }
    qWarning("%s did not start: %s %s", role, out.constData(),
             process.readAllStandardError().constData());
    return {};
}

bool X11LayoutsTest::run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(childEnvironment(nullptr));
    p.start(program, args);
    if (!p.waitForFinished(kPatienceMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool X11LayoutsTest::focus(const QString& window) {
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void X11LayoutsTest::readOutput(int waitMs) {
    m_program.waitForReadyRead(waitMs);
    m_pending += m_program.readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("midi ")) m_midi.push_back(line.mid(5).toUInt(nullptr, 16));
        if (line == "press") ++m_presses;
        if (line == "repeat release") ++m_repeatReleases;
    }
}

std::vector<std::uint32_t> X11LayoutsTest::readMidi(std::size_t count) {
    QElapsedTimer timer;
    timer.start();
    while (m_midi.size() < count && timer.elapsed() < kPatienceMs &&
           m_program.state() == QProcess::Running)
        readOutput(50);
    std::vector<std::uint32_t> messages;
    messages.swap(m_midi);
    return messages;
}

void X11LayoutsTest::readPresses(int count) {
    QElapsedTimer timer;
    timer.start();
    while (m_presses < count && timer.elapsed() < kPatienceMs &&
           m_program.state() == QProcess::Running)
        readOutput(50);
}

void X11LayoutsTest::initTestCase() {
    // A display of its own, away from the low numbers that desktops and other tests use.
    const int first = 600 + int(QCoreApplication::applicationPid() % 300);
    QVERIFY2(m_xvfb.start(first), "Xvfb did not start");
    qInfo("Xvfb on display %s", qPrintable(m_xvfb.display()));
    QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}));

    m_otherWindow = startChild(m_other, "other");
    QVERIFY(!m_otherWindow.isEmpty());
    m_programWindow = startChild(m_program, "program", &m_pending);
    QVERIFY(!m_programWindow.isEmpty());
    QVERIFY(focus(m_programWindow));
    // Start-up's program change.
    QCOMPARE(formatted(readMidi(1)), QStringLiteral("0000c0"));
}

void X11LayoutsTest::cleanupTestCase() {
    for (QProcess* p : {&m_program, &m_other}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_xvfb.stop();
}

void X11LayoutsTest::init() {
    // What a failed test left unread is not the next test's.
    readOutput(0);
    m_midi.clear();
}

void X11LayoutsTest::sameKeysPlayOnEveryLayout_data() {
    QTest::addColumn<QStringList>("layout");  // the arguments of setxkbmap
    // The keysyms at the places of Z S X D C V G B H N J M , L . ; / on this layout.
    QTest::addColumn<QStringList>("pianoKeys");
    // The keysyms at the places of A, F, K, 1, space, '=' and the apostrophe: no note.
    QTest::addColumn<QStringList>("silentKeys");
    auto keys = [](const char* list) { return QString::fromLatin1(list).split(' '); };
    QTest::newRow("US") << keys("us")
                        << keys("z s x d c v g b h n j m comma l period semicolon slash")
                        << keys("a f k 1 space equal apostrophe");
    QTest::newRow("German") << keys("de")
                            << keys("y s x d c v g b h n j m comma l period odiaeresis minus")
                            << keys("a f k 1 space ssharp adiaeresis");
    QTest::newRow("French") << keys("fr")
                            << keys("w s x d c v g b h n j comma semicolon l colon m exclam")
                            << keys("q f k ampersand space equal ugrave");
    QTest::newRow("US Dvorak") << keys("us -variant dvorak")
                               << keys("semicolon o q e j k i x d b h m w n v s z")
                               << keys("a u t 1 space bracketright minus");
    QTest::newRow("Japanese") << keys("jp")
                              << keys("z s x d c v g b h n j m comma l period semicolon slash")
                              << keys("a f k 1 space asciicircum colon");
}

void X11LayoutsTest::sameKeysPlayOnEveryLayout() {
    QFETCH(QStringList, layout);
    QFETCH(QStringList, pianoKeys);
    QFETCH(QStringList, silentKeys);
    QVERIFY(run(QStringLiteral("setxkbmap"), layout));
    QVERIFY(focus(m_programWindow));

    QVERIFY(xdotool(QStringList{"key", "--delay", "20"} + pianoKeys));
    std::vector<std::uint32_t> expected;
    for (int note = 60; note <= 76; ++note) {
        expected.push_back(on(note));
        expected.push_back(off(note));
    }
    QCOMPARE(formatted(readMidi(expected.size())), formatted(expected));

    // The other keys play nothing: only the C typed after them is heard.
    QVERIFY(
        xdotool(QStringList{"key", "--delay", "20"} + silentKeys + QStringList{pianoKeys.front()}));
    QCOMPARE(formatted(readMidi(2)), formatted({on(60), off(60)}));
}

void X11LayoutsTest::holdingAKeyRepeatsNoNote() {
    QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}));
    QVERIFY(focus(m_programWindow));
    m_presses = 0;
    m_repeatReleases = 0;
    QVERIFY(xdotool({"keydown", "x"}));
    QCOMPARE(formatted(readMidi(1)), formatted({on(62)}));
    // Held until the server has repeated it five times.
    readPresses(6);
    QVERIFY2(m_presses >= 6, qPrintable(QStringLiteral("%1 presses").arg(m_presses)));
    QVERIFY(xdotool({"keyup", "x"}));
    QVERIFY(xdotool({"key", "c"}));
    QCOMPARE(formatted(readMidi(3)), formatted({off(62), on(64), off(64)}));
    // The first press, at least five repeats and the press of C; no repeat arrives
    // as a release-press pair.
    QVERIFY2(m_presses >= 7, qPrintable(QStringLiteral("%1 presses").arg(m_presses)));
    QCOMPARE(m_repeatReleases, 0);
}

// A key held while the layout changes: its key-downs without a key-up between, from the
// server's repeat, from a second press and under the new layout, sound it once, and its
// release ends it. Typing straight after a change of layout plays every key once.
void X11LayoutsTest::aHeldKeySoundsOnceAcrossALayoutChange() {
    QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
    QVERIFY(focus(m_programWindow));
    // The key right of the full stop: minus on the German layout, exclam on the French one.
    QVERIFY(xdotool({"keydown", "minus"}));
    QCOMPARE(formatted(readMidi(1)), formatted({on(76)}));
    m_presses = 0;
    QVERIFY(xdotool({"keydown", "minus"}));
    readPresses(1);
    QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}));
    const int pressesBefore = m_presses;
    QVERIFY(xdotool({"keydown", "exclam"}));
    readPresses(pressesBefore + 1);
    QVERIFY2(m_presses > pressesBefore, "the key-down under the new layout never came");
    QVERIFY(xdotool({"keyup", "exclam"}));
    QCOMPARE(formatted(readMidi(1)), formatted({off(76)}));

    const std::vector<std::uint32_t> german = {on(60),  off(60), on(62),  off(62), on(64),
                                               off(64), on(71),  off(71), on(76),  off(76)};
    const std::vector<std::uint32_t> french = {on(60),  off(60), on(62),  off(62), on(64),
                                               off(64), on(75),  off(75), on(76),  off(76)};
    for (int round = 1; round <= 5; ++round) {
        QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
        QVERIFY(xdotool({"key", "--delay", "30", "y", "x", "c", "m", "minus"}));
        QCOMPARE(formatted(readMidi(german.size())), formatted(german));
        QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}));
        QVERIFY(xdotool({"key", "--delay", "30", "w", "x", "c", "m", "exclam"}));
        QCOMPARE(formatted(readMidi(french.size())), formatted(french));
    }
    // Nothing else came: the next key's messages are the next ones.
    QVERIFY(xdotool({"key", "w"}));
    QCOMPARE(formatted(readMidi(2)), formatted({on(60), off(60)}));
}

void X11LayoutsTest::anotherApplicationTakingTheKeyboardReleasesHeldKeys() {
    QVERIFY(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}));
    QVERIFY(focus(m_programWindow));
    QVERIFY(xdotool({"keydown", "z"}));
    QVERIFY(xdotool({"keydown", "b"}));
    QCOMPARE(formatted(readMidi(2)), formatted({on(60), on(67)}));
    QVERIFY(focus(m_otherWindow));
    QCOMPARE(formatted(readMidi(2)), formatted({off(60), off(67)}));
    // The key-ups go to the other application.
    QVERIFY(xdotool({"keyup", "z"}));
    QVERIFY(xdotool({"keyup", "b"}));
    QVERIFY(focus(m_programWindow));
    QVERIFY(xdotool({"key", "m"}));
    QCOMPARE(formatted(readMidi(2)), formatted({on(71), off(71)}));
}

int main(int argc, char** argv) {
    const QByteArray role = qgetenv(kRoleVariable);
    if (role == "program") return runProgram(argc, argv);
    if (role == "other") return runOtherApplication(argc, argv);

    QCoreApplication application(argc, argv);
    for (const char* tool : {"Xvfb", "xdotool", "setxkbmap"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("SKIP: %s is not installed\n", tool);
            return kSkip;
        }
    }
    X11LayoutsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_layouts.moc"
