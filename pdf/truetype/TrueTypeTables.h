#pragma once
// Pieces both TrueType program writers share: big-endian access, the format 4 character
// map of a face, the glyph list from `loca` and `glyf`, composite glyph components, and
// table checksums. Every read is checked against its table's size: a malformed face gives
// Exception "Cannot recieve data from font", never a read outside the table.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace folianth::truetype {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail();

std::uint16_t U16(std::span<const std::uint8_t> t, std::size_t at);
std::uint32_t U32(std::span<const std::uint8_t> t, std::size_t at);
void Put16(Bytes& out, std::uint32_t v);
void Put32(Bytes& out, std::uint32_t v);
void Set16(Bytes& t, std::size_t at, std::uint16_t v);

// The first `size` bytes of a table (the whole table when shorter is refused).
Bytes Prefix(const Bytes& table, std::size_t size);

// A format 4 subtable: segments of codes and the glyphs they map to.
struct CharMap {
    int SegCount = 0;
    std::vector<std::uint16_t> EndCodes, StartCodes, IdRangeOffsets;
    std::vector<std::int16_t> IdDeltas;
    std::vector<std::uint16_t> GlyphIdArray;

    // Glyph of code c in segment i; 0 outside it.
    std::uint16_t GlyphIn(int i, std::uint32_t c) const;
    // Glyph of c from the first segment containing it; 0 when none does.
    std::uint16_t GlyphOf(std::uint32_t c) const;
    // The first segment containing c, or -1.
    int SegmentOf(std::uint32_t c) const;
};

// Reads the platform 3 subtable (encoding 1 preferred, else encoding 0) of a `cmap`.
CharMap ReadCharMap(const Bytes& cmap);

struct Glyph {
    std::uint32_t Offset = 0; // in `glyf`
    std::uint32_t Length = 0;
    Bytes Data; // loaded for used glyphs only
    bool Used = false;
};

// Reads `length` bytes of `glyf` from `offset`.
using GlyfReader = std::function<Bytes(std::uint32_t offset, std::uint32_t length)>;

// One record per glyph from `loca` (long or short offsets), checked against the size of
// `glyf`; no glyph data is read yet.
std::vector<Glyph> ReadGlyphs(const Bytes& loca, std::uint32_t glyfSize, bool longOffsets,
                              std::uint16_t numGlyphs);
// Loads the data of every used glyph that has none yet.
void LoadUsedGlyphs(std::vector<Glyph>& glyphs, const GlyfReader& read);

// Calls visit(offsetOfIndexField, componentGlyph) for each component of a composite glyph.
void ForEachComponent(const Bytes& data,
                      const std::function<void(std::size_t, std::uint16_t)>& visit);
bool IsComposite(const Glyph& g);
// Marks the components of every used composite glyph used, through nested composites,
// loading the data of the glyphs it marks.
void MarkComponents(std::vector<Glyph>& glyphs, const GlyfReader& read);

std::uint32_t Checksum(std::span<const std::uint8_t> table);

} // namespace folianth::truetype
