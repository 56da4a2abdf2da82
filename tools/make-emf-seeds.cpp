// Records the seed metafiles of the EMF fuzz target (fuzz/corpus/emf) with our own
// recorder: small files, each built around one family of records, so that the fuzzer
// starts from every record kind the converter handles and mutates real layouts of them.
//   make-emf-seeds FOLDER
// The output is deterministic: running it again gives the same bytes.

#include "platform/Bitmap.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace folianth;
using namespace folianth::emf;

namespace {

using TCanvas = TMetafileCanvas;

// Scales a fixed ten-corner outline, given per 100 units of radius, with integer division that
// truncates toward zero. For r = 40 around (50, 50), the first corner is (50, 10) and the second
// is (58, 38), since 22*40/100 is 8 and -31*40/100 is -12. At most ten corners come out, whatever
// points asks for.
std::vector<TEmfPoint> Star(int cx, int cy, int r, int points) {
    std::vector<TEmfPoint> star;
    // Integer corners of a regular star without trigonometry: the same bytes on every
    // machine, whatever its libm.
    static const int unit[10][2] = {{0, -100}, {22, -31}, {95, -31}, {36, 12},   {59, 81},
                                    {0, 38},   {-59, 81}, {-36, 12}, {-95, -31}, {-22, -31}};
    for (int i = 0; i < points && i < 10; ++i)
        star.push_back({cx + unit[i][0] * r / 100, cy + unit[i][1] * r / 100});
    return star;
}

// Draws one short line per pen style, then a geometric dashed pen through the polyline records,
// then strokes with the white and null stock pens.
void Lines(TCanvas& c) {
    const std::uint32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                    PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    int y = 10;
    for (std::uint32_t style : styles) {
        // Width 1 + style and a colour scaled by style + 1 give each style its own pen. The stock
        // black pen is selected before the delete, so the pen freed is not the selected one.
        const std::uint32_t pen = c.CreatePen(style, 1 + int(style), 0x00203040 * (style + 1));
        c.SelectObject(pen);
        c.MoveTo(10, y);
        c.LineTo(190, y + 5);
        c.SelectObject(TCanvas::StockObject(BLACK_PEN));
        c.DeleteObject(pen);
        y += 12;
    }
    const std::uint32_t geometric = c.ExtCreatePen(PS_GEOMETRIC | PS_DASH, 6, 0x000000C0);
    c.SelectObject(geometric);
    c.Polyline({{10, 100}, {60, 140}, {110, 100}, {160, 140}});
    c.MoveTo(10, 150);
    c.PolylineTo({{40, 180}, {70, 150}, {100, 180}});
    c.PolyPolyline({{{120, 150}, {180, 190}}, {{120, 190}, {180, 150}, {150, 170}}});
    c.SelectObject(TCanvas::StockObject(WHITE_PEN));
    c.LineTo(5, 5);
    c.SelectObject(TCanvas::StockObject(NULL_PEN));
    c.LineTo(100, 5);
}

// Fills and outlines the closed shapes with one solid brush and pen. It ends with a frame drawn
// under the null brush, so only its outline shows.
void Shapes(TCanvas& c) {
    c.SelectObject(c.CreateSolidBrush(0x0080C0FF));
    c.SelectObject(c.CreatePen(PS_SOLID, 3, 0x00400000));
    c.Rectangle(10, 10, 60, 50);
    c.RoundRect(70, 10, 130, 50, 20, 12);
    c.Ellipse(140, 10, 190, 60);
    c.SetArcDirection(AD_CLOCKWISE);
    c.Arc(10, 70, 60, 120, {60, 95}, {35, 70});
    c.SetArcDirection(AD_COUNTERCLOCKWISE);
    c.Chord(70, 70, 130, 120, {130, 95}, {70, 95});
    c.Pie(140, 70, 190, 120, {190, 70}, {140, 70});
    c.MoveTo(10, 150);
    c.ArcTo(20, 130, 80, 190, {80, 160}, {20, 160});
    c.AngleArc(140, 160, 30, 15.0f, 250.0f);
    for (int i = 0; i < 10; ++i)
        c.SetPixel(100 + i * 3, 190, 0x000000FF);
    c.SelectObject(TCanvas::StockObject(NULL_BRUSH));
    c.Rectangle(5, 5, 195, 195);
}

// Walks the brush kinds: solid, two hatched, null, and a stock brush that is replaced before
// anything draws with it.
void Polygons(TCanvas& c) {
    c.SelectObject(c.CreateSolidBrush(0x00008000));
    c.SetPolyFillMode(ALTERNATE);
    c.Polygon(Star(50, 50, 40, 10));
    c.SetPolyFillMode(WINDING);
    c.SelectObject(c.CreateBrush(BS_HATCHED, 0x00800000, 3));
    c.PolyPolygon({Star(150, 50, 40, 10), {{110, 100}, {190, 100}, {150, 180}}});
    c.SelectObject(c.CreateBrush(BS_NULL, 0, 0));
    c.Polygon({{10, 110}, {90, 110}, {90, 190}, {10, 190}});
    c.SelectObject(TCanvas::StockObject(GRAY_BRUSH));
    // With an opaque background, the gaps of the last hatched brush take the background colour set
    // next rather than showing through.
    c.SetBkMode(OPAQUE);
    c.SetBkColor(0x00FFFF00);
    c.SelectObject(c.CreateBrush(BS_HATCHED, 0x000000FF, 5));
    c.Polygon({{20, 120}, {80, 120}, {50, 180}});
}

void Beziers(TCanvas& c) {
    c.SelectObject(c.CreatePen(PS_SOLID, 2, 0x00C00000));
    c.PolyBezier({{10, 100}, {40, 10}, {80, 190}, {110, 100}, {140, 10}, {170, 190}, {190, 100}});
    c.MoveTo(10, 150);
    c.PolyBezierTo({{50, 120}, {90, 180}, {120, 150}});
    // Each type byte describes the point at the same index. The last one closes the figure that
    // the MoveTo entry started at (190, 190).
    c.PolyDraw({{130, 150}, {150, 120}, {170, 180}, {190, 150}, {190, 190}, {130, 190}},
               {PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_MOVETO,
                std::uint8_t(PT_LINETO | PT_CLOSEFIGURE)});
    // Coordinates beyond 16 bits make the recorder write the 32-bit forms of the records.
    c.SetMapMode(MM_ANISOTROPIC);
    // A window of 200000 onto a viewport of 200 divides by 1000, so the large coordinates below
    // still land inside the 200-unit metafile: 190000 becomes 190.
    c.SetWindowExt(200000, 200000);
    c.SetViewportExt(200, 200);
    c.PolyBezier({{10000, 10000}, {70000, 190000}, {130000, 10000}, {190000, 190000}});
    c.MoveTo(100000, 100000);
    c.PolyBezierTo({{120000, 20000}, {150000, 20000}, {180000, 100000}});
    c.Polyline({{0, 0}, {100000, 5000}, {190000, 0}});
}

// Builds five paths and ends them differently: fill, stroke, stroke and fill, one discarded by
// AbortPath, and a closed arc that is stroked and filled.
void Paths(TCanvas& c) {
    c.SelectObject(c.CreateSolidBrush(0x00FF8000));
    c.SelectObject(c.CreatePen(PS_SOLID, 4, 0x00000080));
    c.BeginPath();
    c.MoveTo(10, 10);
    c.LineTo(90, 10);
    c.LineTo(50, 80);
    c.CloseFigure();
    c.Ellipse(20, 20, 80, 60);
    c.EndPath();
    c.FillPath();
    c.BeginPath();
    c.Rectangle(110, 10, 190, 80);
    c.PolyBezier({{110, 40}, {140, 0}, {160, 90}, {190, 40}});
    c.EndPath();
    c.StrokePath();
    c.BeginPath();
    c.Polygon(Star(50, 140, 40, 10));
    c.EndPath();
    c.StrokeAndFillPath();
    c.BeginPath();
    c.RoundRect(110, 110, 190, 190, 30, 30);
    // AbortPath throws the round rectangle away, so nothing is drawn for it and the next BeginPath
    // starts empty.
    c.AbortPath();
    c.BeginPath();
    c.Arc(110, 110, 190, 190, {190, 150}, {110, 150});
    c.CloseFigure();
    c.EndPath();
    c.StrokeAndFillPath();
}

// Clips with rectangles, with paths combined by copy and difference, and with region lists under
// each region mode, restoring saved states in between.
void Clipping(TCanvas& c) {
    c.SelectObject(c.CreateSolidBrush(0x000080FF));
    c.SaveDC();
    c.IntersectClipRect(20, 20, 120, 120);
    c.ExcludeClipRect(50, 50, 80, 80);
    c.Ellipse(0, 0, 150, 150);
    c.RestoreDC(-1);
    c.SaveDC();
    c.BeginPath();
    c.Ellipse(100, 100, 190, 190);
    c.EndPath();
    c.SelectClipPath(RGN_COPY);
    c.Rectangle(90, 90, 200, 200);
    c.BeginPath();
    c.Rectangle(130, 90, 160, 200);
    c.EndPath();
    c.SelectClipPath(RGN_DIFF);
    c.SelectObject(TCanvas::StockObject(BLACK_BRUSH));
    c.Rectangle(90, 90, 200, 200);
    // RestoreDC(-1) emptied the save stack, so the second SaveDC is instance 1 again and this
    // absolute restore returns to it.
    c.RestoreDC(1);
    c.SelectClipRegion({{10, 150, 60, 190}, {70, 150, 90, 190}}, RGN_COPY);
    c.Rectangle(0, 140, 100, 200);
    c.SelectClipRegion({{0, 0, 40, 200}}, RGN_AND);
    c.SelectClipRegion({{150, 0, 200, 40}}, RGN_OR);
    c.SelectClipRegion({{160, 10, 170, 20}}, RGN_XOR);
    c.Rectangle(0, 0, 200, 200);
    c.SelectClipRegion({}, RGN_COPY);
    c.Rectangle(95, 95, 105, 105);
}

void Regions(TCanvas& c) {
    const std::uint32_t red = c.CreateSolidBrush(0x000000FF);
    const std::uint32_t blue = c.CreateSolidBrush(0x00FF0000);
    c.FillRegion({{10, 10, 90, 30}, {10, 30, 40, 90}, {60, 30, 90, 90}}, red);
    c.FillRegion({{110, 110, 190, 190}}, blue);
    c.FillRegion({{100, 10, 110, 20}}, TCanvas::StockObject(DKGRAY_BRUSH));
    std::vector<std::array<std::int32_t, 4>> comb;
    for (int i = 0; i < 12; ++i)
        comb.push_back({10 + i * 8, 120, 14 + i * 8, 190});
    c.SelectClipRegion(comb, RGN_COPY);
    c.SelectObject(blue);
    c.Rectangle(0, 100, 110, 200);
    c.DeleteObject(red);
}

// Draws the same rectangle under each fixed metric mode, then under isotropic and anisotropic
// scaling changed by the Scale calls, and ends back in MM_TEXT.
void Mapping(TCanvas& c) {
    c.SelectObject(c.CreatePen(PS_SOLID, 2, 0x00006000));
    const std::uint32_t modes[] = {MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS};
    int at = 1;
    for (std::uint32_t mode : modes) {
        c.SetMapMode(mode);
        // The viewport origin moves 30 units per mode, from 30 to 150, so the five rectangles
        // start side by side.
        c.SetViewportOrg(at * 30, 100);
        c.Rectangle(0, 0, 200, -200);
        ++at;
    }
    c.SetMapMode(MM_ISOTROPIC);
    c.SetWindowOrg(-50, -50);
    c.SetWindowExt(100, 50);
    c.SetViewportOrg(0, 0);
    c.SetViewportExt(200, 200);
    c.Ellipse(-40, -40, 40, 40);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(200, -100);
    // The Scale calls multiply each extent by num/den. The window becomes 100*3/2 = 150 by 100*1/1
    // = 100, and the viewport 200*1/2 = 100 by -100*2/1 = -200.
    c.ScaleWindowExt(3, 2, 1, 1);
    c.ScaleViewportExt(1, 2, 2, 1);
    c.Polyline({{0, 0}, {50, 50}, {100, -50}});
    c.SetMapMode(MM_TEXT);
    c.LineTo(190, 190);
}

// Sets the world transform, then modifies it by left multiply, right multiply, identity and set,
// and ends with a mapping mode on top of the mirror.
void Transforms(TCanvas& c) {
    c.SelectObject(c.CreateSolidBrush(0x00C0C000));
    // These are the cosine and sine of 30 degrees with an offset of (100, 20): a rotation followed
    // by a move.
    const float turn[6] = {0.866f, 0.5f, -0.5f, 0.866f, 100.0f, 20.0f};
    c.SetWorldTransform(turn);
    c.Rectangle(0, 0, 80, 40);
    const float shear[6] = {1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f};
    c.ModifyWorldTransform(shear, MWT_LEFTMULTIPLY);
    c.Ellipse(0, 60, 80, 100);
    const float scale[6] = {0.5f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f};
    c.ModifyWorldTransform(scale, MWT_RIGHTMULTIPLY);
    c.Polygon({{0, 0}, {60, -20}, {30, -40}});
    // MWT_IDENTITY resets the transform and ignores the matrix passed, so scale only fills the
    // argument.
    c.ModifyWorldTransform(scale, MWT_IDENTITY);
    // The mirror maps x to 200 - x, so the path rectangle at x 10..60 lands at x 140..190.
    const float mirror[6] = {-1.0f, 0.0f, 0.0f, 1.0f, 200.0f, 0.0f};
    c.ModifyWorldTransform(mirror, MWT_SET);
    c.BeginPath();
    c.Rectangle(10, 150, 60, 190);
    c.EndPath();
    c.StrokeAndFillPath();
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(10, 10);
    c.SetViewportExt(20, 20);
    c.RoundRect(10, 10, 40, 40, 5, 5);
}

// Nests saved states three deep and restores them by relative and absolute index. By the time the
// pen and brush are deleted, the state from before they were selected is back.
void State(TCanvas& c) {
    const std::uint32_t pen = c.CreatePen(PS_DASH, 1, 0x000000FF);
    const std::uint32_t brush = c.CreateSolidBrush(0x0000FF00);
    c.SetBkMode(OPAQUE);
    c.SetBkColor(0x00C0C0C0);
    c.SetMiterLimit(4.0f);
    c.SetStretchBltMode(3);
    c.SaveDC();
    c.SelectObject(pen);
    c.SelectObject(brush);
    c.SetBkMode(TRANSPARENT);
    c.SaveDC();
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(1, 1);
    c.SetViewportExt(2, 2);
    c.IntersectClipRect(0, 0, 60, 60);
    c.SaveDC();
    c.SetPolyFillMode(WINDING);
    c.Rectangle(10, 10, 90, 90);
    // -2 restores the state of the second SaveDC, taken after the pen and brush were selected. The
    // mapping and clip are dropped, and only the first saved state remains.
    c.RestoreDC(-2);
    c.Rectangle(20, 20, 120, 120);
    c.SaveDC();
    c.SaveDC();
    // After two more saves the stack holds three states. Absolute 2 restores the second and leaves
    // the first, from before the pen and brush were selected, for RestoreDC(-1) below.
    c.RestoreDC(2);
    c.Ellipse(100, 100, 190, 190);
    c.RestoreDC(-1);
    c.MoveTo(0, 199);
    c.LineTo(199, 0);
    c.DeleteObject(pen);
    c.DeleteObject(brush);
}

void Text(TCanvas& c) {
    TLogFont font;
    font.Height = -16;
    const std::uint32_t arial = c.CreateFont(font);
    c.SelectObject(arial);
    c.SetTextColor(0x00000080);
    c.ExtTextOut(10, 10, 0, u"Folianth");
    c.SetTextAlign(TA_BASELINE | TA_CENTER);
    c.ExtTextOut(100, 40, 0, u"centred", {8, 8, 8, 8, 8, 8, 8});
    c.SetTextAlign(TA_BOTTOM | TA_RIGHT | TA_UPDATECP);
    c.MoveTo(190, 70);
    // With TA_UPDATECP the given (0, 0) is ignored, and the text is placed at the current position
    // (190, 70) set by MoveTo.
    c.ExtTextOut(0, 0, 0, u"\u00e9t\u00e9 \u20ac");
    c.SetTextAlign(TA_TOP | TA_LEFT);
    TLogFont turned = font;
    // Escapement and orientation are in tenths of a degree, so 450 is the 45 degrees the string
    // shows.
    turned.Escapement = turned.Orientation = 450;
    turned.Weight = 700;
    turned.Italic = turned.Underline = 1;
    turned.FaceName = u"Times New Roman";
    c.SelectObject(c.CreateFont(turned));
    c.SetBkMode(OPAQUE);
    c.SetBkColor(0x0000FFFF);
    c.ExtTextOut(20, 180, ETO_OPAQUE, u"45\u00b0");
    TLogFont cjk = font;
    cjk.CharSet = 134;
    cjk.FaceName = u"SimSun";
    cjk.StrikeOut = 1;
    c.SelectObject(c.CreateFont(cjk));
    // ETO_PDY takes an x and a y advance per character, so two characters need four values.
    c.ExtTextOut(100, 120, ETO_PDY, u"\u4e2d\u6587", {16, 2, 16, -2});
    c.SelectObject(TCanvas::StockObject(ANSI_VAR_FONT));
    c.ExtTextOut(100, 160, ETO_CLIPPED, u"stock");
    c.SelectObject(TCanvas::StockObject(SYSTEM_FONT));
    c.DeleteObject(arial);
}

// Stretches a 24-bit gradient and a 1-bit checker with a changed palette, flipped and with a
// raster operation, then draws the gradient under a quarter turn.
void Bitmaps(TCanvas& c) {
    TBitmap colour(12, 8, TPixelFormat::pf24bit);
    for (int y = 0; y < colour.Height(); ++y)
        for (int x = 0; x < colour.Width(); ++x)
            colour.SetPixel(x, y, RGBColor(std::uint8_t(x * 20), std::uint8_t(y * 30), 128));
    c.StretchDIBits(10, 10, 120, 80, colour);
    TBitmap mono(16, 16, TPixelFormat::pf1bit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            mono.SetPixel(x, y, (x / 4 + y / 4) % 2 ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0));
    mono.SetPaletteEntry(0, RGBColor(0, 0, 160));
    c.StretchDIBits(140, 10, 50, 50, mono);
    c.StretchDIBits(140, 190, 50, -50, mono, 0x008800C6); // flipped, SRCAND
    const float turn[6] = {0.0f, 1.0f, -1.0f, 0.0f, 120.0f, 100.0f};
    c.SetWorldTransform(turn);
    c.StretchDIBits(0, 0, 60, 40, colour);
}

void Objects(TCanvas& c) {
    // Fill the object table, free slots in the middle and have them handed out again, and
    // select stock objects of every kind.
    std::vector<std::uint32_t> made;
    for (int i = 0; i < 12; ++i)
        made.push_back(i % 2 ? c.CreateSolidBrush(0x00101010 * std::uint32_t(i))
                             : c.CreatePen(PS_SOLID, i, 0x00080808 * std::uint32_t(i)));
    // Deletes entries 0, 3, 6 and 9, freeing slots between live objects for the pens created next.
    for (int i = 0; i < 12; i += 3)
        c.DeleteObject(made[std::size_t(i)]);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t pen = c.CreatePen(PS_DOT, 1, 0x00FF0000);
        c.SelectObject(pen);
        c.SelectObject(made[1 + std::size_t(i) * 2]);
        c.Rectangle(10 + i * 45, 10, 50 + i * 45, 50);
    }
    const std::uint32_t stock[] = {WHITE_BRUSH, LTGRAY_BRUSH,   GRAY_BRUSH, DKGRAY_BRUSH,
                                   BLACK_BRUSH, NULL_BRUSH,     WHITE_PEN,  BLACK_PEN,
                                   NULL_PEN,    DEFAULT_PALETTE};
    int x = 10;
    for (std::uint32_t s : stock) {
        c.SelectObject(TCanvas::StockObject(s));
        c.Ellipse(x, 100, x + 16, 116);
        x += 18;
    }
    c.Comment({'F', 'o', 'l', 'i', 'a', 'n', 't', 'h', 0, 1, 2, 3});
    c.Comment({});
}

