#pragma once
// What a Unicode (Type0 / CIDFontType2) font needs from an installed TrueType face: the
// glyph and advance of every character the face maps, which glyphs the text used, the
// width array and ToUnicode map of those, and an embeddable program that keeps every glyph
// slot (glyph number = CID) with the unused glyphs emptied.

#include "pdf/truetype/TrueTypeTables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folianth {

class TFontFaceData;

class TTTFData {
public:
    struct Char {
        std::uint16_t Char = 0; // Unicode value
        std::uint16_t Glyph = 0;
        std::uint16_t Width = 0; // 1/1000 em
        bool Used = false;
    };

    // Reads `cmap`, `hmtx`, `maxp`, `head` and `hhea` of the face; raises Exception "Cannot
    // recieve data from font" when one is missing or malformed.
    TTTFData(const std::string& fontName, std::uint8_t style, bool embed);
    ~TTTFData();

    int GetCharWidth(std::uint16_t c) const;
    // Marks the character used and returns its glyph.
    std::uint16_t UseChar(std::uint16_t c);
    const Char& FindByGlyph(std::uint16_t glyph) const;
    Char& FindByGlyph(std::uint16_t glyph);
    std::string GetWidthsArray() const;
    void WriteToUnicodeCMap(const std::string& name, std::vector<std::uint8_t>& stream) const;
    void WriteFontSubset(std::vector<std::uint8_t>& stream);

    const std::vector<Char>& Chars() const { return FChars; }
    bool FixedPitch() const { return FFixedPitch; }

private:
    std::size_t Find(std::uint16_t c) const;

    std::string FFontName;
    bool FFixedPitch = false;
    std::unique_ptr<TFontFaceData> FFace;
    truetype::Bytes FCmap, FHmtx, FMaxp, FHead, FHhea;
    std::uint16_t FUnitsPerEm = 1000, FNumGlyphs = 0, FNumberOfHMetrics = 0;
    bool FLongLoca = false;
    truetype::CharMap FMap;
    std::vector<Char> FChars;
};

} // namespace folianth
