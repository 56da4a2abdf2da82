// The metafile recorder, read back with the EMF reader: the header it keeps, the records
// of each drawing call to the byte, the bounds through the canvas's mapping, object slots,
// the recording's lifecycle and files.

#include "pdf/metafile/EmfReader.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <initializer_list>
#include <sstream>

using namespace folianth;
using namespace folianth::emf;
using folianth::test::ErrorOf;
using folianth::test::ReadFile;
using folianth::test::ScratchDir;

namespace {

using TBytes = std::vector<std::uint8_t>;
using TDraw = std::function<void(TMetafileCanvas&)>;

// Expected records are written as their 32-bit little-endian words.
TBytes Words(std::initializer_list<std::uint32_t> words) {
    // Each word is emitted low byte first, so 0x00030206 becomes the bytes 06 02 03 00.
    TBytes bytes;
    for (std::uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(std::uint8_t(w >> shift));
    return bytes;
}
// The left operand is taken by value and extended, so expected records can be chained from Words
// and raw byte pieces without changing the caller's vectors.
TBytes operator+(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Reinterprets a signed value as its two's-complement word: N(-1) is 0xFFFFFFFF and N(-8) is
// 0xFFFFFFF8.
constexpr std::uint32_t N(std::int32_t value) {
    return std::uint32_t(value);
}
// Records store a float's IEEE 754 bits, so F(1) is 0x3F800000.
constexpr std::uint32_t F(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
// A point of a 16-bit record: x in the low half.
constexpr std::uint32_t P16(std::int32_t x, std::int32_t y) {
    // y is cast through uint16 first, so a negative y cannot spill into the x half: P16(30, -40)
    // is 0xFFD8001E.
    return std::uint16_t(x) | std::uint32_t(std::uint16_t(y)) << 16;
}

// Records are compared as dumps so that a failure prints both sides readably; {1, 0, 0, 0, 0xAB}
// dumps as " 01000000 ab".
std::string Dump(const TBytes& bytes) {
    std::ostringstream out;
    out << std::hex;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i % 4 == 0 ? " " : "") << (bytes[i] < 16 ? "0" : "") << int(bytes[i]);
    return out.str();
}

// Bytes is the whole record, type and size words included, which is why the expected records below
// start with them and why slots are read at offset 8.
struct TRecordCopy {
    std::uint32_t Type;
    TBytes Bytes;
};

// A metafile's bytes read back: the header as the reader sees it and every record.
struct TReadBack {
    // Bytes is declared before Reader, and members are initialised in declaration order, so the
    // reader is built over an already filled copy; reordering the fields would build it over a
    // vector not yet constructed. ForEach also visits the header and EMR_EOF, so Records counts
    // them.
    explicit TReadBack(const TMetafile& metafile) : Bytes(metafile.Bytes()), Reader(Bytes) {
        Reader.ForEach([this](const TEmfRecord& r) {
            Records.push_back({r.Type(), TBytes(r.Bytes().begin(), r.Bytes().end())});
        });
    }
    const TEmfHeader& Header() const { return Reader.Header(); }
    // The last record drawn: the one before EMR_EOF.
    const TRecordCopy& Last() const { return Records.at(Records.size() - 2); }

    // A snapshot taken at construction: drawing done later does not change what was read back.
    TBytes Bytes;
    TEmfReader Reader;
    std::vector<TRecordCopy> Records;
};

// Each call gets a fresh 100 x 100 metafile, so the first object takes slot 1 and the current
// position starts at (0, 0), as the PolylineTo and PolyBezierTo bounds show. If draw records
// nothing, the header record is returned.
TBytes Recorded(const TDraw& draw) {
    TMetafile metafile(100, 100);
    {
        // The canvas lives only in this block, so its recording has ended before the bytes are
        // read.
        TMetafileCanvas canvas(metafile);
        draw(canvas);
    }
    // Last uses at(), so fewer than two records would throw std::out_of_range rather than index
    // past the vector.
    return TReadBack(metafile).Last().Bytes;
}

// Returned as an array so that one EXPECT_EQ compares and prints all four edges; with nothing
// drawn this gives {0, 0, -1, -1}.
std::array<std::int32_t, 4> BoundsOf(const TMetafile& metafile) {
    const TRectL b = TReadBack(metafile).Header().Bounds;
    return {b.Left, b.Top, b.Right, b.Bottom};
}

// The matrix leaves coordinates unchanged; in the cases that call this, the records that follow
// show GM_ADVANCED and rectangles keep their right and bottom edges.
void Identity(TMetafileCanvas& c) {
    c.ModifyWorldTransform({1, 0, 0, 1, 0, 0}, MWT_IDENTITY);
}

} // namespace

TEST(MetafileRecorder, EmptyMetafileIsHeaderAndEof) {
    // 96 x 48 pixels at 96 per inch is 1 x 0.5 inch: a frame of 2539 x 1269 hundredths of a
    // millimetre (2540 and 1270, less one because the frame is inclusive), 25 x 13 whole
    // millimetres (12.7 rounded up) and 25400 x 12700 micrometres.
    TMetafile metafile(96, 48);
    EXPECT_TRUE(metafile.Empty());
    // The header with both extensions, then EMR_EOF.
    const TBytes header = Words({EMR_HEADER, 108}) +
                          Words({0, 0, N(-1), N(-1)}) +               // bounds: nothing drawn
                          Words({0, 0, 2539, 1269}) +                 // frame, 0.01 mm
                          Words({EmfSignature, EmfVersion, 128, 2}) + // bytes, records
                          Words({1, 0, 0, 0}) +           // table entries; no description, palette
                          Words({96, 48, 25, 13}) +       // device in pixels and millimetres
                          Words({0, 0, 0, 25400, 12700}); // no pixel format; micrometres
    // No palette entries, their offset 16, and the record's size repeated in its last word; 108 +
    // 20 gives the header's 128 bytes.
    const TBytes eof = Words({EMR_EOF, 20, 0, 16, 20});
    EXPECT_EQ(Dump(metafile.Bytes()), Dump(header + eof));
}

TEST(MetafileRecorder, HeaderCountsWhatIsRecordedAndFollowsTheSize) {
    TMetafile metafile(793, 1123); // A4 at 96 pixels per inch
    {
        TMetafileCanvas canvas(metafile);
        // Handles is the highest slot used plus one: this pen in slot 1 gives 2, and an empty
        // recording gives 1.
        const auto pen = canvas.CreatePen(PS_SOLID, 1, 0);
        canvas.SelectObject(pen);
        canvas.Rectangle(10, 10, 100, 50);
        canvas.Comment({1, 2, 3});
    }
    // Frame edges are round(pixels × 2540 / 96) − 1: 793 gives 20981.46, rounded to 20981, so
    // 20980; 1123 gives 29712.71, so 29712. Millimetres are rounded: 793 × 25.4 / 96 = 209.8
    // becomes 210.
    const auto check = [&](std::int32_t frameRight, std::int32_t frameBottom, int widthMm,
                           int heightMm) {
        const TReadBack read(metafile);
        const TEmfHeader& h = read.Header();
        EXPECT_EQ(h.Bytes, read.Bytes.size());
        EXPECT_EQ(h.Records, read.Records.size());
        EXPECT_EQ(read.Records.size(), 6u); // header, pen, select, rectangle, comment, EOF
        EXPECT_EQ(h.Handles, 2);
        EXPECT_EQ(h.Frame.Right, frameRight);
        EXPECT_EQ(h.Frame.Bottom, frameBottom);
        EXPECT_EQ(h.DeviceWidth, metafile.Width());
        EXPECT_EQ(h.DeviceHeight, metafile.Height());
        EXPECT_EQ(h.DeviceWidthMm, widthMm);
        EXPECT_EQ(h.DeviceHeightMm, heightMm);
        // Every record's length must be a multiple of four bytes.
        for (const TRecordCopy& r : read.Records)
            EXPECT_EQ(r.Bytes.size() % 4, 0u) << "record type " << r.Type;
    };
    check(20980, 29712, 210, 297);
    // The size changes after recording: the same six records are read back under a header rebuilt
    // for 1123 x 793, so frame and millimetres swap with it.
    metafile.SetWidth(1123);
    metafile.SetHeight(793);
    check(29712, 20980, 297, 210);
    EXPECT_FALSE(metafile.Empty());
}

struct TRecordCase {
    const char* Name;
    TDraw Draw; // the record of its last call is checked
    TBytes Expected;
};

// Each expected record starts with its type and total size in bytes; drawing records then give
// their bounds as left, top, right and bottom in device units. Calls whose coordinates all fit in
// −32768..32767 are written in the 16-bit form and others in the 32-bit form: two points make a
// 36-byte EMR_POLYLINE16 (8 + 16 bounds + 4 count + 2 × 4), but a 44-byte EMR_POLYLINE with 8
// bytes per point. Created objects carry slot 1; a stock object is its index with the top bit set,
// 0x80000000 | NULL_PEN.
const TRecordCase RecordCases[] = {
    // Objects and their slots.
    {"CreatePen", [](auto& c) { c.CreatePen(PS_DASH, 3, 0x112233); },
     Words({EMR_CREATEPEN, 28, 1, PS_DASH, 3, 0, 0x112233})},
    {"ExtCreatePen", [](auto& c) { c.ExtCreatePen(PS_GEOMETRIC | PS_DOT, 4, 0xFF); },
     Words({EMR_EXTCREATEPEN, 52, 1, 0, 0, 0, 0, PS_GEOMETRIC | PS_DOT, 4, BS_SOLID, 0xFF, 0, 0})},
    {"CreateSolidBrush", [](auto& c) { c.CreateSolidBrush(0xFF00); },
     Words({EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, 0xFF00, 0})},
    {"CreateBrush hatched", [](auto& c) { c.CreateBrush(BS_HATCHED, 0x80, 3); },
     Words({EMR_CREATEBRUSHINDIRECT, 24, 1, BS_HATCHED, 0x80, 3})},
    {"SelectObject created", [](auto& c) { c.SelectObject(c.CreateSolidBrush(0)); },
     Words({EMR_SELECTOBJECT, 12, 1})},
    {"SelectObject stock", [](auto& c) { c.SelectObject(TMetafileCanvas::StockObject(NULL_PEN)); },
     Words({EMR_SELECTOBJECT, 12, 0x80000008})},
    {"DeleteObject", [](auto& c) { c.DeleteObject(c.CreatePen(PS_SOLID, 0, 0)); },
     Words({EMR_DELETEOBJECT, 12, 1})},
    // State.
    {"SaveDC", [](auto& c) { c.SaveDC(); }, Words({EMR_SAVEDC, 8})},
    {"RestoreDC relative", [](auto& c) { c.SaveDC(), c.RestoreDC(-1); },
     Words({EMR_RESTOREDC, 12, N(-1)})},
    // The format holds only relative levels: the first of three saves is two back.
    {"RestoreDC absolute", [](auto& c) { c.SaveDC(), c.SaveDC(), c.SaveDC(), c.RestoreDC(2); },
     Words({EMR_RESTOREDC, 12, N(-2)})},
    {"SetMapMode", [](auto& c) { c.SetMapMode(MM_ANISOTROPIC); },
     Words({EMR_SETMAPMODE, 12, MM_ANISOTROPIC})},
    {"SetWindowOrg", [](auto& c) { c.SetWindowOrg(-5, 7); },
     Words({EMR_SETWINDOWORGEX, 16, N(-5), 7})},
    {"SetWindowExt", [](auto& c) { c.SetWindowExt(1000, -500); },
     Words({EMR_SETWINDOWEXTEX, 16, 1000, N(-500)})},
    {"SetViewportOrg", [](auto& c) { c.SetViewportOrg(10, 20); },
     Words({EMR_SETVIEWPORTORGEX, 16, 10, 20})},
    {"SetViewportExt", [](auto& c) { c.SetViewportExt(300, 200); },
     Words({EMR_SETVIEWPORTEXTEX, 16, 300, 200})},
    {"ScaleWindowExt", [](auto& c) { c.ScaleWindowExt(1, 2, 3, 4); },
     Words({EMR_SCALEWINDOWEXTEX, 24, 1, 2, 3, 4})},
    {"ScaleViewportExt", [](auto& c) { c.ScaleViewportExt(5, 6, 7, 8); },
     Words({EMR_SCALEVIEWPORTEXTEX, 24, 5, 6, 7, 8})},
    {"SetWorldTransform", [](auto& c) { c.SetWorldTransform({1, 0.5f, 0, 1, 10.5f, -2}); },
     Words({EMR_SETWORLDTRANSFORM, 32, F(1), F(0.5f), F(0), F(1), F(10.5f), F(-2)})},
    {"ModifyWorldTransform", [](auto& c) { c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, MWT_RIGHTMULTIPLY); },
     Words({EMR_MODIFYWORLDTRANSFORM, 36, F(2), F(0), F(0), F(2), F(0), F(0), MWT_RIGHTMULTIPLY})},
    {"SetBkMode", [](auto& c) { c.SetBkMode(TRANSPARENT); }, Words({EMR_SETBKMODE, 12, TRANSPARENT})},
    {"SetBkColor", [](auto& c) { c.SetBkColor(0xABCDEF); }, Words({EMR_SETBKCOLOR, 12, 0xABCDEF})},
    {"SetTextColor", [](auto& c) { c.SetTextColor(0x0000FF); }, Words({EMR_SETTEXTCOLOR, 12, 0xFF})},
    {"SetTextAlign", [](auto& c) { c.SetTextAlign(TA_BASELINE | TA_CENTER); },
     Words({EMR_SETTEXTALIGN, 12, 30})},
    {"SetPolyFillMode", [](auto& c) { c.SetPolyFillMode(WINDING); },
     Words({EMR_SETPOLYFILLMODE, 12, WINDING})},
    {"SetArcDirection", [](auto& c) { c.SetArcDirection(AD_CLOCKWISE); },
     Words({EMR_SETARCDIRECTION, 12, AD_CLOCKWISE})},
    {"SetStretchBltMode", [](auto& c) { c.SetStretchBltMode(4); },
     Words({EMR_SETSTRETCHBLTMODE, 12, 4})},
    // The format stores the miter limit as a whole number.
    {"SetMiterLimit", [](auto& c) { c.SetMiterLimit(10.4f); }, Words({EMR_SETMITERLIMIT, 12, 10})},
    // Lines and curves; bounds in device units, the current position included where the
    // call starts from it.
    {"MoveTo", [](auto& c) { c.MoveTo(3, 4); }, Words({EMR_MOVETOEX, 16, 3, 4})},
    {"LineTo", [](auto& c) { c.MoveTo(3, 4), c.LineTo(7, -8); }, Words({EMR_LINETO, 16, 7, N(-8)})},
    {"Polyline 16-bit", [](auto& c) { c.Polyline({{1, 2}, {30, -40}}); },
     Words({EMR_POLYLINE16, 36, 1, N(-40), 30, 2, 2, P16(1, 2), P16(30, -40)})},
    {"Polyline at the 16-bit limits", [](auto& c) { c.Polyline({{32767, -32768}, {0, 0}}); },
     Words({EMR_POLYLINE16, 36, 0, N(-32768), 32767, 0, 2, P16(32767, -32768), P16(0, 0)})},
    {"Polyline past 16 bits", [](auto& c) { c.Polyline({{32768, 0}, {0, 0}}); },
     Words({EMR_POLYLINE, 44, 0, 0, 32768, 0, 2, 32768, 0, 0, 0})},
    {"PolylineTo", [](auto& c) { c.PolylineTo({{10, 5}}); },
     Words({EMR_POLYLINETO16, 32, 0, 0, 10, 5, 1, P16(10, 5)})},
    {"PolylineTo 32-bit", [](auto& c) { c.PolylineTo({{-40000, 5}}); },
     Words({EMR_POLYLINETO, 36, N(-40000), 0, 0, 5, 1, N(-40000), 5})},
    {"Polygon 32-bit", [](auto& c) { c.Polygon({{0, 0}, {10, 0}, {5, -70000}}); },
     Words({EMR_POLYGON, 52, 0, N(-70000), 10, 0, 3, 0, 0, 10, 0, 5, N(-70000)})},
    {"Polygon 16-bit", [](auto& c) { c.Polygon({{0, 0}, {10, 0}, {5, 7}}); },
     Words({EMR_POLYGON16, 40, 0, 0, 10, 7, 3, P16(0, 0), P16(10, 0), P16(5, 7)})},
    {"PolyBezier", [](auto& c) { c.PolyBezier({{0, 0}, {10, 20}, {20, 20}, {30, 0}}); },
     Words({EMR_POLYBEZIER16, 44, 0, 0, 30, 20, 4, P16(0, 0), P16(10, 20), P16(20, 20), P16(30, 0)})},
    {"PolyBezier 32-bit", [](auto& c) { c.PolyBezier({{0, 0}, {1, 2}, {3, 4}, {50000, 0}}); },
     Words({EMR_POLYBEZIER, 60, 0, 0, 50000, 4, 4, 0, 0, 1, 2, 3, 4, 50000, 0})},
    {"PolyBezierTo", [](auto& c) { c.MoveTo(-5, 0), c.PolyBezierTo({{10, 20}, {20, 20}, {30, 0}}); },
     Words({EMR_POLYBEZIERTO16, 40, N(-5), 0, 30, 20, 3, P16(10, 20), P16(20, 20), P16(30, 0)})},
    {"PolyBezierTo 32-bit", [](auto& c) { c.PolyBezierTo({{1, 1}, {2, 2}, {3, 40000}}); },
     Words({EMR_POLYBEZIERTO, 52, 0, 0, 3, 40000, 3, 1, 1, 2, 2, 3, 40000})},
    {"PolyPolyline", [](auto& c) { c.PolyPolyline({{{0, 0}, {10, 10}}, {{20, 0}, {30, 5}, {40, 0}}}); },
     Words({EMR_POLYPOLYLINE16, 60, 0, 0, 40, 10, 2, 5, 2, 3, P16(0, 0), P16(10, 10), P16(20, 0),
            P16(30, 5), P16(40, 0)})},
    {"PolyPolyline 32-bit", [](auto& c) { c.PolyPolyline({{{0, 0}}, {{0, 33000}}}); },
     Words({EMR_POLYPOLYLINE, 56, 0, 0, 0, 33000, 2, 2, 1, 1, 0, 0, 0, 33000})},
    {"PolyPolygon", [](auto& c) { c.PolyPolygon({{{0, 0}, {5, 0}, {0, 5}}, {{1, 1}, {2, 2}, {3, 1}}}); },
     Words({EMR_POLYPOLYGON16, 64, 0, 0, 5, 5, 2, 6, 3, 3, P16(0, 0), P16(5, 0), P16(0, 5),
            P16(1, 1), P16(2, 2), P16(3, 1)})},
    {"PolyPolygon 32-bit", [](auto& c) { c.PolyPolygon({{{0, 0}, {100000, 0}, {0, 10}}, {{1, 1}, {2, 2}, {3, 1}}}); },
     Words({EMR_POLYPOLYGON, 88, 0, 0, 100000, 10, 2, 6, 3, 3, 0, 0, 100000, 0, 0, 10, 1, 1, 2,
            2, 3, 1})},
    // Types after the points, padded to four bytes.
    {"PolyDraw 16-bit", [](auto& c) {
         // PT_MOVETO, PT_LINETO and PT_LINETO | PT_CLOSEFIGURE are the bytes 06, 02 and 03, which
         // read with one padding byte as the word 0x00030206; the size 44 is 8 + 16 bounds + 4
         // count + 3 × 4 points + 4 type bytes.
         c.PolyDraw({{0, 0}, {10, 10}, {20, 0}}, {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE});
     },
     Words({EMR_POLYDRAW16, 44, 0, 0, 20, 10, 3, P16(0, 0), P16(10, 10), P16(20, 0), 0x00030206})},
    {"PolyDraw 32-bit", [](auto& c) { c.PolyDraw({{0, 0}, {70000, 1}}, {PT_MOVETO, PT_LINETO}); },
     Words({EMR_POLYDRAW, 48, 0, 0, 70000, 1, 2, 0, 0, 70000, 1, 0x0206})},
    // Shapes: normalised boxes; the compatible graphics mode leaves out the right and
    // bottom edges, and the record's box is inclusive.
    {"Rectangle", [](auto& c) { c.Rectangle(110, 220, 10, 20); },
     Words({EMR_RECTANGLE, 24, 10, 20, 109, 219})},
    {"Rectangle advanced mode", [](auto& c) { Identity(c), c.Rectangle(10, 20, 110, 220); },
     Words({EMR_RECTANGLE, 24, 10, 20, 110, 220})},
    {"RoundRect", [](auto& c) { c.RoundRect(0, 0, 50, 40, 8, 6); },
     Words({EMR_ROUNDRECT, 32, 0, 0, 49, 39, 8, 6})},
    {"Ellipse", [](auto& c) { c.Ellipse(0, 0, 51, 31); }, Words({EMR_ELLIPSE, 24, 0, 0, 50, 30})},
    {"Arc", [](auto& c) { c.Arc(0, 0, 100, 50, {100, 25}, {0, 25}); },
     Words({EMR_ARC, 40, 0, 0, 99, 49, 100, 25, 0, 25})},
    {"ArcTo", [](auto& c) { c.ArcTo(0, 0, 100, 50, {100, 25}, {0, 25}); },
     Words({EMR_ARCTO, 40, 0, 0, 99, 49, 100, 25, 0, 25})},
    {"Chord", [](auto& c) { c.Chord(0, 0, 100, 50, {100, 25}, {0, 25}); },
     Words({EMR_CHORD, 40, 0, 0, 99, 49, 100, 25, 0, 25})},
    {"Pie", [](auto& c) { c.Pie(0, 0, 100, 50, {100, 25}, {0, 25}); },
     Words({EMR_PIE, 40, 0, 0, 99, 49, 100, 25, 0, 25})},
    {"AngleArc", [](auto& c) { c.AngleArc(50, 50, 20, 0, 90); },
     Words({EMR_ANGLEARC, 28, 50, 50, 20, F(0), F(90)})},
    {"SetPixel", [](auto& c) { c.SetPixel(5, 6, 0x123456); }, Words({EMR_SETPIXELV, 20, 5, 6, 0x123456})},
    // Paths: the drawing records carry the path's box.
    {"BeginPath", [](auto& c) { c.BeginPath(); }, Words({EMR_BEGINPATH, 8})},
    {"EndPath", [](auto& c) { c.BeginPath(), c.EndPath(); }, Words({EMR_ENDPATH, 8})},
    {"CloseFigure", [](auto& c) { c.BeginPath(), c.CloseFigure(); }, Words({EMR_CLOSEFIGURE, 8})},
    {"AbortPath", [](auto& c) { c.BeginPath(), c.AbortPath(); }, Words({EMR_ABORTPATH, 8})},
    {"FillPath", [](auto& c) { c.BeginPath(), c.Rectangle(10, 10, 21, 21), c.EndPath(), c.FillPath(); },
     Words({EMR_FILLPATH, 24, 10, 10, 20, 20})},
    {"StrokePath", [](auto& c) { c.BeginPath(), c.Polyline({{0, 0}, {5, 7}}), c.EndPath(), c.StrokePath(); },
     Words({EMR_STROKEPATH, 24, 0, 0, 5, 7})},
    {"StrokeAndFillPath of nothing", [](auto& c) { c.BeginPath(), c.EndPath(), c.StrokeAndFillPath(); },
     Words({EMR_STROKEANDFILLPATH, 24, 0, 0, N(-1), N(-1)})},
    {"SelectClipPath", [](auto& c) { c.SelectClipPath(RGN_AND); },
     Words({EMR_SELECTCLIPPATH, 12, RGN_AND})},
    // Clipping.
    {"IntersectClipRect", [](auto& c) { c.IntersectClipRect(1, 2, 3, 4); },
     Words({EMR_INTERSECTCLIPRECT, 24, 1, 2, 3, 4})},
    {"ExcludeClipRect", [](auto& c) { c.ExcludeClipRect(5, 6, 7, 8); },
     Words({EMR_EXCLUDECLIPRECT, 24, 5, 6, 7, 8})},
    // Region data: header (size 32, rectangles, count, bytes, bounding box), rectangles.
    {"SelectClipRegion", [](auto& c) { c.SelectClipRegion({{0, 0, 10, 10}, {20, 5, 30, 15}}, RGN_COPY); },
     Words({EMR_EXTSELECTCLIPRGN, 80, 64, RGN_COPY, 32, 1, 2, 32, 0, 0, 30, 15, 0, 0, 10, 10, 20,
            5, 30, 15})},
    {"SelectClipRegion none", [](auto& c) { c.SelectClipRegion({}, RGN_COPY); },
     Words({EMR_EXTSELECTCLIPRGN, 16, 0, RGN_COPY})},
    {"FillRegion", [](auto& c) { c.FillRegion({{5, 5, 15, 25}}, TMetafileCanvas::StockObject(BLACK_BRUSH)); },
     Words({EMR_FILLRGN, 80, 5, 5, 14, 24, 48, 0x80000004, 32, 1, 1, 16, 5, 5, 15, 25, 5, 5, 15, 25})},
    {"Comment", [](auto& c) { c.Comment({1, 2, 3, 4, 5}); },
     Words({EMR_GDICOMMENT, 20, 5, 0x04030201, 0x05})},
};

// Every case records into its own metafile, so no object, slot or position carries over to the
// next case.
TEST(MetafileRecorder, EachCallWritesItsRecord) {
    for (const TRecordCase& test : RecordCases)
        EXPECT_EQ(Dump(Recorded(test.Draw)), Dump(test.Expected)) << test.Name;
}

TEST(MetafileRecorder, FontRecordHoldsTheLogicalFont) {
    // Most fields get values other than their defaults, so a field written at the wrong offset
    // shows in the dump; Width and Underline stay zero.
    TLogFont font;
    font.Height = -24;
    font.Escapement = font.Orientation = 900;
    font.Weight = 700;
    font.Italic = font.StrikeOut = 1;
    font.CharSet = 134;
    font.OutPrecision = 3;
    font.ClipPrecision = 2;
    font.Quality = 5;
    font.PitchAndFamily = 0x22;
    for (const std::u16string& face :
         {std::u16string(u"Liberation Sans"), std::u16string(40, u'W')}) {
        font.FaceName = face;
        const TBytes record = Recorded([&](TMetafileCanvas& c) { c.CreateFont(font); });
        // The face keeps at most 31 characters and its terminating zero.
        TBytes faceBytes(64, 0);
        // Faces are UTF-16 little-endian, and these characters are ASCII, so only each unit's low
        // byte is set; unit 31, the last of the 32, stays zero as the terminator.
        for (std::size_t i = 0; i < std::min<std::size_t>(face.size(), 31); ++i)
            faceBytes[2 * i] = std::uint8_t(face[i]);
        // Height, Width (0), Escapement, Orientation and Weight as words, then Italic, Underline
        // (0), StrikeOut, CharSet, the two precisions, Quality and PitchAndFamily as bytes, then
        // the 64-byte face: 92 bytes in all.
        const TBytes logFont =
            Words({N(-24), 0, 900, 900, 700}) + TBytes{1, 0, 1, 134, 3, 2, 5, 0x22} + faceBytes;
        // LOGFONTW at 12, then full name, style and script, then an empty design vector.
        const TBytes expected = Words({EMR_EXTCREATEFONTINDIRECTW, 368, 1}) + logFont +
                                TBytes(256, 0) + Words({0x08007664, 0});
        // The size 368 is 12 for type, size and slot, plus 92 for the font, 256 for the three
        // names and 8 for the design vector.
        EXPECT_EQ(Dump(record), Dump(expected));
    }
}

TEST(MetafileRecorder, TextRecordCarriesStringAdvancesAndGraphicsMode) {
    // In the compatible mode the record carries the scale of the map mode in force: 2540/96 ≈
    // 26.46 hundredths of a millimetre per MM_TEXT unit, and 2540/1440 ≈ 1.76 per twip.
    const std::uint32_t pageScale = F(float(2540.0 / 96)); // 0.01 mm per MM_TEXT unit
    const std::uint32_t twipScale = F(float(2540.0 / 1440));
    struct TTextCase {
        const char* Name;
        TDraw Draw;
        // Expected leaves out the first 24 bytes, which are the type, the size and the bounds; the
        // alignment test checks the bounds with a tolerance.
        TBytes Expected; // from the graphics mode on: the bounds are checked apart
    } cases[] = {
        // Without advances each character advances by half the font's height.
        {"default advances",
         [](auto& c) {
             // A height of −20 gives 10-unit advances, hence 10, 10, 10. The string sits at 76 (8
             // + 16 bounds + 4 mode + 8 scales + 8 reference + 4 count + 4 offset + 4 options + 16
             // rectangle + 4 advance offset). Its three UTF-16 units take 6 bytes, padded to 8,
             // which puts the advances at 84.
             c.SelectObject(c.CreateFont(TLogFont{.Height = -20}));
             c.ExtTextOut(10, 20, ETO_CLIPPED, u"H\u00e9!");
         },
         Words({GM_COMPATIBLE, pageScale, pageScale, 10, 20, 3, 76, ETO_CLIPPED, 0, 0, N(-1), N(-1),
                84, 'H' | 0xE9 << 16, '!', 10, 10, 10})},
        {"scales follow the map mode",
         [](auto& c) {
             // Two UTF-16 units fill exactly four bytes, so the advances start at 80 with no
             // padding.
             c.SetMapMode(MM_TWIPS), c.ExtTextOut(0, 0, 0, u"ab", {7, 8});
         },
         Words({GM_COMPATIBLE, twipScale, twipScale, 0, 0, 2, 76, 0, 0, 0, N(-1), N(-1), 80,
                'a' | 'b' << 16, 7, 8})},
        {"x and y advances, advanced mode",
         [](auto& c) {
             // With ETO_PDY each character has an x and a y advance, four values for two
             // characters; in the advanced mode both scales are recorded as zero.
             Identity(c), c.ExtTextOut(0, 0, ETO_PDY, u"AB", {5, 1, 6, 2});
         },
         Words({GM_ADVANCED, 0, 0, 0, 0, 2, 76, ETO_PDY, 0, 0, N(-1), N(-1), 80, 'A' | 'B' << 16, 5,
                1, 6, 2})},
        {"no rectangle flag not recorded",
         [](auto& c) { c.ExtTextOut(0, 0, ETO_NO_RECT | ETO_OPAQUE, u"", {}); },
         Words({GM_COMPATIBLE, pageScale, pageScale, 0, 0, 0, 76, ETO_OPAQUE, 0, 0, N(-1), N(-1),
                76})},
    };
    for (const TTextCase& test : cases) {
        const TBytes record = Recorded(test.Draw);
        // The type, size and bounds must all be present before the slices below are taken.
        ASSERT_GE(record.size(), 24u) << test.Name;
        // The size word must equal 24 plus the expected tail, so a missing or extra byte fails
        // here.
        EXPECT_EQ(Dump(TBytes(record.begin(), record.begin() + 8)),
                  Dump(Words({EMR_EXTTEXTOUTW, std::uint32_t(24 + test.Expected.size())})))
            << test.Name;
        EXPECT_EQ(Dump(TBytes(record.begin() + 24, record.end())), Dump(test.Expected))
            << test.Name;
    }
}

TEST(MetafileRecorder, TextBoundsEncloseTheTextByItsAlignment) {
    // A 20-unit font, four characters of 10 units at (100, 100).
    struct {
        std::uint32_t Align;
        // For TA_LEFT | TA_TOP the text spans 100 + 4 × 10 − 1 = 139 across and 100 + 20 − 1 = 119
        // down; TA_RIGHT | TA_BOTTOM places the same box so that it ends at 99 on both axes.
        std::int32_t Left, Top, Right, Bottom; // the least the box must cover
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 100, 139, 119},
        {TA_RIGHT | TA_BOTTOM, 60, 80, 99, 99},
        {TA_CENTER | TA_BASELINE, 80, 90, 119, 100},
    };
    for (const auto& test : cases) {
        // A fresh metafile per alignment, so each header's bounds hold only that case's text.
        TMetafile metafile(300, 300);
        {
            TMetafileCanvas c(metafile);
            // A positive height, where the text-record test uses −20.
            c.SelectObject(c.CreateFont(TLogFont{.Height = 20}));
            c.SetTextAlign(test.Align);
            // Explicit 10-unit advances fix the text's width at 40, whatever the font.
            c.ExtTextOut(100, 100, 0, u"text", {10, 10, 10, 10});
        }
        const TEmfHeader header = TReadBack(metafile).Header();
        EXPECT_LE(header.Bounds.Left, test.Left) << test.Align;
        EXPECT_LE(header.Bounds.Top, test.Top) << test.Align;
        EXPECT_GE(header.Bounds.Right, test.Right) << test.Align;
        EXPECT_GE(header.Bounds.Bottom, test.Bottom) << test.Align;
        // ... and not much more: the box stays within a character of the text.
        EXPECT_GE(header.Bounds.Left, test.Left - 10) << test.Align;
        EXPECT_LE(header.Bounds.Right, test.Right + 10) << test.Align;
    }
}

