#pragma once
// For targets whose documents embed fonts: fontconfig is pointed at small copies of the
// system's faces (made by make-fuzz-fonts.py at build time) before anything asks for a
// face. Subsetting an installed face costs more than the whole conversion of an input; the
// copies go through the same lookup, parsing and subsetting, only with fewer glyphs. A
// FONTCONFIG_FILE already set is kept, to fuzz against other faces.

#include <cstdlib>

namespace folianth::fuzz {

inline void UseSmallFonts() {
    setenv("FONTCONFIG_FILE", FOLIANTH_FUZZ_FONTS_CONF, 0);
}

} // namespace folianth::fuzz
