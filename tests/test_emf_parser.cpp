// The metafile converter: metafiles recorded with the canvas are played onto a page and the
// page's content lines are compared with what the records must give. A few records that
// the canvas refuses to write (counts a curve cannot have, unknown point types, broken
// sizes) are made by changing a recorded metafile's bytes.

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/MirrorDC.h"
#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"
#include "platform/Metafile.h"
#include "tests/support/EmfRefill.h"
#include "tests/support/RecordedMetafile.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace folianth;
using namespace folianth::test;
namespace emf = folianth::emf;

namespace {

using Lines = std::vector<std::string>;
using Draw = std::function<void(TMetafileCanvas&)>;
using Patch = std::function<void(std::vector<std::uint8_t>&)>;
using Canvas = TMetafileCanvas;

// The page of an A4 document at 72 units per inch: a pixel of the 96 pixels-per-inch
// reference device is 0.75 page units, and PDF y counts up from the bottom, 842.
std::string At(double x, double y) {
    // A pixel at (x, y) becomes x * 0.75 across and 842 - y * 0.75 up. For example, At(40, 40)
    // gives "30 812" and At(0, 0) gives "0 842". The expected lines compare text, so FormatReal
    // must write numbers the same way the converter does.
    return FormatReal(x * 0.75) + " " + FormatReal(842 - y * 0.75);
}

// Plays `draw` on a recording canvas and returns the metafile's bytes. Patches and FindRecord work
// on these bytes afterwards.
std::vector<std::uint8_t> Record(const Draw& draw) {
    return RecordMetafile(draw);
}

// The byte offset of the `nth` record of `type` in a metafile.
std::size_t FindRecord(const std::vector<std::uint8_t>& bytes, std::uint32_t type, int nth = 0) {
    // Each record starts with a 4-byte type and a 4-byte size, read in host byte order. The walk
    // goes from record to record by size and stops once fewer than 8 bytes are left. memcpy avoids
    // unaligned reads at odd offsets.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint32_t t, size;
        std::memcpy(&t, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        // The post-decrement runs only when the type matches, because of the &&. With nth = 1, the
        // first match turns nth into 0 and is passed over, and the second match is returned.
        if (t == type && nth-- == 0) return at;
        // A size below 8 would leave `at` where it is, or move it back into the current record, so
        // the walk stops there instead of looping.
        if (size < 8) break;
        at += size;
    }
    // ADD_FAILURE marks the test failed but lets it go on. The returned 0 is the offset of the
    // first record.
    ADD_FAILURE() << "no record of type " << type;
    return 0;
}

// The record is found only when the patch runs, on the recorded bytes. `offset` counts from the
// record's start, including its 8-byte type and size. So an offset of 8 is the first field after
// them, as in SetU32(EMR_RESTOREDC, 8, 1).
Patch SetU32(std::uint32_t type, std::uint32_t offset, std::uint32_t value, int nth = 0) {
    return [=](std::vector<std::uint8_t>& bytes) {
        std::memcpy(&bytes[FindRecord(bytes, type, nth) + offset], &value, 4);
    };
}

// Like SetU32, but writes a single byte, always in the first record of `type`.
Patch SetU8(std::uint32_t type, std::uint32_t offset, std::uint8_t value) {
    return
        [=](std::vector<std::uint8_t>& bytes) { bytes[FindRecord(bytes, type) + offset] = value; };
}

// The lines a metafile gives on a fresh page, after the page's own "q" and the round line
// caps that every conversion begins with.
Lines Play(std::vector<std::uint8_t> bytes, int resolution = 72) {
    // `resolution` goes to the running document. Play(bytes, 144) and Play(bytes, 72) therefore
    // convert the same metafile for two device resolutions.
    RunningDocument r(resolution);
    bool roundCapsFirst = false;
    // ConvertedLines reports through the flag whether the round caps came first. The lines it
    // returns are only those after that opening.
    Lines lines = ConvertedLines(std::move(bytes), r, &roundCapsFirst);
    if (!roundCapsFirst) ADD_FAILURE() << "a conversion begins with round line caps";
    return lines;
}

// An empty `patch` converts to false, so unpatched cases play the bytes exactly as recorded, at
// the default resolution of 72.
Lines Play(const Draw& draw, const Patch& patch = {}) {
    std::vector<std::uint8_t> bytes = Record(draw);
    if (patch) patch(bytes);
    return Play(std::move(bytes));
}

// The lines that page operations give on a fresh page, to compare with what a record must
// ask of the page.
Lines PageLines(const std::function<void(TPDFPage&)>& operations) {
    // The expected lines for ellipses, arcs and pies come from the page's own drawing calls on a
    // document like the one Play uses. The tests therefore compare operations, not hand-computed
    // curve coordinates.
    RunningDocument r;
    operations(r.page());
    return r.Drawn();
}

std::size_t RecordCount(const std::vector<std::uint8_t>& bytes) {
    // The visitor does nothing. Only the number of records the reader walked is kept, which the
    // fuzz test compares with the parser's own count.
    return emf::TEmfReader(bytes).ForEach([](const emf::TEmfRecord&) {});
}

// The parts are appended in the order given, so an expected sequence can be built from shared
// pieces such as TriangleLines.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Boxes are recorded as given in the advanced graphics mode, which a world transform
// selects; the compatible mode records them one unit smaller.
void Advanced(Canvas& c) {
    // The identity leaves every point where it was, so only the change of mode affects the output.
    c.SetWorldTransform({1, 0, 0, 1, 0, 0});
}

// The handle is returned so a case can select the same pen again later, as "selecting the same pen
// again emits nothing" does.
std::uint32_t Pen(Canvas& c, std::uint32_t style, std::int32_t width, TColorRef colour) {
    const std::uint32_t pen = c.CreatePen(style, width, colour);
    c.SelectObject(pen);
    return pen;
}

std::uint32_t Brush(Canvas& c, TColorRef colour) {
    const std::uint32_t brush = c.CreateSolidBrush(colour);
    c.SelectObject(brush);
    return brush;
}

// These follow the COLORREF layout, with red in the low byte and blue in the third. A high byte of
// 0x01, as in 0x0100000D, marks a palette index instead of a colour.
constexpr TColorRef Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Black = 0, White = 0xFFFFFF;

// `patch` defaults to empty, so only the cases that need hand-made bytes give one.
struct Case {
    const char* name;
    Draw draw;
    Lines expected;
    Patch patch = {};
};

// EXPECT rather than ASSERT lets every case run. The case name is printed with any mismatch.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(Play(c.draw, c.patch), c.expected) << c.name;
}

// Mapped through At, the corners give "0 842", "30 842" and "30 812". There is no close here:
// polygon cases append "h" or a closing line themselves.
const std::vector<TEmfPoint> Triangle = {{0, 0}, {40, 0}, {40, 40}};
const Lines TriangleLines = {At(0, 0) + " m", At(40, 0) + " l", At(40, 40) + " l"};

} // namespace

// --- the mirror device context ------------------------------------------------------------------

