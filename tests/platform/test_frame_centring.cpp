// The one move that centres a window's frame once the window manager has told it, over what
// real window managers report.
#include <QTest>
#include <optional>
#include <vector>

#include "platform/desktop/frame_centring.h"

using namespace tonkelin;

namespace {

// What the window manager reports, and the move the program is to make in answer.
struct Step {
    // The position of the window itself, without its frame: with a 20 px title bar the frame
    // begins 20 px higher.
    QPoint at;
    // Empty while no frame has been told, which differs from a told frame of zero margins.
    std::optional<QMargins> frame;
    std::optional<QPoint> move;
};
using Steps = std::vector<Step>;

const QRect kScreen(0, 0, 1280, 800);
// The odd height leaves 800 - 97 = 703 px, so halving drops a half and the bare window stands at y
// 351.
const QSize kWindow(624, 97);
// The window's own rectangle centred, as placed when no frame was told.
const QPoint kBare(328, 351);
// Frames as the window managers tell them (left, top, right, bottom).
const QMargins kOpenbox(1, 20, 1, 1);
// Same margins as Openbox, so the fluxbox rows expect kOpenboxCentred.
const QMargins kFluxbox(1, 20, 1, 1);
const QMargins kBreeze(0, 41, 0, 0);
const QMargins kIceWm(5, 24, 5, 5);
const QMargins kNone(0, 0, 0, 0);
// Where each frame is centred.
const QPoint kOpenboxCentred(328, 361);
// The frame is centred, then its left and top margins lead to the window: (800 - 97 - 41) / 2 =
// 331, plus 41 gives 372.
const QPoint kBreezeCentred(328, 372);
const QPoint kIceWmCentred(328, 361);
// Where a user's title-bar drag of (-200, -150) leaves the window.
const QPoint kDragged = kBare + QPoint(-200, -150);

}  // namespace

// Lets a test table hold Steps as a column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Steps)

class FrameCentringTest : public QObject {
    Q_OBJECT
private slots:
    void centredInFrameOf_data();
    void centredInFrameOf();
    void frameInToolkitPixels_data();
    void frameInToolkitPixels();
    void reports_data();
    void reports();
};

void FrameCentringTest::centredInFrameOf_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("window");
    QTest::newRow("no frame") << kScreen << kNone << kBare;
    QTest::newRow("Openbox") << kScreen << kOpenbox << kOpenboxCentred;
    QTest::newRow("Breeze") << kScreen << kBreeze << kBreezeCentred;
    QTest::newRow("IceWM") << kScreen << kIceWm << kIceWmCentred;
    // The screen's origin counts too: 1280 + (1920 - 624) / 2 across, (1080 - 138) / 2 + 41 = 512
    // down.
    QTest::newRow("second screen, right of the first")
        << QRect(1280, 0, 1920, 1080) << kBreeze << QPoint(1280 + 648, 512);
}

void FrameCentringTest::centredInFrameOf() {
    QFETCH(QRect, screen);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, window);
    QCOMPARE(centredInFrame(screen, kWindow, frame), window);
}

// Window managers tell their frame in device pixels; the window is placed in the toolkit's.
void FrameCentringTest::frameInToolkitPixels_data() {
    QTest::addColumn<QMargins>("device");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QMargins>("toolkit");
    QTest::newRow("Openbox at 1") << kOpenbox << qreal(1) << kOpenbox;
    QTest::newRow("Openbox at 2: halves round up") << kOpenbox << qreal(2) << QMargins(1, 10, 1, 1);
    QTest::newRow("Breeze at 2") << kBreeze << qreal(2) << QMargins(0, 21, 0, 0);
    // Each margin is rounded to the nearest by itself: 5 / 1.5 = 3.33 becomes 3, 24 / 1.5 is 16.
    QTest::newRow("IceWM at 1.5") << kIceWm << qreal(1.5) << QMargins(3, 16, 3, 3);
    QTest::newRow("Breeze at 1.25") << kBreeze << qreal(1.25) << QMargins(0, 33, 0, 0);
}

