// The WMF object table and the records that create, select and delete objects, regions
// and clipping.
//
// A WMF object takes the lowest free slot of the file's table, and records name objects
// by that slot; the canvas hands out EMF slots by the same rule, but regions and palettes
// take WMF slots and no EMF ones, so each entry keeps its own EMF index. A create record
// that cannot be played still takes its slot (as an unusable entry): the file's later
// indices count it. WMF has no stock objects, and none are selected.

#include "pdf/metafile/WmfFormat.h"
#include "pdf/metafile/WmfPlayer.h"
#include "pdf/pdfUtils.h"
#include "platform/CodePages.h"
#include "platform/EmfFormat.h"
#include "platform/EmfMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folianth::wmf {

namespace {

// The fixed part of a LOGFONT16, and the longest face name.
constexpr std::size_t LogFontSize = 18, FaceNameBytes = 32;
// A scan without its scanlines.
constexpr std::size_t ScanWords = 4;

std::u16string FaceName(std::span<const std::uint8_t> bytes, std::uint8_t charset) {
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    const std::string name(bytes.begin(), end);
    std::u16string face = CodePageToUTF16(name, CharSetToCodePage(charset));
    if (face.empty()) // a character set without a code page here: read as Latin-1
        for (char c : name)
            face.push_back(char16_t(std::uint8_t(c)));
    return face;
}

std::int32_t Rounded(double value) {
    const double limit = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::lround(std::clamp(value, -limit, limit)));
}

} // namespace

std::uint16_t TWmfPlayer::NewSlot() {
    std::uint16_t slot;
    if (!FFreeSlots.empty()) {
        slot = *FFreeSlots.begin();
        FFreeSlots.erase(FFreeSlots.begin());
    } else {
        // Indices are 16-bit.
        if (FObjects.size() > std::numeric_limits<std::uint16_t>::max())
            throw EWmfRecordError("Too many metafile objects");
        slot = std::uint16_t(FObjects.size());
        FObjects.emplace_back();
    }
    FObjects[slot] = TObject();
    FObjects[slot].Kind = TKind::Unusable;
    return slot;
}

TWmfPlayer::TObject& TWmfPlayer::ObjectAt(std::uint16_t index, TKind kind) {
    if (index >= FObjects.size() || FObjects[index].Kind != kind)
        throw EWmfRecordError("No such metafile object");
    return FObjects[index];
}

void TWmfPlayer::Create(const TWmfRecord& r) {
    TObject& object = FObjects[NewSlot()];
    switch (r.Function()) {
    case META_CREATEPENINDIRECT:
        // LOGPEN16: style, width as a point whose y is unused, colour.
        object.Emf = FCanvas.CreatePen(r.U16(0), r.I16(1), r.U32(3));
        object.Kind = TKind::Pen;
        break;
    case META_CREATEBRUSHINDIRECT: {
        // LOGBRUSH16: style, colour, hatch. Pattern styles would name a bitmap handle,
        // which a file cannot carry: the system fails to create them.
        const std::uint16_t style = r.U16(0);
        if (style != emf::BS_SOLID && style != emf::BS_NULL && style != emf::BS_HATCHED)
            throw EWmfRecordError("Brush style without its pattern");
        object.Emf = FCanvas.CreateBrush(style, r.U32(1), r.U16(3));
        object.Kind = TKind::Brush;
        break;
    }
    case META_CREATEFONTINDIRECT:
        CreateFont(object, r);
        break;
    case META_CREATEREGION:
        CreateRegion(object, r);
        break;
    case META_DIBCREATEPATTERNBRUSH:
        CreateDibPatternBrush(object, r);
        break;
    case META_CREATEPATTERNBRUSH:
        CreatePatternBrush(object, r);
        break;
    case META_CREATEPALETTE:
        object.Kind = TKind::Palette;
        break;
    default: // the first versions' object records: counted, never usable
        break;
    }
}

