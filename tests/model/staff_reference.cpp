#include "tests/model/staff_reference.h"

#include <QString>

namespace tonkelin::model {

namespace {

constexpr int kPanelWidth = 52;
constexpr int kPanelHeight = 93;
// The note sprites: sheet column and rows, and the panel column they are drawn at.
constexpr int kSpriteColumn = 104;
constexpr int kSpriteLeft = 32;
constexpr int kSpriteWidth = 12;
constexpr int kSpriteHeight = 7;
constexpr int kPlainSprite = 0;
constexpr int kSharpSprite = 7;
constexpr int kFlatSprite = 14;
// The head's centre is the sprite's row 3.
constexpr int kHeadCentre = 3;

constexpr int kNotShown = 1000;

// Where the head of each natural note stands in each clef, as the panel row of the head's
// centre. The staff's lines are rows 34, 40, 46, 52 and 58, its ledger guides rows 4 to 28
// above and 64 to 88 below, and a line and the next space are 3 rows apart. Treble clef: E4
// on the bottom line, G4 on the line the clef curls round, F5 on the top line. Bass clef: G2
// on the bottom line, F3 on the line between the clef's dots, A3 on the top line. A row
// above the panel's top is a head cut off there. The treble clef shows the notes of the
// keyboard, C3 to B6; the bass clef, which sounds it an octave lower, C2 to B5.
struct NaturalPlace {
    int note;
    int treble;
    int bass;
};
constexpr NaturalPlace kNaturals[] = {
    {36, kNotShown, 70},  // C2: bass, second ledger guide below
    {38, kNotShown, 67},  // D2
    {40, kNotShown, 64},  // E2: bass, first ledger guide below
    {41, kNotShown, 61},  // F2
    {43, kNotShown, 58},  // G2: bass, bottom line
    {45, kNotShown, 55},  // A2
    {47, kNotShown, 52},  // B2
    {48, 85, 49},         // C3: treble, between the third and fourth guides below
    {50, 82, 46},         // D3: treble, fourth guide below
    {52, 79, 43},         // E3
    {53, 76, 40},         // F3: bass, the line between the dots
    {55, 73, 37},         // G3
    {57, 70, 34},         // A3: treble, second guide below; bass, top line
    {59, 67, 31},         // B3
    {60, 64, 28},         // C4, middle C: treble, first guide below; bass, first guide above
    {62, 61, 25},         // D4
    {64, 58, 22},         // E4: treble, bottom line; bass, second guide above
    {65, 55, 19},         // F4
    {67, 52, 16},         // G4: treble, the clef's line
    {69, 49, 13},         // A4
    {71, 46, 10},         // B4: treble, middle line
    {72, 43, 7},          // C5
    {74, 40, 4},          // D5: bass, top guide
    {76, 37, 1},          // E5
    {77, 34, -2},         // F5: treble, top line
    {79, 31, -5},         // G5
    {81, 28, -8},         // A5: treble, first guide above
    {83, 25, -11},        // B5
    {84, 22, kNotShown},  // C6: treble, second guide above
    {86, 19, kNotShown},  // D6
    {88, 16, kNotShown},  // E6
    {89, 13, kNotShown},  // F6
    {91, 10, kNotShown},  // G6
    {93, 7, kNotShown},   // A6
    {95, 4, kNotShown},   // B6: treble, top guide
};

struct HeadPlace {
    int centreRow;
    int spriteRow;
};

const NaturalPlace* naturalPlace(int note) {
    for (const NaturalPlace& place : kNaturals)
        if (place.note == note) return &place;
    return nullptr;
}

// A natural note has its own place and a plain head. Any other stands at the place of the
// natural a semitone below with the sharp sprite, or with flats at that of the natural a
// semitone above with the flat sprite.
HeadPlace headPlace(int note, int clef, int flats) {
    int sprite = kPlainSprite;
    const NaturalPlace* place = naturalPlace(note);
    if (!place) {
        sprite = flats == 1 ? kFlatSprite : kSharpSprite;
        place = naturalPlace(flats == 1 ? note + 1 : note - 1);
    }
    const int row = !place ? kNotShown : clef == 1 ? place->bass : place->treble;
    if (row == kNotShown) qFatal("note %d is never shown in clef %d", note, clef);
    return {row, sprite};
}

}  // namespace

StaffReference::StaffReference()
    : m_sheet(
          QImage(QStringLiteral(":/tonkelin/sprites.png")).convertToFormat(QImage::Format_RGB32)) {}

const QImage& StaffReference::render(const StaffImage& staff) {
    if (m_valid && staff == m_drawn) return m_image;
    m_image = m_sheet.copy(kPanelWidth * staff.clef, 0, kPanelWidth, kPanelHeight);
    for (int bit = 0; bit < kKeyCount * 4; ++bit) {
        if (!staff.heads.test(size_t(bit))) continue;
        const int key = bit % kKeyCount;
        const int check1 = (bit / kKeyCount) % 2;
        const int check2 = bit / (2 * kKeyCount);
        // The head shows the note the key sounds in the clef it was drawn in.
        const HeadPlace place = headPlace(key + 48 - 12 * check1, check1, check2);
        const int top = place.centreRow - kHeadCentre;
        for (int sy = 0; sy < kSpriteHeight; ++sy) {
            if (top + sy < 0 || top + sy >= kPanelHeight) continue;
            for (int sx = 0; sx < kSpriteWidth; ++sx) {
                const QRgb sprite = m_sheet.pixel(kSpriteColumn + sx, place.spriteRow + sy);
                const QRgb panel = m_image.pixel(kSpriteLeft + sx, top + sy);
                m_image.setPixel(kSpriteLeft + sx, top + sy, panel & sprite);
            }
        }
    }
    m_drawn = staff;
    m_valid = true;
    return m_image;
}

}  // namespace tonkelin::model