TEST(MirrorDC, MappingFollowsTheSystemsRules) {
    using emf::TExtent;
    // A fresh context is in MM_TEXT. There SetWindowExt succeeds, but the extents stay at 1 by 1.
    emf::TMirrorDC dc;
    // Extents count only in the two free modes; a fixed mode sets its own.
    EXPECT_TRUE(dc.SetWindowExt(10, 10));
    EXPECT_EQ(dc.WindowExt(), (TExtent{1, 1}));
    EXPECT_TRUE(dc.SetMapMode(emf::MM_LOMETRIC));
    // 254 tenths of a millimetre make an inch, which is 96 reference pixels. The negative viewport
    // height turns the y axis upwards.
    EXPECT_EQ(dc.WindowExt(), (TExtent{254, 254}));
    EXPECT_EQ(dc.ViewportExt(), (TExtent{96, -96}));
    // An unknown mode is refused and the mode in force stays.
    EXPECT_FALSE(dc.SetMapMode(99));
    EXPECT_EQ(dc.MapMode(), emf::MM_LOMETRIC);

    EXPECT_TRUE(dc.SetMapMode(emf::MM_ANISOTROPIC));
    // A zero extent is refused even in a free mode.
    EXPECT_FALSE(dc.SetWindowExt(0, 10));
    EXPECT_TRUE(dc.SetWindowExt(100, 100));
    EXPECT_TRUE(dc.SetViewportExt(100, 100));
    // The arguments are x numerator, x denominator, y numerator, y denominator. So 100 * 1 / 2 =
    // 50 and 100 * 3 / 1 = 300.
    EXPECT_TRUE(dc.ScaleViewportExt(1, 2, 3, 1));
    EXPECT_EQ(dc.ViewportExt(), (TExtent{50, 300}));
    EXPECT_FALSE(dc.ScaleWindowExt(1, 0, 1, 1));
    // 100 * 1 / 200 is 0 in integer arithmetic. The call is refused like a zero denominator, and
    // the window keeps 100 by 100.
    EXPECT_FALSE(dc.ScaleWindowExt(1, 200, 1, 1)); // an extent of 0
    EXPECT_EQ(dc.WindowExt(), (TExtent{100, 100}));

    // In the isotropic mode both axes keep the smaller scale; the axes keep their
    // directions.
    EXPECT_TRUE(dc.SetMapMode(emf::MM_ISOTROPIC));
    EXPECT_TRUE(dc.SetWindowExt(100, 50));
    EXPECT_TRUE(dc.SetViewportExt(400, -400));
    // The x scale is 400 / 100 = 4 and the y scale is 400 / 50 = 8. The smaller scale, 4, sets y
    // to 50 * 4 = 200, and y keeps its minus sign.
    EXPECT_EQ(dc.ViewportExt(), (TExtent{400, -200}));
    EXPECT_TRUE(dc.SetWindowExt(400, 50));
    // The adjustment starts from the viewport as last adjusted, 400 by -200. The x scale is 400 /
    // 400 = 1, so y becomes 50 * 1 = 50, still negative.
    EXPECT_EQ(dc.ViewportExt(), (TExtent{400, -50}));
}

TEST(MirrorDC, WorldTransformsCompose) {
    emf::TMirrorDC dc;
    const emf::TXForm move{1, 0, 0, 1, 10, 0}, twice{2, 0, 0, 2, 0, 0}, turn{0, 1, -1, 0, 0, 0};
    // The determinant 1 * 4 - 2 * 2 is 0, so the transform is refused.
    EXPECT_FALSE(dc.SetWorldTransform({1, 2, 2, 4, 0, 0})); // flattens the plane
    EXPECT_TRUE(dc.SetWorldTransform(move));
    // A point goes (x, y) to (2x, 2y), then to (2x + 10, 2y).
    EXPECT_TRUE(dc.ModifyWorldTransform(twice, emf::MWT_LEFTMULTIPLY)); // twice, then move
    EXPECT_EQ(dc.World(), (emf::TXForm{2, 0, 0, 2, 10, 0}));
    EXPECT_TRUE(dc.ModifyWorldTransform(turn, emf::MWT_RIGHTMULTIPLY)); // then the turn
    // The quarter turn maps (x, y) to (-y, x). After (2x + 10, 2y) that gives (-2y, 2x + 10),
    // which is the matrix shown.
    EXPECT_EQ(dc.World(), (emf::TXForm{0, 2, -2, 0, 0, 10}));
    // An unknown mode is refused and the transform is unchanged.
    EXPECT_FALSE(dc.ModifyWorldTransform(turn, 7));
    EXPECT_EQ(dc.World(), (emf::TXForm{0, 2, -2, 0, 0, 10}));
    EXPECT_TRUE(dc.ModifyWorldTransform(turn, emf::MWT_SET));
    EXPECT_EQ(dc.World(), turn);
    // With MWT_IDENTITY the given transform is ignored. The result compares equal to a
    // default-constructed TXForm.
    EXPECT_TRUE(dc.ModifyWorldTransform(move, emf::MWT_IDENTITY));
    EXPECT_EQ(dc.World(), emf::TXForm{});
}

TEST(MirrorDC, SavedStatesAndTheObjectTable) {
    // A table of 3 entries: index 0 belongs to the metafile, and 3 lies outside the table.
    emf::TMirrorDC dc(3);
    const emf::TLogPen red{emf::PS_DASH, 2, Red};
    EXPECT_FALSE(dc.CreatePen(0, red)); // the metafile's own entry
    EXPECT_FALSE(dc.CreatePen(3, red));
    EXPECT_TRUE(dc.CreatePen(1, red));
    // Selecting or deleting an entry that holds no object fails. SelectObject reports this as
    // std::nullopt rather than as a kind.
    EXPECT_EQ(dc.SelectObject(2), std::nullopt);
    EXPECT_FALSE(dc.DeleteObject(2));
    EXPECT_TRUE(dc.CreatePen(2, red)); // past the entries made so far, inside the table
    EXPECT_EQ(dc.SelectObject(1), emf::TObjectKind::Pen);
    // A selected object outlives its deletion; the entry is free again.
    EXPECT_TRUE(dc.DeleteObject(1));
    EXPECT_FALSE(dc.DeleteObject(1));
    EXPECT_EQ(dc.State().Pen, red);
    EXPECT_EQ(dc.SelectObject(1), std::nullopt);

    EXPECT_EQ(dc.SelectStockObject(emf::NULL_BRUSH), emf::TObjectKind::Brush);
    EXPECT_EQ(dc.State().Brush.Style, emf::BS_NULL);
    // 9 names no stock object here. A stock palette is refused as well, so SelectStockObject gives
    // a kind only for the objects it can select.
    EXPECT_EQ(dc.SelectStockObject(9), std::nullopt);
    EXPECT_EQ(dc.SelectStockObject(emf::DEFAULT_PALETTE), std::nullopt);

    // SaveDC returns the depth just reached: 1, 2 and then 3 in this sequence.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetTextColor(Red);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(Green);
    EXPECT_EQ(dc.SaveDC(), 3);
    dc.SetTextColor(Blue);
    // 0 is refused. -4 asks for more levels than the three kept, and 4 for a level never saved.
    // None of them changes the state.
    for (std::int32_t refused : {0, -4, 4})
        EXPECT_FALSE(dc.RestoreDC(refused)) << refused;
    EXPECT_EQ(dc.State().TextColor, Blue);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.State().TextColor, Green);
    // A positive number drops every level above it too. Afterwards nothing is left, so the next
    // relative restore fails.
    EXPECT_TRUE(dc.RestoreDC(1)); // by number: the state the first SaveDC kept
    EXPECT_EQ(dc.State().TextColor, Black);
    EXPECT_FALSE(dc.RestoreDC(-1));

    // Levels beyond the bound are not kept; a restore goes back to the deepest one kept.
    for (std::size_t level = 1; level < emf::TMirrorDC::MaxSavedStates; ++level)
        ASSERT_EQ(dc.SaveDC(), int(level));
    dc.SetTextColor(Red);
    EXPECT_EQ(dc.SaveDC(), int(emf::TMirrorDC::MaxSavedStates));
    dc.SetTextColor(Green);
    // A save past the bound returns 0 and keeps nothing. The restore therefore lands on the state
    // with the red text colour, not the green one.
    EXPECT_EQ(dc.SaveDC(), 0);
    dc.SetTextColor(Blue);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.State().TextColor, Red);
}

