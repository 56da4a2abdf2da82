// The recording canvas: each drawing call becomes the record the system's metafile device
// context writes for it. Alongside the records the canvas keeps the part of the device
// state that decides where things land on the device (mapping, graphics mode, current
// position, text alignment, font height) so that every record and the header can carry
// bounds in device pixels.

#include "platform/Metafile.h"

#include "platform/EmfFormat.h"
#include "platform/EmfMapping.h"
#include "platform/EmfRecords.h"
#include "platform/EmfWriter.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

namespace folianth {

using emf::TBoxL;
using emf::TDeviceBox;
using emf::TRecordBuilder;

namespace {

// The system font's height, and the size the system picks for a font of height 0.
constexpr std::int32_t DefaultFontHeight = 16;
// Stock objects run from WHITE_BRUSH to DC_PEN.
constexpr std::uint32_t LastStockObject = 19;
// Hundredths of a millimetre per pixel of the reference device.
constexpr double HundredthsMmPerPixel = 2540.0 / TMetafile::ReferencePixelsPerInch;

// Selecting one of these stock fonts resets the height the text boxes use to DefaultFontHeight;
// other stock objects leave it as it was.
bool IsStockFont(std::uint32_t stock) {
    switch (stock) {
    case emf::OEM_FIXED_FONT:
    case emf::ANSI_FIXED_FONT:
    case emf::ANSI_VAR_FONT:
    case emf::SYSTEM_FONT:
    case emf::DEVICE_DEFAULT_FONT:
    case emf::SYSTEM_FIXED_FONT:
    case emf::DEFAULT_GUI_FONT:
        return true;
    default:
        return false;
    }
}

// Throws before any record is built, so a refused call leaves the metafile unchanged.
void RequirePoints(bool valid, const char* call) {
    if (!valid) throw Exception(std::string(call) + ": wrong number of points");
}

// Needs at least one figure and no figure without points; a figure of a single point passes.
bool AllFiguresDrawn(const std::vector<std::vector<TEmfPoint>>& figures) {
    return !figures.empty() && std::none_of(figures.begin(), figures.end(),
                                            [](const auto& figure) { return figure.empty(); });
}

// Where the ray from the centre of `box`'s ellipse towards `towards` meets the ellipse:
// the end of an arc.
TEmfPoint RadialPoint(const TBoxL& box, TEmfPoint towards) {
    // Example: box (0, 0, 100, 50) towards (100, 50): centre (50, 25), semi-axes 50 and 25, dx 50,
    // dy 25, hypot(1, 1) = 1.414, t = 0.707, so the end is (85, 43).
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    const double a = (box.Right - box.Left) / 2.0, b = (box.Bottom - box.Top) / 2.0;
    const double dx = towards.X - cx, dy = towards.Y - cy;
    // A flat box, or a ray that starts and ends at the centre, has no direction to follow, so the
    // centre itself is returned.
    if (a == 0 || b == 0 || (dx == 0 && dy == 0))
        return {std::int32_t(std::lround(cx)), std::int32_t(std::lround(cy))};
    const double t = 1 / std::hypot(dx / a, dy / b);
    return {std::int32_t(std::lround(cx + t * dx)), std::int32_t(std::lround(cy + t * dy))};
}

// The height the recorder takes for a font: cell and character heights alike.
double FontBoxHeight(std::int32_t fontHeight) {
    // Height 0 takes the default size; a negative (character) height and a positive (cell) height
    // both count by their magnitude, so -12 and 12 both give 12.
    return fontHeight == 0 ? DefaultFontHeight : std::fabs(double(fontHeight));
}

// Each character advances by half the box height, at least 1: height -24 gives 12, height 1 gives
// 0.5, truncated to 0 and raised to 1. With pdy each advance is followed by a zero y advance,
// giving the two entries per character that RequireAdvances expects.
std::vector<std::int32_t> DefaultAdvances(std::size_t chars, bool pdy, std::int32_t fontHeight) {
    const auto advance = std::max<std::int32_t>(1, std::int32_t(FontBoxHeight(fontHeight) / 2));
    std::vector<std::int32_t> dx;
    for (std::size_t i = 0; i < chars; ++i) {
        dx.push_back(advance);
        if (pdy) dx.push_back(0);
    }
    return dx;
}

// The state setters that take one 32-bit value share this record form; PairRecord and ScaleRecord
// cover the two- and four-value ones.
std::vector<std::uint8_t> ValueRecord(std::uint32_t type, std::uint32_t value) {
    return TRecordBuilder(type).U32(value).Take();
}

std::vector<std::uint8_t> PairRecord(std::uint32_t type, std::int32_t x, std::int32_t y) {
    return TRecordBuilder(type).I32(x).I32(y).Take();
}

std::vector<std::uint8_t> ScaleRecord(std::uint32_t type, std::int32_t xNum, std::int32_t xDenom,
                                      std::int32_t yNum, std::int32_t yDenom) {
    return TRecordBuilder(type).I32(xNum).I32(xDenom).I32(yNum).I32(yDenom).Take();
}

// Keeps the M11, M12, M21, M22, Dx, Dy order for the mapping's transform.
emf::TXForm ToXForm(const float (&x)[6]) {
    return {x[0], x[1], x[2], x[3], x[4], x[5]};
}

// The six values go to the record as 32-bit floats in the order the format's XFORM holds them.
TRecordBuilder& PutXForm(TRecordBuilder& record, const float (&x)[6]) {
    for (float value : x)
        record.F32(value);
    return record;
}

} // namespace

// The mirrored device state: Dc is the live state and Saved is the SaveDC stack, while InPath and
// Path collect the box of what a path bracket draws until a fill, stroke or clip uses it.
struct TMetafileCanvas::TDeviceState {
    // What SaveDC keeps and RestoreDC brings back.
    struct TValues {
        emf::TDeviceMapping Mapping;
        bool Advanced = false; // the advanced graphics mode
        // The selected font's height in logical units, as given to CreateFont; only the text boxes
        // read it.
        std::int32_t FontHeight = DefaultFontHeight;
        std::uint32_t TextAlign = emf::TA_LEFT | emf::TA_TOP;
        // The current position in logical units, moved by MoveTo, LineTo and the calls that draw
        // from it, which also add it to their boxes.
        TEmfPoint Position;
    };
    TValues Dc;
    // SaveDC pushes, and RestoreDC cuts the stack back to the level it restores; index 0 is the
    // first save.
    std::vector<TValues> Saved;
    // While InPath is set, Draw grows Path instead of the header's bounds.
    bool InPath = false;
    TDeviceBox Path;
    // The height of the font created in each slot that holds one.
    std::map<std::uint32_t, std::int32_t> FontHeights;