// LOGFONT16 as EXTCREATEFONTINDIRECTW: the numbers widened, the face name read in the
// code page of the font's own character set.
void TWmfPlayer::CreateFont(TObject& object, const TWmfRecord& r) {
    const std::span<const std::uint8_t> bytes = r.Bytes(10, LogFontSize - 10);
    TLogFont font;
    font.Height = r.I16(0);
    font.Width = r.I16(1);
    font.Escapement = r.I16(2);
    font.Orientation = r.I16(3);
    font.Weight = r.I16(4);
    font.Italic = bytes[0];
    font.Underline = bytes[1];
    font.StrikeOut = bytes[2];
    font.CharSet = bytes[3];
    font.OutPrecision = bytes[4];
    font.ClipPrecision = bytes[5];
    font.Quality = bytes[6];
    font.PitchAndFamily = bytes[7];
    // Writers often cut the face name short of its 32 bytes.
    const std::span<const std::uint8_t> face = r.Rest(LogFontSize);
    font.FaceName = FaceName(face.first(std::min(face.size(), FaceNameBytes)), font.CharSet);
    object.Emf = FCanvas.CreateFont(font);
    object.Font = font;
    object.Kind = TKind::Font;
}

// A region: a header with the scan count and bounding box, then scans, each a band of
// rows (top, bottom) with pairs of left and right ends. The rectangles are kept in
// logical units and put on the device when a record uses them: the coordinates are those
// of the drawing the region belongs with. Writers disagree on the width of the header's
// object count (four bytes or two): the four-byte layout is read first, the other when
// the scans do not fit it.
void TWmfPlayer::CreateRegion(TObject& object, const TWmfRecord& r) {
    const auto scansAfter = [&](std::size_t countWord) {
        const std::int16_t scans = r.I16(countWord);
        if (scans < 0) throw EWmfRecordError("Negative scan count");
        std::vector<TRect> rects;
        std::size_t word = countWord + 6; // past the largest scan and the bounding box
        for (std::int16_t scan = 0; scan < scans; ++scan) {
            const std::uint16_t count = r.U16(word);
            r.Require(word + ScanWords + count); // the whole scan, before its rectangles
            const std::int16_t top = r.I16(word + 1), bottom = r.I16(word + 2);
            for (std::size_t i = 0; i + 1 < count; i += 2)
                rects.push_back({r.I16(word + 3 + i), top, r.I16(word + 4 + i), bottom});
            word += ScanWords + count;
        }
        return rects;
    };
    try {
        object.Rects = scansAfter(5);
    } catch (const EWmfRecordError&) {
        object.Rects = scansAfter(4);
    }
    object.Kind = TKind::Region;
}

// A DIB pattern; a BS_PATTERN brush reads its DIB's colours as RGB whatever the record
// says. Some writers put a Bitmap16 there for BS_PATTERN: it is read when the bytes are
// no DIB.
void TWmfPlayer::CreateDibPatternBrush(TObject& object, const TWmfRecord& r) {
    const bool pattern = r.U16(0) == emf::BS_PATTERN;
    const std::uint32_t usage = pattern ? emf::DIB_RGB_COLORS : r.U16(1);
    try {
        object.Emf = FCanvas.CreateDIBPatternBrush(SplitDib(r.Rest(4), usage));
    } catch (const EWmfRecordError&) {
        if (!pattern) throw;
        constexpr std::size_t bitmap = 4;
        object.Emf = Bitmap16Brush(DibFromBitmap16(r, bitmap, bitmap + 10));
    }
    object.Kind = TKind::Brush;
}

// A Bitmap16 pattern: its 10-byte header, four ignored bytes, 18 reserved ones, the bits.
// A 1-bit pattern is drawn in the text and background colours (a mono brush), as the
// system draws 1-bit device bitmaps.
void TWmfPlayer::CreatePatternBrush(TObject& object, const TWmfRecord& r) {
    constexpr std::size_t bitsOffset = 32;
    object.Emf = Bitmap16Brush(DibFromBitmap16(r, 0, bitsOffset));
    object.Kind = TKind::Brush;
}

std::uint32_t TWmfPlayer::Bitmap16Brush(const TOwnedDib& dib) {
    return dib.Mono ? FCanvas.CreateMonoBrush(dib.View())
                    : FCanvas.CreateDIBPatternBrush(dib.View());
}

