// The font service of a system without installed TrueType faces: every name is unknown,
// and the font registry falls back to the standard fonts.
#include "platform/FontService.h"

namespace folianth {

bool ResolveFontFace(std::string&, std::uint8_t&) { return false; }

} // namespace folianth