    // Every bound goes through the mapping in force at the time of the call, so a point lands
    // where the device would put it then.
    void Add(TDeviceBox& box, double x, double y) const { box.Add(Dc.Mapping.ToDevice(x, y)); }
    // No points give an empty box; the callers that need points check for them first.
    TDeviceBox Box(const std::vector<TEmfPoint>& points) const {
        TDeviceBox box;
        for (const TEmfPoint& p : points)
            Add(box, p.X, p.Y);
        return box;
    }
    // All four corners: under a rotating world transform two would not bound the box.
    TDeviceBox Box(double left, double top, double right, double bottom) const {
        TDeviceBox box;
        Add(box, left, top);
        Add(box, right, top);
        Add(box, left, bottom);
        Add(box, right, bottom);
        return box;
    }
    TDeviceBox Box(const TBoxL& b) const { return Box(b.Left, b.Top, b.Right, b.Bottom); }
    // For calls that draw from the current position, that point joins the box, since the first
    // segment starts there.
    TDeviceBox WithPosition(TDeviceBox box) const {
        Add(box, Dc.Position.X, Dc.Position.Y);
        return box;
    }
    // Reads Dc.Advanced at the time of the call, so the same rectangle drawn before and after the
    // first world transform call is recorded with different right and bottom edges.
    TBoxL ShapeBox(std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom) const {
        return emf::ShapeBox(left, top, right, bottom, Dc.Advanced);
    }
    // The box text drawn at (x, y) with these advances covers: laid out by the text
    // alignment in a cell as high as the font, the ascent taken as four fifths of it.
    TDeviceBox TextBox(std::int32_t x, std::int32_t y, const std::vector<std::int32_t>& dx,
                       bool pdy) const;
    // The pixels a bit-block transfer covers: its destination is mapped to the device and
    // covers the pixels from its near edges up to, not including, its far ones. The far
    // edges therefore come one device pixel inwards, however many pixels a logical unit
    // spans: one logical unit inwards would leave a transfer in a scaled mapping a pixel
    // wider than its rectangle.
    TDeviceBox BltBox(const TBltArea& dest) const {
        // Example: at 4 device pixels per logical unit and width 10, the step from (X, Y) to (X +
        // 1, Y) is 4 pixels long, so pixel = min(10, 0.25) = 0.25 and the right edge is X + 9.75,
        // one device pixel in. A unit under a pixel wide is capped by the extent itself, and a
        // negative extent pulls the edge the other way.
        const auto inward = [&](std::int32_t extent, double ux, double uy) {
            // A zero extent has no far edge to pull in.
            if (extent == 0) return 0.0;
            const emf::TDevicePoint a = Dc.Mapping.ToDevice(dest.X, dest.Y);
            const emf::TDevicePoint b = Dc.Mapping.ToDevice(dest.X + ux, dest.Y + uy);
            const double pixelsPerUnit = std::hypot(b.X - a.X, b.Y - a.Y);
            const double units = std::abs(double(extent));
            // A mapping that gives the unit step no length falls back to the whole extent, which
            // puts the far edge on the near one.
            const double pixel = pixelsPerUnit > 0 ? std::min(units, 1 / pixelsPerUnit) : units;
            return extent > 0 ? pixel : -pixel;
        };
        return Box(dest.X, dest.Y, double(dest.X) + dest.Width - inward(dest.Width, 1, 0),
                   double(dest.Y) + dest.Height - inward(dest.Height, 0, 1));
    }
    // A text record's fixed values for a call, and the box it draws over.
    emf::TTextOut TextOut(const TTextCall& call, std::size_t chars) const;
    TDeviceBox TextCallBox(const TTextCall& call, std::size_t chars) const;
};

emf::TTextOut TMetafileCanvas::TDeviceState::TextOut(const TTextCall& call,
                                                     std::size_t chars) const {
    emf::TTextOut out;
    // Only the compatible mode records scales: the magnitude of the mapping's x and y scale times
    // 2540 / 96 hundredths of a millimetre per pixel, 26.46 at a scale of 1.
    out.GraphicsMode = Dc.Advanced ? emf::GM_ADVANCED : emf::GM_COMPATIBLE;
    if (!Dc.Advanced) {
        out.XScale = float(std::fabs(Dc.Mapping.ScaleX()) * HundredthsMmPerPixel);
        out.YScale = float(std::fabs(Dc.Mapping.ScaleY()) * HundredthsMmPerPixel);
    }
    out.Reference = {call.X, call.Y};
    // The record always carries its rectangle, so it must not say otherwise.
    out.Options = call.Options & ~emf::ETO_NO_RECT;
    // Without a rectangle in the call, the record keeps emf::TTextOut's own rectangle.
    if (call.Rectangle) {
        const auto& r = *call.Rectangle;
        out.Rectangle = {r[0], r[1], r[2], r[3]};
    }
    // An empty text keeps its (empty) spacing array.
    out.Spacing = !call.Dx.empty() || chars == 0;
    return out;
}

TDeviceBox TMetafileCanvas::TDeviceState::TextCallBox(const TTextCall& call,
                                                      std::size_t chars) const {
    // No characters draw nothing: the empty box adds nothing to the bounds.
    if (chars == 0) return {};
    const bool pdy = (call.Options & emf::ETO_PDY) != 0;
    // A call without advances is measured with the same half-height advances the first ExtTextOut
    // overload records, so its box does not depend on the player's font.
    return TextBox(call.X, call.Y,
                   call.Dx.empty() ? DefaultAdvances(chars, pdy, Dc.FontHeight) : call.Dx, pdy);
}

TDeviceBox TMetafileCanvas::TDeviceState::TextBox(std::int32_t x, std::int32_t y,
                                                  const std::vector<std::int32_t>& dx,
                                                  bool pdy) const {
    double width = 0, rise = 0;
    // With pdy the advances alternate x and y, so the loop steps by two: the x ones sum to the
    // width, the y ones to the rise. Example: {10, 0, 10, -5} gives width 20 and rise -5.
    for (std::size_t i = 0; i < dx.size(); i += pdy ? 2 : 1) {
        width += dx[i];
        if (pdy) rise += dx[i + 1];
    }
    const double height = FontBoxHeight(Dc.FontHeight);
    double left = x, top = y;
    // TA_CENTER covers both horizontal bits, so masking with it tells left, right and centre
    // apart; TA_LEFT, which is 0, keeps x as the left edge.
    switch (Dc.TextAlign & emf::TA_CENTER) {
    case emf::TA_CENTER:
        left -= width / 2;
        break;
    case emf::TA_RIGHT:
        left -= width;
        break;
    }
    // Example: at font height 20, TA_BASELINE puts the top 16 above y, TA_BOTTOM puts it 20 above,
    // and TA_TOP keeps y as the top.
    switch (Dc.TextAlign & emf::TA_BASELINE) {
    case emf::TA_BASELINE:
        top -= height * 4 / 5;
        break;
    case emf::TA_BOTTOM:
        top -= height;
        break;
    }
    // The cell is taken twice, at its starting height and moved by the total rise, so text that
    // climbs or falls with ETO_PDY stays inside the box.
    TDeviceBox box = Box(left, top, left + width, top + height);
    box.Add(Box(left, top + rise, left + width, top + height + rise));
    return box;
}

// Slot 0 is marked used for the metafile itself. BeginRecording throws while another canvas
// records, before this one exists, so no destructor runs to clear the other canvas's flag.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile)
    : FMetafile(metafile), FSlots{true}, FState(std::make_unique<TDeviceState>()) {
    FMetafile.BeginRecording();
}

// Clearing the flag lets a later canvas record; the records stay in the metafile until that canvas
// starts.
TMetafileCanvas::~TMetafileCanvas() {
    FMetafile.FRecording = false;
}

void TMetafileCanvas::Emit(std::vector<std::uint8_t> record) {
    FMetafile.Append(std::move(record));
}

// The record is appended before the box is added, so a record that Append refuses leaves the
// bounds unchanged. Inside a path bracket the drawing only defines the path, so its box waits in
// Path for DrawPath.
void TMetafileCanvas::Draw(std::vector<std::uint8_t> record, const TDeviceBox& box) {
    Emit(std::move(record));
    if (FState->InPath)
        FState->Path.Add(box);
    else
        FMetafile.AddBounds(box);
}

// ---------------------------------------------------------------------------------------
// Objects

std::uint32_t TMetafileCanvas::NewSlot() {
    // The lowest free slot: a deleted one, else a new one at the end.
    const bool reuse = !FFreeSlots.empty();
    const auto slot = reuse ? *FFreeSlots.begin() : std::uint32_t(FSlots.size());
    // The header counts the object table in 16 bits.
    if (slot >= std::numeric_limits<std::uint16_t>::max())
        throw Exception("Too many objects in a metafile");
    // FFreeSlots is ordered, so begin() is the lowest deleted slot, and a reused slot is always
    // below FSlots.size().
    if (reuse) {
        FFreeSlots.erase(FFreeSlots.begin());
        FSlots[slot] = true;
    } else {
        FSlots.push_back(true);
    }
    // The count only grows: deleting an object frees its slot, but the header keeps the largest
    // table ever used.
    FMetafile.FHandleCount = std::max<std::uint16_t>(FMetafile.FHandleCount, slot + 1);
    return slot;
}

// A stock handle carries the flag bit and must name a stock object, 0 to 19. Any other handle must
// name a live slot; 0 is the metafile's own and is refused.
void TMetafileCanvas::RequireObject(std::uint32_t object) const {
    const bool stock = (object & emf::StockObjectFlag) != 0;
    const std::uint32_t index = object & ~emf::StockObjectFlag;
    const bool valid =
        stock ? index <= LastStockObject : index > 0 && index < FSlots.size() && FSlots[index];
    if (!valid) throw Exception("No metafile object " + std::to_string(object));
}

std::uint32_t TMetafileCanvas::CreatePen(std::uint32_t style, std::int32_t width,
                                         TColorRef colour) {
    const std::uint32_t slot = NewSlot();
    // LOGPEN: the width is a point whose y is not used.
    Emit(TRecordBuilder(emf::EMR_CREATEPEN)
             .U32(slot)
             .U32(style)
             .I32(width)
             .I32(0)
             .U32(colour)
             .Take());
    return slot;
}

std::uint32_t TMetafileCanvas::ExtCreatePen(std::uint32_t style, std::uint32_t width,
                                            TColorRef colour) {
    const std::uint32_t slot = NewSlot();
    TRecordBuilder record(emf::EMR_EXTCREATEPEN);
    record.U32(slot).U32(0).U32(0).U32(0).U32(0); // no pattern bitmap
    // LOGPENEX with a solid brush and no style entries.
    record.U32(style).U32(width).U32(emf::BS_SOLID).U32(colour).U32(0).U32(0);
    Emit(record.Take());
    return slot;
}

std::uint32_t TMetafileCanvas::CreateSolidBrush(TColorRef colour) {
    return CreateBrush(emf::BS_SOLID, colour, 0);
}

std::uint32_t TMetafileCanvas::CreateBrush(std::uint32_t style, TColorRef colour,
                                           std::uint32_t hatch) {
    // Pattern brushes carry a bitmap and have records of their own.
    if (style != emf::BS_SOLID && style != emf::BS_NULL && style != emf::BS_HATCHED)
        throw Exception("Brush style " + std::to_string(style) + " needs a pattern bitmap");
    const std::uint32_t slot = NewSlot();
    Emit(TRecordBuilder(emf::EMR_CREATEBRUSHINDIRECT)
             .U32(slot)
             .U32(style)
             .U32(colour)
             .U32(hatch)
             .Take());
    return slot;
}

std::uint32_t TMetafileCanvas::CreateFont(const TLogFont& font) {
    const std::uint32_t slot = NewSlot();
    Emit(emf::FontRecord(slot, font));
    // The height is kept per slot so that a later SelectObject of this font sets the height the
    // text boxes use.
    FState->FontHeights[slot] = font.Height;
    return slot;
}

void TMetafileCanvas::SelectObject(std::uint32_t object) {
    RequireObject(object);
    const std::uint32_t index = object & ~emf::StockObjectFlag;
    if (object & emf::StockObjectFlag) {
        // A pen or brush leaves the font height as it was; only fonts, stock or created, change
        // it.
        if (IsStockFont(index)) FState->Dc.FontHeight = DefaultFontHeight;
    } else if (const auto font = FState->FontHeights.find(index);
               font != FState->FontHeights.end()) {
        FState->Dc.FontHeight = font->second;
    }
    Emit(TRecordBuilder(emf::EMR_SELECTOBJECT).U32(object).Take());
}

void TMetafileCanvas::DeleteObject(std::uint32_t object) {
    // Stock objects are not the metafile's to delete.
    if (object & emf::StockObjectFlag) throw Exception("Stock objects cannot be deleted");
    RequireObject(object);
    // Without the stock bit the handle is the slot index itself. The slot goes to FFreeSlots so
    // that the next create call reuses it.
    FSlots[object] = false;
    FFreeSlots.insert(object);
    // Dropping the height keeps a pen or brush later created in this slot from being taken for a
    // font when selected.
    FState->FontHeights.erase(object);
    Emit(TRecordBuilder(emf::EMR_DELETEOBJECT).U32(object).Take());
}

// ---------------------------------------------------------------------------------------
// State

void TMetafileCanvas::SaveDC() {
    // The whole TValues is copied, mapping, graphics mode, font height, alignment and current
    // position alike.
    FState->Saved.push_back(FState->Dc);
    Emit(TRecordBuilder(emf::EMR_SAVEDC).Take());
}

void TMetafileCanvas::RestoreDC(std::int32_t which) {
    // A positive level names a SaveDC counted from the first; the record always holds the
    // level relative to the current one, which is all the format allows.
    const auto depth = std::int64_t(FState->Saved.size());
    // Example, three saves: -1 gives target 2, restores Saved[2], keeps two saves and records -1;
    // 1 gives target 0, restores the first save, keeps none and records -3. 0, or a level beyond
    // the saves, throws.
    const std::int64_t target = which < 0 ? depth + which : std::int64_t(which) - 1;
    if (which == 0 || target < 0 || target >= depth)
        throw Exception("No saved state " + std::to_string(which) + " to restore");
    FState->Dc = FState->Saved[std::size_t(target)];
    // The saves above the target go along with the one restored, since the stack is cut to its
    // length.
    FState->Saved.resize(std::size_t(target));
    Emit(TRecordBuilder(emf::EMR_RESTOREDC).I32(std::int32_t(target - depth)).Take());
}

void TMetafileCanvas::SetMapMode(std::uint32_t mode) {
    // Each mapping setter changes the mirrored mapping as well as recording the call, so the
    // bounds of later calls follow it.
    FState->Dc.Mapping.SetMapMode(mode);
    Emit(ValueRecord(emf::EMR_SETMAPMODE, mode));
}

void TMetafileCanvas::SetWindowOrg(std::int32_t x, std::int32_t y) {
    FState->Dc.Mapping.SetWindowOrg(x, y);
    Emit(PairRecord(emf::EMR_SETWINDOWORGEX, x, y));
}

void TMetafileCanvas::SetWindowExt(std::int32_t x, std::int32_t y) {
    FState->Dc.Mapping.SetWindowExt(x, y);
    Emit(PairRecord(emf::EMR_SETWINDOWEXTEX, x, y));
}

void TMetafileCanvas::SetViewportOrg(std::int32_t x, std::int32_t y) {
    FState->Dc.Mapping.SetViewportOrg(x, y);
    Emit(PairRecord(emf::EMR_SETVIEWPORTORGEX, x, y));
}

void TMetafileCanvas::SetViewportExt(std::int32_t x, std::int32_t y) {
    FState->Dc.Mapping.SetViewportExt(x, y);
    Emit(PairRecord(emf::EMR_SETVIEWPORTEXTEX, x, y));
}

void TMetafileCanvas::ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                                     std::int32_t yDenom) {
    FState->Dc.Mapping.ScaleWindowExt(xNum, xDenom, yNum, yDenom);
    Emit(ScaleRecord(emf::EMR_SCALEWINDOWEXTEX, xNum, xDenom, yNum, yDenom));
}