TEST(MirrorDC, FacesAndTextMetricsOfTheSelectedFont) {
    // ASSERT ends the test when a listed face is absent, since each expected face name depends on
    // it.
    ASSERT_TRUE(FacesInstalled({{"Liberation Sans", false, false, "fonts-liberation2"},
                                {"Liberation Serif", false, false, "fonts-liberation2"},
                                {"Liberation Mono", false, false, "fonts-liberation2"},
                                {"AR PL UMing CN", false, false, "fonts-arphic-uming"}}));
    // Windows faces through fontconfig's aliases, the Chinese one through the program's
    // own; a face that is not installed shows in the stand-in.
    const struct {
        const char16_t* face;
        const char* shown;
    } faces[] = {{u"Arial", "Liberation Sans"},
                 {u"Times New Roman", "Liberation Serif"},
                 {u"Courier New", "Liberation Mono"},
                 {u"宋体", "AR PL UMing CN"},
                 {u"No Such Face", "Liberation Sans"}};
    for (const auto& f : faces) {
        emf::TMirrorDC dc(3);
        TLogFont font;
        font.FaceName = f.face;
        // 700 asks for bold. A negative Height asks for the em height and a positive one for the
        // cell height, as in a LOGFONT.
        font.Weight = 700;
        font.Height = -16; // the em
        dc.CreateFont(1, font);
        font.Height = 20; // the cell
        dc.CreateFont(2, font);

        dc.SelectObject(1);
        EXPECT_EQ(dc.TextFace(), f.shown);
        const emf::TTextMetric em = dc.TextMetrics();
        // The em height is the cell height less the internal leading. Ascent plus descent must
        // fill the cell exactly.
        EXPECT_EQ(em.Height - em.InternalLeading, 16) << f.shown;
        EXPECT_EQ(em.Ascent + em.Descent, em.Height) << f.shown;
        EXPECT_GT(em.Ascent, 2 * em.Descent) << f.shown;
        dc.SelectObject(2);
        EXPECT_EQ(dc.TextMetrics().Height, 20) << f.shown;
    }
}

// --- frame -------------------------------------------------------------------------------------

TEST(EmfParser, SizeFromTheBoundsAndAnEmptyMetafile) {
    // One document serves every parser in this test. Each parser is built on its page, and only
    // its size is read.
    RunningDocument r;
    {
        // Nothing drawn: the bounds are empty and the size is below 1, so a page skips the
        // conversion.
        TEMWParser parser(r.page());
        parser.LoadMetafile(Record([](Canvas&) {}));
        const emf::TPointL size = parser.GetMetafileSize();
        EXPECT_LT(std::min(size.X, size.Y), 1);
        // An empty metafile gives no lines at all.
        EXPECT_EQ(Play(Record([](Canvas&) {})), Lines{});
    }
    // Right and bottom edges scaled to the page (0.75 units a pixel), halves to the even
    // integer, plus one.
    const struct {
        std::int32_t right, bottom;
        std::int32_t x, y;
    } sizes[] = {{199, 99, 150, 75}, {2, 6, 3, 5}, {10, 1, 9, 2}};
    for (const auto& s : sizes) {
        TEMWParser parser(r.page());
        parser.LoadMetafile(Record([&](Canvas& c) { c.Polyline({{0, 0}, {s.right, s.bottom}}); }));
        const emf::TPointL size = parser.GetMetafileSize();
        EXPECT_EQ((std::pair{size.X, size.Y}), (std::pair{s.x, s.y})) << s.right;
    }
    TEMWParser unloaded(r.page());
    // ErrorOf gives "(no error)" only when the call reports nothing. Executing before any load and
    // loading 40 zero bytes must both report an error.
    EXPECT_NE(ErrorOf([&] { unloaded.Execute(); }), "(no error)");
    EXPECT_NE(ErrorOf([&] { unloaded.LoadMetafile(std::vector<std::uint8_t>(40, 0)); }),
              "(no error)");
}

TEST(EmfParser, PointsMapToPageUnits) {
    // A line from the current position (0, 0) to (100, 40), under each mapping.
    const auto line = [](const Draw& setup) {
        // The current position starts at (0, 0), so only the LineTo end point shows each mapping's
        // scale.
        return [=](Canvas& c) {
            setup(c);
            c.LineTo(100, 40);
        };
    };
    const auto stroke = [](const std::string& from, const std::string& to) {
        return Lines{from + " m", to + " l", "S"};
    };
    Check({
        {"MM_TEXT without a transform", line([](Canvas&) {}), stroke(At(0, 0), At(100, 40))},
        {"MM_TEXT ignores the window origin", line([](Canvas& c) { c.SetWindowOrg(100, 100); }),
         stroke(At(0, 0), At(100, 40))},
        {"MM_TEXT shifts by the viewport origin",
         line([](Canvas& c) { c.SetViewportOrg(100, 100); }), stroke(At(100, 100), At(200, 140))},
        {"MM_ANISOTROPIC scales by viewport over window extent", line([](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(1000, 1000);
             // The scales are 500 / 1000 = 0.5 across and 250 / 1000 = 0.25 down, so (100, 40)
             // becomes (50, 10).
             c.SetViewportExt(500, 250);
         }),
         stroke(At(0, 0), At(50, 10))},
        {"MM_ANISOTROPIC with both origins", line([](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(2, 2);
             c.SetViewportExt(1, 1);
             c.SetWindowOrg(20, 40);
             // Device = (logical - window origin) * 1 / 2 + viewport origin. (0, 0) gives (-10,
             // -10) + 10 = (0, -10), and (100, 40) gives (40, 0) + 10 = (50, 10).
             c.SetViewportOrg(10, 10);
         }),
         stroke(At(0, -10), At(50, 10))},
        {"window scaling divides by its factors", line([](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             // The window grows from 1 by 1 to 2 by 4, so (100, 40) becomes (50, 10).
             c.ScaleWindowExt(2, 1, 4, 1);
         }),
         stroke(At(0, 0), At(50, 10))},
        {"viewport scaling multiplies by its factors", line([](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(4, 4);
             c.SetViewportExt(4, 4);
             // The viewport shrinks to 2 by 1 against a window of 4 by 4, again scaling by 0.5 and
             // 0.25.
             c.ScaleViewportExt(1, 2, 1, 4);
         }),
         stroke(At(0, 0), At(50, 10))},
        {"world scale and translation", line([](Canvas& c) {
             // x' = 2 * 100 + 10 = 210 and y' = 3 * 40 + 20 = 140.
             c.SetWorldTransform({2, 0, 0, 3, 10, 20});
         }),
         stroke(At(10, 20), At(210, 140))},
        // Rotation and shear apply to points as well: a quarter turn takes x to y.
        {"world rotation", line([](Canvas& c) {
             // x' = -y + 200 and y' = x, so (100, 40) becomes (160, 100).
             c.SetWorldTransform({0, 1, -1, 0, 200, 0});
         }),
         stroke(At(200, 0), At(160, 100))},
        {"world shear", line([](Canvas& c) {
             // x' = x + 0.5 * y gives 100 + 20 = 120, and y is unchanged.
             c.SetWorldTransform({1, 0, 0.5, 1, 0, 0});
         }),
         stroke(At(0, 0), At(120, 40))},
        {"left multiplication applies the record first", line([](Canvas& c) {
             c.SetWorldTransform({1, 0, 0, 1, 10, 0});
             // The doubling comes first: (100, 40) goes to (200, 80), then (210, 80), and the
             // origin goes to (10, 0).
             c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, emf::MWT_LEFTMULTIPLY);
         }),
         stroke(At(10, 0), At(210, 80))},
        {"right multiplication applies the record last", line([](Canvas& c) {
             c.SetWorldTransform({1, 0, 0, 1, 10, 0});
             // The shift comes first: (100, 40) goes to (110, 40), then (220, 80), and the origin
             // goes to (20, 0).
             c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, emf::MWT_RIGHTMULTIPLY);
         }),
         stroke(At(20, 0), At(220, 80))},
        {"identity resets", line([](Canvas& c) {
             c.SetWorldTransform({2, 0, 0, 2, 10, 10});
             c.ModifyWorldTransform({1, 0, 0, 1, 0, 0}, emf::MWT_IDENTITY);
         }),
         stroke(At(0, 0), At(100, 40))},
        // The restore reads back the default pen and brush as well.
        {"a restore brings the saved mapping back", line([](Canvas& c) {
             c.SaveDC();
             c.SetWorldTransform({2, 0, 0, 2, 10, 10});
             c.SetViewportOrg(50, 50);
             c.RestoreDC(-1);
         }),
         Join({{"0.75 w", "1 1 1 rg"}, stroke(At(0, 0), At(100, 40))})},
    });
    // The same point lands on the same spot of the PDF page at any resolution.
    const auto bytes = Record([](Canvas& c) { c.LineTo(100, 40); });
    // The device pixels change with the resolution, but the page units must not.
    EXPECT_EQ(Play(bytes, 144), Play(bytes, 72));
}

