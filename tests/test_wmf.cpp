// The WMF translator, read back with the EMF reader: the records each WMF record becomes
// (types and key fields), the picture's size and mapping for placeable and plain files,
// object slots through deletes and reuse, text read in the font's code page, bad records
// skipped and files that are not metafiles refused.

#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/WmfFormat.h"
#include "pdf/metafile/WmfTranslator.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"
#include "platform/FontService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WmfBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

using namespace folianth;
using namespace folianth::emf;
using namespace folianth::wmf;
using folianth::test::ErrorOf;
using folianth::test::SmallDib;
using folianth::test::TWmfBuilder;
using folianth::test::TWmfParams;

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TRecordCopy {
    std::uint32_t Type;
    TBytes Bytes;
    // Offsets count from the start of the record, so offset 8 is the first field after the EMF
    // type and size words; the tables below give every field this way.
    std::uint32_t U32(std::uint32_t offset) const { return TEmfRecord(Type, Bytes).U32(offset); }
};

// A translation read back: the header and every record between the header and EMR_EOF.
struct TReadBack {
    // Result is declared before Reader, so the translation is finished before the reader is built
    // on Result.Emf; the reader is then walked once and every record is copied out, so later
    // checks need only Records and Header.
    explicit TReadBack(const TBytes& wmf) : Result(TranslateWmf(wmf)), Reader(Result.Emf) {
        Reader.ForEach([this](const TEmfRecord& r) {
            // The header and EMR_EOF are left out, so Records[0] is the first record the
            // translator wrote after the header: for a placeable file that is the mapping, and
            // Preamble counts from there.
            if (r.Type() != EMR_HEADER && r.Type() != EMR_EOF)
                Records.push_back({r.Type(), TBytes(r.Bytes().begin(), r.Bytes().end())});
        });
    }
    // The EMF header as the reader parsed it, holding the bounds in device pixels and the frame in
    // hundredths of a millimetre that the size tests compare.
    const TEmfHeader& Header() const { return Reader.Header(); }

    TWmfTranslation Result;
    TEmfReader Reader;
    std::vector<TRecordCopy> Records;
};

// The placeable picture of the table's cases: 1000 units square at 1000 units per inch,
// 96 pixels. Its mapping takes the first four records.
constexpr std::size_t Preamble = 4;
// At 1000 units to the inch this box is one inch square, so the mapping scales by 96 / 1000 =
// 0.096 pixels a unit; the region case relies on that scale.
TBytes Placeable(const TWmfBuilder& b) {
    return b.Placeable(0, 0, 1000, 1000, 1000);
}

// The records after the mapping.
std::vector<TRecordCopy> Drawn(const TWmfBuilder& b) {
    // The four skipped records are the mapping that PlaceableHeaderGivesSizeAndMapping checks one
    // by one: SETMAPMODE, SETWINDOWORGEX, SETWINDOWEXTEX and SETVIEWPORTEXTEX.
    TReadBack back(Placeable(b));
    return {back.Records.begin() + Preamble, back.Records.end()};
}

// One expected 32-bit field: its byte offset from the start of the record and the value read there
// through U32.
struct TField {
    std::uint32_t Offset, Value;
};
// A record's type and the fields to check; fields not listed are not compared, so an empty list
// checks the type alone.
struct TExpected {
    std::uint32_t Type;
    std::vector<TField> Fields;
};

// Reinterprets a signed value as the unsigned field U32 returns, so N(-2) compares equal to
// 0xFFFFFFFE.
constexpr std::uint32_t N(std::int32_t value) {
    return std::uint32_t(value);
}
// Two 16-bit units in one field, the first in the low half.
constexpr std::uint32_t Pair(std::uint32_t low, std::uint32_t high) {
    // Pair('A', 'r') is 0x00720041. A negative low unit must be masked to 16 bits first, as the
    // Polyline case does with N(-3) & 0xFFFF, or its sign bits would fill the high half.
    return low | high << 16;
}
// Offsets of records with bounds: the first field after them.
constexpr std::uint32_t AfterBounds = 24;
// EMRTEXT of the text records: reference, count, string offset, options, rectangle, dx
// offset, then the string.
constexpr std::uint32_t TextReference = 36, TextCount = 44, TextOptions = 52, TextRect = 56,
                        TextDx = 72, TextString = 76;

// Write appends WMF records to a fresh builder; Expected lists every record written after the
// mapping, in order, and the table test requires exactly that many.
struct TCase {
    const char* Name;
    std::function<void(TWmfBuilder&)> Write;
    std::vector<TExpected> Expected;
};