void TMetafileCanvas::ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                                       std::int32_t yDenom) {
    FState->Dc.Mapping.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
    Emit(ScaleRecord(emf::EMR_SCALEVIEWPORTEXTEX, xNum, xDenom, yNum, yDenom));
}

void TMetafileCanvas::SetWorldTransform(const float (&xform)[6]) {
    FState->Dc.Mapping.SetWorldTransform(ToXForm(xform));
    // The flag lives in the saved values, so only a RestoreDC to a state saved before the first
    // world transform call brings the compatible mode back; text records and shape boxes read it.
    FState->Dc.Advanced = true;
    TRecordBuilder record(emf::EMR_SETWORLDTRANSFORM);
    Emit(PutXForm(record, xform).Take());
}

void TMetafileCanvas::ModifyWorldTransform(const float (&xform)[6], std::uint32_t mode) {
    FState->Dc.Mapping.ModifyWorldTransform(ToXForm(xform), mode);
    FState->Dc.Advanced = true;
    TRecordBuilder record(emf::EMR_MODIFYWORLDTRANSFORM);
    Emit(PutXForm(record, xform).U32(mode).Take());
}

void TMetafileCanvas::SetBkMode(std::uint32_t mode) {
    Emit(ValueRecord(emf::EMR_SETBKMODE, mode));
}

