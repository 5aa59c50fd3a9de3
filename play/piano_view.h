#pragma once

#include <QColor>
#include <span>

namespace tonkelin {

// What playing needs of the screen: the colours and widths of the on-screen keys, the value of
// the bass-clef button, and the staff's three drawing operations, which read the bass-clef and
// the flat button themselves. The window implements it.
class PianoView {
public:
    virtual ~PianoView() = default;

    virtual void setKeyColour(int key, const QColor& colour) = 0;
    // The key's width as the keyboard lays it out, in pixels.
    virtual int keyWidth(int key) const = 0;
    // The bass-clef button: 0 up, 1 down (the keyboard sounds one octave lower).
    virtual int check1() const = 0;

    // The staff: the bare clef panel; one on-screen key's head added; the heads of the held
    // computer keys added, given by the on-screen keys they light, in ascending order.
    virtual void PaintClef() = 0;
    virtual void DrawNoteHead(int keyIndex) = 0;
    virtual void RedrawHeldNotes(std::span<const int> keyIndices) = 0;
};

}  // namespace tonkelin
