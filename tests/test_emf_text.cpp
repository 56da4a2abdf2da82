// The metafile converter's text records: metafiles recorded with the canvas (and the
// records the canvas does not write, EMR_EXTTEXTOUTA and EMR_SMALLTEXTOUT, built byte by
// byte and put before the end record) are played onto a page; the content lines show the
// font, placement, background and clip, and the written PDF is read back by poppler.

#include "pdf/PDFDocument.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"
#include "platform/EmfWriter.h"
#include "platform/FontService.h"
#include "platform/Metafile.h"
#include "tests/support/RecordedMetafile.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <sstream>

using namespace folianth;
using namespace folianth::test;
namespace emf = folianth::emf;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using Canvas = TMetafileCanvas;
using Draw = std::function<void(Canvas&)>;

// The option bit SmallText checks to write each unit as one byte instead of two; the tests OR it
// into the record's options themselves.
constexpr std::uint32_t ETO_SMALL_CHARS = 0x0200;
// Colour references keep red in the low byte and blue in the third, so Red is expected on the page
// as "1 0 0 rg" and Blue as "0 0 1 rg".
constexpr TColorRef Red = 0x0000FF, Blue = 0xFF0000;

::testing::AssertionResult TestFaces() {
    // Every test asserts this first, so a missing face fails up front instead of quietly changing
    // which face the converter picks; the second Liberation Sans entry is the bold italic one the
    // bold-and-italic case needs.
    return FacesInstalled({{"Liberation Sans", false, false, "fonts-liberation2"},
                           {"Liberation Sans", true, true, "fonts-liberation2"},
                           {"Liberation Serif", false, false, "fonts-liberation2"},
                           {"Liberation Mono", false, false, "fonts-liberation2"},
                           {"DejaVu Sans", false, false, "fonts-dejavu-core"},
                           {"AR PL UMing CN", false, false, "fonts-arphic-uming"}});
}

// What the canvas draws, then `raw` records, then the end record.
Bytes Record(const Draw& draw, const std::vector<Bytes>& raw = {}) {
    // The canvas's own metafile, ending in EMR_EOF; the loop below walks it record by record,
    // reading each record's type and size from its first eight bytes.
    Bytes bytes = RecordMetafile(draw);
    std::uint32_t eof = 0, size = 0;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += size) {
        std::memcpy(&eof, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        // Inserting at the end record's offset pushes it forward, so the raw records land between
        // the last drawn record and the end.
        if (eof == emf::EMR_EOF) {
            // Advancing `at` past each inserted record keeps the raw records in the order given;
            // the break stops the walk before it reaches the moved end record.
            for (const Bytes& record : raw)
                bytes.insert(bytes.begin() + std::ptrdiff_t(at), record.begin(), record.end()),
                    at += record.size();
            break;
        }
    }
    // The header states the file's length and its record count.
    const auto total = std::uint32_t(bytes.size());
    // In the EMF header the file's byte count is at offset 48 and the record count at 52; both
    // must grow by what was inserted, or a parser that trusts them would stop short.
    std::uint32_t records;
    std::memcpy(&records, &bytes[52], 4);
    records += std::uint32_t(raw.size());
    std::memcpy(&bytes[48], &total, 4);
    std::memcpy(&bytes[52], &records, 4);
    return bytes;
}

// The offset of the first record of `type`.
std::size_t Find(const Bytes& bytes, std::uint32_t type) {
    // The header is the first record, so the walk starts at 0 and jumps by each record's stated
    // size.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint32_t t, size;
        std::memcpy(&t, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        if (t == type) return at;
        at += size;
    }
    // On a missing type the test is marked failed and 0 is returned so it can go on; callers then
    // write into the header.
    ADD_FAILURE() << "no record of type " << type;
    return 0;
}

// Writes the value in the host's byte order, as the memcpy reads in Record and Find read it.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(&bytes[at], &value, 4);
}

// The rectangle of the first EMR_EXTTEXTOUTW (the canvas records none).
Bytes WithRect(Bytes bytes, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    // 56 is the EMRTEXT rectangle: 36 bytes of type, size, bounds, graphics mode and scales, then
    // the reference point (8), character count (4), string offset (4) and options (4).
    const std::size_t at = Find(bytes, emf::EMR_EXTTEXTOUTW) + 56;
    const std::int32_t values[] = {l, t, r, b};
    for (std::size_t i = 0; i < 4; ++i)
        Put32(bytes, at + 4 * i, std::uint32_t(values[i]));
    return bytes;
}

