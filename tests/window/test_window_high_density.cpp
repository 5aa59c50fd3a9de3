// The real window on a high-density screen, played with real key and mouse events: the staff
// panel (clef, heads and accidentals ANDed in) and the button pictures show the artwork drawn
// at 2x, pixel for pixel at a scale of 2 and scaled down smoothly at 1.5, never the 1x
// pixels enlarged. The scale factor is the first argument (default 2).

#include <QPainter>
#include <QTest>

#include <functional>
#include <utility>

#include "tests/support/image_diff.h"
#include "tests/support/staff_drawing.h"
#include "tests/support/test_app.h"
#include "ui/layout.h"
#include "ui/sprite_sheet.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

enum Sprite { Plain = 0, Flat = 14 };

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// A picture as the painter puts it on a screen of `ratio`, from its top-left corner: what Qt
// makes of the image, scaled smoothly or pixel by pixel.
QImage asShownAt(const QImage& picture, qreal ratio, bool smooth = true) {
    QImage out(picture.size() / picture.devicePixelRatio() * ratio, QImage::Format_RGB32);
    out.fill(Qt::white);
    out.setDevicePixelRatio(ratio);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    out.setDevicePixelRatio(1.0);
    return out;
}

// The greyed picture of a disabled button: dark pixels a grey relief, the rest the face.
QImage disabledLook(QImage picture) {
    const QRgb ground = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c != ground)
                picture.setPixel(x, y, qGray(c) < 160 ? qRgb(128, 128, 128) : qRgb(224, 224, 224));
        }
    }
    return picture;
}

using ButtonOf = std::function<PictureButton*(Form1&)>;

qreal ratio() {
    return qApp->devicePixelRatio();
}

}  // namespace

Q_DECLARE_METATYPE(ButtonOf)

class WindowHighDensityTest : public QObject {
    Q_OBJECT
private slots:
    void staffShowsThe2xDrawing();
    void buttonsShowThe2xPictures_data();
    void buttonsShowThe2xPictures();
};

// Flats chosen, Z and S held (middle C and D flat), and G above it pressed with the mouse.
void WindowHighDensityTest::staffShowsThe2xDrawing() {
    TestApp t;
    Form1& f = t.form();
    t.click(f.Check2());
    t.pressKey(Qt::Key_Z);
    t.pressKey(Qt::Key_S);
    t.mouseDown(31);

    const Artwork sheet = loadSpriteSheet();
    QImage expected = clefPanelOf(sheet.at2x(), 2, 0);
    expected = withSprite(std::move(expected), sheet.at2x(), 2, Plain, 61);
    expected = withSprite(std::move(expected), sheet.at2x(), 2, Flat, 58);
    expected = withSprite(std::move(expected), sheet.at2x(), 2, Plain, 28);
    expected.setDevicePixelRatio(2.0);
    // The same notes at 1x, as the panel keeps them for a screen of ratio 1.
    QImage expected1x = clefPanelOf(sheet.at1x(), 1, 0);
    expected1x = withSprite(std::move(expected1x), sheet.at1x(), 1, Plain, 61);
    expected1x = withSprite(std::move(expected1x), sheet.at1x(), 1, Flat, 58);
    expected1x = withSprite(std::move(expected1x), sheet.at1x(), 1, Plain, 28);
    COMPARE_IMAGES(f.Picture3()->image(), expected1x);

    const QImage window = rgb(f.grab().toImage());
    const QPoint corner = kPicture3Rect.topLeft() * ratio();
    if (qFuzzyCompare(ratio(), 2.0)) {
        const QImage shown = window.copy(QRect(corner, QSize(104, 186)));
        COMPARE_IMAGES(shown, rgb(expected));
        QVERIFY(shown != expected1x.scaled(104, 186));
    } else {
        // The last device row is only partly the panel's; it is left out.
        const QSize size(qRound(52 * ratio()), int(93 * ratio()));
        const QImage shown = window.copy(QRect(corner, size));
        COMPARE_IMAGES(shown, asShownAt(expected, ratio()).copy(QRect(QPoint(), size)));
        QVERIFY(shown != expected1x.scaled(size));
    }
}

void WindowHighDensityTest::buttonsShowThe2xPictures_data() {
    QTest::addColumn<ButtonOf>("button");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("curved");  // not only rectangles: a 2x drawing differs from 1x
    const auto command2 = [](int i) { return ButtonOf([i](Form1& f) { return f.Command2(i); }); };
    const ButtonOf check1 = [](Form1& f) { return f.Check1(); };
    const ButtonOf check2 = [](Form1& f) { return f.Check2(); };
    const ButtonOf check3 = [](Form1& f) { return f.Check3(); };
    QTest::newRow("record") << command2(0) << "record" << false << true << true;
    QTest::newRow("stop, disabled") << command2(1) << "stop" << false << false << false;
    QTest::newRow("play, disabled") << command2(2) << "play" << false << false << true;
    QTest::newRow("bass clef") << check1 << "bass_clef" << false << true << true;
    QTest::newRow("bass clef, down") << check1 << "bass_clef" << true << true << true;
    QTest::newRow("flat, down") << check2 << "flat" << true << true << true;
    QTest::newRow("always on top") << check3 << "on_top" << false << true << false;
}

// A 27-pixel button shows its 30-pixel picture centred, moved one pixel down and right while
// it is down, inside a face that leaves the outer 2 pixels to the bevel.
void WindowHighDensityTest::buttonsShowThe2xPictures() {
    QFETCH(ButtonOf, button);
    QFETCH(QString, picture);
    QFETCH(bool, clicked);
    QFETCH(bool, enabled);
    QFETCH(bool, curved);
    TestApp t;
    PictureButton* b = button(t.form());
    if (clicked) t.click(b);
    QCOMPARE(b->value(), clicked ? 1 : 0);
    QCOMPARE(b->isEnabled(), enabled);
    if (b->hasFocus()) t.form().Command1(0)->setFocus();  // no focus frame over the picture

    const Artwork artwork = Artwork::load(picture);
    QCOMPARE(artwork.at2x().size(), QSize(60, 60));
    const QImage at2x = enabled ? artwork.at2x() : disabledLook(artwork.at2x());
    const QImage at1x = enabled ? artwork.at1x() : disabledLook(artwork.at1x());
    const QImage shown = rgb(b->grab().toImage());
    // The picture's top-left corner on the button, in device pixels: -1 (or 0 when down)
    // in the button's pixels, on the nearest device pixel.
    const int offset = qRound((clicked ? 0 : -1) * ratio());
    const int faceFirst = qCeil(2 * ratio());
    const int faceLast = qFloor(25 * ratio()) - 1;
    const QImage expected = asShownAt(at2x, ratio());
    // What a 1x picture enlarged pixel by pixel would show.
    const QImage enlarged1x = asShownAt(at1x, ratio(), false);
    bool differsFrom1x = false;
    for (int y = faceFirst; y <= faceLast; ++y) {
        for (int x = faceFirst; x <= faceLast; ++x) {
            const QPoint at(x - offset, y - offset);
            QVERIFY2(shown.pixel(x, y) == expected.pixel(at),
                     qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            differsFrom1x = differsFrom1x || shown.pixel(x, y) != enlarged1x.pixel(at);
        }
    }
    // Shapes with curves or slants are drawn anew at 2x, not enlarged from 1x.
    if (curved) QVERIFY(differsFrom1x);
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", argc > 1 ? QByteArray(argv[1]) : QByteArray("2"));
    QApplication app(argc, argv);
    WindowHighDensityTest test;
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])});
}

#include "test_window_high_density.moc"
