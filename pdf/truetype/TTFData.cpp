/*
 * Keeps the metrics and character map of an installed TrueType face for a font whose content
 * refers to glyph numbers, and produces that font's widths array, ToUnicode map and glyph subset.
 * The constructor reads the tables once and builds FChars, with one entry per mapped code sorted
 * by code, holding its glyph and its width in thousandths of an em. Text writing asks widths
 * through GetCharWidth and marks characters through UseChar. The Used flags then decide what
 * GetWidthsArray, WriteToUnicodeCMap and WriteFontSubset emit, so those are called once the text
 * is done.
 */
#include "pdf/truetype/TTFData.h"

#include "pdf/fonts/TextCodes.h"
#include "platform/FontService.h"

#include <algorithm>

namespace folianth {

using namespace truetype;

// The style only chooses the face; whether the program is embedded is decided by the font
// that writes it, so `embed` is not kept.
TTTFData::TTTFData(const std::string& fontName, std::uint8_t style, [[maybe_unused]] bool embed)
    : FFontName(fontName) {
    FFace = TFontFaceData::Open(fontName, style);
    auto required = [&](const char* tag) {
        auto t = FFace->Table(tag);
        if (!t) Fail();
        return std::move(*t);
    };
    FCmap = required("cmap");
    FHmtx = required("hmtx");
    const Bytes maxp = required("maxp"), head = required("head"), hhea = required("hhea");
    FMaxp = Prefix(maxp, 32);
    FHead = Prefix(head, 54);
    FHhea = Prefix(hhea, 36);
    // unitsPerEm sits at offset 18 of head; zero would make every width below a division by zero.
    FUnitsPerEm = U16(FHead, 18);
    if (FUnitsPerEm == 0) Fail();
    FLongLoca = U16(FHead, 50) == 1;
    FNumGlyphs = U16(FMaxp, 4);
    FNumberOfHMetrics = U16(FHhea, 34);
    // hmtx must hold all the long metrics at 4 bytes each, so the advance reads below, at most at
    // 4 * (numberOfHMetrics - 1), fall inside it.
    if (FNumberOfHMetrics == 0 || FHmtx.size() < 4u * FNumberOfHMetrics) Fail();
    FFixedPitch = FFace->Metrics().FixedPitch;
    FMap = ReadCharMap(FCmap);

    // Each code enters once, however the segments of a malformed map overlap.
    std::vector<bool> seen(0x10000, false);
    // The last segment, which closes a valid map at 0xFFFF, is not read.
    for (int i = 0; i + 1 < FMap.SegCount; ++i) {
        const std::uint32_t start = FMap.StartCodes[std::size_t(i)],
                            end = FMap.EndCodes[std::size_t(i)];
        for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
            if (seen[c]) continue;
            seen[c] = true;
            const std::uint16_t glyph = FMap.GlyphIn(i, c);
            // Glyphs past the long metrics take the last advance, as the format defines.
            const std::uint16_t m =
                FFixedPitch ? 0
                            : std::min<std::uint16_t>(glyph, std::uint16_t(FNumberOfHMetrics - 1));
            const std::uint16_t advance = U16(FHmtx, 4 * std::size_t(m));
            // Widths are in thousandths of an em, truncated. An advance of 1229 at 2048 units per
            // em gives 1229000 / 2048 = 600.
            FChars.push_back(
                {std::uint16_t(c), glyph, std::uint16_t(advance * 1000 / FUnitsPerEm), false});
        }
    }
    // Segments in a valid map ascend; keep the table sorted for the bisection regardless.
    std::stable_sort(FChars.begin(), FChars.end(),
                     [](const Char& a, const Char& b) { return a.Char < b.Char; });
    // The table must not be empty, because Find falls back to the first entry.
    if (FChars.empty()) Fail();
}

TTTFData::~TTTFData() = default;

// Bisection over the ascending characters; a character the face lacks is answered by the
// first entry.
std::size_t TTTFData::Find(std::uint16_t c) const {
    const auto it = std::lower_bound(FChars.begin(), FChars.end(), c,
                                     [](const Char& e, std::uint16_t v) { return e.Char < v; });
    // A missing character gets index 0, so it takes the first entry's width and marks that entry
    // used.
    if (it == FChars.end() || it->Char != c) return 0;
    return std::size_t(it - FChars.begin());
}

int TTTFData::GetCharWidth(std::uint16_t c) const {
    return FChars[Find(c)].Width;
}

std::uint16_t TTTFData::UseChar(std::uint16_t c) {
    Char& entry = FChars[Find(c)];
    entry.Used = true;
    return entry.Glyph;
}

const TTTFData::Char& TTTFData::FindByGlyph(std::uint16_t glyph) const {
    for (const Char& e : FChars)
        if (e.Glyph == glyph) return e;
    // A glyph that no code maps to is answered with the first entry.
    return FChars.front();
}

TTTFData::Char& TTTFData::FindByGlyph(std::uint16_t glyph) {
    // The non-const overload calls the const one and removes const from its result, which refers
    // into this object's own FChars.
    return const_cast<Char&>(static_cast<const TTTFData*>(this)->FindByGlyph(glyph));
}

std::string TTTFData::GetWidthsArray() const {
    std::string s = "[";
    // Each used entry is written as its glyph followed by its width in brackets, in code order,
    // e.g. "[3[600]36[722]]". Two codes sharing a glyph both appear.
    for (const Char& e : FChars)
        if (e.Used) s += std::to_string(e.Glyph) + "[" + std::to_string(e.Width) + "]";
    return s + "]";
}