// An EMR_EXTTEXTOUTA of `text` bytes at (x, y), with `dx` (none when empty).
Bytes TextA(std::int32_t x, std::int32_t y, const std::string& text,
            const std::vector<std::int32_t>& dx = {}, std::uint32_t options = 0) {
    const auto n = std::uint32_t(text.size());
    // 76 is the fixed part of the record, so the string follows it at once; the advances come
    // after the string padded to four bytes, e.g. three characters take 4 bytes and put the
    // advances at 80. An offset of 0 states that there are none.
    const std::uint32_t string = 76, dxAt = dx.empty() ? 0 : string + (n + 3) / 4 * 4;
    emf::TRecordBuilder r(emf::EMR_EXTTEXTOUTA);
    // The fields go in record order: bounds, graphics mode, the two scales, reference point, count
    // and string offset; the bounds and the text rectangle are (0, 0, -1, -1), a rectangle with no
    // area.
    r.Rect(0, 0, -1, -1).U32(emf::GM_COMPATIBLE).F32(0).F32(0).I32(x).I32(y).U32(n).U32(string);
    r.U32(options).Rect(0, 0, -1, -1).U32(dxAt);
    // Align4 pads the string so the advances start exactly at dxAt.
    r.Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).Align4();
    for (std::int32_t v : dx)
        r.I32(v);
    return r.Take();
}

// An EMR_SMALLTEXTOUT; `units` are bytes with ETO_SMALL_CHARS, else UTF-16 units.
Bytes SmallText(std::int32_t x, std::int32_t y, std::uint32_t options,
                const std::vector<std::uint16_t>& units, emf::TRectL rect = {}) {
    // The layout is point, character count at record offset 16 (the field the broken-record test
    // overwrites), options, graphics mode and the two scales, then an optional rectangle and the
    // characters.
    emf::TRecordBuilder r(emf::EMR_SMALLTEXTOUT);
    r.I32(x).I32(y).U32(std::uint32_t(units.size())).U32(options).U32(emf::GM_COMPATIBLE);
    r.F32(0).F32(0);
    // The rectangle is present only without ETO_NO_RECT, so the characters start at offset 36 with
    // the flag and at 52 without it.
    if (!(options & emf::ETO_NO_RECT)) r.Rect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    for (std::uint16_t u : units)
        (options & ETO_SMALL_CHARS) ? r.U8(std::uint8_t(u)) : r.U16(u);
    return r.Align4().Take();
}

// The default height -16 is what the tests read as a 16 pixel em, 12 page points at 0.75 points
// per pixel; charset 0 is ANSI.
TLogFont Font(std::u16string face, std::int32_t height = -16, std::uint8_t charset = 0) {
    TLogFont font;
    font.FaceName = std::move(face);
    font.Height = height;
    font.CharSet = charset;
    return font;
}

void Select(Canvas& c, const TLogFont& font) {
    // The new font handle goes straight into the selection, so later text records use this font
    // until another is selected.
    c.SelectObject(c.CreateFont(font));
}

// Plays a metafile on a fresh page; the lines after the conversion's opening round caps.
Lines Play(Bytes bytes, RunningDocument& r) {
    return ConvertedLines(std::move(bytes), r);
}

Lines Play(Bytes bytes) {
    // A throwaway document for callers that need only the content lines.
    RunningDocument r;
    return Play(std::move(bytes), r);
}

// The lines with every text object (BT ... ET) as the one line "text".
Lines TextAsOne(const Lines& lines) {
    // Collapsing each text object lets the background and clip tests compare the graphics-state
    // lines without depending on the text operators inside BT ... ET.
    Lines out;
    bool inText = false;
    for (const std::string& line : lines) {
        if (line == "BT") {
            inText = true;
            out.push_back("text");
        } else if (line == "ET") {
            inText = false;
        } else if (!inText) {
            out.push_back(line);
        }
    }
    return out;
}

// The text matrix lines.
Lines Matrices(const Lines& lines) {
    // Keeps only the lines that set the text matrix, one per text object, so the placement tests
    // compare where each text starts.
    Lines out;
    for (const std::string& line : lines)
        if (line.ends_with(" Tm")) out.push_back(line);
    return out;
}

// The text matrix the page writes for a `size` point font turned by `angle` at PDF (x, y).
std::string Tm(double size, double angle, double x, double y) {
    // Degrees to radians; the matrix is size times the rotation [cos sin -sin cos] followed by the
    // origin, with the angle counter-clockwise on the y-up page.
    const double a = angle * std::numbers::pi / 180;
    std::string line;
    for (double v :
         {std::cos(a) * size, std::sin(a) * size, -std::sin(a) * size, std::cos(a) * size, x, y})
        line += FormatReal(v) + " ";
    return line + "Tm";
}

// The rectangle line the page writes for page corners (x1, y1), (x2, y2).
std::string Re(double x1, double y1, double x2, double y2) {
    RunningDocument r;
    // The expected rectangle line is produced by a real page, so it matches the page's formatting
    // and coordinate conversion whatever they are.
    r.page().Rectangle(x1, y1, x2, y2);
    return r.Drawn().back();
}