// --- object table and state --------------------------------------------------------------------

TEST(EmfParser, PensAndBrushesBecomeStrokeAndFill) {
    const auto lineWith = [](const Draw& select) {
        return [=](Canvas& c) {
            select(c);
            // Every pen case draws from (0, 0) to (40, 0), so only the lines before the path
            // differ.
            c.LineTo(40, 0);
        };
    };
    const auto pen = [&](std::uint32_t style, std::int32_t width, TColorRef colour) {
        return lineWith([=](Canvas& c) { Pen(c, style, width, colour); });
    };
    const Lines line = {At(0, 0) + " m", At(40, 0) + " l"};
    const auto polygonWith = [](const Draw& select) {
        return [=](Canvas& c) {
            select(c);
            c.Polygon(Triangle);
        };
    };
    const auto filled = [](const std::string& paint) {
        // The triangle is closed with "h", then painted. With a pen and a brush in force the fill
        // mode picks "B*" or "B".
        return Join({{"n"}, TriangleLines, {"h", paint}});
    };
    Check({
        {"a red pen of width 2", pen(emf::PS_SOLID, 2, Red),
         Join({{"1 0 0 RG", "1.5 w"}, line, {"S"}})},
        {"dashes", pen(emf::PS_DASH, 1, Black), Join({{"[4 4] 0 d", "0.75 w"}, line, {"S"}})},
        {"dots", pen(emf::PS_DOT, 1, Black), Join({{"[1 1] 0 d", "0.75 w"}, line, {"S"}})},
        {"dash dot", pen(emf::PS_DASHDOT, 1, Black),
         Join({{"[4 1 1 1] 0 d", "0.75 w"}, line, {"S"}})},
        {"dash dot dot", pen(emf::PS_DASHDOTDOT, 1, Black),
         Join({{"[4 1 1 1 1 1] 0 d", "0.75 w"}, line, {"S"}})},
        {"a wide dashed pen draws solid", pen(emf::PS_DASH, 3, Black),
         Join({{"2.25 w"}, line, {"S"}})},
        {"a wide null pen still draws nothing", pen(emf::PS_NULL, 3, Black),
         Join({{"2.25 w"}, line, {"n"}})},
        {"an inside-frame pen is solid", pen(emf::PS_INSIDEFRAME, 1, Black),
         Join({{"0.75 w"}, line, {"S"}})},
        {"a palette index is looked up", pen(emf::PS_SOLID, 1, 0x0100000D),
         Join({{"1 0 0 RG", "0.75 w"}, line, {"S"}})},
        {"widths scale with the extents",
         lineWith([](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(1000, 1000);
             c.SetViewportExt(500, 500);
             // The width scales too: 4 * 500 / 1000 = 2 pixels, which is 1.5 units. The end point
             // (40, 0) becomes (20, 0).
             Pen(c, emf::PS_SOLID, 4, Black);
         }),
         {"1.5 w", At(0, 0) + " m", At(20, 0) + " l", "S"}},
        // Line widths follow the world transform's scale, never negative and never lost to
        // a turn.
        {"a mirroring world transform",
         lineWith([](Canvas& c) {
             c.SetWorldTransform({-1, 0, 0, 1, 100, 0});
             Pen(c, emf::PS_SOLID, 2, Black);
         }),
         {"1.5 w", At(100, 0) + " m", At(60, 0) + " l", "S"}},
        {"a quarter turn",
         lineWith([](Canvas& c) {
             // The turn has a scale of 2. A pen of 2 pixels draws 4 pixels wide, or "3 w", and
             // (40, 0) goes to (100, 80).
             c.SetWorldTransform({0, 2, -2, 0, 100, 0});
             Pen(c, emf::PS_SOLID, 2, Black);
         }),
         {"3 w", At(100, 0) + " m", At(100, 80) + " l", "S"}},
        {"selecting the same pen again emits nothing", lineWith([](Canvas& c) {
             const std::uint32_t p = Pen(c, emf::PS_SOLID, 1, Red);
             c.SelectObject(c.StockObject(emf::BLACK_PEN));
             c.SelectObject(p);
             c.SelectObject(p);
         }),
         Join({{"1 0 0 RG", "0.75 w", "0 0 0 RG", "0.75 w", "1 0 0 RG"}, line, {"S"}})},
        // The null pen suppresses strokes; a stock pen brings colour and width but not the
        // strokes, a created pen brings them back.
        {"null pen, black pen, created pen",
         [](Canvas& c) {
             c.SelectObject(c.StockObject(emf::NULL_PEN));
             c.LineTo(40, 0);
             c.SelectObject(c.StockObject(emf::BLACK_PEN));
             c.LineTo(40, 40);
             Pen(c, emf::PS_SOLID, 1, Black);
             c.LineTo(0, 40);
         },
         {At(0, 0) + " m", At(40, 0) + " l", "n", "0 0 0 RG", "0.75 w", At(40, 0) + " m",
          At(40, 40) + " l", "n", At(40, 40) + " m", At(0, 40) + " l", "S"}},
        {"a solid brush", polygonWith([](Canvas& c) { Brush(c, Red); }),
         Join({{"1 0 0 rg"}, filled("B*")})},
        {"winding fill", polygonWith([](Canvas& c) { c.SetPolyFillMode(emf::WINDING); }),
         filled("B")},
        {"a null pen fills only",
         polygonWith([](Canvas& c) { c.SelectObject(c.StockObject(emf::NULL_PEN)); }),
         filled("f*")},
        {"a null pen fills only, winding", polygonWith([](Canvas& c) {
             c.SelectObject(c.StockObject(emf::NULL_PEN));
             c.SetPolyFillMode(emf::WINDING);
         }),
         filled("f")},
        {"a null brush strokes only",
         polygonWith([](Canvas& c) { c.SelectObject(c.StockObject(emf::NULL_BRUSH)); }),
         Join({{"1 1 1 rg"}, filled("S")})},
        {"a hatched brush fills with its colour",
         polygonWith([](Canvas& c) { c.SelectObject(c.CreateBrush(emf::BS_HATCHED, Blue, 1)); }),
         Join({{"0 0 1 rg"}, filled("B*")})},
        {"a palette brush", polygonWith([](Canvas& c) { Brush(c, 0x01000007); }),
         Join({{"0.7529 0.7529 0.7529 rg"}, filled("B*")})},
        // Black is the fill colour already: it is not emitted again.
        {"stock brushes",
         [](Canvas& c) {
             // The loop only selects brushes and draws nothing. The lines are the fill colours
             // written, each one only when it differs from the one in force.
             for (std::uint32_t stock : {emf::LTGRAY_BRUSH, emf::GRAY_BRUSH, emf::DKGRAY_BRUSH,
                                         emf::WHITE_BRUSH, emf::BLACK_BRUSH, emf::BLACK_BRUSH})
                 c.SelectObject(c.StockObject(stock));
         },
         {"0.6667 0.6667 0.6667 rg", "0.502 0.502 0.502 rg", "0.4 0.4 0.4 rg", "1 1 1 rg",
          "0 0 0 rg"}},
    });
}