void TMetafileCanvas::SetBkColor(TColorRef colour) {
    Emit(ValueRecord(emf::EMR_SETBKCOLOR, colour));
}

void TMetafileCanvas::SetTextColor(TColorRef colour) {
    Emit(ValueRecord(emf::EMR_SETTEXTCOLOR, colour));
}

void TMetafileCanvas::SetTextAlign(std::uint32_t flags) {
    // The flags are kept whole: TextBox masks out the horizontal and vertical parts.
    FState->Dc.TextAlign = flags;
    Emit(ValueRecord(emf::EMR_SETTEXTALIGN, flags));
}

void TMetafileCanvas::SetPolyFillMode(std::uint32_t mode) {
    Emit(ValueRecord(emf::EMR_SETPOLYFILLMODE, mode));
}

void TMetafileCanvas::SetArcDirection(std::uint32_t direction) {
    Emit(ValueRecord(emf::EMR_SETARCDIRECTION, direction));
}

void TMetafileCanvas::SetStretchBltMode(std::uint32_t mode) {
    Emit(ValueRecord(emf::EMR_SETSTRETCHBLTMODE, mode));
}

void TMetafileCanvas::SetROP2(std::uint32_t mode) {
    Emit(ValueRecord(emf::EMR_SETROP2, mode));
}

