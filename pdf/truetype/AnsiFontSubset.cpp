/*
 * Builds a reduced TrueType program from an installed face for a font whose text uses single-byte
 * codes. MakeAnsiFontSubset reads the face's tables and marks the glyphs of the used characters
 * and their components. It renumbers the kept glyphs from 3 on, leaving glyphs 0 to 2 empty, and
 * rewrites glyf, loca, hmtx, head, hhea and maxp for them. Each kept glyph with its WinAnsi code
 * becomes a Record, and CmapTable turns these into the character maps; NameTable and PostTable
 * supply fixed tables. The tables are written behind a directory in tag order and appended to the
 * caller's stream.
 */
#include "pdf/truetype/AnsiFontSubset.h"

#include "pdf/fonts/TextCodes.h"
#include "pdf/pdfUtils.h"
#include "pdf/truetype/TrueTypeTables.h"
#include "platform/FontService.h"

#include <algorithm>
#include <map>
#include <optional>

namespace folianth {

using namespace truetype;

namespace {

// tag points at a four-character literal, and exactly four bytes are copied from it into the
// directory.
struct Table {
    const char* tag;
    Bytes data;
};

// The fixed `name` table every subset carries.
Bytes NameTable() {
    static const char* const texts[] = {"Arial", "Regular", "Arial", "ArialMT", "Tarnwick: Arial"};
    static const int ids[] = {1, 2, 4, 6, 3};
    Bytes t, storage;
    // Format 0 with ten name records, five Macintosh and five Windows. String storage starts at 6
    // + 10 * 12 = 126 bytes.
    Put16(t, 0);
    Put16(t, 10);
    Put16(t, 126);
    for (int i = 0; i < 5; ++i) { // Macintosh, Roman
        std::string s = texts[i];
        // Only the Macintosh record with ID 3 carries 16 extra NUL bytes, and its recorded length
        // includes them.
        if (ids[i] == 3) s.append(16, '\0');
        for (std::uint32_t v : {1u, 0u, 0u, std::uint32_t(ids[i]), std::uint32_t(s.size()),
                                std::uint32_t(storage.size())})
            Put16(t, v);
        storage.insert(storage.end(), s.begin(), s.end());
    }
    for (int i = 0; i < 5; ++i) { // Windows, Unicode BMP, US English
        const std::string s = texts[i];
        for (std::uint32_t v : {3u, 1u, 0x409u, std::uint32_t(ids[i]), std::uint32_t(2 * s.size()),
                                std::uint32_t(storage.size())})
            Put16(t, v);
        // Windows strings take two bytes per character with a zero high byte, so the length
        // recorded above is twice the text's.
        for (char c : s)
            Put16(storage, std::uint8_t(c));
    }
    t.insert(t.end(), storage.begin(), storage.end());
    // The header and records take 126 bytes and the storage takes 55 + 78 = 133, so resizing to
    // 260 adds one zero byte.
    t.resize(260, 0);
    return t;
}

Bytes PostTable() {
    Bytes t;
    // Format 2.0, with the underline thickness of 150 after the position. Name indices follow for
    // 4 glyphs: 0, 0, then 258 for the first name in the table's own list, then 68 from the
    // standard list. That single name is stored as the length byte 9 followed by its nine
    // characters.
    Put32(t, 0x00020000);
    Put32(t, 0);                   // italic angle
    Put16(t, std::uint16_t(-217)); // underline position
    Put16(t, 150);
    for (int i = 0; i < 5; ++i)
        Put32(t, 0); // isFixedPitch and the memory fields
    Put16(t, 4);
    for (std::uint32_t v : {0u, 0u, 258u, 68u})
        Put16(t, v);
    t.push_back(9);
    for (char c : std::string("afii10065"))
        t.push_back(std::uint8_t(c));
    return t;
}

// One kept glyph: its Unicode value and WinAnsi byte code (both 0 when it has no code), its number
// in the face, and its number in the subset.
struct Record {
    std::uint16_t unicode = 0;
    std::uint8_t code = 0;
    std::uint16_t faceGlyph = 0;
    std::uint16_t newGlyph = 0;
};

Bytes CmapTable(std::vector<Record> records) {
    Bytes t;
    // Version 0 with two subtables. Subtable (1, 0) sits at offset 20, right after the 4 + 2 * 8
    // header bytes, and subtable (3, 1) at 282 = 20 + 262, the size of the format 0 subtable.
    Put16(t, 0);
    Put16(t, 2);
    for (std::uint32_t v : {1u, 0u})
        Put16(t, v);
    Put32(t, 20);
    for (std::uint32_t v : {3u, 1u})
        Put16(t, v);
    Put32(t, 282);
    // Format 0: byte codes to glyphs.
    std::uint8_t glyphs[256] = {};
    // The space always maps to glyph 2, the empty glyph kept for it; codes without a record map to
    // glyph 0.
    glyphs[32] = 2;
    for (const Record& r : records)
        if (r.code) glyphs[r.code] = std::uint8_t(r.newGlyph);
    // Format 0 header: format 0, length 262 (6 + 256 bytes), language 0.
    for (std::uint32_t v : {0u, 262u, 0u})
        Put16(t, v);
    t.insert(t.end(), glyphs, glyphs + 256);
    // Format 4: runs of consecutive characters whose glyphs follow each other in the face.
    std::erase_if(records, [](const Record& r) { return r.code == 0 || r.unicode <= 32; });
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.unicode < b.unicode; });
    std::vector<std::uint16_t> starts = {32}, ends = {32};
    // The first segment maps 32 alone to 32 - 30 = 2.
    std::vector<std::int16_t> deltas = {-30};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // A run may grow only when the face glyphs are consecutive too. Kept glyphs are numbered
        // in face order, so their new numbers are then consecutive as well and one delta serves
        // the whole run.
        const bool extends = i > 0 && r.unicode == records[i - 1].unicode + 1 &&
                             r.faceGlyph == records[i - 1].faceGlyph + 1;
        if (extends) {
            ends.back() = r.unicode;
            continue;
        }
        starts.push_back(r.unicode);
        ends.push_back(r.unicode);
        // Deltas are stored modulo 65536. For unicode 0x41 and new glyph 5, the stored delta is 5
        // - 65 = -60.
        deltas.push_back(std::int16_t(r.newGlyph - r.unicode));
    }
    starts.push_back(0xFFFF);
    ends.push_back(0xFFFF);
    // The closing 0xFFFF segment maps to 0xFFFF + 1, which wraps to glyph 0.
    deltas.push_back(1);
    const std::uint16_t segCount = std::uint16_t(starts.size());
    int log2 = 0;
    // log2 ends as the exponent of the largest power of two not above segCount. With 5 segments,
    // log2 is 2, searchRange is 8 and rangeShift is 10 - 8 = 2.
    while ((2 << log2) <= segCount)
        ++log2;
    const std::uint16_t searchRange = std::uint16_t(2 * (1 << log2));
    Put16(t, 4);
    // The length is 14 header bytes, the 2-byte reserved pad, and four arrays of 2 * segCount
    // bytes each.
    Put16(t, 16 + 8 * segCount);
    Put16(t, 0);
    Put16(t, 2 * segCount);
    Put16(t, searchRange);
    Put16(t, std::uint16_t(log2));
    Put16(t, 2 * segCount - searchRange);
    for (auto e : ends)
        Put16(t, e);
    Put16(t, 0);
    for (auto s : starts)
        Put16(t, s);
    for (auto d : deltas)
        Put16(t, std::uint16_t(d));
    // Every idRangeOffset is 0, so each glyph number comes from its code plus the segment's delta.
    for (std::uint16_t i = 0; i < segCount; ++i)
        Put16(t, 0);
    return t;
}

