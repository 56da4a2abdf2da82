#pragma once
// Set-up of the targets that convert metafiles (and so embed fonts and make pictures),
// called from LLVMFuzzerInitialize before anything asks for a face or a bitmap.
//
// Fonts: fontconfig is pointed at small copies of the system's faces (made by
// make-fuzz-fonts.py at build time). Subsetting an installed face costs more than the whole
// conversion of an input; the copies go through the same lookup, parsing and subsetting,
// only with fewer glyphs. A FONTCONFIG_FILE already set is kept, to fuzz against other faces.
//
// Pictures: bitmaps are limited to 64K pixels, as in the picture targets. An input of a few
// bytes can ask for a picture of 2^27 pixels, legitimately (the product's budget), and then
// spends seconds in pixel loops that a 256 x 256 picture runs through just the same; over
// the budget the record is refused, which is a path worth fuzzing too.

#include "platform/Bitmap.h"

#include <cstdlib>

namespace folianth::fuzz {

inline void PrepareMetafileTarget() {
    setenv("FONTCONFIG_FILE", FOLIANTH_FUZZ_FONTS_CONF, 0);
    TBitmap::LowerPixelBudget(std::int64_t(1) << 16);
}

} // namespace folianth::fuzz
