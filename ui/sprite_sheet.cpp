/*
 * Fetches the sheet by resource name on each call, caching nothing.
 */
#include "ui/sprite_sheet.h"

namespace tonkelin {

Artwork loadSpriteSheet() {
    return Artwork::load(u"sprites");
}

}  // namespace tonkelin