TEST(EmfParser, RestoreDCBringsTheSavedStateBack) {
    // A red pen and a green brush saved, a blue pen saved, a black pen, then the restore.
    const auto savedTwice = [](std::int32_t restore) {
        return [=](Canvas& c) {
            Pen(c, emf::PS_SOLID, 1, Red);
            Brush(c, Green);
            c.SaveDC();
            Pen(c, emf::PS_SOLID, 1, Blue);
            c.SaveDC();
            Pen(c, emf::PS_SOLID, 1, Black);
            c.RestoreDC(restore);
        };
    };
    // The red pen and its width, the green fill, then the blue and black pen colours. The restores
    // to check come after these.
    const Lines savedTwiceLines = {"1 0 0 RG", "0.75 w", "0 1 0 rg", "0 0 1 RG", "0 0 0 RG"};
    Check({
        // The text colour shows as the fill colour while text mode lasts; the brush comes
        // back when it ends.
        {"text colour, pen, brush and fill mode",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             Brush(c, Green);
             c.SetTextColor(Blue);
             c.SaveDC();
             Pen(c, emf::PS_SOLID, 1, Black);
             Brush(c, White);
             c.SetPolyFillMode(emf::WINDING);
             c.SetTextColor(Black);
             c.ExtTextOut(0, 0, 0, u"A");
             c.RestoreDC(-1);
             c.Polygon(Triangle);
         },
         Join({{"1 0 0 RG", "0.75 w", "0 1 0 rg", "0 0 0 RG", "1 1 1 rg", "0 0 0 rg", "BT",
                "10.5 0 0 10.5 0 832.4975 Tm", "/TT2 1 Tf", "(A) Tj", "0 0 1 rg", "1 0 0 RG",
                "0 1 0 rg", "ET", "n"},
               TriangleLines,
               {"h", "B*"}})},
        {"a null brush ends with the restore",
         [](Canvas& c) {
             Advanced(c);
             Pen(c, emf::PS_SOLID, 1, Black);
             Brush(c, Red);
             c.SaveDC();
             c.SelectObject(c.StockObject(emf::NULL_BRUSH));
             c.Rectangle(0, 0, 40, 40);
             c.RestoreDC(-1);
             c.Rectangle(0, 0, 40, 40);
         },
         {"0.75 w", "1 0 0 rg", "1 1 1 rg", "0 812 30 30 re", "S", "1 0 0 rg", "0 812 30 30 re",
          "B"}},
        {"two states back", savedTwice(-2), Join({savedTwiceLines, {"1 0 0 RG"}})},
        // The canvas writes the relative form; a positive number names the state that the
        // first, second... SaveDC kept.
        {"by number", savedTwice(-1), Join({savedTwiceLines, {"1 0 0 RG"}}),
         SetU32(emf::EMR_RESTOREDC, 8, 1)},
        {"a state never saved restores nothing",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             Brush(c, Green);
             c.SaveDC();
             Pen(c, emf::PS_SOLID, 1, Blue);
             c.RestoreDC(-1);
         },
         {"1 0 0 RG", "0.75 w", "0 1 0 rg", "0 0 1 RG"},
         SetU32(emf::EMR_RESTOREDC, 8, std::uint32_t(-3))},
        // Closing the clip resets width and colours in the page's state: they are emitted
        // again before the restored state is compared with them.
        {"a clip opened after the save is closed",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             Brush(c, Green);
             c.SaveDC();
             c.IntersectClipRect(0, 0, 40, 40);
             c.RestoreDC(-1);
         },
         {"1 0 0 RG", "0.75 w", "0 1 0 rg", "q", "n", "0 812 30 30 re", "W", "n", "Q", "0.75 w",
          "1 0 0 RG", "0 1 0 rg"}},
        {"a clip opened before the save stays",
         [](Canvas& c) {
             c.IntersectClipRect(0, 0, 40, 40);
             c.SaveDC();
             c.RestoreDC(-1);
         },
         {"q", "n", "0 812 30 30 re", "W", "n", "0.75 w", "1 1 1 rg"}},
    });
}

TEST(EmfParser, TextModeAndPathBracket) {
    Check({
        {"the text colour is the fill colour until a record outside text ends it",
         [](Canvas& c) {
             Advanced(c);
             c.SetTextColor(Red);
             c.ExtTextOut(0, 0, 0, u"A");
             c.SetTextColor(Blue);
             c.SetBkMode(emf::TRANSPARENT);
             c.MoveTo(0, 0);
             c.SaveDC();
             c.Rectangle(0, 0, 40, 40);
         },
         {"1 0 0 rg", "BT", "10.5 0 0 10.5 0 832.4975 Tm", "/TT2 1 Tf", "(A) Tj", "0 0 1 rg",
          "0 0 0 rg", "ET", "0 812 30 30 re", "f"}},
        {"no text inside a path bracket",
         [](Canvas& c) {
             c.BeginPath();
             c.ExtTextOut(0, 0, 0, u"A");
             c.SetTextColor(Blue);
             c.AbortPath();
         },
         {"n", At(0, 0) + " m", "n"}},
        // The clip record takes back what was written since the (here missing) bracket
        // began, and puts it back as it was: the text object stays open, closed once.
        {"a clip to a path that was never begun leaves the text object whole",
         [](Canvas& c) {
             Advanced(c);
             c.ExtTextOut(0, 0, 0, u"A");
             c.SelectClipPath(emf::RGN_COPY);
         },
         {"0 0 0 rg", "BT", "10.5 0 0 10.5 0 832.4975 Tm", "/TT2 1 Tf", "(A) Tj", "ET", "q", "n"}},
    });
}

// --- drawing -----------------------------------------------------------------------------------

TEST(EmfParser, LinesAndPolygons) {
    const std::vector<TEmfPoint> second = {{0, 40}, {40, 40}, {40, 80}};
    const Lines secondLines = {At(0, 40) + " m", At(40, 40) + " l", At(40, 80) + " l"};
    Check({
        {"a polyline of one point",
         [](Canvas& c) {
             // A single point still makes a path that is moved to and stroked.
             c.Polyline({{30, 40}});
         },
         {"n", At(30, 40) + " m", "S"}},
        {"lines move the current position",
         [](Canvas& c) {
             c.MoveTo(40, 40);
             c.LineTo(80, 40);
             c.LineTo(80, 80);
         },
         {At(40, 40) + " m", At(80, 40) + " l", "S", At(80, 40) + " m", At(80, 80) + " l", "S"}},
        {"polyline-to starts at the current position and moves it",
         [](Canvas& c) {
             c.MoveTo(40, 40);
             c.PolylineTo({{80, 40}, {80, 80}});
             c.LineTo(40, 80);
         },
         {"n", At(40, 40) + " m", At(80, 40) + " l", At(80, 80) + " l", "S", At(80, 80) + " m",
          At(40, 80) + " l", "S"}},
        {"a polyline leaves the current position",
         [](Canvas& c) {
             c.MoveTo(10, 10);
             c.Polyline(Triangle);
             c.LineTo(20, 10);
         },
         Join({{"n"}, TriangleLines, {"S", At(10, 10) + " m", At(20, 10) + " l", "S"}})},
        {"poly-polyline",
         [&](Canvas& c) {
             c.PolyPolyline({{{0, 0}, {40, 0}}, second});
         },
         Join({{"n", At(0, 0) + " m", At(40, 0) + " l"}, secondLines, {"S"}})},
        {"poly-polygon closes each figure with a line",
         [&](Canvas& c) {
             c.PolyPolygon({Triangle, second});
         },
         Join({{"n"}, TriangleLines, {At(0, 0) + " l"}, secondLines, {At(0, 40) + " l", "B*"}})},
    });
}

