#pragma once
// The system's installed TrueType faces, as the font registry and the TrueType readers ask
// for them: fontconfig finds the faces, FreeType measures them and hands out their tables.
// A name counts as installed when a face with TrueType outlines carries it as a family
// name (in any language, letter case ignored) or when fontconfig's configuration makes it a
// strong alias of such a face, as Debian does for Arial; never through a fallback.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

// Style bits of a face: 1 bold, 2 italic.
inline constexpr std::uint8_t FaceBold = 1, FaceItalic = 2;

// Finds an installed TrueType face under `name` in `style`, relaxing the style when the
// face lacks it. On success `name` becomes the face's own name and `style` the style found.
bool ResolveFontFace(std::string& name, std::uint8_t& style);

// The first installed TrueType face that covers the script of a Windows character set
// (the default set for 1); empty when none.
std::string FindFontForCharset(std::uint8_t charset);

// Whether `name` is an installed TrueType face covering the character set.
bool IsTrueTypeFace(const std::string& name, std::uint8_t charset);

// The first installed TrueType face that has a glyph for every character of `text`
// (UTF-16); empty when none has them all.
std::string FindFontForText(std::u16string_view text);

// Where the face that TFontFaceData::Open(name, style) reads lives: its file and its index
// in a collection. Raises Exception "Cannot recieve data from font" when there is none.
struct TFaceFile {
    std::string File;
    int Index = 0;
};
TFaceFile FindFaceFile(const std::string& name, std::uint8_t style);

// Metrics in 1/1000 em.
struct TFaceMetrics {
    int Ascent = 0, Descent = 0;               // as text metrics report them (positive)
    int OutlineAscent = 0, OutlineDescent = 0; // typographic, descent negative
    int AvgCharWidth = 0;                      // 0 when the face does not state it
    double ItalicAngle = 0;                    // degrees
    std::array<int, 4> FontBBox{};             // left, bottom, right, top
    bool FixedPitch = false;
};

// One installed face opened for reading its tables. Raises Exception "Cannot recieve data
// from font" when the face cannot be found or opened.
class TFontFaceData {
public:
    static std::unique_ptr<TFontFaceData> Open(const std::string& name, std::uint8_t style);
    virtual ~TFontFaceData() = default;

    // A table by its tag ("glyf", "cvt "...); nothing when the face lacks it.
    virtual std::optional<std::vector<std::uint8_t>> Table(const char tag[4]) const = 0;
    // The size of a table, nothing when the face lacks it.
    virtual std::optional<std::uint32_t> TableSize(const char tag[4]) const = 0;
    // `length` bytes of a table from `offset` (a large `glyf` is read glyph by glyph).
    virtual std::vector<std::uint8_t> TablePart(const char tag[4], std::uint32_t offset,
                                                std::uint32_t length) const = 0;
    // The whole font file (for a collection, the whole collection).
    virtual std::vector<std::uint8_t> WholeFile() const = 0;
    virtual TFaceMetrics Metrics() const = 0;
    // Advance of a character in 1/1000 em (of glyph 0 when the face lacks it).
    virtual int CharAdvance(char32_t c) const = 0;
};

} // namespace folianth
