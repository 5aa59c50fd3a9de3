// Draws all of Tonkelin's artwork (sprite sheet, window icon, button pictures) and writes it as
// 24-bit RGB PNG files into the directory given as the only argument. The sprite sheet and the
// button pictures are drawn twice: at 1x, and at 2x for high-density screens as "name@2x.png",
// where Qt finds them. The 2x drawings are the same shapes drawn again on the finer grid, not
// the 1x pixels doubled.
//
// The glyphs are calligraphic strokes: a smooth curve through hand-placed points, each with its
// own pen width, stamped as discs on an 8 x 8 supersampled grid. The coverage of each pixel
// becomes black ink laid over what is already there, so a glyph crossing a staff line leaves
// the line black and its edges fade into the ground in shades of grey.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kLightGrey = 0xffc0c0c0;  // 192,192,192: ledger guides, button face
constexpr QRgb kShadowGrey = 0xff808080;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kDarkRed = 0xff800000;
constexpr QRgb kGreen = 0xff00c000;
constexpr QRgb kDarkGreen = 0xff008000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kNavy = 0xff000080;
constexpr QRgb kLightBlue = 0xff8080ff;

constexpr int kSuper = 8;  // supersampling factor per axis

struct PenPoint {
    double x;
    double y;
    double width;
};

struct Box {
    int left;
    int top;
    int right;   // inclusive
    int bottom;  // inclusive
};

// A box given in 1x pixels, as it covers the pixels of a drawing at `scale`.
Box scaled(Box box, int scale) {
    return Box{box.left * scale, box.top * scale, (box.right + 1) * scale - 1,
               (box.bottom + 1) * scale - 1};
}

// Supersampled ink coverage of one glyph, confined to a box of pixels. The glyph is drawn in
// 1x coordinates onto a drawing of `scale` pixels per 1x pixel; the box is in its pixels.
class Coverage {
public:
    explicit Coverage(Box box, int scale = 1)
        : m_box(box),
          m_scale(scale),
          m_width((box.right - box.left + 1) * kSuper),
          m_height((box.bottom - box.top + 1) * kSuper),
          m_cells(static_cast<size_t>(m_width * m_height), 0) {}

    void disc(double cx, double cy, double radius) {
        const double sx = (cx * m_scale - m_box.left) * kSuper;
        const double sy = (cy * m_scale - m_box.top) * kSuper;
        const double sr = radius * m_scale * kSuper;
        const int y0 = std::max(0, static_cast<int>(std::floor(sy - sr)));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(sy + sr)));
        const int x0 = std::max(0, static_cast<int>(std::floor(sx - sr)));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(sx + sr)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - sx;
                const double dy = y + 0.5 - sy;
                if (dx * dx + dy * dy <= sr * sr) m_cells[static_cast<size_t>(y * m_width + x)] = 1;
            }
        }
    }

    // A Catmull-Rom curve through the points, its width interpolated along with the position.
    void stroke(const std::vector<PenPoint>& points) {
        const auto at = [&](int i) {
            return points[static_cast<size_t>(std::clamp(i, 0, int(points.size()) - 1))];
        };
        for (int i = 0; i + 1 < int(points.size()); ++i) {
            const PenPoint p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
            const double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
            const int steps = std::max(8, static_cast<int>(length * m_scale * kSuper * 2));
            for (int s = 0; s <= steps; ++s) {
                const double t = double(s) / steps;
                const auto spline = [t](double a, double b, double c, double d) {
                    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                                  (3 * b - a - 3 * c + d) * t * t * t);
                };
                const double x = spline(p0.x, p1.x, p2.x, p3.x);
                const double y = spline(p0.y, p1.y, p2.y, p3.y);
                const double w = p1.width + (p2.width - p1.width) * t;
                disc(x, y, w / 2);
            }
        }
    }

    // Fraction of the pixel covered, with the faintest fringe dropped and near-full cover
    // made solid so that strokes keep a crisp black core.
    double at(int px, int py) const {
        const int ox = (px - m_box.left) * kSuper;
        const int oy = (py - m_box.top) * kSuper;
        int count = 0;
        for (int y = 0; y < kSuper; ++y)
            for (int x = 0; x < kSuper; ++x)
                count += m_cells[static_cast<size_t>((oy + y) * m_width + ox + x)];
        const double c = double(count) / (kSuper * kSuper);
        if (c < 0.18) return 0.0;
        if (c > 0.85) return 1.0;
        return c;
    }

    const Box& box() const { return m_box; }