TEST(EmfParser, Curves) {
    const std::vector<TEmfPoint> seven = {{0, 0},   {10, 0},  {20, 0}, {30, 0},
                                          {30, 10}, {30, 20}, {30, 30}};
    const std::string first = At(10, 0) + " " + At(20, 0) + " " + At(30, 0) + " c";
    const std::string second = At(30, 10) + " " + At(30, 20) + " " + At(30, 30) + " c";
    // "2 J" and "2 j" set projecting caps and bevel joins for the drawing. The "1 J" after it
    // brings back the round caps the conversion starts with.
    const Lines bold = {"2 J", "2 j", "n", At(0, 0) + " m"}; // POLYDRAW16's opening
    Check({
        {"a Bézier of three points draws nothing",
         [&](Canvas& c) {
             // Four points are recorded, then the count at offset 24 is set to 3. The count
             // follows the 8-byte type and size and the 16-byte bounds. Three points do not make a
             // start plus whole curves of three.
             c.PolyBezier({seven.begin(), seven.begin() + 4});
         },
         {},
         SetU32(emf::EMR_POLYBEZIER16, 24, 3)},
        {"a Bézier of seven points draws two curves",
         [&](Canvas& c) { c.PolyBezier(seven); },
         {At(0, 0) + " m", first, second, "S"}},
        {"a Bézier-to of five points draws one curve and moves to its end",
         [&](Canvas& c) {
             // Six points are recorded and the count is patched to 5. The first three make one
             // curve from the current position (0, 0), and the two left over are dropped. The next
             // line starts at the curve's end, (30, 0).
             c.PolyBezierTo({seven.begin() + 1, seven.end()});
             c.LineTo(0, 40);
         },
         {At(0, 0) + " m", first, "S", At(30, 0) + " m", At(0, 40) + " l", "S"},
         SetU32(emf::EMR_POLYBEZIERTO16, 24, 5)},
        {"poly-draw: a move, a line and a line that closes",
         [](Canvas& c) {
             // By the case name, 6 moves, 2 draws a line, and 3 draws a line and closes the
             // figure. The closing line returns to (40, 0), and the following LineTo starts there.
             c.PolyDraw({{40, 0}, {80, 0}, {80, 40}}, {6, 2, 3});
             c.LineTo(0, 0);
         },
         Join({bold,
               {At(40, 0) + " m", At(80, 0) + " l", At(80, 40) + " l", At(40, 0) + " l", "S", "1 J",
                At(40, 0) + " m", At(0, 0) + " l", "S"}})},
        {"poly-draw skips a point of unknown type",
         [](Canvas& c) {
             c.PolyDraw({{40, 0}, {80, 0}, {80, 40}}, {6, 2, 2});
         },
         Join({bold, {At(40, 0) + " m", At(80, 40) + " l", "S", "1 J"}}),
         SetU8(emf::EMR_POLYDRAW16, 28 + 3 * 4 + 1, 0)},
        {"poly-draw: Bézier points, the last closing",
         [](Canvas& c) {
             // The three points after the move form one curve. The closing flag on the last adds a
             // line back to (0, 40).
             c.PolyDraw({{0, 40}, {10, 40}, {20, 40}, {30, 40}}, {6, 4, 4, 5});
         },
         Join({bold,
               {At(0, 40) + " m", At(10, 40) + " " + At(20, 40) + " " + At(30, 40) + " c",
                At(0, 40) + " l", "S", "1 J"}})},
        {"poly-draw: a Bézier group cut short by the end is left out",
         [](Canvas& c) {
             // Only two curve points follow the move, so no curve is drawn. The path is still
             // stroked.
             c.PolyDraw({{0, 40}, {10, 40}, {20, 40}}, {6, 4, 4});
         },
         Join({bold, {At(0, 40) + " m", "S", "1 J"}})},
        {"poly-draw: a move after a move draws a line",
         [](Canvas& c) {
             // The second move is drawn as a line from the first point.
             c.PolyDraw({{40, 0}, {80, 0}}, {6, 6});
         },
         Join({bold, {At(40, 0) + " m", At(80, 0) + " l", "S", "1 J"}})},
    });
}

TEST(EmfParser, Shapes) {
    const auto shape = [](const Draw& draw) {
        return [=](Canvas& c) {
            Advanced(c);
            draw(c);
        };
    };
    const auto box = [](Canvas& c) { c.Rectangle(0, 0, 40, 40); };
    // The box (0, 0)-(40, 40) becomes lower-left (0, 842 - 30) with a width and height of 30. It
    // is recorded as given because of the advanced mode.
    const std::string boxLine = "0 812 30 30 re";
    Check({
        {"a rectangle of no width is only a new path",
         shape([](Canvas& c) { c.Rectangle(10, 10, 10, 50); }),
         {"n"}},
        {"a rectangle before any pen is only filled", shape(box), {boxLine, "f"}},
        {"with a pen it is filled and stroked",
         shape([&](Canvas& c) {
             Pen(c, emf::PS_SOLID, 2, Black);
             box(c);
         }),
         {"1.5 w", boxLine, "B"}},
        {"with a null brush it is stroked",
         shape([&](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Black);
             c.SelectObject(c.StockObject(emf::NULL_BRUSH));
             box(c);
         }),
         {"0.75 w", "1 1 1 rg", boxLine, "S"}},
        {"with a null pen it is filled",
         shape([&](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Black);
             c.SelectObject(c.StockObject(emf::NULL_PEN));
             box(c); // the fill mode plays no part: "f", not "f*"
         }),
         {"0.75 w", boxLine, "f"}},
        {"an ellipse", shape([](Canvas& c) { c.Ellipse(0, 0, 80, 40); }),
         Join({PageLines([](TPDFPage& p) { p.Ellipse(0, 0, 60, 30); }), {"f"}})},
        {"a rounded rectangle on whole page units, its corner mapped like a point",
         shape([](Canvas& c) { c.RoundRect(0, 0, 41, 41, 11, 11); }),
         Join({PageLines([](TPDFPage& p) { p.RoundRect(0, 0, 31, 31, 8, 8); }), {"f"}})},
        // A turning world transform takes a rectangle to its four turned corners.
        {"a turned rectangle",
         [](Canvas& c) {
             c.SetWorldTransform({0, 1, -1, 0, 100, 0});
             c.Rectangle(0, 0, 40, 20);
         },
         {At(100, 0) + " m", At(100, 40) + " l", At(80, 40) + " l", At(80, 0) + " l", "h", "f"}},
    });
}

TEST(EmfParser, Arcs) {
    // The box (0, 0)-(80, 40) with points on its ellipse: 0 degrees and 90 degrees.
    const TEmfPoint right{80, 20}, top{40, 0};
    const auto arc = [](double x3, double y3, double x4, double y4) {
        return PageLines([=](TPDFPage& p) { p.Arc(0, 0, 60, 30, x3, y3, x4, y4); });
    };
    // In page units the points are (60, 15) and (30, 0). The clockwise arc is the same curve with
    // its start and end swapped.
    const Lines counterClockwise = arc(60, 15, 30, 0), clockwise = arc(30, 0, 60, 15);
    const auto advanced = [](const Draw& draw) {
        return [=](Canvas& c) {
            Advanced(c);
            draw(c);
        };
    };
    const auto backToOrigin = [](const TEmfPoint& from) {
        return Lines{At(from.X, from.Y) + " m", At(0, 0) + " l", "S"};
    };
    // Centre (50, 50) and radius 20 give the box 30..70, which is 22.5..52.5 in page units.
    // toStart is the line from (0, 0) to the arc's start at 0 degrees, (70, 50).
    const Lines circle = PageLines([](TPDFPage& p) { p.Ellipse(22.5, 22.5, 52.5, 52.5); });
    const Lines toStart = {At(0, 0) + " m", At(70, 50) + " l"};
    Check({
        {"an arc", advanced([&](Canvas& c) { c.Arc(0, 0, 80, 40, right, top); }),
         Join({counterClockwise, {"S"}})},
        {"clockwise, start and end change places", advanced([&](Canvas& c) {
             c.SetArcDirection(emf::AD_CLOCKWISE);
             c.Arc(0, 0, 80, 40, right, top);
         }),
         Join({clockwise, {"S"}})},
        {"a chord closes with a line to the arc's first point",
         advanced([&](Canvas& c) { c.Chord(0, 0, 80, 40, right, top); }),
         Join({PageLines([](TPDFPage& p) {
                   const TExtPoint first = p.Arc(0, 0, 60, 30, 60, 15, 30, 0);
                   p.LineTo(first.X, first.Y);
               }),
               {"B*"}})},
        {"a pie", advanced([&](Canvas& c) { c.Pie(0, 0, 80, 40, right, top); }),
         Join({PageLines([](TPDFPage& p) { p.Pie(0, 0, 60, 30, 60, 15, 30, 0); }), {"B*"}})},
        {"an angle arc of 360 degrees is a circle after the line",
         [](Canvas& c) { c.AngleArc(50, 50, 20, 0, 360); }, Join({toStart, circle, {"S"}})},
        {"so is one of -400 degrees", [](Canvas& c) { c.AngleArc(50, 50, 20, 0, -400); },
         Join({toStart, circle, {"S"}})},
        // The page's arcs run counter-clockwise: a negative sweep is the same arc named from
        // its other end.
        {"a negative sweep",
         [](Canvas& c) {
             c.AngleArc(50, 50, 20, 0, -90);
             // A sweep of -90 degrees ends at (50, 70), below the centre, and the next line starts
             // there.
             c.LineTo(0, 0);
         },
         Join({toStart,
               PageLines([](TPDFPage& p) { p.ArcByAngles(22.5, 22.5, 52.5, 52.5, -90, 0); }),
               {"S"},
               backToOrigin({50, 70})})},
        {"arc-to", advanced([&](Canvas& c) {
             c.ArcTo(0, 0, 80, 40, right, top);
             c.LineTo(0, 0);
         }),
         Join({{At(0, 0) + " m", At(80, 20) + " l"}, counterClockwise, {"S"}, backToOrigin(top)})},
        // Clockwise the line still runs to the start point and the arc ends at the end point.
        {"arc-to clockwise", advanced([&](Canvas& c) {
             c.SetArcDirection(emf::AD_CLOCKWISE);
             c.ArcTo(0, 0, 80, 40, right, top);
             c.LineTo(0, 0);
         }),
         Join({{At(0, 0) + " m", At(80, 20) + " l"}, clockwise, {"S"}, backToOrigin(top)})},
    });
}