namespace {

// Example: origin 2147483600 and delta 100 sum to 2147483700 in 64 bits, beyond int32, and throw
// instead of wrapping.
std::int32_t Offset(std::int32_t origin, std::int32_t delta) {
    const std::int64_t moved = std::int64_t(origin) + delta;
    if (moved < std::numeric_limits<std::int32_t>::min() ||
        moved > std::numeric_limits<std::int32_t>::max())
        throw Exception("Origin out of range");
    return std::int32_t(moved);
}

} // namespace

void TMetafileCanvas::OffsetWindowOrg(std::int32_t dx, std::int32_t dy) {
    const auto& mapping = FState->Dc.Mapping;
    // Going through SetWindowOrg changes the mirrored mapping and records the absolute origin
    // together.
    SetWindowOrg(Offset(mapping.WindowOrgX(), dx), Offset(mapping.WindowOrgY(), dy));
}

const emf::TDeviceMapping& TMetafileCanvas::Mapping() const {
    return FState->Dc.Mapping;
}

void TMetafileCanvas::SetMiterLimit(float limit) {
    // The negated test also refuses NaN. Example: 10.4 records 10 and 10.5 records 11, since
    // lround rounds halves away from zero.
    if (!(limit >= 0) || limit > float(std::numeric_limits<std::int32_t>::max()))
        throw Exception("Miter limit out of range");
    Emit(ValueRecord(emf::EMR_SETMITERLIMIT, std::uint32_t(std::lround(limit))));
}

// ---------------------------------------------------------------------------------------
// Lines, curves and shapes

void TMetafileCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    // MoveTo draws nothing and adds no bounds; the position it sets joins the box of the next call
    // that draws from it.
    FState->Dc.Position = {x, y};
    Emit(PairRecord(emf::EMR_MOVETOEX, x, y));
}