// Liberation Sans (Arial) at 12 points, the em of a font of height -16 on the page: the
// page's top offset (ascent 0.905 em), and the cell of 17 pixels (ascent 14 and descent 3).
constexpr double Ascent12 = 0.905 * 12, Cell16 = 17 * 0.75;

// The advances the system records for `text` in a face at an em of `em` pixels.
std::vector<std::int32_t> NaturalDx(const char* face, const std::u16string& text, int em) {
    // CharAdvance is taken in thousandths of an em: an advance of 667 at an em of 32 gives 21.344,
    // rounded to 21 pixels.
    const auto data = TFontFaceData::Open(face, 0);
    std::vector<std::int32_t> dx;
    for (char16_t c : text)
        dx.push_back(std::int32_t(std::lround(data->CharAdvance(c) * em / 1000.0)));
    return dx;
}

// "AB" with advances of 20 pixels: 30 page units long.
void AB(Canvas& c, std::int32_t x = 100, std::int32_t y = 40, std::uint32_t options = 0) {
    // At the mapping these tests assume, the default point (100, 40) becomes the page point (75,
    // 30) measured from the top.
    c.ExtTextOut(x, y, options, u"AB", {20, 20});
}

} // namespace

// --- the font ----------------------------------------------------------------------------------

TEST(EmfText, TheFontComesFromTheLogicalFont) {
    ASSERT_TRUE(TestFaces());
    // Each case names the page font expected among the used fonts; style is compared only for
    // non-standard fonts.
    const struct {
        const char* name;
        TLogFont font;
        std::u16string text;
        const char* family; // the page's font for the text's characters
        std::uint8_t style;
        bool standard;
    } cases[] = {
        {"Courier is not a TrueType face: Courier New", Font(u"Courier"), u"Ab", "Liberation Mono",
         0, false},
        {"Times likewise: Times New Roman", Font(u"Times"), u"Ab", "Liberation Serif", 0, false},
        {"a face that has the charset is used with charset 0", Font(u"Arial", -16, 204), u"Привет",
         "Liberation Sans", 0, false},
        {"Helvetica in ANSI is the standard font", Font(u"Helvetica"), u"Ab", "Helvetica", 0, true},
        {"Helvetica in another charset is substituted", Font(u"Helvetica", -16, 204), u"Привет",
         "Liberation Sans", 0, false},
        {"a missing Latin face is set in Arial", Font(u"No Such Face"), u"Ab", "Liberation Sans", 0,
         false},
        {"a missing Chinese face in a face for its charset", Font(u"No Such Face", -16, 134),
         u"中文", "AR PL UMing CN", 0, false},
        {"SimSun through its alias", Font(u"SimSun", -16, 134), u"中文", "AR PL UMing CN", 0,
         false},
        {"characters the face lacks in a face that has them", Font(u"Arial", -16, 1), u"中文",
         "AR PL UMing CN", 0, false},
        {"Greek in DejaVu Sans", Font(u"DejaVu Sans", -16, 161), u"αβγ", "DejaVu Sans", 0, false},
        {"bold and italic",
         [] {
             TLogFont f = Font(u"Arial");
             f.Weight = 700;
             f.Italic = 1;
             return f;
         }(),
         u"Ab", "Liberation Sans", FaceBold | FaceItalic, false},
    };
    // A fresh document per case, so the fonts marked used come from this case's text alone; every
    // character gets an advance of 16 pixels.
    for (const auto& c : cases) {
        RunningDocument r;
        Play(Record([&](Canvas& canvas) {
                 Select(canvas, c.font);
                 canvas.ExtTextOut(10, 10, 0, c.text, std::vector<std::int32_t>(c.text.size(), 16));
             }),
             r);
        std::vector<std::string> used;
        bool found = false;
        // Several fonts may be used, e.g. a fallback for some characters, so one match among the
        // used ones is enough and the list is printed on failure.
        for (int i = 0; i < r.doc.Fonts().Count(); ++i) {
            const TPDFFont& f = r.doc.Fonts().Items(i);
            if (!f.FUsed) continue;
            used.push_back(f.FName);
            found |= f.FName == c.family && f.FStandard == c.standard &&
                     (c.standard || f.FStyle == c.style);
        }
        EXPECT_TRUE(found) << c.name << ": " << ::testing::PrintToString(used);
    }
}