TEST(EmfParser, Dots) {
    // The dot is a line from (30, 812) to a point 0.01 across and down, short enough to look like
    // a point but still long enough to stroke.
    const Lines dot = {At(40, 40) + " m", "30.01 811.99 l"};
    Check({
        {"a dot in its own colour, one unit wide", [](Canvas& c) { c.SetPixel(40, 40, Red); },
         Join({{"n", "1 0 0 RG", "1 w"}, dot, {"S", "0 w", "0 0 0 RG"}})},
        {"with the pen's colour and width nothing changes around it",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             c.SetPixel(40, 40, Red);
         },
         Join({{"1 0 0 RG", "0.75 w", "n"}, dot, {"S"}})},
        {"a null pen draws no dot",
         [](Canvas& c) {
             c.SelectObject(c.StockObject(emf::NULL_PEN));
             c.SetPixel(40, 40, Black);
         },
         Join({{"n", "1 w"}, dot, {"n", "0 w"}})},
    });
}

TEST(EmfParser, PathBrackets) {
    const std::vector<TEmfPoint> second = {{0, 40}, {40, 40}, {40, 80}};
    // BeginPath gives "n" and a move to the current position, (0, 0).
    const Lines begin = {"n", At(0, 0) + " m"};
    const auto bracket = [](const Draw& draw, const Draw& end) {
        return [=](Canvas& c) {
            c.BeginPath();
            draw(c);
            c.EndPath();
            end(c);
        };
    };
    const auto triangle = [](Canvas& c) { c.Polygon(Triangle); };
    // A closed triangle is the three corners followed by "h".
    const Lines closedTriangle = Join({TriangleLines, {"h"}});
    Check({
        // The fill mode in force (ALTERNATE here) chooses the rule.
        {"two polygons, one path, one even-odd fill",
         bracket(
             [&](Canvas& c) {
                 c.Polygon(Triangle);
                 c.Polygon(second);
             },
             [](Canvas& c) { c.FillPath(); }),
         Join({begin,
               closedTriangle,
               {At(0, 40) + " m", At(40, 40) + " l", At(40, 80) + " l", "h", "f*", "n"}})},
        // A polygon in a bracket is closed too, or its stroke would lack its last side.
        {"a stroked polygon", bracket(triangle, [](Canvas& c) { c.StrokePath(); }),
         Join({begin, closedTriangle, {"S", "n"}})},
        {"stroked and filled by the fill rule",
         bracket(triangle, [](Canvas& c) { c.StrokeAndFillPath(); }),
         Join({begin, closedTriangle, {"B*", "n"}})},
        {"a null brush fills nothing",
         bracket(triangle,
                 [](Canvas& c) {
                     c.SelectObject(c.StockObject(emf::NULL_BRUSH));
                     c.FillPath();
                 }),
         Join({begin, closedTriangle, {"1 1 1 rg", "n"}})},
        {"moves, lines and a closed figure",
         bracket(
             [](Canvas& c) {
                 c.MoveTo(10, 10);
                 c.LineTo(40, 10);
                 c.CloseFigure();
             },
             [](Canvas& c) { c.StrokePath(); }),
         Join({begin, {At(10, 10) + " m", At(40, 10) + " l", "h", "S", "n"}})},
        {"an aborted path", bracket(triangle, [](Canvas& c) { c.AbortPath(); }),
         Join({begin, closedTriangle, {"n"}})},
        // The path moves behind the "q": a "q" may not stand inside a path.
        {"a clip to the path",
         bracket(triangle, [](Canvas& c) { c.SelectClipPath(emf::RGN_COPY); }),
         Join({{"n", "q", At(0, 0) + " m"}, closedTriangle, {"W", "n"}})},
    });
}

TEST(EmfParser, ClipsAndRegions) {
    // (0, 0)-(40, 40) becomes the 30 by 30 box at (0, 812).
    const Lines clipBox = {"q", "n", "0 812 30 30 re", "W", "n"};
    const std::vector<std::array<std::int32_t, 4>> region = {{0, 0, 40, 40}, {40, 0, 80, 20}};
    // The second rectangle (40, 0)-(80, 20) becomes x 30, y 842 - 15 = 827, 30 by 15.
    const Lines regionClip = {"q", "n", "0 812 30 30 re", "30 827 30 15 re", "W", "n"};
    // After "Q", with no pen or brush selected, the page's zero width and black colours are
    // written again.
    const Lines reemitted = {"0 w", "0 0 0 RG", "0 0 0 rg"};
    Check({
        {"a second rectangle replaces the first",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             Brush(c, Green);
             c.IntersectClipRect(0, 0, 40, 40);
             c.IntersectClipRect(10, 10, 80, 80);
         },
         Join({{"1 0 0 RG", "0.75 w", "0 1 0 rg"},
               clipBox,
               {"Q", "1 0 0 RG", "0 1 0 rg", "0.75 w", "q", "n", "7.5 782 52.5 52.5 re", "W",
                "n"}})},
        {"a region in device units, whatever the mapping",
         [&](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             c.SetWindowExt(2, 2);
             // The window extent of 2 does not change the region: the rectangles come out in
             // device pixels.
             c.SelectClipRegion(region, emf::RGN_COPY);
         },
         regionClip},
        {"every region mode sets the clip",
         [&](Canvas& c) { c.SelectClipRegion(region, emf::RGN_AND); }, regionClip},
        {"an empty region closes the clip and opens none",
         [](Canvas& c) {
             c.IntersectClipRect(0, 0, 40, 40);
             c.SelectClipRegion({}, emf::RGN_COPY);
         },
         Join({clipBox, {"Q"}, reemitted})},
        {"regions are ignored while a scaling is in force",
         [&](Canvas& c) {
             c.SetMapMode(emf::MM_ANISOTROPIC);
             // Even a scaling by factors of one is enough to make the region be ignored.
             c.ScaleWindowExt(1, 1, 1, 1);
             c.SelectClipRegion(region, emf::RGN_COPY);
         },
         {}},
        {"excluding a rectangle is ignored",
         [](Canvas& c) { c.ExcludeClipRect(0, 0, 40, 40); },
         {}},
        {"a region filled with the current fill colour",
         [](Canvas& c) {
             Brush(c, Red);
             c.FillRegion({{0, 0, 40, 40}}, c.CreateSolidBrush(Blue));
         },
         {"1 0 0 rg", "n", "0 812 30 30 re", "f", "n"}},
    });
}

// --- robustness --------------------------------------------------------------------------------