void TMetafileCanvas::LineTo(std::int32_t x, std::int32_t y) {
    // The box takes both ends, the new point and, through WithPosition, the old position; the
    // position moves only once the record has been accepted.
    Draw(PairRecord(emf::EMR_LINETO, x, y), FState->WithPosition(FState->Box({{x, y}})));
    FState->Dc.Position = {x, y};
}

void TMetafileCanvas::Polyline(const std::vector<TEmfPoint>& points) {
    RequirePoints(!points.empty(), "Polyline");
    const TDeviceBox box = FState->Box(points);
    // The one box serves both as the record's own bounds field and as what the header's bounds
    // grow by.
    Draw(emf::PolyRecord(emf::EMR_POLYLINE16, emf::EMR_POLYLINE, box, points), box);
}

void TMetafileCanvas::PolylineTo(const std::vector<TEmfPoint>& points) {
    RequirePoints(!points.empty(), "PolylineTo");
    const TDeviceBox box = FState->WithPosition(FState->Box(points));
    Draw(emf::PolyRecord(emf::EMR_POLYLINETO16, emf::EMR_POLYLINETO, box, points), box);
    // The last point becomes the current position, as with the other calls that draw from it.
    FState->Dc.Position = points.back();
}

void TMetafileCanvas::Polygon(const std::vector<TEmfPoint>& points) {
    RequirePoints(!points.empty(), "Polygon");
    const TDeviceBox box = FState->Box(points);
    Draw(emf::PolyRecord(emf::EMR_POLYGON16, emf::EMR_POLYGON, box, points), box);
}

void TMetafileCanvas::PolyBezier(const std::vector<TEmfPoint>& points) {
    // A start point and three points per segment.
    RequirePoints(points.size() % 3 == 1, "PolyBezier");
    const TDeviceBox box = FState->Box(points);
    Draw(emf::PolyRecord(emf::EMR_POLYBEZIER16, emf::EMR_POLYBEZIER, box, points), box);
}

void TMetafileCanvas::PolyBezierTo(const std::vector<TEmfPoint>& points) {
    // From the current position: three points per segment.
    RequirePoints(!points.empty() && points.size() % 3 == 0, "PolyBezierTo");
    // Example: 3 or 6 points pass; the box also takes the current position, where the first curve
    // starts.
    const TDeviceBox box = FState->WithPosition(FState->Box(points));
    Draw(emf::PolyRecord(emf::EMR_POLYBEZIERTO16, emf::EMR_POLYBEZIERTO, box, points), box);
    FState->Dc.Position = points.back();
}

void TMetafileCanvas::PolyPolygon(const std::vector<std::vector<TEmfPoint>>& polygons) {
    RequirePoints(AllFiguresDrawn(polygons), "PolyPolygon");
    // The union of each figure's box; AllFiguresDrawn has already refused an empty figure.
    TDeviceBox box;
    for (const auto& polygon : polygons)
        box.Add(FState->Box(polygon));
    Draw(emf::PolyPolyRecord(emf::EMR_POLYPOLYGON16, emf::EMR_POLYPOLYGON, box, polygons), box);
}

void TMetafileCanvas::PolyPolyline(const std::vector<std::vector<TEmfPoint>>& polylines) {
    RequirePoints(AllFiguresDrawn(polylines), "PolyPolyline");
    TDeviceBox box;
    for (const auto& polyline : polylines)
        box.Add(FState->Box(polyline));
    Draw(emf::PolyPolyRecord(emf::EMR_POLYPOLYLINE16, emf::EMR_POLYPOLYLINE, box, polylines), box);
}

void TMetafileCanvas::PolyDraw(const std::vector<TEmfPoint>& points,
                               const std::vector<std::uint8_t>& types) {
    // Each point needs its own type byte; the type values go to the record as given.
    RequirePoints(!points.empty() && types.size() == points.size(), "PolyDraw");
    const TDeviceBox box = FState->WithPosition(FState->Box(points));
    Draw(emf::PolyDrawRecord(box, points, types), box);
    // The position ends at the last point, whatever its type byte.
    FState->Dc.Position = points.back();
}

void TMetafileCanvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    // The record and its bounds use the same box, after the compatible mode's edge rule.
    Draw(emf::BoxRecord(emf::EMR_RECTANGLE, box), FState->Box(box));
}

void TMetafileCanvas::RoundRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom, std::int32_t cornerWidth,
                                std::int32_t cornerHeight) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    Draw(emf::RoundRectRecord(box, cornerWidth, cornerHeight), FState->Box(box));
}

void TMetafileCanvas::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    Draw(emf::BoxRecord(emf::EMR_ELLIPSE, box), FState->Box(box));
}

void TMetafileCanvas::Arc(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, TEmfPoint start, TEmfPoint end) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    // The bounds cover the whole ellipse, whatever part of it the arc draws.
    Draw(emf::ArcRecord(emf::EMR_ARC, box, start, end), FState->Box(box));
}

void TMetafileCanvas::ArcTo(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, TEmfPoint start, TEmfPoint end) {
    // A line from the current position to the arc's start, then the arc; the current
    // position ends where the arc does.
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    Draw(emf::ArcRecord(emf::EMR_ARCTO, box, start, end), FState->WithPosition(FState->Box(box)));
    // The new position is where the ray towards `end` meets the ellipse of the adjusted box.
    FState->Dc.Position = RadialPoint(box, end);
}

