// The staff panel: the sprite sheet it copies from, where note heads land, the AND drawing
// model, the redraw of held computer keys and the clef repaint.

#include <QSignalSpy>
#include <QtTest>
#include <utility>
#include <vector>

#include "tests/support/image_diff.h"
#include "tests/support/staff_drawing.h"
#include "ui/sprite_sheet.h"
#include "ui/staff_view.h"

using tonkelin::StaffView;

namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kGuideGrey = qRgb(192, 192, 192);

constexpr int kStaffRows[] = {34, 40, 46, 52, 58};
constexpr int kGuideRows[] = {4, 10, 16, 22, 28, 64, 70, 76, 82, 88};

// Head of every note sprite: the black columns of sprite rows 1..5; rows 0 and 6 are empty.
struct Span {
    int first;
    int last;
};
constexpr Span kHeadRows[5] = {{8, 10}, {7, 11}, {6, 11}, {6, 10}, {7, 9}};

enum Sprite { Plain = 0, Sharp = 7, Flat = 14 };

const tonkelin::Artwork& spriteSheet() {
    static const tonkelin::Artwork artwork = tonkelin::loadSpriteSheet();
    return artwork;
}

const QImage& sheet() {
    return spriteSheet().at1x();
}

QImage clefPanel(int check1) {
    return sheet().copy(52 * check1, 0, 52, 93);
}

// The 1x pixel (x, y) of the sheet drawn at `scale`: its colour when its block of scale x scale
// pixels is all of one colour, otherwise kMixed.
constexpr QRgb kMixed = qRgb(1, 2, 3);
QRgb cell(int scale, int x, int y) {
    const QImage& drawing = scale == 1 ? sheet() : spriteSheet().at2x();
    const QRgb colour = drawing.pixel(x * scale, y * scale);
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            if (drawing.pixel(x * scale + dx, y * scale + dy) != colour) return kMixed;
    return colour;
}

// A clef panel without its glyph: frame, staff lines, guides and white.
QRgb barePanelPixel(int x, int y) {
    if (x == 0 || x == 51 || y == 0 || y == 92) return kBlack;
    for (int row : kStaffRows)
        if (y == row && x >= 4 && x <= 47) return kBlack;
    for (int row : kGuideRows)
        if (y == row && x >= 29 && x <= 47) return kGuideGrey;
    return kWhite;
}

// The panel after ANDing the sheet's 12 x 7 sprite at sheet row spriteRow onto it at (32, y),
// cut to the panel.
QImage withSprite(QImage panel, int spriteRow, int y) {
    return tonkelin::test::withSprite(std::move(panel), sheet(), 1, spriteRow, y);
}

std::vector<int> keys(const QList<int>& indices) {
    return std::vector<int>(indices.begin(), indices.end());
}

}  // namespace

class TestStaffView : public QObject {
    Q_OBJECT

private slots:
    // ---- The sprite sheet ----

    void sheetIsLoadedFromTheResources() {
        QCOMPARE(sheet().size(), QSize(116, 93));
        QCOMPARE(sheet().format(), QImage::Format_RGB32);
        QCOMPARE(spriteSheet().at2x().size(), QSize(232, 186));
        QCOMPARE(spriteSheet().at2x().format(), QImage::Format_RGB32);
        QCOMPARE(spriteSheet().at2x().devicePixelRatio(), 2.0);
    }