private:
    Box m_box;
    int m_scale;
    int m_width;
    int m_height;
    std::vector<unsigned char> m_cells;
};

// Lays black ink over the image in proportion to the coverage.
void inkOver(QImage& image, const Coverage& glyph, int dx = 0) {
    const Box& b = glyph.box();
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            const double c = glyph.at(x, y);
            if (c == 0.0) continue;
            const QRgb old = image.pixel(x + dx, y);
            const auto fade = [c](int v) { return static_cast<int>(std::lround(v * (1.0 - c))); };
            image.setPixel(x + dx, y, qRgb(fade(qRed(old)), fade(qGreen(old)), fade(qBlue(old))));
        }
    }
}

void fillRect(QImage& image, int left, int top, int right, int bottom, QRgb colour) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) image.setPixel(x, y, colour);
}

// fillRect with the corners in 1x pixels, on a drawing of `scale` pixels per 1x pixel.
void fillCells(QImage& image, int scale, int left, int top, int right, int bottom, QRgb colour) {
    const Box box = scaled(Box{left, top, right, bottom}, scale);
    fillRect(image, box.left, box.top, box.right, box.bottom, colour);
}

// Pixel art given as text rows; 'X' is drawn in the colour, anything else is left alone.
void stamp(QImage& image, int left, int top, const std::vector<const char*>& rows, QRgb colour) {
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; rows[size_t(r)][c] != '\0'; ++c)
            if (rows[size_t(r)][c] == 'X') image.setPixel(left + c, top + r, colour);
}

QImage canvas(int width, int height, QRgb ground) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    return image;
}

// ---- Clef glyphs ----------------------------------------------------------------------------
// Coordinates are those of a clef panel: staff lines on pixel rows 34, 40, 46, 52, 58, so the
// middle of line row r is at y = r + 0.5.

// The G clef: the curl wraps the line at row 52, the loop rises above the staff and the stem
// ends below it in a hook with a ball.
void drawTrebleClef(Coverage& g) {
    g.stroke({
        {18.2, 53.4, 1.9},  // inner end of the curl, on the G line right of the stem
        {18.6, 50.7, 1.5}, {17.2, 48.2, 1.4}, {14.6, 47.4, 1.5}, {11.4, 48.4, 1.9},
        {9.0, 50.8, 2.4},  {8.3, 54.0, 2.6},  {9.3, 57.3, 2.4},  {12.4, 59.4, 1.9},
        {16.6, 59.5, 1.6}, {20.3, 57.3, 1.8}, {21.9, 53.3, 2.2}, {21.5, 48.8, 2.1},
        {19.4, 45.0, 1.8}, {16.6, 41.6, 1.6},  // crosses the stem near the fourth line
        {14.0, 38.0, 1.7}, {12.6, 34.0, 2.0}, {12.9, 30.2, 1.8}, {14.6, 27.7, 1.4},
        {16.6, 26.8, 1.2},  // top of the loop
        {18.0, 28.0, 1.3}, {18.0, 30.6, 1.4}, {17.4, 34.0, 1.5}, {16.4, 38.5, 1.5},
        {15.7, 43.0, 1.3}, {15.5, 47.0, 1.1}, {15.5, 56.0, 1.1}, {15.5, 63.0, 1.1},
        {15.2, 66.4, 1.4}, {13.8, 68.7, 1.3}, {11.6, 69.0, 1.4}, {9.8, 68.0, 1.6},
    });
    g.disc(10.1, 66.6, 2.0);  // ball of the hook
}

