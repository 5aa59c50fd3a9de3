// The staff panel on a high-density screen: it draws every clef panel and every note sprite
// a second time from the 2x sprite sheet, with the same copy and AND rules, and shows that
// drawing: pixel for pixel at 2x, scaled down smoothly at 1.5x. The scale factor is the first
// argument (default 2).

#include <QtTest>

#include <cmath>
#include <utility>

#include "tests/support/image_diff.h"
#include "tests/support/staff_drawing.h"
#include "ui/sprite_sheet.h"
#include "ui/staff_view.h"

using tonkelin::StaffView;
using tonkelin::test::clefPanelOf;
using tonkelin::test::withSprite;

namespace {

enum Sprite { Plain = 0, Sharp = 7, Flat = 14 };

const tonkelin::Artwork& spriteSheet() {
    static const tonkelin::Artwork artwork = tonkelin::loadSpriteSheet();
    return artwork;
}

struct Head {
    int keyIndex;
    int sprite;
    int y;  // panel row of the sprite's top, at 1x
};

QImage grabbed(StaffView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

Q_DECLARE_METATYPE(QList<Head>)

class TestStaffHighDensity : public QObject {
    Q_OBJECT

private slots:
    // Each drawing at 2x is the 2x clef panel with the 2x sprites ANDed at doubled places, and
    // the 1x image beside it stays what the 1x sheet gives.
    void bothDensitiesFollowTheCopyRules_data() {
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QTest::addColumn<QList<Head>>("heads");
        QTest::newRow("treble, bare") << 0 << 0 << QList<Head>{};
        QTest::newRow("bass, bare") << 1 << 0 << QList<Head>{};
        QTest::newRow("treble, middle C on its guide") << 0 << 0 << QList<Head>{{12, Plain, 61}};
        QTest::newRow("treble, C sharp with sharps") << 0 << 0 << QList<Head>{{13, Sharp, 61}};
        QTest::newRow("treble, D flat with flats") << 0 << 1 << QList<Head>{{13, Flat, 58}};
        QTest::newRow("treble, chord C E G")
            << 0 << 0 << QList<Head>{{12, Plain, 61}, {16, Plain, 55}, {19, Plain, 49}};
        QTest::newRow("treble, C and C sharp in one place")
            << 0 << 0 << QList<Head>{{12, Plain, 61}, {13, Sharp, 61}};
        QTest::newRow("treble, lowest and highest key")
            << 0 << 0 << QList<Head>{{0, Plain, 82}, {47, Plain, 1}};
        QTest::newRow("bass, middle C") << 1 << 0 << QList<Head>{{24, Plain, 25}};
        QTest::newRow("bass, key 40 cut at the top") << 1 << 0 << QList<Head>{{40, Plain, -2}};
        QTest::newRow("bass, key 42 with flats, above the panel")
            << 1 << 1 << QList<Head>{{42, Flat, -8}};
    }
    void bothDensitiesFollowTheCopyRules() {
        QFETCH(int, check1);
        QFETCH(int, check2);
        QFETCH(QList<Head>, heads);
        StaffView view(spriteSheet());
        view.PaintClef(check1);
        QImage expected1x = clefPanelOf(spriteSheet().at1x(), 1, check1);
        QImage expected2x = clefPanelOf(spriteSheet().at2x(), 2, check1);
        for (const Head& head : heads) {
            view.DrawNoteHead(head.keyIndex, check1, check2);
            expected1x =
                withSprite(std::move(expected1x), spriteSheet().at1x(), 1, head.sprite, head.y);
            expected2x =
                withSprite(std::move(expected2x), spriteSheet().at2x(), 2, head.sprite, head.y);
        }
        COMPARE_IMAGES(view.image(), expected1x);
        COMPARE_IMAGES(view.image2x(), expected2x);
        QCOMPARE(view.image2x().devicePixelRatio(), 2.0);
        // Drawn anew at 2x, not the 1x pixels doubled.
        QVERIFY(view.image2x() != view.image().scaled(104, 186));
    }

    // The AND at 2x keeps the 2x lines, guides and frame under a head, like the 1x one.
    void headsAt2xNeverEraseWhatIsBelow() {
        StaffView view(spriteSheet());
        view.PaintClef(1);
        for (int key = 0; key < 48; ++key) view.DrawNoteHead(key, 1, 1);
        const QImage panel = clefPanelOf(spriteSheet().at2x(), 2, 1);
        for (int y = 0; y < panel.height(); ++y) {
            for (int x = 0; x < panel.width(); ++x) {
                const QRgb before = panel.pixel(x, y) & 0xffffff;
                const QRgb after = view.image2x().pixel(x, y) & 0xffffff;
                QVERIFY2((after & before) == after,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                if (before == 0) QCOMPARE(after, 0u);
            }
        }
        // The guide at row 64 keeps its grey in the white gap between sign and head.
        QCOMPARE(view.image2x().pixel(74, 128), qRgb(192, 192, 192));
        QCOMPARE(view.image2x().pixel(75, 129), qRgb(192, 192, 192));
    }

    // At 2x the panel shows the 2x drawing pixel for pixel.
    void at2xThePanelShowsThe2xDrawing() {
        if (!qFuzzyCompare(qApp->devicePixelRatio(), 2.0)) QSKIP("runs at a scale of 2");
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.RedrawHeldNotes(std::vector<int>{12, 13, 16}, 0, 0);
        const QImage shown = grabbed(view);
        QCOMPARE(shown.size(), QSize(104, 186));
        COMPARE_IMAGES(shown, view.image2x());
    }

    // At 1.5x the panel shows the 2x drawing scaled down smoothly: a 2x staff line (two device
    // rows) becomes one black row and one grey one, where the 1x line scaled would be one
    // black row and no grey.
    void at1_5xThePanelShowsThe2xDrawingScaledSmoothly() {
        if (!qFuzzyCompare(qApp->devicePixelRatio(), 1.5)) QSKIP("runs at a scale of 1.5");
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.DrawNoteHead(12, 0, 0);
        const QImage shown = grabbed(view);
        QCOMPARE(shown.size(), QSize(78, 140));

        // The line at 1x row 34 is at 2x rows 68..69, at 1.5x 51..52.5; column 10 is at
        // device column 15. The guide at 1x row 82 (right of the clef) likewise.
        QCOMPARE(shown.pixel(15, 50), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(15, 51), qRgb(0, 0, 0));
        const int half = qGray(shown.pixel(15, 52));
        QVERIFY2(half > 64 && half < 192, qPrintable(QString::number(half)));
        QCOMPARE(shown.pixel(15, 53), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(60, 123), qRgb(192, 192, 192));
        const int halfGuide = qGray(shown.pixel(60, 124));
        QVERIFY2(halfGuide > 192 && halfGuide < 255, qPrintable(QString::number(halfGuide)));

        // What it must not be: the 1x drawing scaled without smoothing.
        const QImage nearest1x =
            view.image().scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY(shown.convertToFormat(QImage::Format_RGB32) != nearest1x);
        // The middle-C head (1x centre row 64, columns 38..43) is solid black in its middle.
        QCOMPARE(shown.pixel(61, 96), qRgb(0, 0, 0));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", argc > 1 ? QByteArray(argv[1]) : QByteArray("2"));
    QApplication app(argc, argv);
    TestStaffHighDensity test;
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])});
}

#include "test_staff_high_density.moc"
