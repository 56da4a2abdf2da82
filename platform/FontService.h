#pragma once
// The system's installed TrueType faces, as the font registry asks for them.

#include <cstdint>
#include <string>

namespace folianth {

// Style bits of a face: 1 bold, 2 italic.
inline constexpr std::uint8_t FaceBold = 1, FaceItalic = 2;

// Finds an installed TrueType face under `name` in `style`, relaxing the style when the
// face lacks it. On success `name` becomes the face's own name and `style` the style found.
bool ResolveFontFace(std::string& name, std::uint8_t& style);

} // namespace folianth