// The F clef: a ball on the line at row 40, an arc bulging to the right and tapering to a thin
// tail below, and two dots around the line.
// Drawn scaled by sx, sy and moved by dx, dy; weight thickens the pen for smaller sizes.
void drawBassClef(Coverage& g, double sx, double sy, double dx, double dy, double weight) {
    const double pen = weight * (sx + sy) / 2;
    const auto at = [=](double x, double y, double w) {
        return PenPoint{dx + x * sx, dy + y * sy, w * pen};
    };
    g.disc(dx + 11.5 * sx, dy + 40.5 * sy, 2.1 * pen);
    g.stroke({
        at(10.3, 40.0, 1.4),
        at(10.8, 37.6, 1.3),
        at(12.8, 35.9, 1.2),
        at(15.8, 35.6, 1.3),
        at(18.4, 36.8, 1.8),
        at(19.8, 39.4, 2.4),
        at(19.8, 42.6, 2.6),
        at(18.7, 46.0, 2.4),
        at(16.6, 49.6, 2.0),
        at(14.0, 52.8, 1.6),
        at(11.8, 55.2, 1.2),
        at(9.6, 57.2, 0.9),
    });
    g.disc(dx + 23.5 * sx, dy + 37.5 * sy, 1.55 * pen);
    g.disc(dx + 23.5 * sx, dy + 43.5 * sy, 1.55 * pen);
}

// ---- Sprite sheet ---------------------------------------------------------------------------
// Measures in 1x pixels; a drawing at 2x has every measure doubled.

constexpr int kSheetWidth = 116;
constexpr int kSheetHeight = 93;
constexpr int kPanelWidth = 52;
constexpr int kSpriteLeft = 104;
constexpr int kSpriteHeight = 7;
constexpr int kStaffRows[] = {34, 40, 46, 52, 58};
constexpr int kGuideRows[] = {4, 10, 16, 22, 28, 64, 70, 76, 82, 88};

void drawBarePanel(QImage& sheet, int left, int scale) {
    const int right = left + kPanelWidth - 1;
    fillCells(sheet, scale, left, 0, left, kSheetHeight - 1, kBlack);
    fillCells(sheet, scale, right, 0, right, kSheetHeight - 1, kBlack);
    fillCells(sheet, scale, left, 0, right, 0, kBlack);
    fillCells(sheet, scale, left, kSheetHeight - 1, right, kSheetHeight - 1, kBlack);
    for (int row : kStaffRows) fillCells(sheet, scale, left + 4, row, left + 47, row, kBlack);
    for (int row : kGuideRows) fillCells(sheet, scale, left + 29, row, left + 47, row, kLightGrey);
}

// A note sprite's three parts, as pixel art for one density.
struct NoteArt {
    std::vector<const char*> head;
    std::vector<const char*> sharp;
    std::vector<const char*> flat;
};

// Note sprites, 12 x 7: sign in columns 0..4, a white gap in column 5, the head in 6..11.
const NoteArt kNotes1x = {
    {
        "............",  //
        "........XXX.",  //
        ".......XXXXX",  //
        "......XXXXXX",  //
        "......XXXXX.",  //
        ".......XXX..",  //
        "............",
    },
    {
        ".X.X.",  //
        ".X.X.",  //
        "XXXXX",  //
        ".X.X.",  //
        "XXXXX",  //
        ".X.X.",  //
        ".X.X.",
    },
    {
        "X...",  //
        "X...",  //
        "XXX.",  //
        "X..X",  //
        "X..X",  //
        "X.X.",  //
        "XX..",
    },
};