// The table is built once and shared by the table test and the fuzz seed writer. dib is made on
// every call, but only the first call's copy is captured, by value, into the lambdas of the static
// table.
const std::vector<TCase>& Cases() {
    const TBytes dib = SmallDib(2, 2, 1, 2);
    static const std::vector<TCase> cases = {
        {"SetBkMode", [](auto& b) { b.Record(META_SETBKMODE, {1}); }, {{EMR_SETBKMODE, {{8, 1}}}}},
        {"SetMapMode",
         [](auto& b) { b.Record(META_SETMAPMODE, {7}); },
         {{EMR_SETMAPMODE, {{8, 7}}}}},
        {"SetROP2", [](auto& b) { b.Record(META_SETROP2, {7}); }, {{EMR_SETROP2, {{8, 7}}}}},
        {"SetPolyFillMode",
         [](auto& b) { b.Record(META_SETPOLYFILLMODE, {2}); },
         {{EMR_SETPOLYFILLMODE, {{8, 2}}}}},
        {"SetStretchBltMode",
         [](auto& b) { b.Record(META_SETSTRETCHBLTMODE, {3}); },
         {{EMR_SETSTRETCHBLTMODE, {{8, 3}}}}},
        {"SetTextAlign",
         [](auto& b) {
             // Two words are written and only the first, 24, is expected in the EMF record's
             // field.
             b.Record(META_SETTEXTALIGN, {24, 0});
         },
         {{EMR_SETTEXTALIGN, {{8, 24}}}}},
        {"SetBkColor",
         [](auto& b) { b.Record(META_SETBKCOLOR, TWmfParams().L(0x112233)); },
         {{EMR_SETBKCOLOR, {{8, 0x112233}}}}},
        {"SetTextColor",
         [](auto& b) { b.Record(META_SETTEXTCOLOR, TWmfParams().L(0x0000FF)); },
         {{EMR_SETTEXTCOLOR, {{8, 0x0000FF}}}}},
        {"window, y first; the viewport is the picture's, not the file's",
         [](auto& b) {
             // WMF points and extents come y first: origin {20, 10} is x 10, y 20, and extent
             // {-200, 100} is x 100, y -200. The four viewport records make no EMF records at all,
             // since the expected list has only the two window records.
             b.Record(META_SETWINDOWORG, {20, 10})
                 .Record(META_SETWINDOWEXT, {-200, 100})
                 .Record(META_SETVIEWPORTORG, {4, 3})
                 .Record(META_SETVIEWPORTEXT, {50, 60})
                 .Record(META_OFFSETVIEWPORTORG, {2, 1})
                 .Record(META_SCALEVIEWPORTEXT, {8, 7, 6, 5});
         },
         {{EMR_SETWINDOWORGEX, {{8, 10}, {12, 20}}},
          {EMR_SETWINDOWEXTEX, {{8, 100}, {12, N(-200)}}}}},
        {"a window origin offset becomes the origin it reaches",
         [](auto& b) {
             // Origin (10, 20) moved by x 7 and y -5 reaches (17, 15), which is written as a
             // second SETWINDOWORGEX rather than as an offset record.
             b.Record(META_SETWINDOWORG, {20, 10}).Record(META_OFFSETWINDOWORG, {-5, 7});
         },
         {{EMR_SETWINDOWORGEX, {{8, 10}, {12, 20}}}, {EMR_SETWINDOWORGEX, {{8, 17}, {12, 15}}}}},
        {"scaled window extent: x numerator first in the EMF record",
         [](auto& b) {
             // The WMF words run y denominator 4, y numerator 3, x denominator 2, x numerator 1;
             // EMF wants x numerator, x denominator, y numerator, y denominator, hence 1, 2, 3, 4.
             b.Record(META_SCALEWINDOWEXT, {4, 3, 2, 1});
         },
         {{EMR_SCALEWINDOWEXTEX, {{8, 1}, {12, 2}, {16, 3}, {20, 4}}}}},
        {"SaveDC and RestoreDC, absolute levels made relative",
         [](auto& b) {
             // After two saves the depth is 2; restoring absolute level 1 pops both, so it becomes
             // -2. One more save makes the depth 1, and the relative -1 passes through unchanged.
             b.Record(META_SAVEDC)
                 .Record(META_SAVEDC)
                 .Record(META_RESTOREDC, {1})
                 .Record(META_SAVEDC)
                 .Record(META_RESTOREDC, {-1});
         },
         {{EMR_SAVEDC, {}},
          {EMR_SAVEDC, {}},
          {EMR_RESTOREDC, {{8, N(-2)}}},
          {EMR_SAVEDC, {}},
          {EMR_RESTOREDC, {{8, N(-1)}}}}},
        {"MoveTo and LineTo",
         [](auto& b) {
             // MoveTo {20, 10} is y 20, x 10, so the EMF point is (10, 20); LineTo likewise
             // becomes (30, 40).
             b.Record(META_MOVETO, {20, 10}).Record(META_LINETO, {40, 30});
         },
         {{EMR_MOVETOEX, {{8, 10}, {12, 20}}}, {EMR_LINETO, {{8, 30}, {12, 40}}}}},
        {"Polyline in 16-bit points",
         [](auto& b) {
             // Count 2, then points (1, 2) and (-3, 4). In EMR_POLYLINE16 the bounds fill offsets
             // 8 to 23, the count sits at 24 and the 16-bit points start at 28.
             b.Record(META_POLYLINE, {2, 1, 2, -3, 4});
         },
         {{EMR_POLYLINE16, {{AfterBounds, 2}, {28, Pair(1, 2)}, {32, Pair(N(-3) & 0xFFFF, 4)}}}}},
        {"Polygon",
         [](auto& b) {
             // Three points (0, 0), (10, 0) and (0, 10); offset 36 is the third, since each 16-bit
             // point takes four bytes from 28.
             b.Record(META_POLYGON, {3, 0, 0, 10, 0, 0, 10});
         },
         {{EMR_POLYGON16, {{AfterBounds, 3}, {36, Pair(0, 10)}}}}},
        {"PolyPolygon: counts, then all points",
         [](auto& b) {
             // Two polygons of 2 and 1 points. The EMF record holds the polygon count 2 at 24, the
             // total of 3 points at 28, the counts at 32 and 36, and the points from 40, so 48 is
             // the third point, (9, 10).
             b.Record(META_POLYPOLYGON, {2, 2, 1, 5, 6, 7, 8, 9, 10});
         },
         {{EMR_POLYPOLYGON16,
           {{AfterBounds, 2}, {28, 3}, {32, 2}, {36, 1}, {40, Pair(5, 6)}, {48, Pair(9, 10)}}}}},
        {"Rectangle: right and bottom one in, as the compatible mode draws",
         [](auto& b) {
             // The words are bottom 40, right 30, top 20, left 10; right and bottom each lose one,
             // giving 29 and 39.
             b.Record(META_RECTANGLE, {40, 30, 20, 10});
         },
         {{EMR_RECTANGLE, {{8, 10}, {12, 20}, {16, 29}, {20, 39}}}}},
        {"Ellipse",
         [](auto& b) {
             b.Record(META_ELLIPSE, {40, 30, 20, 10});
         },
         {{EMR_ELLIPSE, {{8, 10}, {12, 20}, {16, 29}, {20, 39}}}}},
        {"RoundRect: corner height, width, then the box",
         [](auto& b) {
             // Corner height 6 and width 5 come first in WMF; EMF holds the corner size as width 5
             // at 24 and height 6 at 28, after the shrunk box.
             b.Record(META_ROUNDRECT, {6, 5, 40, 30, 20, 10});
         },
         {{EMR_ROUNDRECT, {{8, 10}, {16, 29}, {24, 5}, {28, 6}}}}},
        {"Arc: end, start, box",
         [](auto& b) {
             // WMF gives end y 8, end x 7, start y 6, start x 5, then the box; EMF puts the box
             // first, then start (5, 6) at 24 and end (7, 8) at 32.
             b.Record(META_ARC, {8, 7, 6, 5, 40, 30, 20, 10});
         },
         {{EMR_ARC, {{8, 10}, {12, 20}, {24, 5}, {28, 6}, {32, 7}, {36, 8}}}}},
        {"Chord",
         [](auto& b) {
             // Same layout as Arc; only the start x and the end y are checked.
             b.Record(META_CHORD, {8, 7, 6, 5, 40, 30, 20, 10});
         },
         {{EMR_CHORD, {{24, 5}, {36, 8}}}}},
        {"Pie",
         [](auto& b) {
             // Same layout as Arc and Chord, with the same two fields checked.
             b.Record(META_PIE, {8, 7, 6, 5, 40, 30, 20, 10});
         },
         {{EMR_PIE, {{24, 5}, {36, 8}}}}},
        {"SetPixel: colour, y, x",
         [](auto& b) { b.Record(META_SETPIXEL, TWmfParams().L(0x00ABCDEF).W(20).W(10)); },
         {{EMR_SETPIXELV, {{8, 10}, {12, 20}, {16, 0x00ABCDEF}}}}},
        {"FloodFill",
         [](auto& b) { b.Record(META_FLOODFILL, TWmfParams().L(0xFF).W(2).W(1)); },
         {{EMR_EXTFLOODFILL, {{8, 1}, {12, 2}, {16, 0xFF}, {20, 0}}}}},
        {"CreatePenIndirect: style, width, colour",
         [](auto& b) {
             // LOGPEN16: style 2, width x 3, width y 0, then the colour. The first EMF object
             // takes index 1; offset 20 holds the width's y and goes unchecked.
             b.Record(META_CREATEPENINDIRECT, TWmfParams({2, 3, 0}).L(0x0000FF));
         },
         {{EMR_CREATEPEN, {{8, 1}, {12, 2}, {16, 3}, {24, 0x0000FF}}}}},
        {"CreateBrushIndirect: style, colour, hatch",
         [](auto& b) {
             // Style, colour and hatch 3 keep their order and move to offsets 12, 16 and 20, after
             // the EMF index 1.
             b.Record(META_CREATEBRUSHINDIRECT, TWmfParams({BS_HATCHED}).L(0x00FF00).W(3));
         },
         {{EMR_CREATEBRUSHINDIRECT, {{8, 1}, {12, BS_HATCHED}, {16, 0x00FF00}, {20, 3}}}}},
        {"a brush without its pattern is not made, but takes its slot",
         [](auto& b) {
             // The pattern brush takes WMF slot 0 but makes no EMF object, so the pen in WMF slot
             // 1 gets EMF index 1. Selecting slot 0 writes nothing; selecting slot 1 selects EMF
             // 1.
             b.Record(META_CREATEBRUSHINDIRECT, TWmfParams({BS_PATTERN}).L(0).W(0))
                 .Record(META_CREATEPENINDIRECT, TWmfParams({0, 1, 0}).L(0))
                 .Record(META_SELECTOBJECT, {0})
                 .Record(META_SELECTOBJECT, {1});
         },
         {{EMR_CREATEPEN, {{8, 1}}}, {EMR_SELECTOBJECT, {{8, 1}}}}},
        {"CreateFontIndirect: LOGFONT16 widened, face in UTF-16",
         [](auto& b) {
             // LOGFONT16: height -12, width 5, escapement 900, orientation 900, weight 700, then
             // italic 1, underline 1 and six zero bytes. In EMF the four flag bytes read as
             // 0x00000101 at 32, and the face starts at 40 as UTF-16, with the terminating zero in
             // the high half of 48.
             b.Record(META_CREATEFONTINDIRECT, TWmfParams({-12, 5, 900, 900, 700})
                                                   .Bytes(TBytes{1, 1, 0, 0, 0, 0, 0, 0})
                                                   .Text("Arial"));
         },
         {{EMR_EXTCREATEFONTINDIRECTW,
           {{8, 1},
            {12, N(-12)},
            {16, 5},
            {20, 900},
            {28, 700},
            {32, 0x00000101},
            {40, Pair('A', 'r')},
            {44, Pair('i', 'a')},
            {48, 'l'}}}}},
        {"DibCreatePatternBrush: the DIB split into info and bits",
         [dib](auto& b) {
             // Style 5 and colour usage 0. The info is placed at 32, right after the record's
             // eight fields, and holds 48 bytes, so the bits begin at 32 + 48 = 80 and take 8
             // bytes.
             b.Record(META_DIBCREATEPATTERNBRUSH, TWmfParams({5, 0}).Bytes(dib));
         },
         {{EMR_CREATEDIBPATTERNBRUSHPT,
           {{8, 1}, {12, DIB_RGB_COLORS}, {16, 32}, {20, 48}, {24, 80}, {28, 8}}}}},
        {"palettes and escapes draw nothing",
         [](auto& b) {
             // The palette still takes WMF slot 0, which SELECTPALETTE names, so the pen lands in
             // WMF slot 1 yet gets EMF index 1, since no EMF object was made for the palette.
             b.Record(META_CREATEPALETTE, TWmfParams({0x300, 1}).L(0))
                 .Record(META_SELECTPALETTE, {0})
                 .Record(META_REALIZEPALETTE)
                 .Record(META_ESCAPE, {15, 4, 1, 2})
                 .Record(META_CREATEPENINDIRECT, TWmfParams({0, 1, 0}).L(0));
         },
         {{EMR_CREATEPEN, {{8, 1}}}}},
        {"clip rectangles: bottom, right, top, left",
         [](auto& b) {
             // The clip rectangles are not shrunk as Rectangle is: bottom 40, right 30, top 20,
             // left 10 become left 10, top 20, right 30 and bottom 40. The offset {6, 5} is y 6, x
             // 5.
             b.Record(META_INTERSECTCLIPRECT, {40, 30, 20, 10})
                 .Record(META_EXCLUDECLIPRECT, {4, 3, 2, 1})
                 .Record(META_OFFSETCLIPRGN, {6, 5});
         },
         {{EMR_INTERSECTCLIPRECT, {{8, 10}, {12, 20}, {16, 30}, {20, 40}}},
          {EMR_EXCLUDECLIPRECT, {{8, 1}, {20, 4}}},
          {EMR_OFFSETCLIPRGN, {{8, 5}, {12, 6}}}}},
        {"a region selected as clip, on the device through the mapping",
         [](auto& b) {
             // One scan, rows 100..200, from x 100 to 300; the picture's scale is 0.096.
             b.Record(META_CREATEREGION,
                      {0, 6, 0, 0, 0, 1, 0, 100, 100, 300, 200, 2, 100, 200, 100, 300, 2})
                 .Record(META_SELECTCLIPREGION, {0});
         },
         {{EMR_EXTSELECTCLIPRGN,
           {{8, 48}, {12, RGN_COPY}, {24, 1}, {48, 10}, {52, 10}, {56, 29}, {60, 19}}}}},
        {"FillRegion with a brush's EMF slot",
         [](auto& b) {
             // The region is WMF slot 1 and has no EMF object, so FillRegion {1, 0} (region, then
             // brush) names the brush's EMF index 1, which sits at offset 28 after the bounds and
             // the region's data size.
             b.Record(META_CREATEBRUSHINDIRECT, TWmfParams({0}).L(0).W(0))
                 .Record(META_CREATEREGION, {0, 6, 0, 0, 0, 1, 0, 0, 0, 10, 10, 2, 0, 10, 0, 10, 2})
                 .Record(META_FILLREGION, {1, 0});
         },
         {{EMR_CREATEBRUSHINDIRECT, {{8, 1}}}, {EMR_FILLRGN, {{28, 1}}}}},
        {"TextOut: UTF-16 and no spacing array",
         [](auto& b) { b.Record(META_TEXTOUT, TWmfParams({2}).Text("ab").W(20).W(10)); },
         {{EMR_EXTTEXTOUTW,
           {{TextReference, 10},
            {TextReference + 4, 20},
            {TextCount, 2},
            {TextDx, 0},
            {TextString, Pair('a', 'b')}}}}},
        {"ExtTextOut: options, rectangle left first, advances",
         [](auto& b) {
             // Reference y 20, x 10, three characters, clipped, rectangle left 1, top 2, right 3,
             // bottom 4, then "abc" and advances 7, 8, 9. Three UTF-16 units from 76 take 6 bytes
             // and are padded to 8, which puts the advances at 84.
             b.Record(META_EXTTEXTOUT,
                      TWmfParams({20, 10, 3, ETO_CLIPPED, 1, 2, 3, 4}).Text("abc").W(7).W(8).W(9));
         },
         {{EMR_EXTTEXTOUTW,
           {{TextReference, 10},
            {TextReference + 4, 20},
            {TextCount, 3},
            {TextOptions, ETO_CLIPPED},
            {TextRect, 1},
            {TextRect + 12, 4},
            {TextDx, 84},
            {84, 7},
            {92, 9}}}}},
        {"ANSI text read as code page 1252",
         [](auto& b) { b.Record(META_TEXTOUT, TWmfParams({2}).Text("\x80\xE9").W(0).W(0)); },
         {{EMR_EXTTEXTOUTW, {{TextString, Pair(0x20AC, 0xE9)}}}}},
        {"GB2312 text: one character of two bytes, its advance their sum",
         [](auto& b) {
             // Charset 134 makes D6 D0 one character, U+4E2D, so three bytes become two
             // characters. The two bytes' advances 6 + 7 = 13 go to that character, and the
             // advances follow four bytes of string, at 80.
             b.Record(META_CREATEFONTINDIRECT,
                      TWmfParams({-12, 0, 0, 0, 400}).Bytes(TBytes{0, 0, 0, 134, 0, 0, 0, 0}))
                 .Record(META_SELECTOBJECT, {0})
                 .Record(META_EXTTEXTOUT, TWmfParams({0, 0, 3, 0})
                                              .Text("\xD6\xD0"
                                                    "a")
                                              .W(6)
                                              .W(7)
                                              .W(5));
         },
         {{EMR_EXTCREATEFONTINDIRECTW, {}},
          {EMR_SELECTOBJECT, {{8, 1}}},
          {EMR_EXTTEXTOUTW,
           {{TextCount, 2}, {TextString, Pair(0x4E2D, 'a')}, {TextDx, 80}, {80, 13}, {84, 5}}}}},
        {"symbol font text keeps its bytes",
         [](auto& b) {
             // Charset 2 keeps the bytes as they are and writes EMR_EXTTEXTOUTA, so B7 61 reads
             // back as 0x61B7, with no advances.
             b.Record(META_CREATEFONTINDIRECT,
                      TWmfParams({-12, 0, 0, 0, 400}).Bytes(TBytes{0, 0, 0, 2, 0, 0, 0, 0}))
                 .Record(META_SELECTOBJECT, {0})
                 .Record(META_TEXTOUT, TWmfParams({2}).Text("\xB7\x61").W(0).W(0));
         },
         {{EMR_EXTCREATEFONTINDIRECTW, {}},
          {EMR_SELECTOBJECT, {}},
          {EMR_EXTTEXTOUTA, {{TextCount, 2}, {TextDx, 0}, {TextString, 0x61B7}}}}},
        {"StretchDIB: destination, source, the DIB",
         [dib](auto& b) {
             // After the raster operation come colour usage 0, source height and width 2, source y
             // and x 0, destination height 40 and width 30, then y 20 and x 10. The EMF record's
             // fixed part is 80 bytes, so the 48-byte info sits at 80 and the bits at 128.
             b.Record(META_STRETCHDIB, TWmfParams()
                                           .L(0x00CC0020)
                                           .W(0)
                                           .W(2)
                                           .W(2)
                                           .W(0)
                                           .W(0)
                                           .W(40)
                                           .W(30)
                                           .W(20)
                                           .W(10)
                                           .Bytes(dib));
         },
         {{EMR_STRETCHDIBITS,
           {{AfterBounds, 10},
            {28, 20},
            {40, 2},
            {44, 2},
            {48, 80},
            {52, 48},
            {56, 128},
            {60, 8},
            {68, 0x00CC0020},
            {72, 30},
            {76, 40}}}}},
        {"DibStretchBlt with a bitmap: STRETCHBLT from its source corner",
         [dib](auto& b) {
             // The words run source height, width, y 1, x 0, then the destination as in
             // StretchDIB. The fixed part of EMR_STRETCHBLT is 108 bytes, so the info starts
             // there, and the source size is kept at 100 and 104.
             b.Record(
                 META_DIBSTRETCHBLT,
                 TWmfParams().L(0x00CC0020).W(2).W(2).W(1).W(0).W(40).W(30).W(20).W(10).Bytes(dib));
         },
         {{EMR_STRETCHBLT,
           {{AfterBounds, 10},
            {28, 20},
            {32, 30},
            {36, 40},
            {40, 0x00CC0020},
            {44, 0},
            {48, 1},
            {84, 108},
            {88, 48},
            {100, 2},
            {104, 2}}}}},
        {"DibBitBlt without a bitmap: a pattern transfer",
         [](auto& b) {
             // Without a bitmap the words are reserved, source y and x, height 4, width 3, y 2, x
             // 1; the source info offset at 84 stays 0.
             b.Record(META_DIBBITBLT,
                      TWmfParams().L(0x00F00021).W(0).W(0).W(0).W(4).W(3).W(2).W(1));
         },
         {{EMR_BITBLT, {{AfterBounds, 1}, {28, 2}, {32, 3}, {36, 4}, {40, 0x00F00021}, {84, 0}}}}},
        {"PatBlt",
         [](auto& b) { b.Record(META_PATBLT, TWmfParams().L(0x00F00021).W(4).W(3).W(2).W(1)); },
         {{EMR_BITBLT, {{AfterBounds, 1}, {28, 2}, {32, 3}, {36, 4}, {40, 0x00F00021}}}}},
        {"BitBlt of a Bitmap16: a bottom-up DIB with black and white",
         [](auto& b) {
             // The Bitmap16 is 9 pixels by 2 rows of 2 bytes. In the DIB each row is padded to 4
             // bytes (8 bytes of bits at 148, after a 100-byte record and 48 bytes of info), and
             // the rows are flipped: the stored first row is the zeros, and FF 80 comes second.
             b.Record(META_BITBLT, TWmfParams()
                                       .L(0x00CC0020)
                                       .W(0)
                                       .W(0)
                                       .W(2)
                                       .W(9)
                                       .W(20)
                                       .W(10)
                                       .W(0)      // Bitmap16: type,
                                       .W(9)      // width,
                                       .W(2)      // height,
                                       .W(2)      // bytes a row
                                       .W(0x0101) // one plane, one bit
                                       .Bytes(TBytes{0xFF, 0x80, 0x00, 0x00}));
         },
         {{EMR_BITBLT,
           {{32, 9},
            {36, 2},
            {84, 100},
            {88, 48},
            {92, 148},
            {96, 8},
            {104, 9},
            {108, 2},
            {148, 0},
            {152, 0x80FF}}}}},
        {"SetDIBToDev: scans of the DIB",
         [dib](auto& b) {
             // The words are colour usage 0, scan count 2, start scan 0, source y and x, height 2,
             // width 2, then y 20 and x 10. The info starts after the 76-byte fixed part, and the
             // start scan and count land at 68 and 72.
             b.Record(META_SETDIBTODEV, TWmfParams({0, 2, 0, 0, 0, 2, 2, 20, 10}).Bytes(dib));
         },
         {{EMR_SETDIBITSTODEVICE,
           {{AfterBounds, 10}, {28, 20}, {40, 2}, {44, 2}, {48, 76}, {64, 0}, {68, 0}, {72, 2}}}}},
        {"unknown records are skipped",
         [](auto& b) {
             // A function number the translator does not know writes nothing, and the record after
             // it still translates.
             b.Record(0x0999, {1, 2}).Record(META_SETBKMODE, {2});
         },
         {{EMR_SETBKMODE, {{8, 2}}}}},
    };
    return cases;
}