TEST(MetafileRecorder, BitmapsBecomeBottomUpDibs) {
    // Four distinct colours make the dump show both the order of the rows and the blue, green, red
    // order within a pixel.
    TBitmap colour(2, 2, TPixelFormat::pf24bit);
    colour.SetPixel(0, 0, RGBColor(255, 0, 0));
    colour.SetPixel(1, 0, RGBColor(0, 255, 0));
    colour.SetPixel(0, 1, RGBColor(0, 0, 255));
    colour.SetPixel(1, 1, RGBColor(255, 255, 255));
    // Ten one-bit pixels need two bytes per row, padded to four; pixels (0, 0) and (9, 1) take
    // palette entry 1 and the rest take entry 0.
    TBitmap mono(10, 2, TPixelFormat::pf1bit);
    mono.SetPaletteEntry(0, RGBColor(10, 20, 30));
    mono.SetPaletteEntry(1, RGBColor(200, 210, 220));
    mono.SetPixel(0, 0, RGBColor(200, 210, 220));
    mono.SetPixel(9, 1, RGBColor(200, 210, 220));
    // In the 24-bit record the bounds 10, 20, 13, 23 enclose the 4 x 4 destination inclusively,
    // and the call without a raster operation records 0x00CC0020. The 40-byte bitmap header sits
    // at 80 and the bits at 120: 16 bytes, two rows of 6 padded to 8, blue then white first, then
    // red then green. In the 1-bit record the two palette entries move the bits to 128. Row 1
    // comes first, with pixel 9 as bit 0x40 of its second byte (word 0x00004000), then row 0 with
    // pixel 0 as 0x80.
    struct {
        const char* Name;
        TDraw Draw;
        TBytes Expected;
    } cases[] = {
        // Rows padded to four bytes, last row first, pixels blue, green, red.
        {"24 bits", [&](auto& c) { c.StretchDIBits(10, 20, 4, 4, colour); },
         Words({EMR_STRETCHDIBITS,
                136,
                10,
                20,
                13,
                23,
                10,
                20,
                0,
                0,
                2,
                2,
                80,
                40,
                120,
                16,
                DIB_RGB_COLORS,
                0x00CC0020,
                4,
                4,
                40,
                2,
                2,
                1 | 24 << 16,
                BI_RGB,
                16,
                0,
                0,
                0,
                0}) +
             TBytes{0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
        // Two palette entries after the header; bits most significant first.
        {"1 bit", [&](auto& c) { c.StretchDIBits(0, 0, 10, 2, mono, 0x00EE0086); },
         Words({EMR_STRETCHDIBITS,
                136,
                0,
                0,
                9,
                1,
                0,
                0,
                0,
                0,
                10,
                2,
                80,
                48,
                128,
                8,
                DIB_RGB_COLORS,
                0x00EE0086,
                10,
                2,
                40,
                10,
                2,
                1 | 1 << 16,
                BI_RGB,
                8,
                0,
                0,
                2,
                0,
                0x000A141E,
                0x00C8D2DC,
                0x00004000,
                0x00000080})},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Dump(Recorded(test.Draw)), Dump(test.Expected)) << test.Name;
}

struct TBoundsCase {
    const char* Name;
    TDraw Draw;
    std::array<std::int32_t, 4> Bounds; // left, top, right, bottom in device pixels
};

// Each case starts in MM_TEXT on a fresh 100 x 100 metafile, so device pixels equal logical units
// unless the case changes the mapping; {0, 0, -1, -1} means nothing was drawn.
const TBoundsCase BoundsCases[] = {
    {"nothing drawn",
     [](auto& c) { c.MoveTo(50, 50), c.IntersectClipRect(0, 0, 9, 9); },
     {0, 0, -1, -1}},
    {"union of drawings",
     [](auto& c) {
         // The polyline spans 10..30 by 5..20 and the pixel adds (50, −3), so the union is 10, −3,
         // 50, 20.
         c.Polyline({{10, 20}, {30, 5}}), c.SetPixel(50, -3, 0);
     },
     {10, -3, 50, 20}},
    {"origins",
     [](auto& c) {
         // Device x is (x − 100) + 10, so 100 becomes 10 and 150 becomes 60; y 120 becomes 30.
         c.SetWindowOrg(100, 100), c.SetViewportOrg(10, 10), c.Polyline({{100, 100}, {150, 120}});
     },
     {10, 10, 60, 30}},
    {"extents do not apply in MM_TEXT",
     [](auto& c) {
         // MM_TEXT maps one to one whatever the extents, so (5, 5) stays where it is.
         c.SetWindowExt(10, 10), c.SetViewportExt(100, 100), c.Polyline({{0, 0}, {5, 5}});
     },
     {0, 0, 5, 5}},
    {"anisotropic",
     [](auto& c) {
         // A window of 1000 maps to a viewport of 100 across and 50 down, so (1000, 1000) lands at
         // (100, 50).
         c.SetMapMode(MM_ANISOTROPIC), c.SetWindowExt(1000, 1000), c.SetViewportExt(100, 50);
         c.Polyline({{0, 0}, {1000, 1000}});
     },
     {0, 0, 100, 50}},
    {"isotropic keeps units square",
     [](auto& c) {
         // Isotropic mapping takes the smaller ratio, 50/1000, for both axes, so (1000, 1000)
         // lands at (50, 50).
         c.SetMapMode(MM_ISOTROPIC), c.SetWindowExt(1000, 1000), c.SetViewportExt(100, 50);
         c.Polyline({{0, 0}, {1000, 1000}});
     },
     {0, 0, 50, 50}},
    {"isotropic starts as 0.1 mm, y up",
     [](auto& c) {
         // With no extents set, 254 units of 0.1 mm make an inch, 96 pixels, and y grows upwards,
         // so −254 maps to +96.
         c.SetMapMode(MM_ISOTROPIC), c.Polyline({{0, 0}, {254, -254}});
     },
     {0, 0, 96, 96}},
    {"0.1 mm",
     [](auto& c) {
         // 254 tenths of a millimetre are one inch, 96 pixels; −508 is two inches down, 192.
         c.SetMapMode(MM_LOMETRIC), c.Polyline({{0, 0}, {254, -508}});
     },
     {0, 0, 96, 192}},
    {"0.01 mm",
     [](auto& c) {
         // 2540 hundredths of a millimetre are one inch, and y grows upwards, so +2540 lands at
         // −96.
         c.SetMapMode(MM_HIMETRIC), c.Polyline({{0, 0}, {2540, 2540}});
     },
     {0, -96, 96, 0}},
    {"0.01 in",
     [](auto& c) {
         // 100 hundredths of an inch map to 96 pixels.
         c.SetMapMode(MM_LOENGLISH), c.Polyline({{0, 0}, {100, -100}});
     },
     {0, 0, 96, 96}},
    {"0.001 in",
     [](auto& c) {
         // 1000 thousandths of an inch are 96 pixels, so −500 gives 48.
         c.SetMapMode(MM_HIENGLISH), c.Polyline({{0, 0}, {1000, -500}});
     },
     {0, 0, 96, 48}},
    {"twips",
     [](auto& c) {
         // 1440 twips are one inch, 96 pixels, so −2880 gives 192.
         c.SetMapMode(MM_TWIPS), c.Polyline({{0, 0}, {1440, -2880}});
     },
     {0, 0, 96, 192}},
    {"anisotropic keeps the extents in force",
     [](auto& c) {
         // Switching from MM_LOENGLISH to MM_ANISOTROPIC keeps the 0.01-inch extents, so the box
         // matches the MM_LOENGLISH case.
         c.SetMapMode(MM_LOENGLISH), c.SetMapMode(MM_ANISOTROPIC),
             c.Polyline({{0, 0}, {100, -100}});
     },
     {0, 0, 96, 96}},
    {"MM_TEXT resets the extents",
     [](auto& c) {
         // Once MM_TEXT is back, the 5 x 5 viewport extent no longer applies, so (10, 10) stays.
         c.SetMapMode(MM_ANISOTROPIC), c.SetViewportExt(5, 5), c.SetMapMode(MM_TEXT);
         c.Polyline({{0, 0}, {10, 10}});
     },
     {0, 0, 10, 10}},
    {"scaled extents",
     [](auto& c) {
         // The viewport becomes 100 × 3/1 = 300 by 100 × 1/2 = 50, and the window becomes 100 ×
         // 1/1 = 100 by 100 × 1/2 = 50.
         c.SetMapMode(MM_ANISOTROPIC), c.SetWindowExt(100, 100), c.SetViewportExt(100, 100);
         // The scale is 300/100 = 3 across and 50/50 = 1 down, so (10, 10) lands at (30, 10).
         c.ScaleViewportExt(3, 1, 1, 2), c.ScaleWindowExt(1, 1, 1, 2),
             c.Polyline({{0, 0}, {10, 10}});
     },
     {0, 0, 30, 10}},
    {"world scale and offset",
     [](auto& c) {
         // 2 × 10 + 5 = 25 on both axes.
         c.SetWorldTransform({2, 0, 0, 2, 5, 5}), c.Polyline({{0, 0}, {10, 10}});
     },
     {5, 5, 25, 25}},
    {"world rotation turns the box",
     [](auto& c) {
         // With eM11 0, eM12 1, eM21 −1 and eM22 0, x′ = −y and y′ = x, so the corner (10, 20)
         // goes to (−20, 10).
         c.SetWorldTransform({0, 1, -1, 0, 0, 0}), c.Rectangle(0, 0, 10, 20);
     },
     {-20, 0, 0, 10}},
    {"left multiply: the new transform first",
     [](auto& c) {
         c.SetWorldTransform({1, 0, 0, 1, 100, 0});
         // Left multiplication applies the scale before the shift: 10 × 2 + 100 = 120.
         c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, MWT_LEFTMULTIPLY),
             c.Polyline({{0, 0}, {10, 10}});
     },
     {100, 0, 120, 20}},
    {"right multiply: the new transform last",
     [](auto& c) {
         c.SetWorldTransform({1, 0, 0, 1, 100, 0});
         // Right multiplication shifts first and then scales: (0 + 100) × 2 = 200 and (10 + 100) ×
         // 2 = 220.
         c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, MWT_RIGHTMULTIPLY),
             c.Polyline({{0, 0}, {10, 10}});
     },
     {200, 0, 220, 20}},
    {"world before viewport",
     [](auto& c) {
         // Here the 2 x 2 viewport extent doubles every coordinate it receives.
         c.SetMapMode(MM_ANISOTROPIC), c.SetViewportExt(2, 2);
         // The world shift comes first: (0 + 10) × 2 = 20 and (5 + 10) × 2 = 30, while y runs
         // 0..10.
         c.SetWorldTransform({1, 0, 0, 1, 10, 0}), c.Polyline({{0, 0}, {5, 5}});
     },
     {20, 0, 30, 10}},
    {"RestoreDC brings the mapping back",
     [](auto& c) {
         c.SaveDC(), c.SetViewportOrg(100, 100), c.SetWorldTransform({3, 0, 0, 3, 0, 0});
         // Restoring one level undoes both the viewport origin and the world scale, so (1, 1) maps
         // to itself.
         c.RestoreDC(-1), c.Polyline({{0, 0}, {1, 1}});
     },
     {0, 0, 1, 1}},
    {"path not drawn until used",
     [](auto& c) {
         // A path under construction adds nothing to the bounds until a fill or stroke uses it.
         c.BeginPath(), c.Polyline({{500, 500}, {600, 600}}), c.EndPath();
     },
     {0, 0, -1, -1}},
    {"filled path",
     [](auto& c) {
         // FillPath adds the path's box, 500..600 on both axes.
         c.BeginPath(), c.Polyline({{500, 500}, {600, 600}}), c.EndPath(), c.FillPath();
     },
     {500, 500, 600, 600}},
    {"aborted path",
     [](auto& c) {
         // The aborted path is gone, so the stroke that follows has nothing to add.
         c.BeginPath(), c.Polyline({{500, 500}, {600, 600}}), c.AbortPath(), c.StrokePath();
     },
     {0, 0, -1, -1}},
    {"line from the current position",
     [](auto& c) { c.MoveTo(-7, 3), c.LineTo(10, 10); },
     {-7, 3, 10, 10}},
    {"angle arc and the line to it",
     [](auto& c) { c.MoveTo(0, 0), c.AngleArc(50, 50, 10, 0, 90); },
     {0, 0, 60, 60}},
    {"arc-to moves the current position to the arc's end",
     [](auto& c) {
         // ArcTo draws a line from the starting position (0, 0) to the arc, so (0, 0) is inside
         // the box. The ellipse box 100..201 loses its right and bottom edges, which gives 200.
         // LineTo then starts from the arc's end, inside that box.
         c.ArcTo(100, 100, 201, 201, {300, 150}, {150, 300}), c.LineTo(150, 150);
     },
     {0, 0, 200, 200}},
    {"region fill, right and bottom excluded",
     [](auto& c) {
         // 5..15 by 5..25 becomes 5..14 by 5..24, and 30..31 by 0..1 becomes the single pixel (30,
         // 0); the union is 5, 0, 30, 24.
         c.FillRegion({{5, 5, 15, 25}, {30, 0, 31, 1}}, TMetafileCanvas::StockObject(BLACK_BRUSH));
     },
     {5, 0, 30, 24}},
};