void Mixed(TCanvas& c) {
    // A little of everything in one file, so that mutations can move records of one
    // family into the state another left behind.
    c.SaveDC();
    // A window of 400 onto a viewport of 200 halves every coordinate, so the star of radius 180
    // around (200, 200) fits the 200-unit frame.
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(400, 400);
    c.SetViewportExt(200, 200);
    c.SelectObject(c.CreateBrush(BS_HATCHED, 0x00008080, 1));
    c.BeginPath();
    c.Polygon(Star(200, 200, 180, 10));
    c.EndPath();
    c.SelectClipPath(RGN_COPY);
    c.SelectObject(c.CreatePen(PS_DASHDOT, 3, 0x00800080));
    c.Ellipse(20, 20, 380, 380);
    // Restoring drops the path clip, the mapping mode and the brush and pen selected since the
    // save, so the text and region after it use plain units.
    c.RestoreDC(-1);
    TLogFont font;
    font.Height = 20;
    c.SelectObject(c.CreateFont(font));
    c.ExtTextOut(5, 170, 0, u"mixed");
    c.FillRegion({{150, 150, 190, 190}}, TCanvas::StockObject(BLACK_BRUSH));
    c.AngleArc(100, 100, 50, 0.0f, -270.0f);
    c.PolyBezierTo({{120, 20}, {180, 20}, {190, 60}});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-emf-seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::pair<const char*, std::function<void(TCanvas&)>>> seeds = {
        {"lines", Lines},     {"shapes", Shapes},   {"polygons", Polygons},
        {"beziers", Beziers}, {"paths", Paths},     {"clipping", Clipping},
        {"regions", Regions}, {"mapping", Mapping}, {"transforms", Transforms},
        {"state", State},     {"text", Text},       {"bitmaps", Bitmaps},
        {"objects", Objects}, {"mixed", Mixed},
    };
    try {
        for (const auto& [name, draw] : seeds) {
            TMetafile metafile(200, 200);
            {
                // The canvas is destroyed at the closing brace, before SaveToFile, so the
                // recording is finished when the file is written.
                TMetafileCanvas canvas(metafile);
                draw(canvas);
            }
            metafile.SaveToFile(dir + "/" + name + ".emf");
        }
        // The smallest metafile there is: header and end record.
        TMetafile empty(1, 1);
        { TMetafileCanvas canvas(empty); }
        empty.SaveToFile(dir + "/empty.emf");
    } catch (const Exception& e) {
        std::fprintf(stderr, "make-emf-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