// Lists the record types for the failure message, so a count mismatch shows what was written.
std::string Describe(const std::vector<TRecordCopy>& records) {
    std::ostringstream out;
    for (const auto& r : records)
        out << " " << r.Type;
    return out.str();
}

} // namespace

// Each case gets a fresh builder inside a placeable one-inch picture. ASSERT_EQ inside the loop
// ends the whole test at the first count mismatch, so the cases after it are not run.
TEST(WmfTranslator, EachRecordKindBecomesItsEmfRecords) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TWmfBuilder builder;
        c.Write(builder);
        const std::vector<TRecordCopy> records = Drawn(builder);
        ASSERT_EQ(records.size(), c.Expected.size()) << Describe(records);
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].Type, c.Expected[i].Type) << "record " << i;
            for (const TField& f : c.Expected[i].Fields)
                EXPECT_EQ(records[i].U32(f.Offset), f.Value)
                    << "record " << i << " offset " << f.Offset;
        }
    }
}

TEST(WmfTranslator, PlaceableHeaderGivesSizeAndMapping) {
    TWmfBuilder builder;
    builder.Record(META_LINETO, {1, 1});
    // 1440 x 720 twips from (-100, 50): 96 x 48 pixels.
    const TReadBack back(builder.Placeable(-100, 50, 1340, 770, 1440));
    EXPECT_TRUE(back.Result.Placeable);
    EXPECT_EQ(back.Result.Width, 96);
    EXPECT_EQ(back.Result.Height, 48);
    // Bounds are inclusive pixels 0 to 95 and 0 to 47. The frame is in hundredths of a millimetre:
    // 1 inch is 2540, half an inch is 1270, each less one.
    const TRectL bounds = back.Header().Bounds, frame = back.Header().Frame;
    EXPECT_EQ((std::array{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom}),
              (std::array{0, 0, 95, 47}));
    EXPECT_EQ((std::array{frame.Left, frame.Top, frame.Right, frame.Bottom}),
              (std::array{0, 0, 2539, 1269}));
    ASSERT_GE(back.Records.size(), Preamble);
    const auto& r = back.Records;
    // The mapping places the box's corner (-100, 50) at the window origin and stretches its 1440 x
    // 720 units over a 96 x 48 viewport.
    EXPECT_EQ(r[0].Type, EMR_SETMAPMODE);
    EXPECT_EQ(r[0].U32(8), MM_ANISOTROPIC);
    EXPECT_EQ(r[1].Type, EMR_SETWINDOWORGEX);
    EXPECT_EQ(r[1].U32(8), N(-100));
    EXPECT_EQ(r[1].U32(12), 50u);
    EXPECT_EQ(r[2].Type, EMR_SETWINDOWEXTEX);
    EXPECT_EQ(r[2].U32(8), 1440u);
    EXPECT_EQ(r[2].U32(12), 720u);
    EXPECT_EQ(r[3].Type, EMR_SETVIEWPORTEXTEX);
    EXPECT_EQ(r[3].U32(8), 96u);
    EXPECT_EQ(r[3].U32(12), 48u);
}

