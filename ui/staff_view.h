#pragma once

#include <QImage>
#include <QWidget>
#include <span>
#include <vector>

namespace tonkelin {

// The staff panel, Picture3: 52 x 93 pixels, no border. It keeps a persistent backing image
// into which all drawing goes and shows that image. The image is only ever changed by copies
// out of the sprite sheet: a whole clef panel, or a note sprite ANDed on top.
//
// check1 is the value of the bass-clef button (0 treble, 1 bass), check2 that of the flat
// button (0 sharps, 1 flats); the callers read the buttons and pass their values in.
class StaffView : public QWidget {
    Q_OBJECT

public:
    explicit StaffView(QImage spriteSheet, QWidget* parent = nullptr);

    // Replaces the whole panel by the clef panel of the sheet at (52 * check1, 0).
    void PaintClef(int check1);
    // ANDs the note sprite of on-screen key keyIndex (0..47) onto the panel, clipped to it.
    void DrawNoteHead(int keyIndex, int check1, int check2);
    // Draws the heads of the held computer keys, given by the on-screen keys they light, in
    // the order given. Erases nothing.
    void RedrawHeldNotes(std::span<const int> keyIndices, int check1, int check2);

    // The backing image, 52 x 93, QImage::Format_RGB32.
    const QImage& image() const { return m_image; }

signals:
    // The panel received the keyboard focus.
    void gotFocus();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void describe();

    QImage m_sheet;
    QImage m_image;
    int m_clef = 0;
    std::vector<int> m_shownNotes;  // notes of the heads drawn since the clef was painted
};

}  // namespace tonkelin
