#pragma once

// The staff's two copy rules done pixel by pixel, for a sprite sheet drawn at 1x or at 2x:
// what the staff panel must show, worked out without the staff view.

#include <QImage>

namespace tonkelin::test {

// The clef panel of the sheet (check1 0 treble, 1 bass), copied as it stands.
inline QImage clefPanelOf(const QImage& sheet, int scale, int check1) {
    return sheet.copy(52 * check1 * scale, 0, 52 * scale, 93 * scale)
        .convertToFormat(QImage::Format_RGB32);
}

// The panel after ANDing the 12 x 7 note sprite at sheet row spriteRow onto it at (32, y), cut
// to the panel; the measures are those of 1x, each one `scale` pixels of the drawing.
inline QImage withSprite(QImage panel, const QImage& sheet, int scale, int spriteRow, int y) {
    for (int row = 0; row < 7 * scale; ++row) {
        const int py = y * scale + row;
        if (py < 0 || py >= 93 * scale) continue;
        for (int col = 0; col < 12 * scale; ++col) {
            const int px = 32 * scale + col;
            const QRgb ink = sheet.pixel(104 * scale + col, spriteRow * scale + row);
            panel.setPixel(px, py, panel.pixel(px, py) & ink);
        }
    }
    return panel;
}

}  // namespace tonkelin::test