void TMetafileCanvas::Chord(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, TEmfPoint start, TEmfPoint end) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    Draw(emf::ArcRecord(emf::EMR_CHORD, box, start, end), FState->Box(box));
}

void TMetafileCanvas::Pie(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, TEmfPoint start, TEmfPoint end) {
    const TBoxL box = FState->ShapeBox(left, top, right, bottom);
    Draw(emf::ArcRecord(emf::EMR_PIE, box, start, end), FState->Box(box));
}

void TMetafileCanvas::AngleArc(std::int32_t x, std::int32_t y, std::uint32_t radius,
                               float startAngle, float sweepAngle) {
    // A line from the current position to the arc's start, then the arc, counter-clockwise
    // on the screen for a positive sweep (degrees, y down).
    const double r = radius;
    // The bounds hold the whole circle's box, whatever the sweep, and the current position.
    Draw(TRecordBuilder(emf::EMR_ANGLEARC)
             .I32(x)
             .I32(y)
             .U32(radius)
             .F32(startAngle)
             .F32(sweepAngle)
             .Take(),
         FState->WithPosition(FState->Box(x - r, y - r, x + r, y + r)));
    // Example: centre (100, 100), radius 10, start 0, sweep 90: the end angle is pi / 2 and the
    // position (100, 90), above the centre since y grows downwards.
    const double end = (double(startAngle) + sweepAngle) * std::numbers::pi / 180;
    FState->Dc.Position = {std::int32_t(std::lround(x + r * std::cos(end))),
                           std::int32_t(std::lround(y - r * std::sin(end)))};
}

void TMetafileCanvas::SetPixel(std::int32_t x, std::int32_t y, TColorRef colour) {
    // A single point's box: the mapped pixel itself.
    Draw(TRecordBuilder(emf::EMR_SETPIXELV).I32(x).I32(y).U32(colour).Take(),
         FState->Box({{x, y}}));
}

void TMetafileCanvas::ExtFloodFill(std::int32_t x, std::int32_t y, TColorRef colour,
                                   std::uint32_t mode) {
    // What a fill floods is known only on a device: the bounds hold the start point.
    Draw(TRecordBuilder(emf::EMR_EXTFLOODFILL).I32(x).I32(y).U32(colour).U32(mode).Take(),
         FState->Box({{x, y}}));
}

// ---------------------------------------------------------------------------------------
// Paths and clipping

void TMetafileCanvas::BeginPath() {
    // A new bracket discards any path not used yet.
    FState->InPath = true;
    FState->Path = TDeviceBox();
    Emit(TRecordBuilder(emf::EMR_BEGINPATH).Take());
}

void TMetafileCanvas::EndPath() {
    // Draws after EndPath grow the header's bounds again, but Path keeps the bracket's box for the
    // fill or stroke that follows.
    FState->InPath = false;
    Emit(TRecordBuilder(emf::EMR_ENDPATH).Take());
}

void TMetafileCanvas::AbortPath() {
    FState->InPath = false;
    // The box goes with the path, so nothing drawn inside the bracket reaches the header's bounds.
    FState->Path = TDeviceBox();
    Emit(TRecordBuilder(emf::EMR_ABORTPATH).Take());
}

void TMetafileCanvas::CloseFigure() {
    Emit(TRecordBuilder(emf::EMR_CLOSEFIGURE).Take());
}

// FILLPATH, STROKEPATH, STROKEANDFILLPATH: the path's box is what gets drawn, and the path
// is used up.
void TMetafileCanvas::DrawPath(std::uint32_t type) {
    // The box is copied and the path state cleared before Draw, so Draw adds it to the header's
    // bounds and not back into Path. Without a path the record holds the empty box's edges.
    const TDeviceBox path = FState->Path;
    FState->InPath = false;
    FState->Path = TDeviceBox();
    TRecordBuilder record(type);
    Draw(record.Rect(path.Left(), path.Top(), path.Right(), path.Bottom()).Take(), path);
}

void TMetafileCanvas::FillPath() {
    DrawPath(emf::EMR_FILLPATH);
}

void TMetafileCanvas::StrokePath() {
    DrawPath(emf::EMR_STROKEPATH);
}

void TMetafileCanvas::StrokeAndFillPath() {
    DrawPath(emf::EMR_STROKEANDFILLPATH);
}

void TMetafileCanvas::SelectClipPath(std::uint32_t mode) {
    // Clipping uses the path up but draws nothing, so the path's box never reaches the header's
    // bounds.
    FState->InPath = false;
    FState->Path = TDeviceBox();
    Emit(ValueRecord(emf::EMR_SELECTCLIPPATH, mode));
}

void TMetafileCanvas::IntersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                        std::int32_t bottom) {
    // The logical rectangle goes to the record as given; clip records add no bounds.
    Emit(TRecordBuilder(emf::EMR_INTERSECTCLIPRECT).Rect(left, top, right, bottom).Take());
}

void TMetafileCanvas::ExcludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom) {
    Emit(TRecordBuilder(emf::EMR_EXCLUDECLIPRECT).Rect(left, top, right, bottom).Take());
}

void TMetafileCanvas::SelectClipRegion(const std::vector<std::array<std::int32_t, 4>>& rects,
                                       std::uint32_t mode) {
    // No region data means the default clip, which only replacing the clip can select.
    if (rects.empty() && mode != emf::RGN_COPY)
        throw Exception("An empty clip region needs RGN_COPY");
    Emit(emf::ClipRegionRecord(rects, mode));
}

