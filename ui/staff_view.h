#pragma once

#include <QImage>
#include <QWidget>
#include <span>
#include <vector>

#include "ui/artwork.h"

namespace tonkelin {

// The staff panel, Picture3: 52 x 93 pixels, no border. It keeps a persistent backing image
// into which all drawing goes and shows that image. The image is only ever changed by copies
// out of the sprite sheet: a whole clef panel, or a note sprite ANDed on top.
//
// Every copy is made twice, from the 1x sheet into the 1x image and from the 2x sheet into a
// 2x image, with the same rules at doubled coordinates. A screen of device pixel ratio 1 shows
// the 1x image; any other shows the 2x one (scaled smoothly when the ratio is not 2).
//
// check1 is the value of the bass-clef button (0 treble, 1 bass), check2 that of the flat
// button (0 sharps, 1 flats); the callers read the buttons and pass their values in.
class StaffView : public QWidget {
    Q_OBJECT

public:
    explicit StaffView(const Artwork& spriteSheet, QWidget* parent = nullptr);

    // Replaces the whole panel by the clef panel of the sheet at (52 * check1, 0).
    void PaintClef(int check1);
    // ANDs the note sprite of on-screen key keyIndex (0..47) onto the panel, clipped to it.
    void DrawNoteHead(int keyIndex, int check1, int check2);
    // Draws the heads of the held computer keys, given by the on-screen keys they light, in
    // the order given. Erases nothing.
    void RedrawHeldNotes(std::span<const int> keyIndices, int check1, int check2);

    // The backing image, 52 x 93, QImage::Format_RGB32.
    const QImage& image() const { return m_image; }
    // Its 2x counterpart, 104 x 186, device pixel ratio 2.
    const QImage& image2x() const { return m_image2x; }

signals:
    // The panel received the keyboard focus.
    void gotFocus();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void describe();

    QImage m_sheet;
    QImage m_sheet2x;
    QImage m_image;
    QImage m_image2x;
    int m_clef = 0;
    std::vector<int> m_shownNotes;  // notes of the heads drawn since the clef was painted
};

}  // namespace tonkelin