// A transfer covers the device pixels of its rectangle up to, not including, its far
// edges, however many pixels a logical unit spans: its bounds, which place its picture,
// end one pixel inside the far edges. Measured one logical unit inside them, a picture in
// a placeable file's fine units would come out a pixel wider and higher than asked.
TEST(WmfTranslator, TransfersCoverTheDevicePixelsOfTheirRectangle) {
    // One placeable box from (0, 0), one destination rectangle and the device pixels it must
    // cover.
    struct TTransfer {
        const char* Name;
        std::int16_t Right, Bottom, UnitsPerInch; // the placeable box from (0, 0)
        std::int16_t X, Y, Width, Height;         // the destination, logical units
        std::array<std::int32_t, 4> Bounds;       // device pixels, inclusive
    };
    // For "between pixels", 5944 x 3828 units at 2540 to the inch make a 225 x 145 pixel picture.
    // x 2972 lands at 112.5 and the far edge 5511 at 208.6, so the pixels run 113 to 208; y 1384
    // lands at 52.4 and 3077 at 116.6, so 52 to 116. A 10-unit rectangle, 3.8 to 4.2 pixels, still
    // keeps pixel 4.
    const TTransfer cases[] = {
        {"a pixel a unit", 96, 96, 96, 10, 10, 10, 10, {10, 10, 19, 19}},
        {"half an inch in 2540ths", 2540, 2540, 2540, 0, 0, 1270, 1270, {0, 0, 47, 47}},
        // LibreOffice's picture of 96 x 64 pixels at (112.3, 52.3) in a 225 x 145 picture.
        {"between pixels", 5944, 3828, 2540, 2972, 1384, 2539, 1693, {113, 52, 208, 116}},
        {"less than a pixel", 2540, 2540, 2540, 100, 100, 10, 10, {4, 4, 4, 4}},
    };
    const TBytes dib = SmallDib(2, 2, 24, 0);
    for (const TTransfer& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both functions share the order of words below, but STRETCHDIB has a colour usage word
        // after the raster operation.
        for (const std::uint16_t function : {META_STRETCHDIB, META_DIBSTRETCHBLT}) {
            TWmfBuilder b;
            TWmfParams params;
            params.L(0x00CC0020);
            if (function == META_STRETCHDIB) params.W(0); // colour usage
            params.W(2).W(2).W(0).W(0).W(c.Height).W(c.Width).W(c.Y).W(c.X).Bytes(dib);
            b.Record(function, params);
            const TReadBack back(b.Placeable(0, 0, c.Right, c.Bottom, c.UnitsPerInch));
            // Exactly one record after the mapping: the transfer itself.
            ASSERT_EQ(back.Records.size(), Preamble + 1) << Describe(back.Records);
            const TRecordCopy& r = back.Records[Preamble];
            // The bounds RECTL sits right after the type and size; its fields are cast back to
            // signed, since the expectations are pixel coordinates.
            EXPECT_EQ((std::array{std::int32_t(r.U32(8)), std::int32_t(r.U32(12)),
                                  std::int32_t(r.U32(16)), std::int32_t(r.U32(20))}),
                      c.Bounds)
                << "function " << function;
        }
    }
}

