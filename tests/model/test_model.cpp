// Random real events against the reference model: the program must do what the model does,
// event by event, for every seed. Its MIDI goes the one way the program has, through the
// mapper's thread to a capturing sink (see Replayer).

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <cstdlib>

#include "tests/model/model.h"
#include "tests/model/random_driver.h"
#include "tests/model/replayer.h"
#include "tests/support/message_box_closer.h"
#include "tests/support/test_app.h"

using namespace tonkelin;
using namespace tonkelin::model;

namespace {

constexpr std::uint64_t kDefaultSeed = 20241220;
constexpr std::uint64_t kDefaultEvents = 200000;
// A run is one start of the program, ended by closing its window. A run of this length takes
// seconds in a plain build and about a minute with the sanitizers on a busy machine.
constexpr std::uint64_t kEventsPerRun = 30000;
// The test functions that share the events out.
constexpr int kParts = 8;
// Unless the event count is given, the parts after the first half are left out once the test
// has run this long: a slow machine (a sanitizer build on a busy one) still plays 100,000
// events and ends in good time.
constexpr int kAlwaysPlayedParts = 4;
constexpr qint64 kTimeBudgetMs = 240000;

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) return fallback;
    bool ok = false;
    const qulonglong n = value.toULongLong(&ok, 0);
    return ok ? n : fallback;
}

std::uint64_t runSeed(std::uint64_t seed, std::uint64_t run) {
    return seed * 0x9E3779B97F4A7C15ull + run;
}

}  // namespace

class ModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomEventsFollowTheModel1_data() { partRows(0); }
    void randomEventsFollowTheModel1() { playRun(); }
    void randomEventsFollowTheModel2_data() { partRows(1); }
    void randomEventsFollowTheModel2() { playRun(); }
    void randomEventsFollowTheModel3_data() { partRows(2); }
    void randomEventsFollowTheModel3() { playRun(); }
    void randomEventsFollowTheModel4_data() { partRows(3); }
    void randomEventsFollowTheModel4() { playRun(); }
    void randomEventsFollowTheModel5_data() { partRows(4); }
    void randomEventsFollowTheModel5() { playRun(); }
    void randomEventsFollowTheModel6_data() { partRows(5); }
    void randomEventsFollowTheModel6() { playRun(); }
    void randomEventsFollowTheModel7_data() { partRows(6); }
    void randomEventsFollowTheModel7() { playRun(); }
    void randomEventsFollowTheModel8_data() { partRows(7); }
    void randomEventsFollowTheModel8() { playRun(); }
    void aDivergenceIsReported_data();
    void aDivergenceIsReported();
    void mouseReleaseAfterTheLimitBox_data();
    void mouseReleaseAfterTheLimitBox();

private:
    void partRows(int part);
    void playRun();

    QElapsedTimer m_started;
};

void ModelTest::initTestCase() {
    // Runs end by closing the window; later runs open a new one.
    QApplication::setQuitOnLastWindowClosed(false);
    m_started.start();
}

// The events are shared out among a few test functions, each a few runs, one row per run, so
// that no test function runs long. Each run plays its events with a seed of its own, derived
// from the base seed, so any row can be repeated alone.
void ModelTest::partRows(int part) {
    // Qt Test's watchdog goes on timing from one test function into the next unless its
    // thread gets to run in between; this pause, before the function starts, gives it that.
    QThread::msleep(250);
    QTest::addColumn<int>("part");
    QTest::addColumn<qulonglong>("run");
    QTest::addColumn<qulonglong>("events");
    const std::uint64_t seed = fromEnvironment("TONKELIN_MODEL_SEED", kDefaultSeed);
    const std::uint64_t total = fromEnvironment("TONKELIN_MODEL_EVENTS", kDefaultEvents);
    if (part == 0) {
        qInfo(
            "model seed %llu (TONKELIN_MODEL_SEED), %llu events (TONKELIN_MODEL_EVENTS) in %d "
            "parts%s",
            static_cast<unsigned long long>(seed), static_cast<unsigned long long>(total), kParts,
            qEnvironmentVariableIsSet("TONKELIN_MODEL_EVENTS")
                ? ""
                : ", the second half only while the test has run less than 240 s");
    }
    const std::uint64_t share = (total + kParts - 1) / kParts;
    const std::uint64_t runsPerPart = (share + kEventsPerRun - 1) / kEventsPerRun;
    const std::uint64_t first = std::min(total, part * share);
    const std::uint64_t last = std::min(total, first + share);
    std::uint64_t run = part * runsPerPart;
    for (std::uint64_t begin = first; begin < last; begin += kEventsPerRun, ++run) {
        QTest::addRow("run %llu", static_cast<unsigned long long>(run))
            << part << qulonglong(run) << qulonglong(std::min(kEventsPerRun, last - begin));
    }
    if (first == last) QTest::newRow("no events left") << part << qulonglong(0) << qulonglong(0);
}