void TMetafileCanvas::OffsetClipRgn(std::int32_t dx, std::int32_t dy) {
    Emit(PairRecord(emf::EMR_OFFSETCLIPRGN, dx, dy));
}

void TMetafileCanvas::FillRegion(const std::vector<std::array<std::int32_t, 4>>& rects,
                                 std::uint32_t brush) {
    // The brush must be live. The rectangles are already device units, so emf::RegionBox gives the
    // bounds without the mapping.
    RequireObject(brush);
    Draw(emf::FillRegionRecord(rects, brush), emf::RegionBox(rects));
}

// ---------------------------------------------------------------------------------------
// Text, pictures, comments

void TMetafileCanvas::ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options,
                                 const std::u16string& text, const std::vector<std::int32_t>& dx) {
    const bool pdy = (options & emf::ETO_PDY) != 0;
    TTextCall call{x, y, options, std::nullopt, dx};
    // This overload fills in the half-height advances itself, so its record always has a spacing
    // array, unlike a TTextCall left without Dx.
    if (dx.empty()) call.Dx = DefaultAdvances(text.size(), pdy, FState->Dc.FontHeight);
    ExtTextOut(call, text);
}

namespace {

void RequireAdvances(const TMetafileCanvas::TTextCall& call, std::size_t chars) {
    const bool pdy = (call.Options & emf::ETO_PDY) != 0;
    // Example: 3 characters need 3 advances, or 6 with ETO_PDY; an empty Dx is accepted for any
    // count.
    if (!call.Dx.empty() && call.Dx.size() != chars * (pdy ? 2 : 1))
        throw Exception("ExtTextOut: " + std::to_string(call.Dx.size()) + " advances for " +
                        std::to_string(chars) + " characters");
}

} // namespace

void TMetafileCanvas::ExtTextOut(const TTextCall& call, const std::u16string& text) {
    RequireAdvances(call, text.size());
    // The box is measured first, since the record carries it as its own bounds.
    const TDeviceBox box = FState->TextCallBox(call, text.size());
    Draw(emf::TextRecord(box, FState->TextOut(call, text.size()), text, call.Dx), box);
}

void TMetafileCanvas::ExtTextOutA(const TTextCall& call, std::string_view text) {
    // Each byte counts as a character here, for the advances as well as the box.
    RequireAdvances(call, text.size());
    const TDeviceBox box = FState->TextCallBox(call, text.size());
    Draw(emf::AnsiTextRecord(box, FState->TextOut(call, text.size()), text, call.Dx), box);
}

void TMetafileCanvas::StretchDIBits(std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const TBitmap& bitmap, std::uint32_t rop) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        throw Exception("StretchDIBits: the bitmap is empty");
    // width and height are the destination's extents, which BltBox pulls in by a device pixel; the
    // bitmap's own size only goes into the record.
    const TDeviceBox box = FState->BltBox({x, y, width, height});
    Draw(emf::StretchDIBitsRecord(box, {x, y}, width, height, bitmap, rop), box);
}

void TMetafileCanvas::StretchDIBits(const TBltArea& dest, const TBltArea& source,
                                    const TDibBytes& dib, std::uint32_t rop) {
    const TDeviceBox box = FState->BltBox(dest);
    Draw(emf::StretchDIBitsRecord(box, dest, source, dib, rop), box);
}

void TMetafileCanvas::BitBlt(const TBltArea& dest, const TDibBytes* source, TEmfPoint sourceCorner,
                             std::uint32_t rop) {
    const TDeviceBox box = FState->BltBox(dest);
    Draw(emf::BitBltRecord(box, dest, source, sourceCorner, rop), box);
}

void TMetafileCanvas::StretchBlt(const TBltArea& dest, const TDibBytes* source,
                                 const TBltArea& sourceArea, std::uint32_t rop) {
    const TDeviceBox box = FState->BltBox(dest);
    Draw(emf::StretchBltRecord(box, dest, source, sourceArea, rop), box);
}

void TMetafileCanvas::SetDIBitsToDevice(const TBltArea& dest, TEmfPoint sourceCorner,
                                        std::uint32_t startScan, std::uint32_t scans,
                                        const TDibBytes& dib) {
    const TDeviceBox box = FState->BltBox(dest);
    // The call does not stretch, so the source rectangle takes the destination's size from its own
    // corner.
    const TBltArea source{sourceCorner.X, sourceCorner.Y, dest.Width, dest.Height};
    Draw(emf::SetDIBitsToDeviceRecord(box, {dest.X, dest.Y}, source, startScan, scans, dib), box);
}

std::uint32_t TMetafileCanvas::CreateDIBPatternBrush(const TDibBytes& dib) {
    // Pattern brushes take table slots like any other object; only their record form differs.
    const std::uint32_t slot = NewSlot();
    Emit(emf::PatternBrushRecord(emf::EMR_CREATEDIBPATTERNBRUSHPT, slot, dib));
    return slot;
}

std::uint32_t TMetafileCanvas::CreateMonoBrush(const TDibBytes& dib) {
    const std::uint32_t slot = NewSlot();
    Emit(emf::PatternBrushRecord(emf::EMR_CREATEMONOBRUSH, slot, dib));
    return slot;
}

void TMetafileCanvas::Comment(const std::vector<std::uint8_t>& data) {
    // The data's length goes before the bytes; a comment draws nothing and adds no bounds.
    Emit(TRecordBuilder(emf::EMR_GDICOMMENT).U32(std::uint32_t(data.size())).Bytes(data).Take());
}

} // namespace folianth