TOutcome TWmfPlayer::Select(std::uint16_t index) {
    if (index >= FObjects.size()) throw EWmfRecordError("No such metafile object");
    const TObject& object = FObjects[index];
    switch (object.Kind) {
    case TKind::Pen:
    case TKind::Brush:
        FCanvas.SelectObject(object.Emf);
        return TOutcome::Translated;
    case TKind::Font:
        FCanvas.SelectObject(object.Emf);
        FFont = object.Font;
        return TOutcome::Translated;
    case TKind::Region: // selecting a region selects it as the clip
        FCanvas.SelectClipRegion(DeviceRects(object.Rects), emf::RGN_COPY);
        return TOutcome::Translated;
    case TKind::Palette: // palettes are selected by their own record
        return TOutcome::Ignored;
    default:
        throw EWmfRecordError("No such metafile object");
    }
}

void TWmfPlayer::Delete(std::uint16_t index) {
    if (index >= FObjects.size() || FObjects[index].Kind == TKind::Free)
        throw EWmfRecordError("No such metafile object");
    TObject& object = FObjects[index];
    if (object.Kind == TKind::Pen || object.Kind == TKind::Brush || object.Kind == TKind::Font)
        FCanvas.DeleteObject(object.Emf);
    object = TObject{};
    FFreeSlots.insert(index);
}

std::vector<std::array<std::int32_t, 4>> TWmfPlayer::DeviceRects(const std::vector<TRect>& rects) {
    // An empty region clips everything away: one empty rectangle says so, where no
    // rectangles at all would select the default clip.
    if (rects.empty()) return {{0, 0, 0, 0}};
    if (rects.size() > FRegionBudget)
        throw EWmfRecordError("Region data beyond the file's measure");
    FRegionBudget -= rects.size();
    const emf::TDeviceMapping& mapping = FCanvas.Mapping();
    std::vector<std::array<std::int32_t, 4>> device;
    device.reserve(rects.size());
    for (const TRect& rect : rects) {
        const emf::TDevicePoint a = mapping.ToDevice(rect[0], rect[1]);
        const emf::TDevicePoint b = mapping.ToDevice(rect[2], rect[3]);
        device.push_back({Rounded(std::min(a.X, b.X)), Rounded(std::min(a.Y, b.Y)),
                          Rounded(std::max(a.X, b.X)), Rounded(std::max(a.Y, b.Y))});
    }
    return device;
}

TOutcome TWmfPlayer::PlayObject(const TWmfRecord& r) {
    switch (r.Function()) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEREGION:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEBRUSH:
    case META_CREATEBITMAPINDIRECT:
    case META_CREATEBITMAP:
        Create(r);
        return r.Function() == META_CREATEPALETTE ? TOutcome::Ignored : TOutcome::Translated;
    case META_SELECTOBJECT:
        return Select(r.U16(0));
    case META_DELETEOBJECT:
        Delete(r.U16(0));
        return TOutcome::Translated;
    case META_SELECTCLIPREGION: {
        // SelectClipRgn(NULL), which removes the clip, is recorded with an index that
        // names no region: no region data selects the default clip.
        const std::uint16_t index = r.U16(0);
        const bool region = index < FObjects.size() && FObjects[index].Kind == TKind::Region;
        FCanvas.SelectClipRegion(region ? DeviceRects(FObjects[index].Rects)
                                        : std::vector<std::array<std::int32_t, 4>>(),
                                 emf::RGN_COPY);
        return TOutcome::Translated;
    }
    case META_OFFSETCLIPRGN:
        FCanvas.OffsetClipRgn(r.I16(1), r.I16(0));
        return TOutcome::Translated;
    case META_INTERSECTCLIPRECT:
        FCanvas.IntersectClipRect(r.I16(3), r.I16(2), r.I16(1), r.I16(0));
        return TOutcome::Translated;
    case META_EXCLUDECLIPRECT:
        FCanvas.ExcludeClipRect(r.I16(3), r.I16(2), r.I16(1), r.I16(0));
        return TOutcome::Translated;
    case META_FILLREGION: {
        const TObject& region = ObjectAt(r.U16(0), TKind::Region);
        FCanvas.FillRegion(DeviceRects(region.Rects), ObjectAt(r.U16(1), TKind::Brush).Emf);
        return TOutcome::Translated;
    }
    default:
        return TOutcome::Skipped;
    }
}

} // namespace folianth::wmf