void ModelTest::playRun() {
    QFETCH(int, part);
    QFETCH(qulonglong, run);
    QFETCH(qulonglong, events);
    if (events == 0) QSKIP("the earlier parts play every event");
    const std::uint64_t seed = fromEnvironment("TONKELIN_MODEL_SEED", kDefaultSeed);
    const std::uint64_t total = fromEnvironment("TONKELIN_MODEL_EVENTS", kDefaultEvents);
    if (part >= kAlwaysPlayedParts && !qEnvironmentVariableIsSet("TONKELIN_MODEL_EVENTS") &&
        m_started.elapsed() > kTimeBudgetMs) {
        QSKIP(qPrintable(QStringLiteral("the test has run for %1 s, a slow machine; "
                                        "TONKELIN_MODEL_EVENTS=%2 plays this run too")
                             .arg(m_started.elapsed() / 1000)
                             .arg(total)));
    }
    const QString name = QStringLiteral(
                             "seed %1, run %2 (TONKELIN_MODEL_SEED=%1 TONKELIN_MODEL_EVENTS=%3 "
                             "test_model '%4:run %2' repeats it)")
                             .arg(seed)
                             .arg(run)
                             .arg(total)
                             .arg(QString::fromLatin1(QTest::currentTestFunction()));

    // One start of the program, ended by closing its window.
    test::TestApp t;
    RandomDriver driver(runSeed(seed, run), t.clock.GetTickCount());
    Replayer replayer(t, driver.model(), name);

    // Start-up, before any event.
    Node start;
    start.event.kind = EventKind::Clock;
    driver.model().apply(start);
    QVERIFY2(replayer.play(start), qPrintable(replayer.failure()));

    while (driver.events() < events) {
        Node node;
        driver.next(node);
        QVERIFY2(replayer.play(node), qPrintable(replayer.failure()));
        driver.model().dropMidiBefore(replayer.midiChecked());
    }
    while (!driver.model().closed()) {
        Node node;
        driver.finish(node);
        QVERIFY2(replayer.play(node), qPrintable(replayer.failure()));
    }
    QCOMPARE(t.capture.closes(), 1);
    QVERIFY(!t.capture.isOpen());
    qInfo(
        "%s: %llu events; %d playbacks with %d yields and %d events in them; take limit "
        "reached %d times, %d events in its box",
        qPrintable(name), static_cast<unsigned long long>(driver.events()), driver.playbacks(),
        driver.yields(), driver.yieldEvents(), driver.limitsReached(), driver.boxEvents());
}

// The comparison catches a program that does other than the model says.
void ModelTest::aDivergenceIsReported_data() {
    QTest::addColumn<int>("tamper");
    QTest::addColumn<QString>("reported");
    QTest::newRow("key colour") << 0 << QStringLiteral("colour of Command1(12)");
    QTest::newRow("note sent") << 1 << QStringLiteral("MIDI message 1");
    QTest::newRow("held keys") << 2 << QStringLiteral("keyState");
    QTest::newRow("staff") << 3 << QStringLiteral("staff panel");
}

