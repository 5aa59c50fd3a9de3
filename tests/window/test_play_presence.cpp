// What the program tells the platform about whether the user can play: yes while the window
// is active or the pointer is over it, or while a take plays back; no otherwise; each change
// once.
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "tests/recorder/recorder_test_util.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

// Another window of the desktop takes the activation.
struct Elsewhere {
    Elsewhere() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qFatal("the other window was never shown");
    }
    void activate() { QApplication::setActiveWindow(&window); }
    QWidget window;
};

void pointerEnters(QWidget& window) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&window, &enter);
}

void pointerLeaves(QWidget& window) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&window, &leave);
}

}  // namespace

class PlayPresenceTest : public QObject {
    Q_OBJECT
private slots:
    void activeWindow() {
        TestApp t;
        QTRY_VERIFY(t.form().isActiveWindow());
        QCOMPARE(t.presence.told, std::vector<bool>({true}));
        Elsewhere other;
        other.activate();
        QTRY_COMPARE(t.presence.told, std::vector<bool>({true, false}));
        QApplication::setActiveWindow(&t.form());
        QTRY_COMPARE(t.presence.told, std::vector<bool>({true, false, true}));
    }

    void pointerOverAnInactiveWindow() {
        TestApp t;
        Elsewhere other;
        other.activate();
        QTRY_COMPARE(t.presence.told, std::vector<bool>({true, false}));
        pointerEnters(t.form());
        QCOMPARE(t.presence.told, std::vector<bool>({true, false, true}));
        // Active as well: nothing new to tell.
        QApplication::setActiveWindow(&t.form());
        QTRY_VERIFY(t.form().isActiveWindow());
        other.activate();
        QTRY_VERIFY(!t.form().isActiveWindow());
        QCOMPARE(t.presence.told, std::vector<bool>({true, false, true}));
        pointerLeaves(t.form());
        QCOMPARE(t.presence.told, std::vector<bool>({true, false, true, false}));
    }

    void playbackInAnInactiveWindow() {
        TestApp t;
        recordTake(t, QStringLiteral("+Z@100 -Z@300"));
        Elsewhere other;
        other.activate();
        QTRY_VERIFY(!t.form().isActiveWindow());
        t.presence.told.clear();
        std::vector<bool> duringPlayback;
        t.yield.onYield = [&](std::uint32_t) {
            if (duringPlayback.empty()) duringPlayback = t.presence.told;
        };
        t.click(t.form().Command2(2));
        t.yield.onYield = nullptr;
        QCOMPARE(duringPlayback, std::vector<bool>({true}));
        QCOMPARE(t.presence.told, std::vector<bool>({true, false}));
    }
};

QTEST_MAIN(PlayPresenceTest)
#include "test_play_presence.moc"