TEST(EmfParser, ABrokenRecordCostsOnlyItsOwnOutput) {
    const std::vector<TEmfPoint> second = {{0, 40}, {40, 40}, {40, 80}};
    const auto twoPolylines = [&](Canvas& c) {
        c.Polyline(Triangle);
        c.Polyline(second);
    };
    // Only the second polyline survives, so only its lines are expected.
    const Lines secondOnly = {"n", At(0, 40) + " m", At(40, 40) + " l", At(40, 80) + " l", "S"};
    Check({
        {"a count beyond the record", twoPolylines, secondOnly,
         SetU32(emf::EMR_POLYLINE16, 24, 0x10000000)},
        {"object indexes outside the table",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             c.LineTo(40, 0);
         },
         {At(0, 0) + " m", At(40, 0) + " l", "S"},
         [](std::vector<std::uint8_t>& bytes) {
             SetU32(emf::EMR_CREATEPEN, 8, 60000)(bytes);
             // Both the pen's creation and its selection name entry 60000. Neither takes effect,
             // and no colour or width is written.
             SetU32(emf::EMR_SELECTOBJECT, 8, 60000)(bytes);
         }},
        {"a table of no entries",
         [](Canvas& c) {
             Pen(c, emf::PS_SOLID, 1, Red);
             c.LineTo(40, 0);
         },
         {At(0, 0) + " m", At(40, 0) + " l", "S"},
         [](std::vector<std::uint8_t>& bytes) {
             // The two bytes at this offset form the header's handle count. Zeroing them leaves no
             // table entries for the pen.
             bytes[emf::HeaderHandlesOffset] = bytes[emf::HeaderHandlesOffset + 1] = 0;
         }},
    });
    // A metafile cut inside a record converts the records before the cut.
    std::vector<std::uint8_t> bytes = Record(twoPolylines);
    // The second polyline is cut 20 bytes into its record, short of the size it declares. The
    // first polyline still converts.
    bytes.resize(FindRecord(bytes, emf::EMR_POLYLINE16, 1) + 20);
    EXPECT_EQ(Play(bytes), (Join({{"n"}, TriangleLines, {"S"}})));
}

// Every record's fields replaced by extreme or random values: whatever the values, the
// conversion ends and nothing escapes it.
TEST(EmfParser, NoRecordContentBreaksTheConversion) {
    // The metafile uses most of the record kinds this file covers, so each one's fields get
    // varied.
    const std::vector<std::uint8_t> metafile = Record([](Canvas& c) {
        Pen(c, emf::PS_DASH, 1, Red);
        Brush(c, Green);
        c.CreateFont(TLogFont{});
        c.SaveDC();
        c.SetMapMode(emf::MM_ANISOTROPIC);
        c.SetWindowExt(10, 10);
        c.SetViewportExt(10, 10);
        c.ScaleViewportExt(1, 2, 1, 2);
        c.SetWorldTransform({1, 0, 0, 1, 0, 0});
        c.ModifyWorldTransform({1, 0.5f, 0.5f, 1, 3, 4}, emf::MWT_LEFTMULTIPLY);
        c.LineTo(5, 5);
        c.Ellipse(0, 0, 10, 10);
        c.IntersectClipRect(0, 0, 50, 50);
        c.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        c.PolyPolygon({Triangle, Triangle});
        c.PolyDraw({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {6, 4, 4, 5});
        c.RoundRect(0, 0, 10, 10, 3, 3);
        c.Arc(0, 0, 10, 10, {10, 5}, {5, 0});
        c.AngleArc(5, 5, 5, 30, 60);
        c.ArcTo(0, 0, 10, 10, {10, 5}, {5, 0});
        c.SetPixel(1, 1, Blue);
        c.BeginPath();
        c.Rectangle(0, 0, 5, 5);
        c.EndPath();
        c.SelectClipPath(emf::RGN_COPY);
        c.SelectClipRegion({{0, 0, 4, 4}}, emf::RGN_COPY);
        c.FillRegion({{0, 0, 4, 4}}, c.CreateSolidBrush(Blue));
        c.ExtTextOut(0, 0, 0, u"A");
        c.RestoreDC(-1);
    });
    ForEachRefill(metafile, 20240611,
                  [&](std::vector<std::uint8_t> bytes, const std::string& what) {
                      // Each variant gets its own document and parser. A failure is reported with
                      // `what`, which identifies the variant.
                      RunningDocument r;
                      TEMWParser parser(r.page());
                      parser.LoadMetafile(std::move(bytes));
                      EXPECT_NO_THROW(parser.Execute()) << what;
                      // The parser must still see as many records as the reader counts in the
                      // unchanged metafile.
                      EXPECT_EQ(parser.RecordCount(), RecordCount(metafile)) << what;
                      // Finish returns the document's bytes. Every variant must still produce a
                      // PDF that ValidPdf accepts.
                      EXPECT_TRUE(ValidPdf(r.Finish())) << what;
                  });
}

// --- the written PDF ---------------------------------------------------------------------------

TEST(EmfParser, DrawingLandsWhereItShouldOnTheRenderedPage) {
    RunningDocument r;
    TEMWParser parser(r.page());
    parser.LoadMetafile(Record([](Canvas& c) {
        Advanced(c);
        c.SelectObject(c.StockObject(emf::NULL_PEN));
        Brush(c, Red);
        c.Rectangle(100, 100, 300, 200); // points 75..225 by 75..150
        c.IntersectClipRect(400, 100, 500, 150);
        Brush(c, Blue);
        c.Rectangle(400, 100, 600, 200); // clipped to points 300..375 by 75..112.5
    }));
    parser.Execute();
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    // Rendered at 72 dpi, a raster pixel is one page unit. The coordinates checked below count
    // down from the top, like the metafile's.
    const Raster page = RenderPage(pdf, 1, 72, r.scratch);
    const TColor white = RGBColor(255, 255, 255);
    // The centre of the red box, inside 75..225 by 75..150.
    EXPECT_EQ(page.At(150, 112), RGBColor(255, 0, 0));
    // Just outside the red box on the left and on the right.
    EXPECT_EQ(page.At(70, 112), white);
    EXPECT_EQ(page.At(230, 112), white);
    // Just above and just below the red box.
    EXPECT_EQ(page.At(150, 70), white);
    EXPECT_EQ(page.At(150, 155), white);
    // Inside both the blue rectangle and the clip, 300..375 by 75..112.5.
    EXPECT_EQ(page.At(340, 95), RGBColor(0, 0, 255));
    EXPECT_EQ(page.At(340, 130), white); // inside the rectangle, outside the clip
    // Inside the blue rectangle, which spans 300..450 across, but right of the clip.
    EXPECT_EQ(page.At(400, 95), white);
}

// Geometric pens keep their end caps, joins and width-long dashes; cosmetic pens draw
// round-ended and wide ones solid. The "Q" that ends a clip brings back the cap, join and
// dash of its "q": those the pen in force asks for are set again.
TEST(EmfParser, GeometricPensKeepCapsJoinsAndDashes) {
    const Lines lines = Play(Record([](Canvas& c) {
        c.SelectObject(c.ExtCreatePen(
            emf::PS_GEOMETRIC | emf::PS_DASH | emf::PS_ENDCAP_FLAT | emf::PS_JOIN_BEVEL, 4, Black));
        c.IntersectClipRect(0, 0, 100, 100);
        c.SelectObject(c.ExtCreatePen(emf::PS_GEOMETRIC | emf::PS_SOLID | emf::PS_ENDCAP_SQUARE |
                                          emf::PS_JOIN_MITER,
                                      4, Black));
        c.SelectClipRegion({}, emf::RGN_COPY); // the clip ends
        Pen(c, emf::PS_DASH, 4, Black);        // cosmetic and wide: solid, round ends
    }));
    // The lines are joined with newlines so that whole runs of lines can be found in order as
    // substrings.
    const std::string all = [&] {
        std::string s;
        for (const auto& l : lines)
            s += l + "\n";
        return s;
    }();
    // Dash four widths on, four off (3 page units wide at 72/96), flat caps, bevel joins.
    EXPECT_NE(all.find("[12 12] 0 d\n3 w\n0 J\n2 j\nq\n"), std::string::npos) << all;
    // Inside the clip: solid, square caps, mitre joins; after its end the same again.
    EXPECT_NE(all.find("[] 0 d\n2 J\n0 j\n"), std::string::npos) << all;
    // After "Q", the width and colours are written first, then the square cap, the mitre join and
    // the solid dash of the pen still in force.
    EXPECT_NE(all.find("Q\n3 w\n0 0 0 RG\n0 0 0 rg\n2 J\n0 j\n[] 0 d\n"), std::string::npos) << all;
    // The last pen is cosmetic, so the drawing ends with round caps again.
    EXPECT_EQ(lines.back(), "1 J") << all;
}