// A plain file has no placeable box, so the picture's size comes from a window the map mode
// honours or from the box of what is drawn.
TEST(WmfTranslator, PlainFilesTakeTheirSizeFromTheirWindowOrTheirDrawing) {
    struct TPlain {
        const char* Name;
        std::function<void(TWmfBuilder&)> Write;
        int Width, Height;
        std::vector<TExpected> Mapping; // the records placing the picture
    };
    // Window extent {-100, 200} is y -100, x 200: a 200 x 100 picture whose window keeps the
    // negative height. 2880 x 1440 read at 1440 to the inch gives 192 x 96. The rectangle spans
    // (10, 20) to (50, 60), 40 square; the line runs x 5 to 25 and y 5 to 15, inclusive 21 x 11.
    const std::vector<TPlain> cases = {
        {"a window extent in pixels, its sign kept",
         [](auto& b) {
             b.Record(META_SETWINDOWORG, {30, 20}).Record(META_SETWINDOWEXT, {-100, 200});
         },
         200,
         100,
         {{EMR_SETMAPMODE, {{8, MM_ANISOTROPIC}}},
          {EMR_SETWINDOWORGEX, {{8, 20}, {12, 30}}},
          {EMR_SETWINDOWEXTEX, {{8, 200}, {12, N(-100)}}},
          {EMR_SETVIEWPORTEXTEX, {{8, 200}, {12, 100}}}}},
        {"a large window extent in twips",
         [](auto& b) {
             b.Record(META_SETMAPMODE, {MM_ANISOTROPIC}).Record(META_SETWINDOWEXT, {1440, 2880});
         },
         192,
         96,
         {{EMR_SETMAPMODE, {}},
          {EMR_SETWINDOWORGEX, {{8, 0}}},
          {EMR_SETWINDOWEXTEX, {{8, 2880}}},
          {EMR_SETVIEWPORTEXTEX, {{8, 192}, {12, 96}}}}},
        {"no window: the box of the drawing, moved to the corner",
         [](auto& b) {
             b.Record(META_RECTANGLE, {60, 50, 20, 10});
         },
         40,
         40,
         {{EMR_SETVIEWPORTORGEX, {{8, N(-10)}, {12, N(-20)}}}}},
        {"a window the map mode ignores: the drawing's box",
         [](auto& b) {
             b.Record(META_SETMAPMODE, {MM_TEXT})
                 .Record(META_SETWINDOWEXT, {1000, 1000})
                 .Record(META_MOVETO, {5, 5})
                 .Record(META_LINETO, {15, 25});
         },
         21,
         11,
         {{EMR_SETVIEWPORTORGEX, {{8, N(-5)}, {12, N(-5)}}}}},
    };
    for (const TPlain& c : cases) {
        SCOPED_TRACE(c.Name);
        TWmfBuilder builder;
        c.Write(builder);
        const TReadBack back(builder.Plain());
        EXPECT_FALSE(back.Result.Placeable);
        EXPECT_EQ(back.Result.Width, c.Width);
        EXPECT_EQ(back.Result.Height, c.Height);
        // Bounds are inclusive pixels, one less than the size.
        EXPECT_EQ(back.Header().Bounds.Right, c.Width - 1);
        EXPECT_EQ(back.Header().Bounds.Bottom, c.Height - 1);
        // The width in hundredths of a millimetre, rounded by adding half of 96. For 200 pixels,
        // (508000 + 48) / 96 = 5292, and the inclusive edge is 5291.
        EXPECT_EQ(back.Header().Frame.Right, (c.Width * 2540 + 48) / 96 - 1);
        // Only the leading records are checked: the mapping must come before anything drawn.
        ASSERT_GE(back.Records.size(), c.Mapping.size());
        for (std::size_t i = 0; i < c.Mapping.size(); ++i) {
            EXPECT_EQ(back.Records[i].Type, c.Mapping[i].Type) << "record " << i;
            for (const TField& f : c.Mapping[i].Fields)
                EXPECT_EQ(back.Records[i].U32(f.Offset), f.Value) << "record " << i;
        }
    }
}