void FrameCentringTest::frameInToolkitPixels() {
    QFETCH(QMargins, device);
    QFETCH(qreal, ratio);
    QFETCH(QMargins, toolkit);
    QCOMPARE(inToolkitPixels(device, ratio), toolkit);
}

void FrameCentringTest::reports_data() {
    QTest::addColumn<QPoint>("asked");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("done");
    // Fits both optionals of a Step: second in the braces it means no frame told, third no move
    // expected.
    const std::nullopt_t none = std::nullopt;

    QTest::newRow("frame told before the window was shown (Openbox, xfwm4)")
        << kOpenboxCentred
        << Steps{{kOpenboxCentred, kOpenbox, none}, {kOpenboxCentred, kOpenbox, none}} << false;
    QTest::newRow("frame told only once framed (fluxbox)")
        << kBare << Steps{{kBare, none, none}, {kBare, kFluxbox, kOpenboxCentred}} << true;
    QTest::newRow("frame never asked for, 41 px title bar (KWin)")
        << kBare << Steps{{kBare, kBreeze, kBreezeCentred}} << true;
    // Zero margins ask for no move, as the window already stands at their centre, and must not use
    // up the one move.
    QTest::newRow("an empty frame first, the decoration after")
        << kBare << Steps{{kBare, kNone, none}, {kBare, kBreeze, kBreezeCentred}} << true;
    QTest::newRow("frame told before shown, another one once framed")
        << kOpenboxCentred
        << Steps{{kOpenboxCentred, kOpenbox, none}, {kOpenboxCentred, kBreeze, kBreezeCentred}}
        << true;
    // One pixel left of (328, 361) is tolerated, and the plan stays open.
    QTest::newRow("within a pixel of the centre: left alone")
        << QPoint(327, 361) << Steps{{QPoint(327, 361), kOpenbox, none}} << false;
    QTest::newRow("the user's move before the frame was told")
        << kBare << Steps{{kBare, none, none}, {kDragged, none, none}, {kDragged, kFluxbox, none}}
        << true;
    // A pixel off the asked place is not taken for a user's move, so the frame still brings the
    // move to (328, 361).
    QTest::newRow("placed a pixel off the asked place, then framed (fluxbox, still starting)")
        << kBare
        << Steps{{kBare + QPoint(0, -1), none, none},
                 {kBare + QPoint(0, -1), kFluxbox, kOpenboxCentred}}
        << true;
    // After its one move the plan stays silent, even when the window is back at the asked place
    // with a frame whose centre is 10 px lower.
    QTest::newRow("the user's move after the window was centred")
        << kBare
        << Steps{{kBare, kFluxbox, kOpenboxCentred},
                 {kOpenboxCentred, kFluxbox, none},
                 {kOpenboxCentred + QPoint(-200, -150), kFluxbox, none},
                 {kBare, kIceWm, none}}
        << true;
    QTest::newRow("the window manager's own place")
        << kBare << Steps{{QPoint(0, 21), kOpenbox, none}, {QPoint(0, 21), kOpenbox, none}} << true;
    // Breeze's centre would be 11 px further down, but the move has been spent.
    QTest::newRow("frame told again after the move")
        << kBare << Steps{{kBare, kFluxbox, kOpenboxCentred}, {kOpenboxCentred, kBreeze, none}}
        << true;
}

void FrameCentringTest::reports() {
    QFETCH(QPoint, asked);
    QFETCH(Steps, steps);
    QFETCH(bool, done);
    // One plan takes all the steps of a row, so what it remembers from earlier reports decides the
    // later answers.
    FrameCentring plan(kScreen, kWindow, asked);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        QCOMPARE(plan.observe(step.at, step.frame), step.move);
    }
    // Checked after the last step only: true in the rows where a move was made or the window was
    // found more than a pixel from its asked place.
    QCOMPARE(plan.done(), done);
}

// Geometry alone is tested, so no display is needed.
QTEST_GUILESS_MAIN(FrameCentringTest)
#include "test_frame_centring.moc"