void TTTFData::WriteToUnicodeCMap(const std::string& name,
                                  std::vector<std::uint8_t>& stream) const {
    std::vector<const Char*> used;
    // The code space spans the lowest to the highest used glyph. With nothing used, lowest stays
    // 0xFFFF and highest stays 0.
    std::uint16_t lowest = 0xFFFF, highest = 0;
    for (const Char& e : FChars)
        if (e.Used) {
            used.push_back(&e);
            lowest = std::min(lowest, e.Glyph);
            highest = std::max(highest, e.Glyph);
        }
    std::string s =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << \r";
    s += "/Registry (" + name + "+0) /Ordering (T42UV) /Supplement 0 >> def\r";
    s += "/CMapName /" + name + "+0 def\r/CMapType 2 def\r";
    s += "1 begincodespacerange <" + WordToHex(lowest) + "> <" + WordToHex(highest) +
         "> endcodespacerange\r";
    std::size_t at = 0;
    // Mappings go in blocks of at most 100: 250 used glyphs give blocks of 100, 100 and 50. An
    // empty list still writes one block of 0.
    do {
        const std::size_t block = std::min<std::size_t>(100, used.size() - at);
        s += std::to_string(block) + " beginbfchar\r";
        for (std::size_t i = at; i < at + block; ++i)
            s += "<" + WordToHex(used[i]->Glyph) + "> <" + WordToHex(used[i]->Char) + ">\r";
        s += "endbfchar\r";
        at += block;
    } while (at < used.size());
    s += "endcmap CMapName currentdict /CMap defineresource pop end end";
    stream.insert(stream.end(), s.begin(), s.end());
}

// Keeps every glyph slot and empties the glyphs the text did not use, so glyph numbers stay
// the CIDs the content refers to.
void TTTFData::WriteFontSubset(std::vector<std::uint8_t>& stream) {
    std::size_t usedCount = 0;
    for (const Char& e : FChars)
        usedCount += e.Used;
    // With fewer than two used characters, entry 1 is relabelled as code 34, and entries 1 and 2
    // are marked used, so the glyphs of code 34 and of entry 2's code go into the subset.
    if (usedCount < 2 && FChars.size() >= 3) {
        FChars[1].Char = 34;
        FChars[1].Used = true;
        FChars[2].Used = true;
    }
    auto table = [&](const char* tag) -> Bytes {
        // Faces without hinting tables are written with empty ones, which keeps the
        // program valid.
        auto t = FFace->Table(tag);
        return t ? std::move(*t) : Bytes{};
    };
    const Bytes cvt = table("cvt "), fpgm = table("fpgm"), prep = table("prep");
    auto loca = FFace->Table("loca");
    auto glyfSize = FFace->TableSize("glyf");
    if (!loca || !glyfSize) Fail();
    std::vector<Glyph> glyphs = ReadGlyphs(*loca, *glyfSize, FLongLoca, FNumGlyphs);
    const GlyfReader readGlyf = [&](std::uint32_t offset, std::uint32_t length) {
        return FFace->TablePart("glyf", offset, length);
    };
    // Glyphs are marked through the face's map from each used code, and MarkComponents then runs
    // on the full glyph list.
    for (const Char& e : FChars)
        if (e.Used) {
            const std::uint16_t g = FMap.GlyphOf(e.Char);
            if (g < glyphs.size()) glyphs[g].Used = true;
        }
    MarkComponents(glyphs, readGlyf);
    Bytes glyfOut, locaOut;
    std::uint32_t offset = 0;
    for (Glyph& g : glyphs) {
        // Every glyph gets a loca entry. An unused glyph leaves the offset unchanged, so it has
        // zero length and later glyph numbers stay the same.
        FLongLoca ? Put32(locaOut, offset) : Put16(locaOut, offset / 2);
        if (!g.Used) continue;
        glyfOut.insert(glyfOut.end(), g.Data.begin(), g.Data.end());
        offset += g.Length;
    }
    // The closing entry marks the end of the last glyph's data.
    FLongLoca ? Put32(locaOut, offset) : Put16(locaOut, offset / 2);

    struct Table {
        const char* tag;
        const Bytes* data;
    };
    // hhea, cmap and hmtx, and the prefixes of head and maxp, are written unchanged, because the
    // glyph numbers are the face's own.
    const Table tables[] = {{"hhea", &FHhea}, {"loca", &locaOut}, {"cmap", &FCmap},
                            {"head", &FHead}, {"maxp", &FMaxp},   {"cvt ", &cvt},
                            {"prep", &prep},  {"glyf", &glyfOut}, {"hmtx", &FHmtx},
                            {"fpgm", &fpgm}};
    Bytes out;
    Put32(out, 0x00010000);
    // Ten tables: searchRange 128 and entrySelector 3 fit 8 to 15 entries, and rangeShift is 10 *
    // 16 - 128 = 32.
    Put16(out, 10);
    Put16(out, 128);
    Put16(out, 3);
    Put16(out, 32);
    // Data start after 12 header bytes and 10 * 16 directory bytes, which is 172. Each offset then
    // advances by the table's size rounded up to 4, so a 53-byte table takes 56.
    std::uint32_t at = 172;
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag, t.tag + 4);
        Put32(out, Checksum(*t.data));
        Put32(out, at);
        Put32(out, std::uint32_t(t.data->size()));
        at += (std::uint32_t(t.data->size()) + 3) & ~3u;
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.data->begin(), t.data->end());
        // Zero bytes pad each table to a multiple of 4, matching the offsets recorded in the
        // directory.
        out.resize((out.size() + 3) & ~std::size_t(3), 0);
    }
    stream.insert(stream.end(), out.begin(), out.end());
}

} // namespace folianth