// The same at 2x, 24 x 14: sign in columns 0..9, a white gap in 10..11, the head in 12..23.
// They stay pure black and white like the 1x sprites: the staff draws them with an AND, and
// the AND of a grey edge with the guides' grey or a clef's grey is no blend of the two but a
// bit pattern, often far darker than either (128 AND 127 is 0, black). The 2x staff is
// smoothed only where it is scaled for a screen of another density, after the sprites are in.
const NoteArt kNotes2x = {
    {
        "........................",  //
        "........................",  //
        ".................XXXXX..",  //
        "...............XXXXXXXX.",  //
        "..............XXXXXXXXXX",  //
        ".............XXXXXXXXXXX",  //
        "............XXXXXXXXXXXX",  //
        "............XXXXXXXXXXXX",  //
        "............XXXXXXXXXXX.",  //
        "............XXXXXXXXXX..",  //
        ".............XXXXXXXX...",  //
        "..............XXXXX.....",  //
        "........................",  //
        "........................",
    },
    {
        // Two upright strokes and two thick bars rising to the right.
        "......XX..",  //
        "..XX..XX..",  //
        "..XX..XX..",  //
        "..XX..XX..",  //
        "..XX.XXXXX",  //
        "XXXXXXXXXX",  //
        "XXXXX.XX..",  //
        "..XX..XX..",  //
        "..XX..XX..",  //
        "..XX.XXXXX",  //
        "XXXXXXXXXX",  //
        "XXXXX.XX..",  //
        "..XX..XX..",  //
        "..XX......",
    },
    {
        "XX......",  //
        "XX......",  //
        "XX......",  //
        "XX......",  //
        "XX......",  //
        "XX.XXX..",  //
        "XXXXXXX.",  //
        "XXX...XX",  //
        "XX....XX",  //
        "XX....XX",  //
        "XX...XX.",  //
        "XX..XX..",  //
        "XX.XX...",  //
        "XXXX....",
    },
};

QImage makeSpriteSheet(int scale) {
    QImage sheet = canvas(kSheetWidth * scale, kSheetHeight * scale, kWhite);
    drawBarePanel(sheet, 0, scale);
    drawBarePanel(sheet, kPanelWidth, scale);

    Coverage treble(scaled(Box{7, 26, 22, 69}, scale), scale);
    drawTrebleClef(treble);
    inkOver(sheet, treble);

    Coverage bass(scaled(Box{9, 35, 24, 57}, scale), scale);
    drawBassClef(bass, 1.0, 1.0, 0.0, 0.0, 1.0);
    inkOver(sheet, bass, kPanelWidth * scale);

    const NoteArt& notes = scale == 1 ? kNotes1x : kNotes2x;
    const int left = kSpriteLeft * scale;
    const int height = kSpriteHeight * scale;
    for (int sprite = 0; sprite < 3; ++sprite)
        stamp(sheet, left, sprite * height, notes.head, kBlack);
    stamp(sheet, left, height, notes.sharp, kBlack);
    stamp(sheet, left, 2 * height, notes.flat, kBlack);
    return sheet;
}

// ---- Window icon ----------------------------------------------------------------------------

QImage makeIcon() {
    QImage icon = canvas(32, 32, kLightBlue);
    // Five white keys of 5 pixels, each followed by a navy line at columns 6, 12, 18, 24, 30.
    fillRect(icon, 1, 1, 30, 21, kWhite);
    for (int line = 6; line <= 30; line += 6) fillRect(icon, line, 1, line, 21, kNavy);
    fillRect(icon, 1, 22, 30, 22, kNavy);
    // Black keys on the first, second, fourth and fifth line; the last one runs into the border.
    for (int line : {6, 12, 24, 30})
        fillRect(icon, line - 2, 1, std::min(line + 2, 30), 13, kBlack);
    // Wordmark "TK".
    stamp(icon, 8, 24,
          {
              "XXXXXX...XX...XX",
              "XXXXXX...XX..XX.",
              "..XX.....XX.XX..",
              "..XX.....XXXX...",
              "..XX.....XX.XX..",
              "..XX.....XX..XX.",
              "..XX.....XX...XX",
          },
          kBlack);
    return icon;
}

// ---- Button pictures (30 x 30 on the button face grey) --------------------------------------
// Measures in 1x pixels, as for the sprite sheet.

constexpr int kButtonSize = 30;

QImage makeRecord(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    // 16 pixels across, centred on the corner between columns 13/14 and rows 14/15.
    const double cx = 14.0 * scale, cy = 15.0 * scale;
    for (int y = 7 * scale; y < 23 * scale; ++y) {
        for (int x = 6 * scale; x < 22 * scale; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= 8.0 * scale) image.setPixel(x, y, d > 6.6 * scale ? kDarkRed : kRed);
        }
    }
    return image;
}