    // The sheet's geometry holds at 2x with every 1x pixel a block of 2 x 2.
    void clefPanelsHaveFrameStaffAndGuides_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("left");
        QTest::newRow("treble panel") << 1 << 0;
        QTest::newRow("bass panel") << 1 << 52;
        QTest::newRow("treble panel at 2x") << 2 << 0;
        QTest::newRow("bass panel at 2x") << 2 << 52;
    }
    void clefPanelsHaveFrameStaffAndGuides() {
        QFETCH(int, scale);
        QFETCH(int, left);
        const auto at = [scale](int x, int y) { return cell(scale, x, y); };
        for (int y = 0; y <= 92; ++y) {
            QCOMPARE(at(left, y), kBlack);
            QCOMPARE(at(left + 51, y), kBlack);
        }
        for (int x = left; x <= left + 51; ++x) {
            QCOMPARE(at(x, 0), kBlack);
            QCOMPARE(at(x, 92), kBlack);
        }
        for (int row : kStaffRows) {
            for (int x = 4; x <= 47; ++x) QCOMPARE(at(left + x, row), kBlack);
            QCOMPARE(at(left + 3, row), kWhite);
            QCOMPARE(at(left + 48, row), kWhite);
        }
        for (int row : kGuideRows) {
            for (int x = 29; x <= 47; ++x) QCOMPARE(at(left + x, row), kGuideGrey);
            QCOMPARE(at(left + 28, row), kWhite);
            QCOMPARE(at(left + 48, row), kWhite);
        }
    }

    // Outside its stated box a clef panel is exactly frame, staff, guides and white; inside,
    // the glyph is black with grey edges, only darkens, and reaches all four sides of the box
    // (at 2x, drawn anew, to within one of its pixels).
    void clefGlyphFillsItsBox_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("left");
        QTest::addColumn<QRect>("box");
        for (int scale : {1, 2}) {
            const char* suffix = scale == 1 ? "" : " at 2x";
            QTest::addRow("treble clef%s", suffix)
                << scale << 0 << QRect(QPoint(7, 26), QPoint(22, 69));
            QTest::addRow("bass clef%s", suffix)
                << scale << 52 << QRect(QPoint(9, 35), QPoint(24, 57));
        }
    }
    void clefGlyphFillsItsBox() {
        QFETCH(int, scale);
        QFETCH(int, left);
        QFETCH(QRect, box);
        const QImage& drawing = scale == 1 ? sheet() : spriteSheet().at2x();
        QRect inked;
        bool hasBlack = false;
        bool hasGrey = false;
        for (int y = 0; y < 93 * scale; ++y) {
            for (int x = 0; x < 52 * scale; ++x) {
                const QRgb bare = barePanelPixel(x / scale, y / scale);
                const QRgb actual = drawing.pixel(left * scale + x, y);
                if (!box.contains(x / scale, y / scale)) {
                    QVERIFY2(actual == bare, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                    continue;
                }
                QCOMPARE(qRed(actual), qGreen(actual));
                QCOMPARE(qGreen(actual), qBlue(actual));
                QVERIFY(qRed(actual) <= qRed(bare));
                if (actual == bare) continue;
                inked |= QRect(x, y, 1, 1);
                hasBlack = hasBlack || actual == kBlack;
                hasGrey = hasGrey || actual != kBlack;
            }
        }
        const QRect drawnBox(box.topLeft() * scale, box.size() * scale);
        if (scale == 1)
            QCOMPARE(inked, drawnBox);
        else
            QVERIFY(drawnBox.contains(inked) && inked.contains(drawnBox.adjusted(1, 1, -1, -1)));
        QVERIFY(hasBlack);
        QVERIFY(hasGrey);
    }

    void bassClefHeadStraddlesItsLineAndDotsSitAroundIt() {
        // The head is a ball around the line at row 40.
        QCOMPARE(sheet().pixel(52 + 11, 39), kBlack);
        QCOMPARE(sheet().pixel(52 + 11, 41), kBlack);
        // The dots are centred in column 23 on the spaces at rows 37 and 43.
        for (int row : {37, 43}) {
            QCOMPARE(sheet().pixel(52 + 23, row), kBlack);
            QCOMPARE(sheet().pixel(52 + 22, row), sheet().pixel(52 + 24, row));
            QCOMPARE(sheet().pixel(52 + 23, row - 1), sheet().pixel(52 + 23, row + 1));
            QCOMPARE(sheet().pixel(52 + 21, row), kWhite);
        }
        QCOMPARE(sheet().pixel(52 + 23, 40), kBlack);  // the line between them
        QCOMPARE(sheet().pixel(52 + 23, 39), kWhite);
        QCOMPARE(sheet().pixel(52 + 23, 41), kWhite);
    }

    // Pure black and white at both densities, so that the AND only ever adds ink. The head
    // is the same in all three sprites: at 1x the stated oval, at 2x within its doubled box.
    void noteSpritesArePureBlackAndWhite_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("signWidth");
        for (int scale : {1, 2}) {
            const char* suffix = scale == 1 ? "" : " at 2x";
            QTest::addRow("plain head%s", suffix) << scale << 0 << 0;
            QTest::addRow("sharp%s", suffix) << scale << 7 << 5;
            QTest::addRow("flat%s", suffix) << scale << 14 << 4;
        }
    }
    void noteSpritesArePureBlackAndWhite() {
        QFETCH(int, scale);
        QFETCH(int, top);
        QFETCH(int, signWidth);
        const QImage& drawing = scale == 1 ? sheet() : spriteSheet().at2x();
        const auto sprite = [&](int spriteTop, int col, int row) {
            return drawing.pixel(104 * scale + col, spriteTop * scale + row);
        };
        QRect sign;
        QRect head;
        for (int row = 0; row < 7 * scale; ++row) {
            for (int col = 0; col < 12 * scale; ++col) {
                const QRgb pixel = sprite(top, col, row);
                QVERIFY(pixel == kBlack || pixel == kWhite);
                if (col < 6 * scale) {
                    if (pixel == kBlack) sign |= QRect(col, row, 1, 1);
                    continue;
                }
                QCOMPARE(pixel, sprite(0, col, row));
                if (pixel == kBlack) head |= QRect(col, row, 1, 1);
                if (scale > 1) continue;
                const bool inHead = row >= 1 && row <= 5 && col >= kHeadRows[row - 1].first &&
                                    col <= kHeadRows[row - 1].last;
                QCOMPARE(pixel, inHead ? kBlack : kWhite);
            }
        }
        QCOMPARE(head, QRect(QPoint(6, 1) * scale, QSize(6, 5) * scale));
        QCOMPARE(sign, signWidth == 0 ? QRect() : QRect(0, 0, signWidth * scale, 7 * scale));
    }

    void restOfTheSpriteColumnIsWhite() {
        for (int y = 21; y <= 92; ++y)
            for (int x = 104; x <= 115; ++x) QCOMPARE(sheet().pixel(x, y), kWhite);
        const QImage& at2x = spriteSheet().at2x();
        for (int y = 42; y < 186; ++y)
            for (int x = 208; x < 232; ++x) QCOMPARE(at2x.pixel(x, y), kWhite);
    }

    // ---- Where a head lands ----

    void workedExamples_data() {
        QTest::addColumn<int>("keyIndex");
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("sprite");
        QTest::newRow("treble, middle C") << 12 << 0 << 0 << 61 << int(Plain);
        QTest::newRow("treble, C sharp with sharps") << 13 << 0 << 0 << 61 << int(Sharp);
        QTest::newRow("treble, C sharp with flats") << 13 << 0 << 1 << 58 << int(Flat);
        QTest::newRow("treble, lowest key") << 0 << 0 << 0 << 82 << int(Plain);
        QTest::newRow("treble, highest key") << 47 << 0 << 0 << 1 << int(Plain);
        QTest::newRow("bass, C3") << 12 << 1 << 0 << 46 << int(Plain);
        QTest::newRow("bass, middle C") << 24 << 1 << 0 << 25 << int(Plain);
        QTest::newRow("bass, lowest key") << 0 << 1 << 0 << 67 << int(Plain);
    }
    void workedExamples() {
        QFETCH(int, keyIndex);
        QFETCH(int, check1);
        QFETCH(int, check2);
        QFETCH(int, y);
        QFETCH(int, sprite);
        StaffView view(spriteSheet());
        view.PaintClef(check1);
        const QImage before = view.image();
        view.DrawNoteHead(keyIndex, check1, check2);
        const QImage& after = view.image();

        COMPARE_IMAGES(after, withSprite(before, sprite, y));

        // The head: centre row y + 3 black across columns 38..43, the rows above and below
        // narrower, nothing in the sprite's first and last row.
        for (int row = 0; row < 7; ++row) {
            for (int col = 38; col <= 43; ++col) {
                const bool inHead = row >= 1 && row <= 5 && col - 32 >= kHeadRows[row - 1].first &&
                                    col - 32 <= kHeadRows[row - 1].last;
                QCOMPARE(after.pixel(col, y + row), inHead ? kBlack : before.pixel(col, y + row));
            }
        }
        // The sign: sharp in columns 32..36, flat in 32..35, neither for a white key;
        // column 37 is never touched.
        const auto signTouches = [&](int col) {
            for (int row = 0; row < 7; ++row)
                if (after.pixel(col, y + row) != before.pixel(col, y + row)) return true;
            return false;
        };
        QCOMPARE(signTouches(32), sprite != Plain);
        QCOMPARE(signTouches(35), sprite != Plain);
        QCOMPARE(signTouches(36), sprite == Sharp);
        QCOMPARE(signTouches(37), false);
    }

    // The octave above middle C in the treble clef: 3 pixels per letter; a black key takes the
    // place below with a sharp or the place above with a flat.
    void pitchTable_data() {
        QTest::addColumn<int>("keyIndex");
        QTest::addColumn<int>("check2");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("sprite");
        QTest::newRow("C") << 12 << 0 << 61 << int(Plain);
        QTest::newRow("C sharp") << 13 << 0 << 61 << int(Sharp);
        QTest::newRow("D") << 14 << 0 << 58 << int(Plain);
        QTest::newRow("D sharp") << 15 << 0 << 58 << int(Sharp);
        QTest::newRow("E") << 16 << 0 << 55 << int(Plain);
        QTest::newRow("F") << 17 << 0 << 52 << int(Plain);
        QTest::newRow("F sharp") << 18 << 0 << 52 << int(Sharp);
        QTest::newRow("G") << 19 << 0 << 49 << int(Plain);
        QTest::newRow("G sharp") << 20 << 0 << 49 << int(Sharp);
        QTest::newRow("A") << 21 << 0 << 46 << int(Plain);
        QTest::newRow("A sharp") << 22 << 0 << 46 << int(Sharp);
        QTest::newRow("B") << 23 << 0 << 43 << int(Plain);
        QTest::newRow("C with flats") << 12 << 1 << 61 << int(Plain);
        QTest::newRow("D flat") << 13 << 1 << 58 << int(Flat);
        QTest::newRow("E flat") << 15 << 1 << 55 << int(Flat);
        QTest::newRow("G flat") << 18 << 1 << 49 << int(Flat);
        QTest::newRow("A flat") << 20 << 1 << 46 << int(Flat);
        QTest::newRow("B flat") << 22 << 1 << 43 << int(Flat);
        QTest::newRow("B with flats") << 23 << 1 << 43 << int(Plain);
    }
    void pitchTable() {
        QFETCH(int, keyIndex);
        QFETCH(int, check2);
        QFETCH(int, y);
        QFETCH(int, sprite);
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.DrawNoteHead(keyIndex, 0, check2);
        COMPARE_IMAGES(view.image(), withSprite(clefPanel(0), sprite, y));
    }

    // Heads near the top of the bass clef are cut at the panel's edge; the highest keys leave
    // the panel as it was. The treble clef and the computer keys always stay inside.
    void headsAreCutAtThePanelEdge_data() {
        QTest::addColumn<int>("keyIndex");
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("treble, key 46 with flats") << 46 << 0 << 1 << 1 << int(Flat) << false;
        QTest::newRow("treble, key 28 (top computer key)")
            << 28 << 0 << 0 << 34 << int(Plain) << false;
        QTest::newRow("bass, key 28 (top computer key)")
            << 28 << 1 << 0 << 19 << int(Plain) << false;
        QTest::newRow("bass sharps, key 39 whole") << 39 << 1 << 0 << 1 << int(Sharp) << false;
        QTest::newRow("bass sharps, key 40 top two rows cut")
            << 40 << 1 << 0 << -2 << int(Plain) << false;
        QTest::newRow("bass sharps, key 41 only its frame row")
            << 41 << 1 << 0 << -5 << int(Plain) << true;
        QTest::newRow("bass sharps, key 42 sign below the frame")
            << 42 << 1 << 0 << -5 << int(Sharp) << false;
        QTest::newRow("bass sharps, key 43") << 43 << 1 << 0 << -8 << int(Plain) << true;
        QTest::newRow("bass sharps, key 44") << 44 << 1 << 0 << -8 << int(Sharp) << true;
        QTest::newRow("bass sharps, key 46") << 46 << 1 << 0 << -11 << int(Sharp) << true;
        QTest::newRow("bass sharps, key 47") << 47 << 1 << 0 << -14 << int(Plain) << true;
        QTest::newRow("bass flats, key 38 whole") << 38 << 1 << 1 << 1 << int(Plain) << false;
        QTest::newRow("bass flats, key 39 top two rows cut")
            << 39 << 1 << 1 << -2 << int(Flat) << false;
        QTest::newRow("bass flats, key 40 top two rows cut")
            << 40 << 1 << 1 << -2 << int(Plain) << false;
        QTest::newRow("bass flats, key 41 only its frame row")
            << 41 << 1 << 1 << -5 << int(Plain) << true;
        QTest::newRow("bass flats, key 42") << 42 << 1 << 1 << -8 << int(Flat) << true;
        QTest::newRow("bass flats, key 46") << 46 << 1 << 1 << -14 << int(Flat) << true;
        QTest::newRow("bass flats, key 47") << 47 << 1 << 1 << -14 << int(Plain) << true;
    }
    void headsAreCutAtThePanelEdge() {
        QFETCH(int, keyIndex);
        QFETCH(int, check1);
        QFETCH(int, check2);
        QFETCH(int, y);
        QFETCH(int, sprite);
        QFETCH(bool, unchanged);
        StaffView view(spriteSheet());
        view.PaintClef(check1);
        view.DrawNoteHead(keyIndex, check1, check2);
        COMPARE_IMAGES(view.image(), withSprite(clefPanel(check1), sprite, y));
        QCOMPARE(view.image() == clefPanel(check1), unchanged);
        if (y == -2) {
            // The head's centre row (sprite row 3) is panel row 1.
            for (int col = 38; col <= 43; ++col) QCOMPARE(view.image().pixel(col, 1), kBlack);
            QCOMPARE(view.image().pixel(38, 3), kWhite);
            QCOMPARE(view.image().pixel(39, 3), kBlack);
        }
    }

    void chordHeadsShareOneColumnAndOverlap() {
        StaffView view(spriteSheet());
        view.PaintClef(0);
        // C, D and E above middle C: one letter step (3 pixels) apart.
        view.RedrawHeldNotes(keys({12, 14, 16}), 0, 0);
        const QImage expected =
            withSprite(withSprite(withSprite(clefPanel(0), Plain, 61), Plain, 58), Plain, 55);
        COMPARE_IMAGES(view.image(), expected);
        for (int y = 0; y <= 92; ++y)
            for (int x = 0; x <= 51; ++x)
                if (x < 38 || x > 43) QCOMPARE(view.image().pixel(x, y), clefPanel(0).pixel(x, y));
        // The three heads run together into one shape from row 56 to row 66.
        for (int y = 56; y <= 66; ++y) QCOMPARE(view.image().pixel(40, y), kBlack);
        QCOMPARE(view.image().pixel(40, 55), kWhite);
        QCOMPARE(view.image().pixel(40, 67), kWhite);
    }

    // A natural and the black key shown at its place make one head with one sign.
    void naturalAndAccidentalAtOnePlaceShowOneHead_data() {
        QTest::addColumn<int>("check2");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("y");
        QTest::newRow("C and C sharp with sharps") << 0 << QList<int>{12, 13} << int(Sharp) << 61;
        QTest::newRow("D and D flat with flats") << 1 << QList<int>{13, 14} << int(Flat) << 58;
    }
    void naturalAndAccidentalAtOnePlaceShowOneHead() {
        QFETCH(int, check2);
        QFETCH(QList<int>, held);
        QFETCH(int, sprite);
        QFETCH(int, y);
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.RedrawHeldNotes(keys(held), 0, check2);
        COMPARE_IMAGES(view.image(), withSprite(clefPanel(0), sprite, y));
    }

    // ---- The AND drawing model ----

    // Every key drawn onto a clef panel: no pixel gets lighter, so staff lines, frame, guides
    // and the clef all survive, and white sprite pixels leave guides grey.
    void headsNeverEraseWhatIsBelow_data() {
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QTest::newRow("treble, sharps") << 0 << 0;
        QTest::newRow("treble, flats") << 0 << 1;
        QTest::newRow("bass, sharps") << 1 << 0;
        QTest::newRow("bass, flats") << 1 << 1;
    }
    void headsNeverEraseWhatIsBelow() {
        QFETCH(int, check1);
        QFETCH(int, check2);
        StaffView view(spriteSheet());
        view.PaintClef(check1);
        for (int key = 0; key < 48; ++key) view.DrawNoteHead(key, check1, check2);
        const QImage panel = clefPanel(check1);
        for (int y = 0; y <= 92; ++y) {
            for (int x = 0; x <= 51; ++x) {
                const QRgb before = panel.pixel(x, y);
                const QRgb after = view.image().pixel(x, y);
                QVERIFY2((after & before) == after,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                if (before == kBlack) QCOMPARE(after, kBlack);
            }
        }
        // Column 37 is the white gap of every sprite: the guides keep their grey there.
        for (int row : kGuideRows) QCOMPARE(view.image().pixel(37, row), kGuideGrey);
        // The clef is untouched: it lies left of the sprites' columns.
        for (int y = 0; y <= 92; ++y)
            for (int x = 0; x < 32; ++x) QCOMPARE(view.image().pixel(x, y), panel.pixel(x, y));
    }

    void middleCOnItsGuideKeepsTheGuideBesideTheHead() {
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.DrawNoteHead(12, 0, 0);
        QCOMPARE(view.image().pixel(37, 64), kGuideGrey);
        QCOMPARE(view.image().pixel(44, 64), kGuideGrey);
        QCOMPARE(view.image().pixel(38, 64), kBlack);
        QCOMPARE(view.image().pixel(43, 64), kBlack);
    }

    void cutHeadLeavesTheFrameBlack() {
        StaffView view(spriteSheet());
        view.PaintClef(1);
        view.DrawNoteHead(40, 1, 0);
        for (int x = 0; x <= 51; ++x) QCOMPARE(view.image().pixel(x, 0), kBlack);
    }

    void drawingAHeadTwiceChangesNothing() {
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.DrawNoteHead(13, 0, 0);
        const QImage once = view.image();
        view.DrawNoteHead(13, 0, 0);
        COMPARE_IMAGES(view.image(), once);
    }

    // ---- RedrawHeldNotes ----

    void redrawHeldNotesDrawsTheGivenKeys_data() {
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QList<int> computerKeys;
        for (int key = 12; key <= 28; ++key) computerKeys << key;
        QTest::newRow("nothing held") << QList<int>{} << 0 << 0;
        QTest::newRow("middle C") << QList<int>{12} << 0 << 0;
        QTest::newRow("the top computer key, bass clef") << QList<int>{28} << 1 << 0;
        QTest::newRow("all seventeen computer keys, bass, flats") << computerKeys << 1 << 1;
        QTest::newRow("black keys with flats") << QList<int>{13, 20} << 0 << 1;
    }
    void redrawHeldNotesDrawsTheGivenKeys() {
        QFETCH(QList<int>, held);
        QFETCH(int, check1);
        QFETCH(int, check2);
        StaffView view(spriteSheet());
        view.PaintClef(check1);
        view.RedrawHeldNotes(keys(held), check1, check2);

        StaffView expected(spriteSheet());
        expected.PaintClef(check1);
        for (int key : held) expected.DrawNoteHead(key, check1, check2);
        COMPARE_IMAGES(view.image(), expected.image());
        if (held.isEmpty()) COMPARE_IMAGES(view.image(), clefPanel(check1));
    }

    // A head drawn for a mouse key stays when the held computer keys are redrawn.
    void redrawHeldNotesErasesNothing() {
        StaffView view(spriteSheet());
        view.PaintClef(0);
        view.DrawNoteHead(40, 0, 0);  // E at the top, y 13
        view.RedrawHeldNotes(keys({12}), 0, 0);
        COMPARE_IMAGES(view.image(), withSprite(withSprite(clefPanel(0), Plain, 13), Plain, 61));
    }

    // ---- PaintClef ----

    void paintClefReplacesEverything_data() {
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("sheetLeft");
        QTest::newRow("treble") << 0 << 0;
        QTest::newRow("bass") << 1 << 52;
    }
    void paintClefReplacesEverything() {
        QFETCH(int, check1);
        QFETCH(int, sheetLeft);
        StaffView view(spriteSheet());
        view.PaintClef(1 - check1);
        for (int key = 0; key < 48; ++key) view.DrawNoteHead(key, 1 - check1, 0);
        view.PaintClef(check1);
        COMPARE_IMAGES(view.image(), sheet().copy(sheetLeft, 0, 52, 93));
        // The panel's own right frame, not the next panel's left one.
        for (int y = 0; y <= 92; ++y) QCOMPARE(view.image().pixel(51, y), kBlack);
    }

    // ---- The widget ----

    void panelIsAFixedSizeClickFocusWidget() {
        StaffView view(spriteSheet());
        QCOMPARE(view.minimumSize(), QSize(52, 93));
        QCOMPARE(view.maximumSize(), QSize(52, 93));
        QCOMPARE(view.focusPolicy(), Qt::ClickFocus);
        QCOMPARE(view.image().size(), QSize(52, 93));
    }

    void panelShowsItsBackingImage() {
        StaffView view(spriteSheet());
        view.PaintClef(1);
        view.DrawNoteHead(12, 1, 0);
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        COMPARE_IMAGES(shown, view.image());
    }

    void panelReportsReceivingTheFocus() {
        QWidget window;
        auto* view = new StaffView(spriteSheet(), &window);
        auto* other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->move(60, 0);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QSignalSpy spy(view, &StaffView::gotFocus);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(spy.count(), 1);
        QVERIFY(view->hasFocus());
    }
};

QTEST_MAIN(TestStaffView)
#include "test_staff_view.moc"