// Code page 1252 characters: those that fall in the face's map, the quotation mark added
// where a program of one character would be too small for some readers.
std::vector<std::uint16_t> Characters(const CharMap& map, const std::vector<std::uint16_t>& chars) {
    std::vector<std::uint16_t> list;
    for (std::uint16_t c : chars)
        if (map.SegmentOf(c) >= 0) list.push_back(c);
    // A single character gets a quotation mark (34) beside it, placed before it when the character
    // is above 33 and after it otherwise.
    if (list.size() == 1) {
        if (list[0] > 33)
            list.insert(list.begin(), 34);
        else
            list.push_back(34);
    } else if (list.size() == 2 && list[1] == 160) {
        list.insert(list.begin() + 1, 34);
    }
    return list;
}

} // namespace

void MakeAnsiFontSubset(const std::string& fontName, std::uint8_t style, Bytes& stream,
                        const std::vector<std::uint16_t>& chars) {
    // An empty list writes nothing and opens no face.
    if (chars.empty()) return;
    const auto face = TFontFaceData::Open(fontName, style);
    // This one face, matched case-insensitively through UpperCase, is copied whole instead of
    // subset.
    if (UpperCase(fontName) == "MARLETT") {
        const Bytes whole = face->WholeFile();
        stream.insert(stream.end(), whole.begin(), whole.end());
        return;
    }
    // A missing required table calls Fail, while the optional hinting tables are only copied when
    // present.
    auto required = [&](const char* tag) {
        auto t = face->Table(tag);
        if (!t) Fail();
        return std::move(*t);
    };
    const Bytes cmap = required("cmap");
    const std::optional<Bytes> cvt = face->Table("cvt "), fpgm = face->Table("fpgm"),
                               prep = face->Table("prep");
    const Bytes head = required("head"), hhea = required("hhea"), hmtx = required("hmtx"),
                loca = required("loca"), maxp = required("maxp"), post = required("post");
    const std::optional<std::uint32_t> glyfSize = face->TableSize("glyf");
    if (!glyfSize) Fail();
    const GlyfReader readGlyf = [&](std::uint32_t offset, std::uint32_t length) {
        return face->TablePart("glyf", offset, length);
    };
    // The face must have a name table, even though a fixed one is written in its place.
    required("name");
    const CharMap map = ReadCharMap(cmap);
    // Standard offsets: isFixedPitch at 12 of post, numGlyphs at 4 of maxp, numberOfHMetrics at 34
    // of hhea, and indexToLocFormat at 50 of head.
    const bool fixedPitch = U32(post, 12) != 0;
    const std::uint16_t numGlyphs = U16(maxp, 4);
    const std::uint16_t numberOfHMetrics = U16(hhea, 34);
    // With zero long metrics, numberOfHMetrics - 1 in the metric lookup below would wrap.
    if (numberOfHMetrics == 0) Fail();
    std::vector<Glyph> glyphs = ReadGlyphs(loca, *glyfSize, U16(head, 50) == 1, numGlyphs);

    for (std::uint16_t c : Characters(map, chars))
        if (c > 32) {
            const std::uint16_t g = map.GlyphOf(c);
            if (g < glyphs.size()) glyphs[g].Used = true;
        }
    // After MarkComponents, each glyph still marked Used and not empty is kept in ascending face
    // order as 3, 4, 5 and so on. A 0 in newNumber means the glyph was dropped.
    MarkComponents(glyphs, readGlyf);
    std::vector<std::uint16_t> newNumber(glyphs.size(), 0);
    std::vector<std::uint16_t> kept;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (!glyphs[g].Used || glyphs[g].Length == 0) continue;
        newNumber[g] = std::uint16_t(3 + kept.size());
        kept.push_back(std::uint16_t(g));
    }
    const std::uint16_t count = std::uint16_t(kept.size());

    // The first character of the face's map that gives each kept glyph.
    std::map<std::uint16_t, std::uint16_t> unicodeOf;
    // Codes are walked in map order, so the first code that reaches a kept glyph wins. 0xFFFF is
    // never visited.
    std::vector<bool> seen(0x10000, false); // overlapping segments visit a code once
    for (int i = 0; i < map.SegCount; ++i)
        for (std::uint32_t c = map.StartCodes[std::size_t(i)];
             c <= map.EndCodes[std::size_t(i)] && c != 0xFFFF; ++c) {
            if (seen[c]) continue;
            seen[c] = true;
            const std::uint16_t g = map.GlyphIn(i, c);
            if (g < newNumber.size() && newNumber[g]) unicodeOf.try_emplace(g, std::uint16_t(c));
        }
    std::vector<Record> records;
    for (std::uint16_t g : kept) {
        Record r;
        r.faceGlyph = g;
        r.newGlyph = newNumber[g];
        const auto found = unicodeOf.find(g);
        // Characters outside code page 1252 give code 0, which keeps the glyph in the font but
        // leaves it out of both maps. unicode is derived back from the code so that both maps
        // agree.
        r.code = found == unicodeOf.end() ? 0 : UnicodeToWinAnsi(char16_t(found->second));
        r.unicode = r.code ? WinAnsiToUnicode(r.code) : 0;
        records.push_back(r);
    }

    // Glyph data: components renumbered, each glyph padded to an even length for `loca`.
    Bytes glyfOut;
    // The four zero offsets make glyphs 0, 1 and 2 empty, so the kept glyphs start at 3.
    std::vector<std::uint32_t> offsets = {0, 0, 0, 0};
    for (std::uint16_t g : kept) {
        Bytes data = glyphs[g].Data;
        if (IsComposite(glyphs[g]))
            ForEachComponent(glyphs[g].Data, [&](std::size_t at, std::uint16_t c) {
                // Component references move to the new numbers, and a reference to a glyph that
                // was not kept becomes 0.
                Set16(data, at, c < newNumber.size() ? newNumber[c] : 0);
            });
        if (data.size() % 2) data.push_back(0);
        glyfOut.insert(glyfOut.end(), data.begin(), data.end());
        offsets.push_back(std::uint32_t(glyfOut.size()));
    }
    // Short offsets reach 128 KiB; beyond that the program switches to long ones.
    const bool longLoca = glyfOut.size() / 2 > 0xFFFF;
    Bytes locaOut;
    for (std::uint32_t o : offsets)
        longLoca ? Put32(locaOut, o) : Put16(locaOut, o / 2);

    // Only the fixed-size prefixes of head, hhea and maxp are kept, with the loca format, metric
    // count and glyph count rewritten.
    Bytes headOut = Prefix(head, 54);
    Set16(headOut, 50, longLoca ? 1 : 0);
    Bytes hheaOut = Prefix(hhea, 36);
    // Every subset glyph gets a long metric, so this count matches the hmtx built below.
    Set16(hheaOut, 34, std::uint16_t(count + 3));
    Bytes maxpOut = Prefix(maxp, 32);
    Set16(maxpOut, 4, std::uint16_t(count + 3));

    auto metric = [&](std::uint16_t g) {
        // Glyphs past the long metrics share the last advance and keep their own bearing.
        const std::uint16_t m = std::min<std::uint16_t>(g, std::uint16_t(numberOfHMetrics - 1));
        // Fixed-pitch faces use the first advance for every glyph.
        std::uint16_t advance = U16(hmtx, 4 * std::size_t(fixedPitch ? 0 : m));
        if (fixedPitch) advance = U16(hmtx, 0);
        const std::uint16_t lsb = g < numberOfHMetrics
                                      ? U16(hmtx, 4 * std::size_t(g) + 2)
                                      : U16(hmtx, 4 * std::size_t(numberOfHMetrics) +
                                                      2 * std::size_t(g - numberOfHMetrics));
        return std::pair{advance, lsb};
    };
    Bytes hmtxOut;
    // Glyphs 0 and 1 get two zero metrics. Glyph 2, the space, takes the metrics of face glyph 1,
    // or of glyph 0 in a one-glyph face.
    for (int i = 0; i < 4; ++i)
        Put16(hmtxOut, 0);
    const auto [advance1, lsb1] = metric(std::min<std::uint16_t>(1, std::uint16_t(numGlyphs - 1)));
    Put16(hmtxOut, advance1);
    Put16(hmtxOut, lsb1);
    for (std::uint16_t g : kept) {
        const auto [advance, lsb] = metric(g);
        Put16(hmtxOut, advance);
        Put16(hmtxOut, lsb);
    }

    // The tables go in ascending tag order, with the optional hinting tables in their places.
    std::vector<Table> tables = {{"cmap", CmapTable(records)}};
    if (cvt) tables.push_back({"cvt ", *cvt});
    if (fpgm) tables.push_back({"fpgm", *fpgm});
    tables.push_back({"glyf", glyfOut});
    tables.push_back({"head", headOut});
    tables.push_back({"hhea", hheaOut});
    tables.push_back({"hmtx", hmtxOut});
    tables.push_back({"loca", locaOut});
    tables.push_back({"maxp", maxpOut});
    tables.push_back({"name", NameTable()});
    tables.push_back({"post", PostTable()});
    if (prep) tables.push_back({"prep", *prep});

    const std::uint16_t n = std::uint16_t(tables.size());
    Bytes out;
    Put32(out, 0x00010000);
    Put16(out, n);
    // searchRange 128 and entrySelector 3 fit 8 to 15 tables. With nine required tables and up to
    // three optional ones, n is 9 to 12; 12 tables, for example, give a rangeShift of 64.
    Put16(out, 128);
    Put16(out, 3);
    Put16(out, std::uint16_t(n * 16 - 128));
    // Data start after the 12-byte header and 16 bytes per directory entry, and follow each other
    // in directory order.
    std::uint32_t offset = 12 + 16 * std::uint32_t(n);
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag, t.tag + 4);
        Put32(out, Checksum(t.data));
        Put32(out, offset);
        Put32(out, std::uint32_t(t.data.size()));
        offset += std::uint32_t(t.data.size());
    }
    for (const Table& t : tables)
        out.insert(out.end(), t.data.begin(), t.data.end());
    stream.insert(stream.end(), out.begin(), out.end());
}

} // namespace folianth
