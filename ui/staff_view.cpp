#include "ui/staff_view.h"

#include "ui/layout.h"
#include "ui/note_name.h"

#include <QFocusEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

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

}  // namespace

StaffView::StaffView(QImage spriteSheet, QWidget* parent)
    : QWidget(parent),
      m_sheet(std::move(spriteSheet).convertToFormat(QImage::Format_RGB32)),
      m_image(kPanelWidth, kPanelHeight, QImage::Format_RGB32) {
    m_image.fill(Qt::white);
    setFixedSize(kPanelWidth, kPanelHeight);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent covers every pixel, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StaffView::PaintClef(int check1) {
    m_image = m_sheet.copy(kPanelWidth * check1, 0, kPanelWidth, kPanelHeight);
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
    const int firstRow = std::max(0, -top);
    const int lastRow = std::min(kSpriteHeight, kPanelHeight - top);
    for (int row = firstRow; row < lastRow; ++row) {
        const auto* source =
            reinterpret_cast<const QRgb*>(m_sheet.constScanLine(placement.spriteRow + row)) +
            kSpriteColumn;
        auto* target = reinterpret_cast<QRgb*>(m_image.scanLine(top + row)) + kSpriteLeft;
        for (int column = 0; column < kSpriteWidth; ++column) target[column] &= source[column];
    }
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
    // On a high-density screen the panel grows by whole device pixels per image pixel, so its
    // lines stay sharp; any fractional remainder is left in the panel's white.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int step = std::max(1, static_cast<int>(std::floor(ratio + 0.001)));
    if (step == 1 && ratio == 1.0) {
        painter.drawImage(0, 0, m_image);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    QImage scaled =
        m_image.scaled(m_image.size() * step, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    painter.drawImage(0, 0, scaled);
}

void StaffView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit gotFocus();
}

}  // namespace tonkelin