void ModelTest::aDivergenceIsReported() {
    QFETCH(int, tamper);
    QFETCH(QString, reported);
    test::TestApp t;
    RandomDriver driver(1, t.clock.GetTickCount());
    Replayer replayer(t, driver.model(), QStringLiteral("tampered"));
    Node press;
    press.event.kind = EventKind::KeyDown;
    press.event.vk = 'Z';
    driver.model().apply(press);
    switch (tamper) {
        case 0:
            press.after.colours[12] = kWhite;
            break;
        case 1:
            press.event.vk = 'X';  // the program is sent another key than the model ran
            break;
        case 2:
            press.after.keyState[0] = '0';
            break;
        case 3:
            press.after.staff.heads.reset();
            break;
    }
    QVERIFY(!replayer.play(press));
    QVERIFY2(replayer.failure().contains(reported), qPrintable(replayer.failure()));
    QVERIFY2(replayer.failure().contains(QStringLiteral("key down vk")),
             qPrintable(replayer.failure()));
}

// Found by the random run: a mouse press that fills the take opens the limit's box inside its
// handler, and the box takes the key's hold of the mouse away. The button's release must
// still reach the pressed key: let go over the box, the note stops at once and the key is
// shown released with the next mouse event after the box has gone; when the box is closed
// from the keyboard while the button is still held, with the release itself.
void ModelTest::mouseReleaseAfterTheLimitBox_data() {
    QTest::addColumn<bool>("closeWithKeyboard");
    QTest::newRow("let go, then OK clicked") << false;
    QTest::newRow("Return pressed with the button held") << true;
}

void ModelTest::mouseReleaseAfterTheLimitBox() {
    QFETCH(bool, closeWithKeyboard);
    test::TestApp t;
    Form1& f = t.form();
    test::MessageBoxCloser closer;
    closer.useKeyboard = closeWithKeyboard;
    t.click(f.Command2(0));
    for (int i = 0; i < (kTakeLimit - 1) / 2; ++i) {
        t.pressKey(Qt::Key_Z);
        t.releaseKey(Qt::Key_Z);
    }
    t.pressKey(Qt::Key_Z);
    QCOMPARE(t.app->recorder().take().count(), kTakeLimit - 1);
    KeyButton* key = f.Command1(30);
    t.clearSent();
    t.pressAt(key, {8, 30});
    QCOMPARE(closer.seen.size(), size_t(1));
    QCOMPARE(t.app->recorder().recMode, 0);
    // The press finished its work after the box: red, and its head drawn.
    QCOMPARE(key->backColor(), kRed);
    QCOMPARE(t.sent().front(), test::on(78));
    // Let go over the box, the note stops at the release, before the stop's 128 note-offs.
    QCOMPARE(t.sent().size(), size_t(closeWithKeyboard ? 1 + 128 : 2 + 128));
    if (!closeWithKeyboard) QCOMPARE(t.sent()[1], test::off(78));
    t.clearSent();
    if (closeWithKeyboard)
        t.releaseAt(key, {8, 30});
    else
        QTest::mouseMove(f.windowHandle(), f.Command1(30)->mapTo(&f, QPoint(8, 20)));
    QCOMPARE(t.sent(), closeWithKeyboard ? std::vector<std::uint32_t>{test::off(78)}
                                         : std::vector<std::uint32_t>{});
    QCOMPARE(key->backColor(), 0x000000u);  // F sharp: a black key again
    QCOMPARE(f.Picture3()->image(),
             f.Picture2().copy(0, 0, 52, 93).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(t.app->recorder().take().count(), kTakeLimit);
    // Nothing more comes of later mouse events.
    t.clearSent();
    QTest::mouseMove(f.windowHandle(), f.Command1(31)->mapTo(&f, QPoint(8, 50)));
    QVERIFY(t.sent().empty());
}

QTEST_MAIN(ModelTest)
#include "test_model.moc"