// Text without advances is recorded with the advances the system lays it out with: each
// character's advance in the face at the font's pixel size, rounded to whole pixels, in
// logical units. For Arial at 8.99 mm in a file of 2540 units to the inch these are the
// advances LibreOffice's own EMF export of the same words states (H 661, e 503, l 212).
TEST(WmfTranslator, TextWithoutAdvancesGetsThoseOfItsFaceInWholePixels) {
    // ResolveFontFace may change face and style; without a face for Arial the expected advances
    // cannot be laid out, so the test skips.
    std::string face = "Arial";
    std::uint8_t style = 0;
    if (!ResolveFontFace(face, style)) GTEST_SKIP() << "no face for Arial";
    // A height of -899 at 2540 units to the inch is 8.99 mm, about 34 pixels. The face is given
    // with its terminating zero byte.
    const auto font = [](std::uint8_t charSet) {
        return TWmfParams({-899, 0, 0, 0, 400})
            .Bytes(TBytes{0, 0, 0, charSet, 0, 0, 0, 0})
            .Text(std::string("Arial\0", 6));
    };
    const struct {
        const char* name;
        std::uint8_t charSet;
        std::vector<std::int32_t> dx; // empty: none
    } cases[] = {
        {"ANSI", 0, {661, 503, 212, 212, 503}},
        {"a symbol font's bytes are glyph codes: left to the converter", 2, {}},
    };
    // For ANSI, H at 25 whole pixels is 25 x 2540 / 96 = 661.5, written as 661; e at 19 pixels is
    // 502.7, 503; l at 8 pixels is 211.7, 212.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWmfBuilder b;
        b.Record(META_CREATEFONTINDIRECT, font(c.charSet))
            .Record(META_SELECTOBJECT, {0})
            .Record(META_TEXTOUT, TWmfParams({5}).Text("Hello").W(100).W(10));
        // One inch square at 2540 units to the inch: 96 pixels, 2540 / 96 units a pixel.
        const TReadBack back(b.Placeable(0, 0, 2540, 2540, 2540));
        const TRecordCopy& text = back.Records.back();
        ASSERT_TRUE(text.Type == EMR_EXTTEXTOUTW || text.Type == EMR_EXTTEXTOUTA)
            << Describe(back.Records);
        const std::uint32_t at = text.U32(TextDx);
        std::vector<std::int32_t> dx;
        // An advance offset of 0 means the record has no advances; otherwise five are read, one
        // for each character of "Hello".
        for (std::uint32_t i = 0; at != 0 && i < 5; ++i)
            dx.push_back(std::int32_t(text.U32(at + 4 * i)));
        EXPECT_EQ(dx, c.dx);
    }
}