TEST(EmfText, SizeAndPlacement) {
    ASSERT_TRUE(TestFaces());
    // Selects Arial, runs the case's setup, then draws AB, so each case changes one thing against
    // the same text.
    const auto with = [](std::function<void(Canvas&)> setup) {
        return [=](Canvas& c) {
            Select(c, Font(u"Arial"));
            setup(c);
            AB(c);
        };
    };
    const auto align = [&](std::uint32_t flags) {
        return with([=](Canvas& c) { c.SetTextAlign(flags); });
    };
    const auto escapement = [&](std::uint32_t flags) {
        // Escapement is in tenths of a degree: 900 turns the baseline 90 degrees.
        return [=](Canvas& c) {
            TLogFont f = Font(u"Arial");
            f.Escapement = 900;
            Select(c, f);
            c.SetTextAlign(flags);
            AB(c);
        };
    };
    // With top alignment the text's top is at 30 page units below the top of the 842-point-high
    // page and its origin the page's ascent below that: 842 - 30 - 10.86 = 801.14.
    const double top = 842 - 30 - Ascent12; // the reference point (100, 40) is (75, 30)
    const struct {
        const char* name;
        Draw draw;
        std::string tm;
    } cases[] = {
        {"height -16 is 12 points; top left at the point", align(emf::TA_TOP), Tm(12, 0, 75, top)},
        {"centre", align(emf::TA_CENTER), Tm(12, 0, 60, top)},
        {"right", align(emf::TA_RIGHT), Tm(12, 0, 45, top)},
        {"baseline: the baseline through the point", align(emf::TA_BASELINE), Tm(12, 0, 75, 812)},
        {"bottom: the cell's bottom at the point", align(emf::TA_BOTTOM),
         Tm(12, 0, 75, top + Cell16)},
        {"half the size and place in a mapping of half scale", with([](Canvas& c) {
             // A window of 1000 on a viewport of 500 halves everything: (100, 40) becomes (50, 20)
             // pixels, (37.5, 15) points, and the font 6 points.
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(1000, 1000);
             c.SetViewportExt(500, 500);
         }),
         Tm(6, 0, 37.5, 842 - 15 - 0.905 * 6)},
        {"twice the size in a world of twice the scale", with([](Canvas& c) {
             // The world scale doubles the point to (200, 80) pixels, (150, 60) points, and the
             // font to 24 points.
             c.SetWorldTransform({2, 0, 0, 2, 0, 0});
         }),
         Tm(24, 0, 150, 842 - 60 - 0.905 * 24)},
        // With y upwards the bottom-aligned text still stands above its point.
        {"bottom alignment where y points up", with([](Canvas& c) {
             // A negative viewport extent with origin 400 maps y = 40 to 360 pixels, 270 points
             // from the top; the cell's 12.75 units go up from there before the ascent offset.
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(1000, 1000);
             c.SetViewportExt(1000, -1000);
             c.SetViewportOrg(0, 400);
             c.SetTextAlign(emf::TA_BOTTOM);
         }),
         Tm(12, 0, 75, 842 - (270 - Cell16) - Ascent12)},
        {"escapement 90 degrees, from the baseline", escapement(emf::TA_BASELINE),
         Tm(12, 90, 75, 812)},
        {"escapement 90 degrees, right-aligned: the text ends at the point",
         escapement(emf::TA_BASELINE | emf::TA_RIGHT), Tm(12, 90, 75, 782)},
        // A quarter turn of the world turns the text with it and keeps its size.
        {"a turned world", with([](Canvas& c) {
             // This transform maps (x, y) to (200 - y, x), so (100, 40) goes to (160, 100) pixels,
             // (120, 75) points; the text runs down the page and its up direction is page +x, so
             // the top offset comes off x.
             c.SetWorldTransform({0, 1, -1, 0, 200, 0});
         }),
         Tm(12, -90, 120 - Ascent12, 767)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matrices(Play(Record(c.draw))), Lines{c.tm}) << c.name;
}

TEST(EmfText, UpdateCurrentPosition) {
    ASSERT_TRUE(TestFaces());
    // With TA_UPDATECP the text starts from the current position set by MoveTo, and each AB moves
    // that position by its 40 pixels according to the alignment.
    const auto twice = [](std::uint32_t align) {
        return Record([=](Canvas& c) {
            Select(c, Font(u"Arial"));
            c.SetTextAlign(emf::TA_UPDATECP | align);
            c.MoveTo(100, 40);
            AB(c, 500, 500); // the record's point does not count
            AB(c, 500, 500);
        });
    };
    const double top = 842 - 30 - Ascent12;
    // Left: the second AB starts where the first ended, 75 + 30 = 105. Right: each ends at the
    // position and leaves it at its start, 45 then 15. Centre: the position stays, so both are at
    // 60.
    EXPECT_EQ(Matrices(Play(twice(emf::TA_LEFT))),
              (Lines{Tm(12, 0, 75, top), Tm(12, 0, 105, top)}));
    EXPECT_EQ(Matrices(Play(twice(emf::TA_RIGHT))),
              (Lines{Tm(12, 0, 45, top), Tm(12, 0, 15, top)}));
    EXPECT_EQ(Matrices(Play(twice(emf::TA_CENTER))),
              (Lines{Tm(12, 0, 60, top), Tm(12, 0, 60, top)}));
}

// --- background and clip ---------------------------------------------------------------------

TEST(EmfText, BackgroundAndClip) {
    ASSERT_TRUE(TestFaces());
    const auto text = [](std::uint32_t bkMode, std::uint32_t options, std::u16string chars = u"AB",
                         bool clipFirst = false) {
        // clipFirst opens a clip of (0, 0, 400, 400) before the text, to see how the text's own
        // clip nests inside it.
        return Record([=](Canvas& c) {
            Select(c, Font(u"Arial"));
            c.SetBkMode(bkMode);
            if (clipFirst) c.IntersectClipRect(0, 0, 400, 400);
            c.ExtTextOut(100, 40, options, chars, std::vector<std::int32_t>(chars.size(), 20));
        });
    };
    // The metafile rectangle (10, 10, 60, 30) at 0.75 points per pixel.
    const std::string box = Re(7.5, 7.5, 45, 22.5); // the rectangle (10, 10, 60, 30)
    const struct {
        const char* name;
        Bytes metafile;
        Lines expected;
    } cases[] = {
        {"ETO_OPAQUE fills the rectangle in the background colour",
         WithRect(text(emf::TRANSPARENT, emf::ETO_OPAQUE), 10, 10, 60, 30),
         {"1 1 1 rg", "n", box, "f", "0 0 0 rg", "text"}},
        {"so does the opaque background mode",
         WithRect(text(emf::OPAQUE, 0), 10, 10, 60, 30),
         {"1 1 1 rg", "n", box, "f", "0 0 0 rg", "text"}},
        {"a transparent background without ETO_OPAQUE draws none",
         WithRect(text(emf::TRANSPARENT, 0), 10, 10, 60, 30),
         {"0 0 0 rg", "text"}},
        {"ETO_CLIPPED clips the text in a state of its own",
         WithRect(text(emf::TRANSPARENT, emf::ETO_CLIPPED), 10, 10, 60, 30),
         {"q", "n", box, "W", "n", "0 0 0 rg", "text", "Q"}},
        {"and fills the box first with ETO_OPAQUE",
         WithRect(text(emf::TRANSPARENT, emf::ETO_CLIPPED | emf::ETO_OPAQUE), 10, 10, 60, 30),
         {"q", "n", "1 1 1 rg", box, "W", "f", "0 0 0 rg", "text", "Q"}},
        {"ETO_CLIPPED without characters saves nothing",
         WithRect(text(emf::TRANSPARENT, emf::ETO_CLIPPED, u""), 10, 10, 60, 30),
         {}},
        {"ETO_CLIPPED without a rectangle does not clip",
         text(emf::TRANSPARENT, emf::ETO_CLIPPED),
         {"0 0 0 rg", "text"}},
        // The clip already open stays: the text's clip is taken inside it.
        {"the text's clip nests inside an open one",
         WithRect(text(emf::TRANSPARENT, emf::ETO_CLIPPED, u"AB", true), 10, 10, 60, 30),
         {"q", "n", Re(0, 0, 300, 300), "W", "n", "q", "n", box, "W", "n", "0 0 0 rg", "text",
          "Q"}},
    };
    // Text operators are folded to "text", so only the fill, clip and colour lines around them are
    // compared.
    for (const auto& c : cases)
        EXPECT_EQ(TextAsOne(Play(c.metafile)), c.expected) << c.name;
}

// --- the text itself ---------------------------------------------------------------------------

TEST(EmfText, CharactersAdvancesAndGlyphs) {
    ASSERT_TRUE(TestFaces());
    // A transparent background, so no background fill appears among the lines these cases compare.
    const auto arial = [](std::function<void(Canvas&)> draw) {
        return Record([=](Canvas& c) {
            c.SetBkMode(emf::TRANSPARENT);
            Select(c, Font(u"Arial"));
            draw(c);
        });
    };
    // Only the show and move lines, which reveal how the text was split into runs.
    const auto textLines = [](const Lines& lines) {
        Lines out;
        for (const std::string& line : lines)
            if (line.ends_with(" Tj") || line.ends_with(" Td")) out.push_back(line);
        return out;
    };
    const struct {
        const char* name;
        Bytes metafile;
        Lines expected;
    } cases[] = {
        // 20 pixels are 15 page units, 1.25 em at 12 points; A is 0.667 em wide.
        {"advances far from the natural widths end their runs",
         arial([](Canvas& c) {
             // 40 pixels are 2.5 em at 12 points, far from A's 0.667, so A ends its run and the
             // next starts 2.5 em on; B's 20 pixels are 1.25 em.
             c.ExtTextOut(100, 40, 0, u"ABC", {40, 20, 20});
         }),
         {"(A) Tj", "2.5 0 Td", "(B) Tj", "1.25 0 Td", "(C) Tj"}},
        {"with ETO_PDY every second value is a vertical advance",
         arial([](Canvas& c) {
             // The vertical advances are all 0, so the same runs as in the case above are
             // expected.
             c.ExtTextOut(100, 40, emf::ETO_PDY, u"ABC", {40, 0, 20, 0, 20, 0});
         }),
         {"(A) Tj", "2.5 0 Td", "(B) Tj", "1.25 0 Td", "(C) Tj"}},
        {"glyph indices are shown as they are",
         arial([](Canvas& c) {
             // Glyph indices go out as two-byte codes in a hex string.
             c.ExtTextOut(100, 40, emf::ETO_GLYPH_INDEX, u"\x0024\x0025", {11, 11});
         }),
         {"<00240025> Tj"}},
        {"an ANSI record is Unicode text of its charset's code page",
         Record([](Canvas& c) { Select(c, Font(u"Arial", -16, 0)); }, {TextA(100, 40, "Ab\xE9")}),
         {"(Ab\xE9) Tj"}},
        {"ETO_SMALL_CHARS: 8-bit characters, no advances",
         Record([](Canvas& c) { Select(c, Font(u"Arial")); },
                {SmallText(100, 40, emf::ETO_NO_RECT | ETO_SMALL_CHARS, {'H', 'i'})}),
         {"(Hi) Tj"}},
        {"and 16-bit ones without it",
         Record([](Canvas& c) { Select(c, Font(u"Arial")); },
                {SmallText(100, 40, emf::ETO_NO_RECT, {'H', 'i'})}),
         {"(Hi) Tj"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textLines(Play(c.metafile)), c.expected) << c.name;
}

// The last advance places no glyph: producers state it short (the last glyph's ink), and
// spread with the others over the run it would pull every glyph before it together. "AA"
// at 16 pixels to the em with advances of 11 and 10 pixels: the first A asks 0.6875 em
// for its 0.667, which the run's spacing gives it; the short last one asks nothing.
TEST(EmfText, TheLastAdvanceDoesNotSpaceTheText) {
    ASSERT_TRUE(TestFaces());
    for (const double turn : {0.0, 25.0}) {
        SCOPED_TRACE(turn);
        // Escapement and orientation in tenths of a degree, 250 for the 25 degree pass, to check
        // that the spacing does not depend on the turn.
        const Lines lines = Play(Record([&](Canvas& c) {
            c.SetBkMode(emf::TRANSPARENT);
            TLogFont font = Font(u"Arial");
            font.Escapement = font.Orientation = std::int32_t(turn * 10);
            Select(c, font);
            c.ExtTextOut(100, 40, 0, u"AA", {11, 10});
        }));
        // The character spacing written right before the text.
        const auto text = std::find(lines.begin(), lines.end(), "(AA) Tj");
        // The spacing line must directly precede the text, hence the check that the text is not
        // the first line.
        ASSERT_TRUE(text != lines.end() && text != lines.begin());
        ASSERT_TRUE(text[-1].ends_with(" Tc")) << text[-1];
        // The first A's excess of 11/16 - 0.667, about 0.0205 em, spread over the run's two glyphs
        // with the last one counted as zero: about 0.0103.
        EXPECT_NEAR(std::stod(text[-1]), (11.0 / 16 - 0.667) / 2, 0.001);
    }
}

TEST(EmfText, SmallTextOutPlacementAndClip) {
    ASSERT_TRUE(TestFaces());
    // The raw small record comes after the canvas's alignment and font, so it is read with them.
    const auto small = [](std::uint32_t align, std::uint32_t options, emf::TRectL rect = {}) {
        return Play(Record(
            [=](Canvas& c) {
                c.SetBkMode(emf::TRANSPARENT);
                Select(c, Font(u"Arial"));
                c.SetTextAlign(align);
            },
            {SmallText(100, 40, options | ETO_SMALL_CHARS, {'H', 'i'}, rect)}));
    };
    const double top = 842 - 30 - Ascent12;
    // With TA_RIGHT the text still starts at the point (75, 30).
    EXPECT_EQ(Matrices(small(emf::TA_RIGHT, emf::ETO_NO_RECT)), Lines{Tm(12, 0, 75, top)})
        << "horizontal alignment is not applied";
    // Vertical alignment does apply: baseline at the point, 842 - 30 = 812.
    EXPECT_EQ(Matrices(small(emf::TA_BASELINE, emf::ETO_NO_RECT)), Lines{Tm(12, 0, 75, 812)});
    EXPECT_EQ(Matrices(small(emf::TA_BOTTOM, emf::ETO_NO_RECT)),
              Lines{Tm(12, 0, 75, top + Cell16)});
    // With a rectangle in the record the text is clipped to it in its own q ... Q even though
    // these options lack ETO_CLIPPED.
    EXPECT_EQ(TextAsOne(small(0, 0, {10, 10, 60, 30})),
              (Lines{"q", "n", Re(7.5, 7.5, 45, 22.5), "W", "n", "0 0 0 rg", "text", "Q"}));
}

TEST(EmfText, DecorationAndColour) {
    ASSERT_TRUE(TestFaces());
    TLogFont underlined = Font(u"Arial");
    underlined.Underline = 1;
    // Two underlined texts, one red and one blue, to see that each bar is painted in the colour of
    // its own text.
    const Lines lines = TextAsOne(Play(Record([&](Canvas& c) {
        c.SetBkMode(emf::TRANSPARENT);
        c.SetTextColor(Red);
        Select(c, underlined);
        AB(c);
        c.SetTextColor(Blue);
        AB(c);
    })));
    // The bar of each text follows it, painted in the text's colour.
    ASSERT_GE(lines.size(), 8u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "1 0 0 rg");
    EXPECT_EQ(lines[1], "text");
    EXPECT_TRUE(lines[2].ends_with(" re"));
    EXPECT_EQ(lines[3], "f");
    EXPECT_EQ(lines[4], "0 0 1 rg");
    EXPECT_EQ(lines[7], "f");
}

// A broken text record costs only itself: the records around it are converted.
TEST(EmfText, ABrokenRecordCostsOnlyItself) {
    ASSERT_TRUE(TestFaces());
    // A valid record between a font selection and a rectangle; each case breaks one field of the
    // text record and checks that the rectangle after it is still drawn.
    const Bytes good = Record([](Canvas& c) {
        c.SetWorldTransform({1, 0, 0, 1, 0, 0});
        Select(c, Font(u"Arial"));
        c.ExtTextOut(100, 40, 0, u"AB", {20, 20});
        c.Rectangle(0, 0, 40, 40);
    });
    // The offsets below are within EMR_EXTTEXTOUTW: 44 the character count, 48 the string offset,
    // 72 the advance offset.
    const std::size_t text = Find(good, emf::EMR_EXTTEXTOUTW);
    const struct {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"a character count past the record", 44, 0x7FFFFFFF},
        {"a string offset past the record", 48, 0xFFFFFFF0},
        {"an advance offset past the record", 72, 0x10000},
        {"a count whose advances pass the record's end", 44, 3},
    };
    // Each case edits a fresh copy, so one break never carries into the next.
    for (const auto& c : cases) {
        Bytes bytes = good;
        Put32(bytes, text + c.offset, c.value);
        RunningDocument r;
        Lines lines;
        EXPECT_NO_THROW(lines = Play(bytes, r)) << c.name;
        // The broken text yields no text object, yet the conversion goes on and the finished PDF
        // is still valid.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "BT"), 0) << c.name;
        ASSERT_GE(lines.size(), 2u) << c.name;
        // The line before the last is the rectangle drawn after the broken record.
        EXPECT_TRUE(lines[lines.size() - 2].ends_with(" re")) << c.name; // the rectangle after it
        EXPECT_TRUE(ValidPdf(r.Finish())) << c.name;
    }
    const Bytes smallBroken = Record([](Canvas& c) { Select(c, Font(u"Arial")); },
                                     {SmallText(1, 1, emf::ETO_NO_RECT, {'H', 'i'})});
    Bytes bytes = smallBroken;
    // A character count of 1000 in a record holding two, so the characters would run past its end.
    Put32(bytes, Find(bytes, emf::EMR_SMALLTEXTOUT) + 16, 1000);
    const Lines lines = Play(bytes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BT"), 0);
}

// --- the written PDF ---------------------------------------------------------------------------

TEST(EmfText, ThePdfCarriesSearchableTextInEmbeddedFonts) {
    ASSERT_TRUE(TestFaces());
    RunningDocument r;
    TLogFont turned = Font(u"Arial", -32);
    turned.Escapement = 900;
    // The raw ANSI record goes in after every canvas record, so the charset 204 font selected last
    // is the one it is read with.
    Play(Record(
             [&](Canvas& c) {
                 c.SetBkMode(emf::TRANSPARENT);
                 // Baseline alignment puts each text's baseline at its y: 100, 200, ... pixels,
                 // 75, 150, ... points.
                 c.SetTextAlign(emf::TA_BASELINE);
                 Select(c, Font(u"Arial", -32));
                 c.ExtTextOut(100, 100, 0, u"Latin text",
                              NaturalDx("Liberation Sans", u"Latin text", 32));
                 Select(c, Font(u"Arial", -32, 161));
                 c.ExtTextOut(100, 200, 0, u"Ελληνικά",
                              NaturalDx("Liberation Sans", u"Ελληνικά", 32));
                 Select(c, Font(u"SimSun", -32, 134));
                 // Chinese text with a flat 32 pixel advance per character.
                 c.ExtTextOut(100, 300, 0, u"中文文本", std::vector<std::int32_t>(4, 32));
                 Select(c, Font(u"DejaVu Sans", -32));
                 // No advances: the combining accent follows its base letter in the record.
                 c.ExtTextOut(100, 400, 0, u"Cafe\u0301");
                 Select(c, turned);
                 c.ExtTextOut(600, 700, 0, u"Turned", NaturalDx("Liberation Sans", u"Turned", 32));
                 Select(c, Font(u"Arial", -32, 204));
             },
             {TextA(100, 500, "\xCF\xF0\xE8\xE2\xE5\xF2")}),
         r);
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));

    // pdftotext finds every text only if each font maps its codes back to Unicode.
    const CommandResult text = RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    for (const char* expected : {"Latin text", "Ελληνικά", "中文文本", "Café", "Привет", "Turned"})
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << " in\n"
                                                                 << text.output;

    // Every font embedded, with a map back to Unicode.
    const CommandResult fonts = RunCommand("pdffonts '" + pdf + "'");
    ASSERT_EQ(fonts.exitCode, 0) << fonts.output;
    int unicodeFonts = 0;
    std::istringstream in(fonts.output);
    for (std::string line; std::getline(in, line);) {
        if (line.find("TrueType") == std::string::npos) continue;
        std::vector<std::string> words;
        std::istringstream row(line);
        for (std::string w; row >> w;)
            words.push_back(w);
        ASSERT_GE(words.size(), 6u) << line;
        // pdffonts ends each row with emb, sub, uni and a two-word object id, so emb is fifth from
        // the end and uni third.
        EXPECT_EQ(words[words.size() - 5], "yes") << "embedded: " << line;
        if (line.find("Identity-H") == std::string::npos) continue;
        ++unicodeFonts;
        EXPECT_EQ(words[words.size() - 3], "yes") << "a ToUnicode map: " << line;
    }
    // Exactly three of the TrueType rows use Identity-H.
    EXPECT_EQ(unicodeFonts, 3) << fonts.output;
    for (const char* face : {"Liberation Sans", "AR PL UMing CN", "DejaVu Sans"})
        EXPECT_NE(fonts.output.find(face), std::string::npos) << face << " in\n" << fonts.output;

    // Ink where the texts stand, none beside them. Page points are 0.75 of the metafile's
    // pixels; baselines at y = 75, 150, ... The turned text runs upwards from (450, 525).
    const Raster page = RenderPage(pdf, 1, 72, r.scratch);
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (page.At(x, y) != RGBColor(255, 255, 255)) return true;
        return false;
    };
    EXPECT_TRUE(inked(75, 58, 180, 75)) << "Latin";
    // The Chinese baseline is at 300 pixels, 225 points, so its ink lies just above 228.
    EXPECT_TRUE(inked(75, 205, 170, 228)) << "Chinese";
    EXPECT_FALSE(inked(250, 50, 400, 80)) << "beyond the Latin text";
    // The turned text's glyphs stand to the left of its upward baseline at x = 450.
    EXPECT_TRUE(inked(430, 455, 450, 525)) << "turned";
    EXPECT_FALSE(inked(455, 440, 600, 530)) << "right of the turned text";
}

// A font of a given width is the face stretched so that its average character has that
// width; the average is that of text (Arial's is 0.441 em), not of all the face's glyphs.
TEST(EmfText, AFontWidthStretchesTheFace) {
    ASSERT_TRUE(TestFaces());
    // AvgCharWidth is in thousandths of an em; Liberation Sans states about 441.
    const int average = TFontFaceData::Open("Liberation Sans", 0)->Metrics().AvgCharWidth;
    EXPECT_NEAR(average, 441, 5);
    TLogFont wide = Font(u"Arial");
    wide.Width = 14;
    const Lines lines = Play(Record([&](Canvas& c) {
        Select(c, wide);
        AB(c);
    }));
    // The horizontal scale in percent: 14 pixels over the natural average of 16 × 0.441 = 7.056
    // pixels is about 198.4.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        FormatReal(14 / (16 * average / 1000.0) * 100) + " Tz"),
              lines.end())
        << ::testing::PrintToString(lines);
}