TEST(MetafileRecorder, HeaderBoundsFollowTheDrawingThroughTheMapping) {
    for (const TBoundsCase& test : BoundsCases) {
        // A fresh metafile per case, so bounds from one case never leak into the next.
        TMetafile metafile(100, 100);
        {
            TMetafileCanvas canvas(metafile);
            test.Draw(canvas);
        }
        EXPECT_EQ(BoundsOf(metafile), test.Bounds) << test.Name;
    }
}

TEST(MetafileRecorder, ObjectsTakeTheLowestFreeSlot) {
    TMetafile metafile(10, 10);
    std::vector<std::uint32_t> slots;
    {
        TMetafileCanvas c(metafile);
        slots.push_back(c.CreatePen(PS_SOLID, 1, 0)); // 1
        slots.push_back(c.CreateSolidBrush(0));       // 2
        slots.push_back(c.CreateFont(TLogFont()));    // 3
        // Freeing slot 2 makes it the lowest free slot, so the next object reuses it.
        c.DeleteObject(2);
        slots.push_back(c.CreateBrush(BS_NULL, 0, 0)); // 2 again
        c.DeleteObject(1);
        slots.push_back(c.ExtCreatePen(PS_SOLID, 2, 0)); // 1 again
        // Slots 1, 2 and 3 are all taken again, so this pen gets 4.
        slots.push_back(c.CreatePen(PS_SOLID, 1, 0));    // 4
        // Slot 4 is deleted last, yet the header written afterwards must still account for it.
        c.DeleteObject(4);
    }
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{1, 2, 3, 2, 1, 4}));
    const TReadBack read(metafile);
    // The table keeps room for the highest slot ever used.
    EXPECT_EQ(read.Header().Handles, 5);
    std::vector<std::uint32_t> recorded;
    // Only the four object-creating record types carry a slot; all other records are skipped.
    for (const TRecordCopy& r : read.Records)
        if (r.Type == EMR_CREATEPEN || r.Type == EMR_EXTCREATEPEN ||
            r.Type == EMR_CREATEBRUSHINDIRECT || r.Type == EMR_EXTCREATEFONTINDIRECTW)
            recorded.push_back(TEmfRecord(r.Type, r.Bytes).U32(8));
    // The slots written into the records match the handles the calls returned, in the same order.
    EXPECT_EQ(recorded, slots);
}