// WMF takes the lowest free slot for every created object, including palettes and regions, while
// only objects with an EMF form take EMF indices. After both deletes, slots 2 and 3 still hold the
// palette and the font, so the last pen lands in WMF 4 but reuses the freed EMF 2.
TEST(WmfTranslator, ObjectSlotsMapThroughDeletesAndReuse) {
    const auto pen = TWmfParams({0, 1, 0}).L(0);
    const auto brush = TWmfParams({0}).L(0).W(0);
    TWmfBuilder b;
    b.Record(META_CREATEPENINDIRECT, pen)                   // WMF 0, EMF 1
        .Record(META_CREATEBRUSHINDIRECT, brush)            // WMF 1, EMF 2
        .Record(META_CREATEPALETTE, TWmfParams({0x300, 0})) // WMF 2, no EMF object
        .Record(META_CREATEFONTINDIRECT, TWmfParams({-10, 0, 0, 0, 400}).Bytes(TBytes(8, 0)))
        .Record(META_DELETEOBJECT, {0})                               // frees WMF 0 and EMF 1
        .Record(META_CREATEBRUSHINDIRECT, brush)                      // WMF 0, EMF 1
        .Record(META_DELETEOBJECT, {1})                               // frees WMF 1 and EMF 2
        .Record(META_CREATEREGION, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}) // WMF 1, no EMF object
        .Record(META_CREATEPENINDIRECT, pen)                          // WMF 4, EMF 2
        .Record(META_SELECTOBJECT, {4})
        .Record(META_SELECTOBJECT, {3})
        .Record(META_SELECTOBJECT, {0});
    const std::vector<TRecordCopy> r = Drawn(b);
    // Each pair is a record type and its object index at offset 8, for creates, deletes and
    // selects alike.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {EMR_CREATEPEN, 1},    {EMR_CREATEBRUSHINDIRECT, 2}, {EMR_EXTCREATEFONTINDIRECTW, 3},
        {EMR_DELETEOBJECT, 1}, {EMR_CREATEBRUSHINDIRECT, 1}, {EMR_DELETEOBJECT, 2},
        {EMR_CREATEPEN, 2},    {EMR_SELECTOBJECT, 2},        {EMR_SELECTOBJECT, 3},
        {EMR_SELECTOBJECT, 1}};
    ASSERT_EQ(r.size(), expected.size()) << Describe(r);
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].Type, expected[i].first) << i;
        EXPECT_EQ(r[i].U32(8), expected[i].second) << i;
    }
}

// The GB2312 font is selected, the state saved, the ANSI font selected, then the state restored.
// The text must decode as GB2312, one character, which shows the restore brought back the font's
// code page and not only the font.
TEST(WmfTranslator, SavedStateKeepsTheCodePageOfTheSelectedFont) {
    const auto font = [](std::uint8_t charset) {
        return TWmfParams({-10, 0, 0, 0, 400}).Bytes(TBytes{0, 0, 0, charset, 0, 0, 0, 0});
    };
    TWmfBuilder b;
    b.Record(META_CREATEFONTINDIRECT, font(134))
        .Record(META_CREATEFONTINDIRECT, font(0))
        .Record(META_SELECTOBJECT, {0})
        .Record(META_SAVEDC)
        .Record(META_SELECTOBJECT, {1})
        .Record(META_RESTOREDC, {-1})
        .Record(META_TEXTOUT, TWmfParams({2}).Text("\xD6\xD0").W(0).W(0));
    const std::vector<TRecordCopy> r = Drawn(b);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().Type, EMR_EXTTEXTOUTW);
    EXPECT_EQ(r.back().U32(TextCount), 1u);
    EXPECT_EQ(r.back().U32(TextString) & 0xFFFF, 0x4E2Du);
}

// Each bad record is counted in Skipped and drops only itself: the LINETO added after every case
// must still come out last, and the file is not marked truncated.
TEST(WmfTranslator, BadRecordsCostOnlyThemselves) {
    struct TBad {
        const char* Name;
        std::function<void(TWmfBuilder&)> Write;
        std::size_t Skipped;
    };
    // The DIB case's info begins with a header size of 33. The SELECTOBJECT case names slot 7 in
    // an empty table and then deletes slot 0, so both of its records count. The region case's five
    // scans fit neither header layout within the record.
    const std::vector<TBad> cases = {
        {"too few words", [](auto& b) { b.Record(META_LINETO, {1}); }, 1},
        {"a point count past the record",
         [](auto& b) {
             b.Record(META_POLYGON, {30000, 1, 2});
         },
         1},
        {"polygon counts past the record",
         [](auto& b) {
             b.Record(META_POLYPOLYGON, {2, 60000, 60000, 1, 2});
         },
         1},
        {"a string past the record",
         [](auto& b) {
             b.Record(META_TEXTOUT, {100, 0x4141});
         },
         1},
        {"a region's scans past the record",
         [](auto& b) {
             // Five scans in either layout of the header, past the record in both.
             b.Record(META_CREATEREGION, {0, 6, 0, 0, 5, 5, 0, 0, 0, 0, 0, 100, 0, 0});
         },
         1},
        {"an object that does not exist",
         [](auto& b) { b.Record(META_SELECTOBJECT, {7}).Record(META_DELETEOBJECT, {0}); }, 2},
        {"a DIB header of no known size",
         [](auto& b) {
             b.Record(META_STRETCHDIB,
                      TWmfParams().L(0).W(0).W(1).W(1).W(0).W(0).W(1).W(1).W(0).W(0).L(33).L(0));
         },
         1},
        {"a restore of nothing saved", [](auto& b) { b.Record(META_RESTOREDC, {-1}); }, 1},
        {"saved states nested beyond 1024 levels",
         [](auto& b) {
             // 1025 saves with only one skipped: the last one, so 1024 levels are kept.
             for (int i = 0; i < 1025; ++i)
                 b.Record(META_SAVEDC);
         },
         1},
        {"a zero window extent",
         [](auto& b) {
             b.Record(META_SETWINDOWEXT, {0, 5});
         },
         1},
    };
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.Name);
        TWmfBuilder b;
        c.Write(b);
        // Two words, y 2 then x 1, make a good record that must survive whatever bad record came
        // before.
        b.Record(META_LINETO, {2, 1});
        const TReadBack back(Placeable(b));
        EXPECT_EQ(back.Result.Skipped, c.Skipped);
        EXPECT_FALSE(back.Result.Truncated);
        ASSERT_FALSE(back.Records.empty());
        EXPECT_EQ(back.Records.back().Type, EMR_LINETO); // the record after still plays
    }
}

