#pragma once
// Character placement of Unicode text in one installed face: HarfBuzz shapes the text on
// the FreeType face that the font service reads for a name and style, so that combining
// marks come out as the composed glyphs the face has for them, and every glyph comes with
// its advance.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

struct TShapedGlyph {
    std::uint16_t Glyph = 0;
    double Advance = 0;        // in the units of the em size asked for
    std::uint32_t Cluster = 0; // index of the first UTF-16 unit the glyph shows
};

class TTextShaper {
public:
    // Opens the face that TFontFaceData::Open(name, style) reads. Raises Exception "Cannot
    // recieve data from font" when there is none or it cannot be read.
    TTextShaper(const std::string& name, std::uint8_t style);
    ~TTextShaper();
    TTextShaper(const TTextShaper&) = delete;
    TTextShaper& operator=(const TTextShaper&) = delete;

    // The glyphs of `text` in visual order, advances scaled to an em of `emSize`. Only the
    // placement a plain text layout asks for: no kerning and no optional ligatures.
    std::vector<TShapedGlyph> Shape(std::u16string_view text, double emSize) const;

private:
    struct TFace;
    std::unique_ptr<TFace> FFace;
};

} // namespace folianth
