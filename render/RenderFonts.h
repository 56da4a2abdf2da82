#pragma once
// The page's fonts as the rasteriser draws them: glyph outlines read with FreeType from
// the font data the document embeds (the TrueType subsets our library writes, built from
// the characters used so far), from the installed face for a font the document does not
// embed, and from fontconfig's metric-compatible faces for the standard fonts. Codes map
// to glyphs as a reader maps them in the written file, and advance by the widths the file
// states, so a substitute face with other advances still lands each glyph where a reader
// puts it.
//
// Outlines are drawn as paths (not through Cairo's glyph cache): the faces live only as
// long as one rendering, and renderings run in parallel threads without sharing anything.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

class TPDFDocument;
class TPDFFont;

// One step of a glyph outline in em units, y up.
struct TOutlineStep {
    enum Kind : std::uint8_t { Move, Line, Curve, Close } Step = Move;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0; // Line and Move use X3, Y3
};
using TGlyphOutline = std::vector<TOutlineStep>;

class TRenderFont {
public:
    virtual ~TRenderFont() = default;
    // 2 for the Unicode (Type0, Identity-H) fonts, 1 for the single-byte ones.
    virtual int CodeBytes() const = 0;
    // The advance the written file states for a code, in 1/1000 em.
    virtual double Width(unsigned code) const = 0;
    // The outline a code draws (empty for a code the face has no glyph for).
    virtual const TGlyphOutline& Outline(unsigned code) = 0;
    // The face's bounding box in em units: left, bottom, right, top.
    virtual std::array<double, 4> BBox() const = 0;
};

class TRenderFonts {
public:
    explicit TRenderFonts(TPDFDocument& document);
    ~TRenderFonts();
    TRenderFonts(const TRenderFonts&) = delete;
    TRenderFonts& operator=(const TRenderFonts&) = delete;

    // The font the page's resources name `alias` (as "/TT1 1 Tf" names it); raises
    // ERenderError when the document has no such font.
    TRenderFont& Find(std::string_view alias);

private:
    struct TFreeType;
    TPDFDocument& FDocument;
    std::unique_ptr<TFreeType> FFreeType;
    std::map<std::string, std::unique_ptr<TRenderFont>, std::less<>> FFonts;
};

} // namespace folianth