// A record size below the three words of a record's own size and function fields, or one running
// past the file, gives no place to find the next record, so translation stops there and the file
// is marked truncated.
TEST(WmfTranslator, RecordThatCannotBeFramedEndsTheFile) {
    for (const std::uint32_t words : {0u, 2u, 1000u}) {
        SCOPED_TRACE(words);
        TWmfBuilder b;
        b.Record(META_LINETO, {2, 1});
        // The size is written as a 32-bit word count, followed by a function word and two
        // parameter words.
        b.Raw(TBytes{std::uint8_t(words), std::uint8_t(words >> 8), 0, 0, 0x13, 0x02, 1, 0, 2, 0});
        const TBytes wmf = Placeable(b);
        const TReadBack back(wmf);
        EXPECT_TRUE(back.Result.Truncated);
        // Only the good LINETO before the bad frame is counted as a record.
        EXPECT_EQ(back.Result.Records, 1u);
        EXPECT_EQ(back.Records.back().Type, EMR_LINETO);
    }
}

TEST(WmfTranslator, RefusesWhatIsNotAWindowsMetafile) {
    TWmfBuilder b;
    const TBytes good = b.Plain();
    TBytes badVersion = good;
    // Byte 4 of a plain metafile header is the low byte of its version word.
    badVersion[4] = 0x77;
    TBytes badKeyTail = b.Placeable(0, 0, 10, 10, 96);
    // A placeable header is 22 bytes, so 30 leaves 8, too few for the 18-byte metafile header that
    // must follow.
    badKeyTail.resize(30); // a placeable header with no metafile header after it
    // The enhanced metafile input starts like an EMF header record, type 1; the text input is 18
    // bytes, as long as a metafile header.
    const std::vector<std::pair<const char*, TBytes>> inputs = {
        {"empty", {}},
        {"short", TBytes(good.begin(), good.begin() + 10)},
        {"an enhanced metafile", TBytes{1, 0, 0, 0, 108, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"text", TBytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!',
                        '!', '!', '!'}},
        {"an unknown version", badVersion},
        {"a placeable header alone", badKeyTail},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.first);
        const TBytes& bytes = input.second;
        // IsWmf and TranslateWmf must agree: each input that the test refuses also throws
        // EInvalidGraphic with the same message.
        EXPECT_FALSE(IsWmf(bytes));
        EXPECT_THROW(TranslateWmf(bytes), EInvalidGraphic);
        EXPECT_EQ(ErrorOf([&] { TranslateWmf(bytes); }), "Not a Windows metafile");
    }
    EXPECT_TRUE(IsWmf(good));
}

// The real files of the shared corpus, where it is present beside the checkout: each
// translates, and its EMF reads back to EMR_EOF.
TEST(WmfTranslator, RealFilesTranslateAndReadBack) {
    // The path is relative to the working directory the tests are run from.
    const std::filesystem::path folder = "../shared/metafile-corpus/files";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".wmf") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the printed report in a stable order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const TBytes wmf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TWmfTranslation result = TranslateWmf(wmf);
        const TEmfReader reader(result.Emf);
        std::uint32_t last = 0;
        // ForEach returns how many records it walked; the last type seen must be EMR_EOF, so the
        // whole stream read back.
        const std::size_t count = reader.ForEach([&](const TEmfRecord& r) { last = r.Type(); });
        EXPECT_EQ(last, EMR_EOF);
        EXPECT_GT(result.Translated, 0u);
        // A per-file summary of the translation counts, printed for inspection and not checked.
        std::cout << file.filename().string() << ": " << result.Width << "x" << result.Height
                  << ", " << result.Records << " records: " << result.Translated << " translated, "
                  << result.Ignored << " ignored, " << result.Skipped << " skipped"
                  << (result.Truncated ? ", truncated" : "") << "; " << count << " EMF records\n";
    }
}

// Writes the fuzzer's seeds to the folder named by FOLIANTH_WMF_SEEDS (nothing otherwise):
// the table's cases in ten placeable files of a few cases each, and two plain files.
TEST(WmfTranslator, WritesFuzzSeeds) {
    // Without the variable nothing is written and the test is skipped.
    const char* folder = std::getenv("FOLIANTH_WMF_SEEDS");
    if (!folder) GTEST_SKIP() << "FOLIANTH_WMF_SEEDS not set";
    const auto save = [&](const std::string& name, const TBytes& bytes) {
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // The 45 cases are cut into ten runs with integer division, 4 or 5 cases each, and every case
    // lands in exactly one run: file 0 takes 0 to 3, file 1 takes 4 to 8.
    constexpr std::size_t files = 10;
    const std::vector<TCase>& cases = Cases();
    for (std::size_t file = 0; file < files; ++file) {
        TWmfBuilder b;
        for (std::size_t i = file * cases.size() / files; i < (file + 1) * cases.size() / files;
             ++i)
            cases[i].Write(b);
        save("placeable" + std::to_string(file) + ".wmf", Placeable(b));
    }
    TWmfBuilder window;
    // Window extent y -100 and x 200 size this plain file from its window.
    window.Record(META_SETWINDOWEXT, {-100, 200}).Record(META_ELLIPSE, {-90, 190, -10, 10});
    save("plain-window.wmf", window.Plain());
    TWmfBuilder drawn;
    // With no window, this plain file's size comes from the box of the line.
    drawn.Record(META_MOVETO, {5, 5}).Record(META_LINETO, {50, 80});
    save("plain-drawn.wmf", drawn.Plain());
}
