// The converter's frame: loading, the record loop, the dispatch with its text-mode and
// path-bracket rules, the mapping from logical units to page units, and colour emission.
//
// Notation of the mapping. A record's point (x, y) is in logical units. The window and
// viewport (the mapping mode's part) take it to view units, the world transform
// W = [M11 M12; M21 M22] + (Dx, Dy) takes view units to device pixels of the reference
// device, and FXScale, FYScale (page units per pixel) take pixels to page units:
//     page = (W · view(x, y)) × scale,
// the world translation being kept already scaled (FWorldDX = Dx × FXScale).

#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/EmfText.h"

#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"
#include "platform/Metafile.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace folianth {

using namespace emf;

namespace {

// The 20 fixed entries of the system's default palette, as 0x00BBGGRR.
constexpr TColorRef DefaultPalette[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Page values beyond any page are held at this size: a metafile's extreme values would
// otherwise become numbers that PDF readers cannot hold.
constexpr double PageLimit = 1e9;

} // namespace

double Bounded(double value) {
    return std::clamp(value, -PageLimit, PageLimit);
}

namespace {

bool IsTextRecord(std::uint32_t type) {
    return type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW || type == EMR_SMALLTEXTOUT;
}

// Records that leave the page's fill colour holding the text colour: the state changes that
// come between the pieces of one line of text.
bool KeepsTextMode(std::uint32_t type) {
    switch (type) {
    case EMR_SETBKMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_MOVETOEX:
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_DELETEOBJECT:
    case EMR_BITBLT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_SMALLTEXTOUT:
        return true;
    default:
        return false;
    }
}

} // namespace

TEMWParser::TEMWParser(TPDFPage& page)
    : FPage(page),
      FXScale(double(page.Document().Resolution()) / TMetafile::ReferencePixelsPerInch),
      FYScale(double(page.Document().Resolution()) / TMetafile::ReferencePixelsPerInch) {
    ResetState();
}

TEMWParser::~TEMWParser() = default;

void TEMWParser::LoadMetafile(const TEmfReader& metafile) {
    FOwnedReader.reset();
    FOwnedBytes.clear();
    FEmf = &metafile;
}

void TEMWParser::LoadMetafile(std::vector<std::uint8_t> bytes) {
    FEmf = nullptr;
    FOwnedReader.reset();
    FOwnedBytes = std::move(bytes);
    FOwnedReader = std::make_unique<TEmfReader>(FOwnedBytes);
    FEmf = FOwnedReader.get();
}

const TEmfReader& TEMWParser::Metafile() const {
    if (!FEmf) throw Exception("No metafile loaded");
    return *FEmf;
}

TPointL TEMWParser::GetMetafileSize() const {
    const TRectL& bounds = Metafile().Header().Bounds;
    const auto extent = [](std::int32_t edge, double scale) {
        // Halves go to the even integer, as the processor rounds by default.
        return std::int32_t(std::nearbyint(edge * scale)) + 1;
    };
    return {extent(bounds.Right, FXScale), extent(bounds.Bottom, FYScale)};
}

void TEMWParser::ResetState() {
    FPairedRecord = nullptr;
    FMapMode = MM_TEXT;
    FWindowOrg = FViewportOrg = {};
    FWindowExt = FViewportExt = {};
    FScaleWindow = FScaleViewport = {};
    FWorldM11 = FWorldM22 = 1;
    FWorldM12 = FWorldM21 = FWorldDX = FWorldDY = 0;
    FCurrentPos = {};
    FAlternateFill = true;
    FBkOpaque = true;
    FTextColor = 0;
    FBkColor = 0xFFFFFF; // the screen's background
    FPenColor = FBrushColor = 0;
    FPenStyle = PS_SOLID;
    FPenWidth = 0;
    FPenDash.clear();
    FLineCap = 1;
    FLineJoin = 0;
    FFont = FDC.State().Font;
    FTextVAlign = FTextHAlign = 0;
    FUpdateCP = false;
    FClipPushed = FClipRectValid = false;
    FClipCount = 0;
    FClipRect = {};
    FArcCCW = true;
    FLastFillColor = 0;
    FInText = FInPath = FNullBrush = false;
    FStateDirty = true;
}

void TEMWParser::Execute() {
    const TEmfReader& metafile = Metafile();
    FDC = TMirrorDC(metafile.Header().Handles);
    ResetState();
    FRecordCount = 0;
    FPage.SetHorizontalScaling(100);
    FPage.SetCharacterSpacing(0);
    FPage.SetWordSpacing(0);
    FPage.SetLineCap(1);
    metafile.ForEach([this](const TEmfRecord& record) { PlayRecord(record); });
    FDC = TMirrorDC();
    FPage.SetBaselineMode(false);
    FPage.SetHorizontalScaling(100);
    FPage.SetCharacterSpacing(0);
    FPage.SetWordSpacing(0);
}

void TEMWParser::PlayRecord(const TEmfRecord& record) {
    ++FRecordCount;
    try {
        Dispatch(record);
    } catch (const std::exception&) {
        // A record that cannot be read or drawn costs only its own output; the state keeps
        // what its handler changed before the error.
    }
}

void TEMWParser::Dispatch(const TEmfRecord& r) {
    if (FPairedRecord) {
        const bool paired = r.Bytes().data() == FPairedRecord;
        FPairedRecord = nullptr;
        if (paired) return;
    }
    const std::uint32_t type = r.Type();
    if (FInPath && IsTextRecord(type)) return; // no text inside a path bracket
    if (FInText && !KeepsTextMode(type)) SetTextMode(false);
    if (IsTextRecord(type) && !FInText) SetTextMode(true);

    switch (type) {
    case EMR_POLYBEZIER:
        return PolyBezier(r, false);
    case EMR_POLYBEZIER16:
        return PolyBezier(r, true);
    case EMR_POLYGON:
        return Polygon(r, false);
    case EMR_POLYGON16:
        return Polygon(r, true);
    case EMR_POLYLINE:
        return Polyline(r, false);
    case EMR_POLYLINE16:
        return Polyline(r, true);
    case EMR_POLYBEZIERTO:
        return PolyBezierTo(r, false);
    case EMR_POLYBEZIERTO16:
        return PolyBezierTo(r, true);
    case EMR_POLYLINETO:
        return PolylineTo(r, false);
    case EMR_POLYLINETO16:
        return PolylineTo(r, true);
    case EMR_POLYPOLYLINE:
        return PolyPolyline(r, false);
    case EMR_POLYPOLYLINE16:
        return PolyPolyline(r, true);
    case EMR_POLYPOLYGON:
        return PolyPolygon(r, false);
    case EMR_POLYPOLYGON16:
        return PolyPolygon(r, true);
    case EMR_POLYDRAW:
        return PolyDraw(r, false);
    case EMR_POLYDRAW16:
        return PolyDraw(r, true);
    case EMR_SETWINDOWEXTEX:
        return SetWindowExtEx(r);
    case EMR_SETWINDOWORGEX:
        return SetWindowOrgEx(r);
    case EMR_SETVIEWPORTEXTEX:
        return SetViewportExtEx(r);
    case EMR_SETVIEWPORTORGEX:
        return SetViewportOrgEx(r);
    case EMR_SETPIXELV:
        return SetPixelV(r);
    case EMR_SETMAPMODE:
        return SetMapMode(r);
    case EMR_SETBKMODE:
        return SetBkMode(r);
    case EMR_SETPOLYFILLMODE:
        return SetPolyFillMode(r);
    case EMR_SETSTRETCHBLTMODE:
        return SetStretchBltMode(r);
    case EMR_SETTEXTALIGN:
        return SetTextAlign(r);
    case EMR_SETTEXTCOLOR:
        return SetTextColor(r);
    case EMR_SETBKCOLOR:
        return SetBkColor(r);
    case EMR_MOVETOEX:
        return MoveToEx(r);
    case EMR_INTERSECTCLIPRECT:
        return IntersectClipRect(r);
    case EMR_SCALEVIEWPORTEXTEX:
        return ScaleViewportExtEx(r);
    case EMR_SCALEWINDOWEXTEX:
        return ScaleWindowExtEx(r);
    case EMR_SAVEDC:
        return SaveDC(r);
    case EMR_RESTOREDC:
        return RestoreDC(r);
    case EMR_SETWORLDTRANSFORM:
        return SetWorldTransform(r);
    case EMR_MODIFYWORLDTRANSFORM:
        return ModifyWorldTransform(r);
    case EMR_SELECTOBJECT:
        return SelectObject(r);
    case EMR_CREATEPEN:
        return CreatePen(r);
    case EMR_EXTCREATEPEN:
        return ExtCreatePen(r);
    case EMR_CREATEBRUSHINDIRECT:
        return CreateBrushIndirect(r);
    case EMR_EXTCREATEFONTINDIRECTW:
        return ExtCreateFontIndirectW(r);
    case EMR_DELETEOBJECT:
        return DeleteObject(r);
    case EMR_ANGLEARC:
        return AngleArc(r);
    case EMR_ELLIPSE:
        return Ellipse(r);
    case EMR_RECTANGLE:
        return Rectangle(r);
    case EMR_ROUNDRECT:
        return RoundRect(r);
    case EMR_ARC:
        return Arc(r);
    case EMR_CHORD:
        return Chord(r);
    case EMR_PIE:
        return Pie(r);
    case EMR_LINETO:
        return LineTo(r);
    case EMR_ARCTO:
        return ArcTo(r);
    case EMR_SETARCDIRECTION:
        return SetArcDirection(r);
    case EMR_BEGINPATH:
        return BeginPath();
    case EMR_ENDPATH:
        return EndPath();
    case EMR_CLOSEFIGURE:
        return CloseFigure();
    case EMR_FILLPATH:
        return FillPath();
    case EMR_STROKEANDFILLPATH:
        return StrokeAndFillPath();
    case EMR_STROKEPATH:
        return StrokePath();
    case EMR_SELECTCLIPPATH:
        return SelectClipPath();
    case EMR_ABORTPATH:
        return AbortPath();
    case EMR_FILLRGN:
        return FillRgn(r);
    case EMR_EXTSELECTCLIPRGN:
        return ExtSelectClipRgn(r);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_SMALLTEXTOUT:
        return TEmfTextOut(*this).Play(r);
    case EMR_BITBLT:
        return BitBlt(r);
    case EMR_STRETCHBLT:
        return StretchBlt(r);
    case EMR_MASKBLT:
        return BitBlt(r);
    case EMR_SETDIBITSTODEVICE:
        return SetDIBitsToDevice(r);
    case EMR_STRETCHDIBITS:
        return StretchDIBits(r);
    case EMR_ALPHABLEND:
        return AlphaBlend(r);
    case EMR_TRANSPARENTBLT:
        return TransparentBlt(r);
    // EMR_EXCLUDECLIPRECT, EMR_SETMITERLIMIT and EMR_SETTEXTJUSTIFICATION are accepted
    // without effect, and every other type is ignored.
    default:
        return;
    }
}

// Entering only notes that the page's fill colour is about to hold the text colour (the
// text handlers emit it); leaving gives fills the brush colour back.
void TEMWParser::SetTextMode(bool on) {
    FInText = on;
    if (!on) EmitFillFromBrush(false);
}

// --- mapping ---------------------------------------------------------------------------------

double TEMWParser::ViewX(double x) const {
    if (FScaleWindow.Active) x = x * FScaleWindow.XDenom / FScaleWindow.XNum;
    if (FMapMode == MM_ISOTROPIC || FMapMode == MM_ANISOTROPIC)
        x = (x - FWindowOrg.X) * FViewportExt.X / FWindowExt.X + FViewportOrg.X;
    else
        x += FViewportOrg.X; // the window origin and the extents play no part here
    if (FScaleViewport.Active) x = x * FScaleViewport.XNum / FScaleViewport.XDenom;
    return x;
}

double TEMWParser::ViewY(double y) const {
    if (FScaleWindow.Active) y = y * FScaleWindow.YDenom / FScaleWindow.YNum;
    if (FMapMode == MM_ISOTROPIC || FMapMode == MM_ANISOTROPIC)
        y = (y - FWindowOrg.Y) * FViewportExt.Y / FWindowExt.Y + FViewportOrg.Y;
    else
        y += FViewportOrg.Y;
    if (FScaleViewport.Active) y = y * FScaleViewport.YNum / FScaleViewport.YDenom;
    return y;
}

// The whole affine world transform applies, rotation and shear included: with only its
// scale and translation, rotated and sheared drawings land in plainly wrong places.
double TEMWParser::MapX(double x, double y) const {
    return Bounded((ViewX(x) * FWorldM11 + ViewY(y) * FWorldM21) * FXScale + FWorldDX);
}

double TEMWParser::MapY(double x, double y) const {
    return Bounded((ViewX(x) * FWorldM12 + ViewY(y) * FWorldM22) * FYScale + FWorldDY);
}

double TEMWParser::SizeX(double v) const {
    return Bounded(v * FXScale);
}

double TEMWParser::SizeY(double v) const {
    return Bounded(v * FYScale);
}

TExtPoint TEMWParser::Map(const TPointL& p) const {
    return {MapX(p.X, p.Y), MapY(p.X, p.Y)};
}

double TEMWParser::XSizeScale() const {
    return FMapMode == MM_TEXT ? 1 : std::fabs(double(FViewportExt.X) / FWindowExt.X);
}

double TEMWParser::YSizeScale() const {
    return FMapMode == MM_TEXT ? 1 : std::fabs(double(FViewportExt.Y) / FWindowExt.Y);
}

// How much the world transform widens a line: its scale where it only scales, else the
// square root of its area factor. A mirroring transform (negative M11) or a turn by a
// right angle (M11 = 0) would otherwise give a negative or vanishing line width.
double TEMWParser::WorldLineScale() const {
    if (FWorldM12 == 0 && FWorldM21 == 0) return std::fabs(FWorldM11);
    return std::sqrt(std::fabs(FWorldM11 * FWorldM22 - FWorldM12 * FWorldM21));
}

// --- colours ---------------------------------------------------------------------------------

TColorRef TEMWParser::ResolvePalette(TColorRef colour) {
    if ((colour & 0xFFFFFF00u) == 0x01000000u && (colour & 0xFF) < 20)
        return DefaultPalette[colour & 0xFF];
    return colour;
}

void TEMWParser::EmitFill(TColorRef colour) {
    FLastFillColor = colour;
    FPage.SetRGBFillColor((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          ((colour >> 16) & 0xFF) / 255.0);
}

void TEMWParser::EmitFillFromBrush(bool force) {
    const TColorRef colour = ResolvePalette(FBrushColor);
    if (colour == FLastFillColor && !force) return;
    EmitFill(colour);
}

void TEMWParser::EmitLineWidth() {
    FPage.SetLineWidth(Bounded(FXScale * FPenWidth));
}

void TEMWParser::EmitStrokeFromPen() {
    const TColorRef colour = ResolvePalette(FPenColor);
    FPage.SetRGBStrokeColor((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                            ((colour >> 16) & 0xFF) / 255.0);
}

} // namespace folianth
