#pragma once
// The 14 standard fonts: base names, the ascents used to position text, and the advance
// widths (1/1000 em) by byte code.

#include <cstdint>

namespace folianth {

inline constexpr int StandardFontCount = 14;
extern const char* const StandardFontNames[StandardFontCount];
extern const int StandardFontAscents[StandardFontCount];
extern const std::uint16_t StandardFontWidths[StandardFontCount][256];

} // namespace folianth
