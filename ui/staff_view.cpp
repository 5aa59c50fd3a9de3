#include "ui/staff_view.h"

#include "ui/layout.h"
#include "ui/note_name.h"

#include <QFocusEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace tonkelin {

namespace {

constexpr int kPanelWidth = 52;
constexpr int kPanelHeight = 93;

constexpr int kSpriteColumn = 104;  // sheet column of the three note sprites
constexpr int kSpriteWidth = 12;
constexpr int kSpriteHeight = 7;
constexpr int kSpriteLeft = 32;  // panel column of a sprite's left edge
constexpr int kPlainRow = 0;     // sheet rows of the three sprites
constexpr int kSharpRow = 7;
constexpr int kFlatRow = 14;

constexpr int kLowestRow = 82;      // sprite top for the C of octave 0 in the treble clef
constexpr int kOctaveStep = 21;     // pixels per octave, 3 per letter
constexpr int kBassClefShift = 15;  // the bass clef puts every head this much higher

struct Placement {
    int staffOffset;  // pixels above the place of the octave's C
    int spriteRow;
};

struct Pitch {
    Placement withSharps;  // check2 = 0
    Placement withFlats;   // check2 = 1
};

// By pitch class: a white key steps 3 pixels per letter; a black key takes the place of the
// white key below it with a sharp, or of the white key above it with a flat.
constexpr std::array<Pitch, 12> kPitchTable = {{
    {{0, kPlainRow}, {0, kPlainRow}},    // C
    {{0, kSharpRow}, {3, kFlatRow}},     // C sharp, D flat
    {{3, kPlainRow}, {3, kPlainRow}},    // D
    {{3, kSharpRow}, {6, kFlatRow}},     // D sharp, E flat
    {{6, kPlainRow}, {6, kPlainRow}},    // E
    {{9, kPlainRow}, {9, kPlainRow}},    // F
    {{9, kSharpRow}, {12, kFlatRow}},    // F sharp, G flat
    {{12, kPlainRow}, {12, kPlainRow}},  // G
    {{12, kSharpRow}, {15, kFlatRow}},   // G sharp, A flat
    {{15, kPlainRow}, {15, kPlainRow}},  // A
    {{15, kSharpRow}, {18, kFlatRow}},   // A sharp, B flat
    {{18, kPlainRow}, {18, kPlainRow}},  // B
}};

// The clef panel at (panelLeft, 0) of a sheet drawn at `scale`, as a backing image.
QImage clefPanel(const QImage& sheet, int scale, int panelLeft) {
    QImage panel = sheet.copy(panelLeft * scale, 0, kPanelWidth * scale, kPanelHeight * scale);
    panel.setDevicePixelRatio(scale);
    return panel;
}

// ANDs the sprite at sheet row spriteRow onto the panel with its top at panel row `top`, both
// drawn at `scale`; rows outside the panel are cut off.
void andSprite(QImage& panel, const QImage& sheet, int scale, int spriteRow, int top) {
    const int firstRow = std::max(0, -top * scale);
    const int lastRow = std::min(kSpriteHeight, kPanelHeight - top) * scale;
    for (int row = firstRow; row < lastRow; ++row) {
        const auto* source =
            reinterpret_cast<const QRgb*>(sheet.constScanLine(spriteRow * scale + row)) +
            kSpriteColumn * scale;
        auto* target =
            reinterpret_cast<QRgb*>(panel.scanLine(top * scale + row)) + kSpriteLeft * scale;
        for (int column = 0; column < kSpriteWidth * scale; ++column)
            target[column] &= source[column];
    }
}

}  // namespace

StaffView::StaffView(const Artwork& spriteSheet, QWidget* parent)
    : QWidget(parent),
      m_sheet(spriteSheet.at1x().convertToFormat(QImage::Format_RGB32)),
      m_sheet2x(spriteSheet.at2x().convertToFormat(QImage::Format_RGB32)),
      m_image(kPanelWidth, kPanelHeight, QImage::Format_RGB32),
      m_image2x(kPanelWidth * 2, kPanelHeight * 2, QImage::Format_RGB32) {
    m_image.fill(Qt::white);
    m_image2x.fill(Qt::white);
    m_image2x.setDevicePixelRatio(2.0);
    setFixedSize(kPanelWidth, kPanelHeight);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent covers every pixel, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StaffView::PaintClef(int check1) {
    m_image = clefPanel(m_sheet, 1, kPanelWidth * check1);
    m_image2x = clefPanel(m_sheet2x, 2, kPanelWidth * check1);
    m_clef = check1;
    m_shownNotes.clear();
    describe();
    update();
}

void StaffView::DrawNoteHead(int keyIndex, int check1, int check2) {
    const int pitchClass = keyIndex % 12;
    const int octave = keyIndex / 12;
    const Pitch& pitch = kPitchTable[static_cast<size_t>(pitchClass)];
    const Placement& placement = check2 == 1 ? pitch.withFlats : pitch.withSharps;
    const int staffOffset = placement.staffOffset + (check1 == 1 ? kBassClefShift : 0);
    const int top = kLowestRow - (staffOffset + kOctaveStep * octave);

    // An AND copy: white sprite pixels leave the panel alone, black ones turn it black. The
    // highest keys in the bass clef reach above the panel and are cut off there.
    andSprite(m_image, m_sheet, 1, placement.spriteRow, top);
    andSprite(m_image2x, m_sheet2x, 2, placement.spriteRow, top);
    const int note = noteOfKey(keyIndex, check1);
    if (std::find(m_shownNotes.begin(), m_shownNotes.end(), note) == m_shownNotes.end()) {
        m_shownNotes.insert(std::upper_bound(m_shownNotes.begin(), m_shownNotes.end(), note), note);
        describe();
    }
    update();
}

void StaffView::RedrawHeldNotes(std::span<const int> keyIndices, int check1, int check2) {
    for (const int keyIndex : keyIndices) DrawNoteHead(keyIndex, check1, check2);
}

// For assistive technology: the clef and the notes whose heads are shown.
void StaffView::describe() {
    QStringList names;
    for (const int note : m_shownNotes) names.append(noteName(note));
    const QString clef = m_clef == 1 ? tr("Bass clef") : tr("Treble clef");
    setAccessibleDescription(names.isEmpty() ? tr("%1, no notes").arg(clef)
                                             : tr("%1, notes %2").arg(clef, names.join(u' ')));
}

void StaffView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A scaled 2x image may leave a fraction of a device pixel at the edge: the panel's white.
    if (!qFuzzyCompare(painter.device()->devicePixelRatioF(), 1.0))
        painter.fillRect(rect(), Qt::white);
    Artwork::draw(painter, QPoint(0, 0), m_image, m_image2x);
}

void StaffView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit gotFocus();
}

}  // namespace tonkelin
