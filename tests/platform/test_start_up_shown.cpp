// Work that would slow the window's start waits until the program has shown it.
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/display/start_up_shown.h"

using namespace tonkelin;

class TestStartUpShown : public QObject {
    Q_OBJECT

private slots:
    // Nothing before the event loop runs; with no window to show, its first round.
    void withoutAWindowAsTheLoopRuns() {
        int calls = 0;
        whenStartUpShown([&] { ++calls; });
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }

    // A window shown at start is drawn on the screen before the call comes.
    void aShownWindowIsDrawnFirst() {
        QWidget window;
        window.resize(200, 100);
        window.show();
        bool exposedWhenCalled = false;
        int calls = 0;
        whenStartUpShown([&] {
            ++calls;
            exposedWhenCalled = window.windowHandle()->isExposed();
        });
        QTRY_COMPARE(calls, 1);
        QVERIFY(exposedWhenCalled);
    }
};

QTEST_MAIN(TestStartUpShown)
#include "test_start_up_shown.moc"