TEST(MetafileRecorder, RefusedCallsRaiseAndRecordNothing) {
    // A default-constructed bitmap with no pixels, for the last case.
    const TBitmap empty;
    const auto none = [](TMetafileCanvas&) {};
    // Leaves slot 1 deleted, so any call naming 1 refers to an object that is gone.
    const auto penDeleted = [](TMetafileCanvas& c) { c.DeleteObject(c.CreatePen(0, 1, 0)); };
    // One saved level, for the RestoreDC cases to reach past or miss.
    const auto saved = [](TMetafileCanvas& c) { c.SaveDC(); };
    const struct {
        const char* Name;
        TDraw Setup, Refused;
    } cases[] = {
        {"unknown object", none, [](auto& c) { c.SelectObject(1); }},
        {"deleted object", penDeleted, [](auto& c) { c.SelectObject(1); }},
        {"deleting twice", penDeleted, [](auto& c) { c.DeleteObject(1); }},
        {"deleting a stock object", none,
         [](auto& c) { c.DeleteObject(TMetafileCanvas::StockObject(BLACK_PEN)); }},
        {"unknown stock object", none,
         [](auto& c) { c.SelectObject(TMetafileCanvas::StockObject(20)); }},
        {"region filled with a deleted brush", penDeleted,
         [](auto& c) {
             // Slot 1 held a pen and has been deleted, so it names no brush to fill with.
             c.FillRegion({{0, 0, 1, 1}}, 1);
         }},
        {"pattern brush without a pattern", none, [](auto& c) { c.CreateBrush(BS_PATTERN, 0, 0); }},
        {"unknown map mode", none, [](auto& c) { c.SetMapMode(9); }},
        {"zero window extent", none, [](auto& c) { c.SetWindowExt(0, 10); }},
        {"zero viewport extent", none, [](auto& c) { c.SetViewportExt(10, 0); }},
        {"zero denominator", none, [](auto& c) { c.ScaleWindowExt(1, 0, 1, 1); }},
        {"singular world transform", none,
         [](auto& c) {
             // The determinant is 1 × 4 − 2 × 2 = 0, so the matrix has no inverse.
             c.SetWorldTransform({1, 2, 2, 4, 0, 0});
         }},
        {"unknown world transform mode", none,
         [](auto& c) {
             c.ModifyWorldTransform({1, 0, 0, 1, 0, 0}, 7);
         }},
        {"RestoreDC without SaveDC", none, [](auto& c) { c.RestoreDC(-1); }},
        {"RestoreDC past the saves", saved, [](auto& c) { c.RestoreDC(-2); }},
        {"RestoreDC to a level not saved", saved, [](auto& c) { c.RestoreDC(2); }},
        {"RestoreDC(0)", saved, [](auto& c) { c.RestoreDC(0); }},
        {"negative miter limit", none, [](auto& c) { c.SetMiterLimit(-1); }},
        {"polyline of nothing", none, [](auto& c) { c.Polyline({}); }},
        {"empty figure", none,
         [](auto& c) {
             // One figure of two points and one of none; the empty figure makes the call refused.
             c.PolyPolygon({{{0, 0}, {1, 1}}, {}});
         }},
        {"bezier of three points", none,
         [](auto& c) {
             // PolyBezier is accepted with four points in the record table and refused with three.
             c.PolyBezier({{0, 0}, {1, 1}, {2, 2}});
         }},
        {"bezier-to of four points", none,
         [](auto& c) {
             // PolyBezierTo is accepted with three points in the record table and refused with
             // four.
             c.PolyBezierTo({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
         }},
        {"point types missing", none,
         [](auto& c) {
             // Two points but only one point type.
             c.PolyDraw({{0, 0}, {1, 1}}, {PT_MOVETO});
         }},
        {"advances missing", none,
         [](auto& c) {
             // Three characters but only two advances.
             c.ExtTextOut(0, 0, 0, u"abc", {1, 2});
         }},
        {"y advances missing", none,
         [](auto& c) {
             // ETO_PDY needs two values per character, four here, but only two are given.
             c.ExtTextOut(0, 0, ETO_PDY, u"ab", {1, 2});
         }},
        {"empty clip region that is not a copy", none,
         [](auto& c) { c.SelectClipRegion({}, RGN_AND); }},
        {"empty bitmap", none, [&](auto& c) { c.StretchDIBits(0, 0, 1, 1, empty); }},
    };
    for (const auto& test : cases) {
        TMetafile metafile(10, 10);
        // The canvas stays open during the checks, since Bytes can be read while a recording is in
        // progress.
        TMetafileCanvas canvas(metafile);
        test.Setup(canvas);
        // The snapshot is taken after setup, so only the refused call is judged.
        const TBytes before = metafile.Bytes();
        EXPECT_THROW(test.Refused(canvas), Exception) << test.Name;
        // Identical bytes mean the refused call left no record and changed neither the header's
        // counts nor its bounds.
        EXPECT_EQ(Dump(metafile.Bytes()), Dump(before)) << test.Name;
    }
}

TEST(MetafileRecorder, EachCanvasMakesANewRecording) {
    TMetafile metafile(50, 50);
    {
        TMetafileCanvas first(metafile);
        first.SelectObject(first.CreatePen(PS_SOLID, 1, 0));
        first.Rectangle(0, 0, 40, 40);
        // Bytes() is complete at any time, also while a canvas records.
        const TReadBack during(metafile);
        // While recording, Bytes already ends in EMR_EOF, and the header counts the records so
        // far.
        EXPECT_EQ(during.Records.back().Type, EMR_EOF);
        // The header, pen, select, rectangle and EOF.
        EXPECT_EQ(during.Header().Records, 5u);
        // A second canvas cannot record into a metafile while another canvas is open on it.
        EXPECT_THROW(TMetafileCanvas second(metafile), Exception);
    }
    // Closing the canvas keeps its recording.
    EXPECT_FALSE(metafile.Empty());
    {
        TMetafileCanvas next(metafile);
        // Opening a canvas discards the previous recording at once, before anything is drawn.
        EXPECT_TRUE(metafile.Empty());
        next.SetPixel(3, 4, 0);
    }
    const TReadBack read(metafile);
    // Header, pixel and EOF: nothing of the first recording survives.
    ASSERT_EQ(read.Records.size(), 3u);
    EXPECT_EQ(read.Records[1].Type, EMR_SETPIXELV);
    // The first recording's pen is gone too, so the handle table is back to one entry.
    EXPECT_EQ(read.Header().Handles, 1);
    // A single pixel's box has that pixel at both corners.
    EXPECT_EQ(BoundsOf(metafile), (std::array<std::int32_t, 4>{3, 4, 3, 4}));
}

TEST(MetafileRecorder, SizesMustNotBeNegative) {
    EXPECT_THROW(TMetafile(-1, 5), Exception);
    // A size of zero is accepted.
    TMetafile metafile(0, 0);
    EXPECT_THROW(metafile.SetWidth(-2), Exception);
    EXPECT_THROW(metafile.SetHeight(-2), Exception);
    // The refused setters left the width at 0, and round(0) − 1 gives the frame's −1.
    EXPECT_EQ(metafile.Width(), 0);
    // A metafile of no size has an empty frame.
    EXPECT_EQ(TReadBack(metafile).Header().Frame.Right, -1);
}

TEST(MetafileRecorder, SaveToFileWritesTheBytesOrNamesTheFile) {
    TMetafile metafile(20, 20);
    {
        TMetafileCanvas canvas(metafile);
        // One ellipse, so the saved file holds exactly one drawing record.
        canvas.Ellipse(1, 1, 19, 19);
    }
    const ScratchDir dir;
    const std::string path = dir.Path("drawing.emf");
    metafile.SaveToFile(path);
    const std::string saved = ReadFile(path);
    const TBytes bytes = metafile.Bytes();
    // The file holds exactly the bytes of Bytes(), with nothing added or left out.
    EXPECT_EQ(TBytes(saved.begin(), saved.end()), bytes);
    // ForEach returns the number of records it visited: header, ellipse and EOF.
    EXPECT_EQ(TEmfReader::Open(path)->ForEach([](const TEmfRecord&) {}), 3u);

    // This folder does not exist, so the file cannot be opened for writing.
    const std::string unwritable = dir.Path("no such folder/drawing.emf");
    EXPECT_THROW(metafile.SaveToFile(unwritable), EFileError);
    // The error message names the file that could not be written.
    EXPECT_NE(ErrorOf([&] { metafile.SaveToFile(unwritable); }).find(unwritable),
              std::string::npos);
}
