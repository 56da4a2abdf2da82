/*
 * Low-level TrueType helpers: bounds-checked big-endian reads and writes, decoding of a platform 3
 * format 4 character map into segment arrays, and the glyph list built from `loca`. Glyph data is
 * read lazily through a caller-supplied reader: ReadGlyphs records offsets only, LoadUsedGlyphs
 * fetches the used ones, and MarkComponents spreads the used mark through composite glyphs.
 * Checksum sums a table as big-endian words.
 */
#include "pdf/truetype/TrueTypeTables.h"

#include "platform/Exception.h"

namespace folianth::truetype {

void Fail() {
    throw Exception("Cannot recieve data from font");
}

std::uint16_t U16(std::span<const std::uint8_t> t, std::size_t at) {
    if (at + 2 > t.size()) Fail();
    return std::uint16_t((t[at] << 8) | t[at + 1]);
}

// Built from two checked U16 reads, so all four bytes are covered by the size check.
std::uint32_t U32(std::span<const std::uint8_t> t, std::size_t at) {
    return (std::uint32_t(U16(t, at)) << 16) | U16(t, at + 2);
}

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void Set16(Bytes& t, std::size_t at, std::uint16_t v) {
    if (at + 2 > t.size()) Fail();
    t[at] = std::uint8_t(v >> 8);
    t[at + 1] = std::uint8_t(v);
}

Bytes Prefix(const Bytes& table, std::size_t size) {
    if (table.size() < size) Fail();
    return Bytes(table.begin(), table.begin() + std::ptrdiff_t(size));
}

std::uint16_t CharMap::GlyphIn(int i, std::uint32_t c) const {
    const std::size_t s = std::size_t(i);
    if (c < StartCodes[s] || c > EndCodes[s]) return 0;
    // Glyph arithmetic wraps modulo 65536, so a negative delta subtracts.
    if (IdRangeOffsets[s] == 0) return std::uint16_t(c + std::uint32_t(IdDeltas[s]));
    // The offset counts bytes from this segment's own IdRangeOffsets word, and GlyphIdArray starts
    // SegCount words after the first one. For example, with SegCount 4, i 1, offset 6 and c =
    // start + 2, the index is 3 + 1 + 2 - 4 = 2.
    const long index = long(IdRangeOffsets[s] / 2) + i + long(c - StartCodes[s]) - SegCount;
    if (index < 0 || std::size_t(index) >= GlyphIdArray.size()) return 0;
    const std::uint16_t g = GlyphIdArray[std::size_t(index)];
    return g == 0 ? 0 : std::uint16_t(g + IdDeltas[s]);
}

int CharMap::SegmentOf(std::uint32_t c) const {
    for (int i = 0; i < SegCount; ++i)
        if (c >= StartCodes[std::size_t(i)] && c <= EndCodes[std::size_t(i)]) return i;
    return -1;
}

std::uint16_t CharMap::GlyphOf(std::uint32_t c) const {
    const int i = SegmentOf(c);
    return i < 0 ? 0 : GlyphIn(i, c);
}

CharMap ReadCharMap(const Bytes& cmap) {
    const std::uint16_t records = U16(cmap, 2);
    std::uint32_t offset = 0;
    // A 3/1 record stops the search at once. A 3/0 record is kept only until a 3/1 one appears.
    // With neither, offset stays 0.
    for (std::uint16_t r = 0; r < records; ++r) {
        const std::size_t at = 4 + 8 * std::size_t(r);
        const std::uint16_t platform = U16(cmap, at), encoding = U16(cmap, at + 2);
        if (platform == 3 && encoding == 1) {
            offset = U32(cmap, at + 4);
            break;
        }
        if (platform == 3 && encoding == 0) offset = U32(cmap, at + 4);
    }
    if (U16(cmap, offset) != 4) Fail(); // only format 4 maps are understood
    const std::size_t length = U16(cmap, offset + 2);
    if (offset + length > cmap.size()) Fail();
    CharMap m;
    // The header holds format, length, language, segCountX2 and three search fields, which is why
    // the arrays start at offset 14.
    m.SegCount = U16(cmap, offset + 6) / 2;
    const std::size_t n = std::size_t(m.SegCount);
    std::size_t at = offset + 14;
    auto words = [&](auto& into) {
        into.resize(n);
        for (std::size_t i = 0; i < n; ++i, at += 2)
            into[i] = U16(cmap, at);
    };
    words(m.EndCodes);
    at += 2; // reserved
    words(m.StartCodes);
    m.IdDeltas.resize(n);
    for (std::size_t i = 0; i < n; ++i, at += 2)
        m.IdDeltas[i] = std::int16_t(U16(cmap, at));
    words(m.IdRangeOffsets);
    // The GlyphIdArray fills whatever the length leaves after 8 header and reserved words and the
    // four arrays of n words. For example, length 64 with n 4 gives 32 - 24 = 8 entries.
    const long rest = long(length / 2) - long(4 * n + 8);
    for (long i = 0; i < rest; ++i, at += 2)
        m.GlyphIdArray.push_back(U16(cmap, at));
    return m;
}

std::vector<Glyph> ReadGlyphs(const Bytes& loca, std::uint32_t glyfSize, bool longOffsets,
                              std::uint16_t numGlyphs) {
    auto offsetOf = [&](std::size_t g) -> std::uint32_t {
        // Short offsets are stored halved. Entry g + 1 is read for the last glyph too, so `loca`
        // needs numGlyphs + 1 entries.
        return longOffsets ? U32(loca, 4 * g) : std::uint32_t(U16(loca, 2 * g)) * 2;
    };
    std::vector<Glyph> glyphs(numGlyphs);
    for (std::size_t g = 0; g < numGlyphs; ++g) {
        const std::uint32_t from = offsetOf(g), to = offsetOf(g + 1);
        if (to < from || to > glyfSize) Fail();
        glyphs[g].Offset = from;
        glyphs[g].Length = to - from;
    }
    return glyphs;
}

void LoadUsedGlyphs(std::vector<Glyph>& glyphs, const GlyfReader& read) {
    for (Glyph& g : glyphs)
        if (g.Used && g.Length && g.Data.size() != g.Length) {
            g.Data = read(g.Offset, g.Length);
            if (g.Data.size() != g.Length) Fail();
        }
}

bool IsComposite(const Glyph& g) {
    return g.Data.size() >= 2 && g.Data[0] == 0xFF && g.Data[1] == 0xFF;
}

void ForEachComponent(const Bytes& data,
                      const std::function<void(std::size_t, std::uint16_t)>& visit) {
    // Component records follow the 10-byte glyph header of contour count and bounding box.
    std::size_t at = 10;
    for (;;) {
        const std::uint16_t flags = U16(data, at);
        visit(at + 2, U16(data, at + 2));
        // Bit 0 selects word arguments (4 bytes) over byte arguments (2). Bits 3, 6 and 7 add one,
        // two or four 2-byte scale values. Bit 5 says another component follows.
        at += 4 + ((flags & 1) ? 4 : 2);
        if (flags & 8) at += 2;
        if (flags & 64) at += 4;
        if (flags & 128) at += 8;
        if (!(flags & 32)) break;
    }
}

void MarkComponents(std::vector<Glyph>& glyphs, const GlyfReader& read) {
    LoadUsedGlyphs(glyphs, read);
    // A glyph is pushed only when it is first marked, so each glyph is expanded at most once, even
    // when components refer to each other.
    std::vector<std::size_t> work;
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        if (glyphs[g].Used) work.push_back(g);
    while (!work.empty()) {
        const std::size_t g = work.back();
        work.pop_back();
        if (!IsComposite(glyphs[g])) continue;
        ForEachComponent(glyphs[g].Data, [&](std::size_t, std::uint16_t c) {
            if (c < glyphs.size() && !glyphs[c].Used) {
                glyphs[c].Used = true;
                if (glyphs[c].Length) glyphs[c].Data = read(glyphs[c].Offset, glyphs[c].Length);
                work.push_back(c);
            }
        });
    }
}

std::uint32_t Checksum(std::span<const std::uint8_t> table) {
    std::uint32_t sum = 0;
    // Trailing bytes past the last whole word are not summed, and the sum wraps modulo 2^32.
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4)
        sum += U32(table, at);
    return sum;
}

} // namespace folianth::truetype
