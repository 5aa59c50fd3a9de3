#pragma once

#include "ui/artwork.h"

namespace tonkelin {

// The sprite sheet of the staff view, 116 x 93 at 1x (232 x 186 at 2x): the treble and the
// bass clef panel side by side, and in the last 12 columns the plain, sharp and flat note
// sprites. Loaded from the program's resources as QImage::Format_RGB32, the format the staff
// view copies from.
Artwork loadSpriteSheet();

}  // namespace tonkelin
