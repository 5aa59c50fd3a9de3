#pragma once

#include <QImage>

#include "tests/model/model.h"

namespace tonkelin::model {

// The staff panel as the model expects it, drawn by the model's own code from the sprite
// sheet: the clef panel, with the sprite of every expected head ANDed onto it. Where a head
// stands comes from the model's own table of the staff's places for each note, by clef.
class StaffReference {
public:
    StaffReference();

    const QImage& render(const StaffImage& staff);

private:
    QImage m_sheet;
    QImage m_image;
    StaffImage m_drawn;
    bool m_valid = false;
};

}  // namespace tonkelin::model