QImage makeStop(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    fillCells(image, scale, 8, 9, 19, 20, kDarkGreen);
    fillCells(image, scale, 10, 11, 17, 18, kGreen);
    return image;
}

QImage makePlay(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    // The triangle (9, 6), (9, 24), (20.5, 15); a pixel belongs to it when its centre does.
    const auto inside = [scale](int x, int y) {
        if (y < 6 * scale || y >= 24 * scale || x < 9 * scale) return false;
        const double reach =
            9.0 * scale + 11.5 * scale * (1.0 - std::abs(y + 0.5 - 15.0 * scale) / (9.0 * scale));
        return x + 0.5 <= reach;
    };
    // The edge is one 1x pixel wide: scale pixels of the drawing.
    const auto onEdge = [&](int x, int y) {
        for (int d = 1; d <= scale; ++d)
            if (!inside(x - d, y) || !inside(x + d, y) || !inside(x, y - d) || !inside(x, y + d))
                return true;
        return false;
    };
    for (int y = 6 * scale; y < 24 * scale; ++y)
        for (int x = 9 * scale; inside(x, y); ++x)
            image.setPixel(x, y, onEdge(x, y) ? kNavy : kBlue);
    return image;
}

QImage makeBassClefButton(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    // The panel's clef (columns 9..24, rows 35..57) fitted to columns 7..22 and rows 6..24,
    // a little wider than its height alone would make it.
    const double sy = 19.0 / 23.0;
    const double sx = 0.93;
    Coverage glyph(scaled(Box{7, 6, 22, 24}, scale), scale);
    drawBassClef(glyph, sx, sy, 7.0 - 9.0 * sx + (16.0 - 16.0 * sx) / 2, 6.0 - 35.0 * sy, 1.3);
    inkOver(image, glyph);
    return image;
}

QImage makeFlatButton(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    Coverage glyph(scaled(Box{11, 6, 18, 22}, scale), scale);
    glyph.stroke({{12.1, 6.4, 1.9}, {12.1, 14.0, 1.9}, {12.1, 22.4, 1.9}});
    glyph.stroke({
        {12.3, 16.4, 1.3},
        {14.2, 14.6, 1.5},
        {16.4, 14.2, 1.9},
        {17.7, 15.6, 2.3},
        {17.2, 18.0, 2.2},
        {15.2, 20.3, 1.8},
        {12.6, 22.2, 1.4},
    });
    inkOver(image, glyph);
    return image;
}

QImage makeOnTop(int scale) {
    QImage image = canvas(kButtonSize * scale, kButtonSize * scale, kLightGrey);
    // Shadow two pixels below and to the right of the window.
    fillCells(image, scale, 6, 11, 23, 21, kShadowGrey);
    // Window: black outline in columns 4..21 and rows 9..19, title bar, and a keyboard of four
    // white keys with a separator after each; black keys on all separators but the third.
    fillCells(image, scale, 4, 9, 21, 19, kBlack);
    fillCells(image, scale, 5, 10, 20, 12, kBlue);
    fillCells(image, scale, 5, 14, 20, 18, kWhite);
    for (int x = 8; x <= 20; x += 4) fillCells(image, scale, x, 14, x, 18, kBlack);
    for (int x : {8, 12, 20}) fillCells(image, scale, x - 1, 14, std::min(x + 1, 20), 16, kBlack);
    return image;
}

bool save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = save(makeIcon(), dir, QStringLiteral("icon.png"));
    using Drawing = QImage (*)(int scale);
    const std::pair<const char*, Drawing> drawings[] = {
        {"sprites", makeSpriteSheet},
        {"record", makeRecord},
        {"stop", makeStop},
        {"play", makePlay},
        {"bass_clef", makeBassClefButton},
        {"flat", makeFlatButton},
        {"on_top", makeOnTop},
    };
    for (const auto& [name, draw] : drawings) {
        ok = save(draw(1), dir, QStringLiteral("%1.png").arg(QLatin1String(name))) && ok;
        ok = save(draw(2), dir, QStringLiteral("%1@2x.png").arg(QLatin1String(name))) && ok;
    }
    return ok ? 0 : 1;
}
