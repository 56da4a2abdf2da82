/*
 * Builds Enhanced Metafile records as byte vectors. Each public function opens a TRecordBuilder
 * with the record type, writes the fields in the format's order through chained typed writes and
 * hands the bytes back with Take. Helpers write the parts several records repeat: device-pixel
 * bounds, point lists as 16- or 32-bit pairs, RGNDATA regions, a BITMAPINFOHEADER with bottom-up
 * rows, and the four fields that locate a DIB inside the record. Point records take their 16-bit
 * type when every coordinate fits an int16. Bitmap records put the BITMAPINFO right after the
 * fixed fields and the bits at the next four-byte boundary, where PlaceDib says they are.
 */
#include "platform/EmfRecords.h"

#include "platform/EmfFormat.h"
#include "platform/EmfWriter.h"
#include "platform/Exception.h"

#include <algorithm>
#include <limits>

namespace folianth::emf {

namespace {

// The design vector that closes a font record tells readers that the record holds the
// whole extended font (full name, style and script follow the LOGFONTW).
constexpr std::uint32_t DesignVectorSignature = 0x08007664;
// Character counts of the full name, style and script that follow the LOGFONTW; FontRecord writes
// them as zeros.
constexpr std::uint32_t FullNameChars = 64, StyleChars = 32, ScriptChars = 32;
// A RECTL: four 32-bit edges.
constexpr std::uint32_t RectBytes = 16;

// True for an empty list as well, so a shape without points takes the 16-bit record type.
bool FitsIn16(const std::vector<TEmfPoint>& points) {
    constexpr std::int32_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int16_t>::max();
    return std::all_of(points.begin(), points.end(), [](const TEmfPoint& p) {
        return p.X >= low && p.X <= high && p.Y >= low && p.Y <= high;
    });
}

// An empty box goes out as (0, 0, −1, −1), the values TDeviceBox reports when empty.
TRecordBuilder& PutBounds(TRecordBuilder& record, const TDeviceBox& box) {
    return record.Rect(box.Left(), box.Top(), box.Right(), box.Bottom());
}

TRecordBuilder& PutBox(TRecordBuilder& record, const TBoxL& box) {
    return record.Rect(box.Left, box.Top, box.Right, box.Bottom);
}

// `small` must be the FitsIn16 result for these points; the int16 casts then lose nothing.
TRecordBuilder& PutPoints(TRecordBuilder& record, const std::vector<TEmfPoint>& points,
                          bool small) {
    for (const TEmfPoint& p : points) {
        if (small)
            record.I16(std::int16_t(p.X)).I16(std::int16_t(p.Y));
        else
            record.I32(p.X).I32(p.Y);
    }
    return record;
}

// `chars` UTF-16 code units of `text`, zero-filled past its end.
TRecordBuilder& PutChars(TRecordBuilder& record, const std::u16string& text, std::uint32_t chars) {
    // Longer text is cut at `chars`: "Arial" in 32 units gives 5 code units and 27 zeros.
    for (std::uint32_t i = 0; i < chars; ++i)
        record.U16(i < text.size() ? text[i] : 0);
    return record;
}

// RGNDATA: the header (its own size, the rectangle type, the count, the rectangles' byte
// size, their bounding box) and the rectangles.
std::uint32_t RegionDataSize(const TRegionRects& rects) {
    // Three rectangles take 32 + 3 × 16 = 80 bytes.
    return RegionHeaderSize + RectBytes * std::uint32_t(rects.size());
}

// Starts from the first rectangle, not from zero, so the bound does not stretch to the origin; an
// empty list gives a value-initialised box.
TBoxL RegionBound(const TRegionRects& rects) {
    if (rects.empty()) return {};
    TBoxL bound{rects[0][0], rects[0][1], rects[0][2], rects[0][3]};
    for (const auto& r : rects) {
        bound.Left = std::min(bound.Left, r[0]);
        bound.Top = std::min(bound.Top, r[1]);
        bound.Right = std::max(bound.Right, r[2]);
        bound.Bottom = std::max(bound.Bottom, r[3]);
    }
    return bound;
}

TRecordBuilder& PutRegion(TRecordBuilder& record, const TRegionRects& rects) {
    // The fourth header field counts only the rectangles' bytes, not the 32-byte header.
    record.U32(RegionHeaderSize)
        .U32(RDH_RECTANGLES)
        .U32(std::uint32_t(rects.size()))
        .U32(RectBytes * std::uint32_t(rects.size()));
    PutBox(record, RegionBound(rects));
    for (const auto& r : rects)
        record.Rect(r[0], r[1], r[2], r[3]);
    return record;
}

// DIB rows are padded to a multiple of four bytes: a 15-byte row is stored in 16.
std::size_t DibRowBytes(const TBitmap& bitmap) {
    return (bitmap.RowBytes() + 3) / 4 * 4;
}

// BITMAPINFOHEADER of a bottom-up, uncompressed DIB, and for 1 bit its two colours.
TRecordBuilder& PutBitmapInfo(TRecordBuilder& record, const TBitmap& bitmap,
                              std::uint32_t imageSize) {
    // Only pf1bit is declared as 1 bit with a two-entry colour table; every other format is
    // declared as 24 bits per pixel.
    const bool mono = bitmap.PixelFormat() == TPixelFormat::pf1bit;
    record.U32(BitmapInfoHeaderSize)
        .I32(bitmap.Width())
        .I32(bitmap.Height()) // positive: rows bottom-up
        .U16(1)
        .U16(mono ? 1 : 24)
        .U32(BI_RGB)
        .U32(imageSize)
        .I32(0) // no resolution
        .I32(0)
        .U32(mono ? 2 : 0)
        .U32(0);
    // Two RGBQUAD entries, in blue, green, red, zero order.
    if (mono)
        for (int i = 0; i < 2; ++i) {
            const TColor c = bitmap.PaletteEntry(i);
            record.U8(GetBValue(c)).U8(GetGValue(c)).U8(GetRValue(c)).U8(0);
        }
    return record;
}

TRecordBuilder& PutBitmapRows(TRecordBuilder& record, const TBitmap& bitmap) {
    const std::size_t padding = DibRowBytes(bitmap) - bitmap.RowBytes();
    // The last scan line goes first because the positive height declares bottom-up rows; each row
    // gets its zero padding.
    for (int row = bitmap.Height() - 1; row >= 0; --row)
        record.Bytes({bitmap.ScanLine(row), bitmap.RowBytes()}).Zeros(padding);
    return record;
}

} // namespace

// Orders the corners so left ≤ right and top ≤ bottom. Outside the advanced graphics mode the
// right and bottom edges are excluded: (10, 10)–(20, 30) becomes (10, 10, 19, 29). A box whose
// edges are equal keeps them, because the subtraction applies only when right > left.
TBoxL ShapeBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               bool advancedMode) {
    TBoxL box{std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
    if (!advancedMode) {
        box.Right -= box.Right > box.Left;
        box.Bottom -= box.Bottom > box.Top;
    }
    return box;
}

std::vector<std::uint8_t> PolyRecord(std::uint32_t type16, std::uint32_t type32,
                                     const TDeviceBox& bounds,
                                     const std::vector<TEmfPoint>& points) {
    const bool small = FitsIn16(points);
    TRecordBuilder record(small ? type16 : type32);
    PutBounds(record, bounds).U32(std::uint32_t(points.size()));
    return PutPoints(record, points, small).Take();
}

std::vector<std::uint8_t> PolyPolyRecord(std::uint32_t type16, std::uint32_t type32,
                                         const TDeviceBox& bounds,
                                         const std::vector<std::vector<TEmfPoint>>& figures) {
    // The figures are joined so that one FitsIn16 test decides the record type and the points are
    // written once, after the per-figure counts.
    std::vector<TEmfPoint> all;
    for (const auto& figure : figures)
        all.insert(all.end(), figure.begin(), figure.end());
    const bool small = FitsIn16(all);
    TRecordBuilder record(small ? type16 : type32);
    // Order: bounds, figure count, total point count, each figure's count, then all the points.
    PutBounds(record, bounds).U32(std::uint32_t(figures.size())).U32(std::uint32_t(all.size()));
    for (const auto& figure : figures)
        record.U32(std::uint32_t(figure.size()));
    return PutPoints(record, all, small).Take();
}

std::vector<std::uint8_t> PolyDrawRecord(const TDeviceBox& bounds,
                                         const std::vector<TEmfPoint>& points,
                                         const std::vector<std::uint8_t>& types) {
    const bool small = FitsIn16(points);
    TRecordBuilder record(small ? EMR_POLYDRAW16 : EMR_POLYDRAW);
    PutBounds(record, bounds).U32(std::uint32_t(points.size()));
    // The point-type bytes follow the points directly.
    return PutPoints(record, points, small).Bytes(types).Take();
}

std::vector<std::uint8_t> BoxRecord(std::uint32_t type, const TBoxL& box) {
    TRecordBuilder record(type);
    return PutBox(record, box).Take();
}

std::vector<std::uint8_t> RoundRectRecord(const TBoxL& box, std::int32_t cornerWidth,
                                          std::int32_t cornerHeight) {
    TRecordBuilder record(EMR_ROUNDRECT);
    return PutBox(record, box).I32(cornerWidth).I32(cornerHeight).Take();
}

std::vector<std::uint8_t> ArcRecord(std::uint32_t type, const TBoxL& box, TEmfPoint start,
                                    TEmfPoint end) {
    TRecordBuilder record(type);
    return PutBox(record, box).I32(start.X).I32(start.Y).I32(end.X).I32(end.Y).Take();
}

std::vector<std::uint8_t> FontRecord(std::uint32_t slot, const TLogFont& font) {
    TRecordBuilder record(EMR_EXTCREATEFONTINDIRECTW);
    // `slot` is the object index the record fills; the LOGFONTW fields follow in their declared
    // order.
    record.U32(slot)
        .I32(font.Height)
        .I32(font.Width)
        .I32(font.Escapement)
        .I32(font.Orientation)
        .I32(font.Weight)
        .U8(font.Italic)
        .U8(font.Underline)
        .U8(font.StrikeOut)
        .U8(font.CharSet)
        .U8(font.OutPrecision)
        .U8(font.ClipPrecision)
        .U8(font.Quality)
        .U8(font.PitchAndFamily);
    // The face name keeps its terminating zero within its 32 characters.
    PutChars(record, font.FaceName.substr(0, LogFontFaceChars - 1), LogFontFaceChars);
    // 2 × (64 + 32 + 32) = 256 bytes of empty full name, style and script.
    record.Zeros(2 * (FullNameChars + StyleChars + ScriptChars));
    // The signature, then a zero: the design vector holds no axis values.
    return record.U32(DesignVectorSignature).U32(0).Take();
}

std::vector<std::uint8_t> ClipRegionRecord(const TRegionRects& rects, std::uint32_t mode) {
    TRecordBuilder record(EMR_EXTSELECTCLIPRGN);
    // With no rectangles, the record holds a zero region size, the mode, and no RGNDATA.
    if (rects.empty()) return record.U32(0).U32(mode).Take();
    record.U32(RegionDataSize(rects)).U32(mode);
    return PutRegion(record, rects).Take();
}

std::vector<std::uint8_t> FillRegionRecord(const TRegionRects& rects, std::uint32_t brush) {
    TRecordBuilder record(EMR_FILLRGN);
    // The bounds come from RegionBox, an inclusive box; the brush index follows the region size.
    PutBounds(record, RegionBox(rects)).U32(RegionDataSize(rects)).U32(brush);
    return PutRegion(record, rects).Take();
}

TDeviceBox RegionBox(const TRegionRects& rects) {
    TDeviceBox box;
    if (rects.empty()) return box;
    const TBoxL bound = RegionBound(rects);
    box.Add({double(bound.Left), double(bound.Top)});
    // Region rectangles exclude their right and bottom edges and the device box includes them, so
    // (0, 0, 10, 5) gives the box (0, 0)–(9, 4).
    box.Add({double(bound.Right - 1), double(bound.Bottom - 1)});
    return box;
}

namespace {

// The fixed fields of both text records and their EMRTEXT, for `count` characters of
// `charBytes` bytes each; the characters and advances follow.
TRecordBuilder TextFields(std::uint32_t type, const TDeviceBox& bounds, const TTextOut& text,
                          std::uint32_t count, std::uint32_t charBytes) {
    // 76 bytes: type and size 8, bounds 16, graphics mode 4, two scales 8, then EMRTEXT's
    // reference point 8, count 4, string offset 4, options 4, rectangle 16 and dx offset 4.
    constexpr std::uint32_t stringOffset = 76; // after the fixed fields and EMRTEXT
    // The advances start after the characters, padded to four bytes: 3 UTF-16 characters take 6
    // bytes, padded to 8, so dxOffset is 84. Without Spacing the offset is 0 and no advances are
    // written.
    const std::uint32_t dxOffset =
        text.Spacing ? stringOffset + (charBytes * count + 3) / 4 * 4 : 0;
    TRecordBuilder record(type);
    PutBounds(record, bounds)
        .U32(text.GraphicsMode)
        .F32(text.XScale)
        .F32(text.YScale)
        .I32(text.Reference.X)
        .I32(text.Reference.Y)
        .U32(count)
        .U32(stringOffset)
        .U32(text.Options);
    PutBox(record, text.Rectangle).U32(dxOffset);
    return record;
}

std::vector<std::uint8_t> FinishText(TRecordBuilder& record, const TTextOut& text,
                                     const std::vector<std::int32_t>& advances) {
    // Pads the characters so the advances begin at the dxOffset TextFields wrote.
    record.Align4();
    if (text.Spacing)
        for (std::int32_t advance : advances)
            record.I32(advance);
    return record.Take();
}

// The fields every bitmap record states for its DIB: where the BITMAPINFO and the bits
// lie in the record (right after the fixed fields, each four-byte aligned) and how big.
struct TDibPlace {
    std::uint32_t InfoOffset, InfoSize, BitsOffset, BitsSize;
};
// Refusing parts over half the 32-bit range keeps fixedSize plus the rounded info size inside
// uint32. A 48-byte BITMAPINFO after 80 fixed bytes puts the bits at 128; a 41-byte one rounds to
// 44 and puts them at 124.
TDibPlace PlaceDib(std::uint32_t fixedSize, std::size_t infoSize, std::size_t bitsSize) {
    // A record is at most 4 GiB: larger parts cannot be written.
    if (infoSize > std::numeric_limits<std::uint32_t>::max() / 2 ||
        bitsSize > std::numeric_limits<std::uint32_t>::max() / 2)
        throw Exception("Bitmap too large for a metafile record");
    const auto info = std::uint32_t(infoSize);
    return {fixedSize, info, fixedSize + (info + 3) / 4 * 4, std::uint32_t(bitsSize)};
}
TRecordBuilder& PutDibPlace(TRecordBuilder& record, const TDibPlace& place) {
    return record.U32(place.InfoOffset)
        .U32(place.InfoSize)
        .U32(place.BitsOffset)
        .U32(place.BitsSize);
}
TRecordBuilder& PutDib(TRecordBuilder& record, const TDibBytes& dib) {
    return record.Bytes(dib.Info).Align4().Bytes(dib.Bits);
}

TRecordBuilder& PutArea(TRecordBuilder& record, const TBltArea& area) {
    return record.I32(area.X).I32(area.Y).I32(area.Width).I32(area.Height);
}

// STRETCHDIBITS up to its DIB: destination corner, source rectangle, the DIB's place,
// usage, raster operation, destination size.
constexpr std::uint32_t StretchDIBitsFixedSize = 80;
// Field order: bounds, destination x and y, source x, y, width and height, the DIB's place, usage,
// raster operation, destination width and height. These 80 bytes end where the BITMAPINFO begins.
TRecordBuilder StretchDIBitsFields(const TDeviceBox& bounds, const TBltArea& dest,
                                   const TBltArea& source, const TDibPlace& place,
                                   std::uint32_t usage, std::uint32_t rop) {
    TRecordBuilder record(EMR_STRETCHDIBITS);
    PutBounds(record, bounds).I32(dest.X).I32(dest.Y);
    PutArea(record, source);
    PutDibPlace(record, place).U32(usage).U32(rop).I32(dest.Width).I32(dest.Height);
    return record;
}

// BITBLT and STRETCHBLT: the destination, the raster operation, the source corner, the
// source device context's transform and background colour, the DIB's place.
constexpr std::uint32_t BitBltFixedSize = 100, StretchBltFixedSize = 108;
TRecordBuilder BltFields(std::uint32_t type, const TDeviceBox& bounds, const TBltArea& dest,
                         const TDibBytes* source, TEmfPoint sourceCorner, std::uint32_t rop) {
    constexpr std::uint32_t white = 0x00FFFFFF;
    TRecordBuilder record(type);
    PutBounds(record, bounds);
    PutArea(record, dest).U32(rop).I32(sourceCorner.X).I32(sourceCorner.Y);
    // With no source, the six transform floats, the background colour, the usage and the four DIB
    // place fields are 48 zero bytes.
    if (!source) return record.Zeros(6 * 4 + 6 * 4); // no transform, colour or bitmap
    // STRETCHBLT is 8 bytes longer because StretchBltRecord adds the source width and height after
    // these fields, before the DIB.
    const std::uint32_t fixed = type == EMR_BITBLT ? BitBltFixedSize : StretchBltFixedSize;
    // An identity transform as six floats, then a white background colour and the DIB's usage.
    record.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(white).U32(source->Usage);
    return PutDibPlace(record, PlaceDib(fixed, source->Info.size(), source->Bits.size()));
}

} // namespace

std::vector<std::uint8_t> TextRecord(const TDeviceBox& bounds, const TTextOut& text,
                                     const std::u16string& chars,
                                     const std::vector<std::int32_t>& advances) {
    const auto count = std::uint32_t(chars.size());
    // Each UTF-16 code unit counts as a 2-byte character, so a surrogate pair counts twice.
    TRecordBuilder record = TextFields(EMR_EXTTEXTOUTW, bounds, text, count, 2);
    PutChars(record, chars, count);
    return FinishText(record, text, advances);
}

std::vector<std::uint8_t> AnsiTextRecord(const TDeviceBox& bounds, const TTextOut& text,
                                         std::string_view chars,
                                         const std::vector<std::int32_t>& advances) {
    const auto count = std::uint32_t(chars.size());
    TRecordBuilder record = TextFields(EMR_EXTTEXTOUTA, bounds, text, count, 1);
    // One byte per character, copied as given.
    record.Bytes({reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()});
    return FinishText(record, text, advances);
}

std::vector<std::uint8_t> StretchDIBitsRecord(const TDeviceBox& bounds, TEmfPoint dest,
                                              std::int32_t width, std::int32_t height,
                                              const TBitmap& bitmap, std::uint32_t rop) {
    const bool mono = bitmap.PixelFormat() == TPixelFormat::pf1bit;
    // 40 header bytes, plus 8 for the two-colour table of a 1-bit bitmap.
    const std::uint32_t infoSize = BitmapInfoHeaderSize + (mono ? 8 : 0);
    // The padded row size times the height: 16-byte rows over 10 rows give 160.
    const auto imageSize = std::uint32_t(DibRowBytes(bitmap) * std::size_t(bitmap.Height()));
    const TDibPlace place = PlaceDib(StretchDIBitsFixedSize, infoSize, imageSize);
    TRecordBuilder record =
        StretchDIBitsFields(bounds, {dest.X, dest.Y, width, height},
                            {0, 0, bitmap.Width(), bitmap.Height()}, place, DIB_RGB_COLORS, rop);
    PutBitmapInfo(record, bitmap, imageSize);
    return PutBitmapRows(record, bitmap).Take();
}

std::vector<std::uint8_t> StretchDIBitsRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                              const TBltArea& source, const TDibBytes& dib,
                                              std::uint32_t rop) {
    // The caller's DIB goes in as given, with its own usage; only its place is computed.
    const TDibPlace place = PlaceDib(StretchDIBitsFixedSize, dib.Info.size(), dib.Bits.size());
    TRecordBuilder record = StretchDIBitsFields(bounds, dest, source, place, dib.Usage, rop);
    return PutDib(record, dib).Take();
}

std::vector<std::uint8_t> BitBltRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                       const TDibBytes* source, TEmfPoint sourceCorner,
                                       std::uint32_t rop) {
    TRecordBuilder record = BltFields(EMR_BITBLT, bounds, dest, source, sourceCorner, rop);
    // The DIB follows only when there is a source; otherwise BltFields has already zeroed its
    // place fields.
    if (source) PutDib(record, *source);
    return record.Take();
}

std::vector<std::uint8_t> StretchBltRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                           const TDibBytes* source, const TBltArea& sourceArea,
                                           std::uint32_t rop) {
    TRecordBuilder record =
        BltFields(EMR_STRETCHBLT, bounds, dest, source, {sourceArea.X, sourceArea.Y}, rop);
    record.I32(sourceArea.Width).I32(sourceArea.Height);
    if (source) PutDib(record, *source);
    return record.Take();
}

std::vector<std::uint8_t> SetDIBitsToDeviceRecord(const TDeviceBox& bounds, TEmfPoint dest,
                                                  const TBltArea& source, std::uint32_t startScan,
                                                  std::uint32_t scans, const TDibBytes& dib) {
    // 76 fixed bytes; the start scan and scan count follow the usage.
    constexpr std::uint32_t fixedSize = 76;
    TRecordBuilder record(EMR_SETDIBITSTODEVICE);
    PutBounds(record, bounds).I32(dest.X).I32(dest.Y);
    PutArea(record, source);
    PutDibPlace(record, PlaceDib(fixedSize, dib.Info.size(), dib.Bits.size()))
        .U32(dib.Usage)
        .U32(startScan)
        .U32(scans);
    return PutDib(record, dib).Take();
}

std::vector<std::uint8_t> PatternBrushRecord(std::uint32_t type, std::uint32_t slot,
                                             const TDibBytes& dib) {
    // 32 bytes: type and size 8, slot 4, usage 4 and the four place fields 16.
    constexpr std::uint32_t fixedSize = 32;
    TRecordBuilder record(type);
    record.U32(slot).U32(dib.Usage);
    PutDibPlace(record, PlaceDib(fixedSize, dib.Info.size(), dib.Bits.size()));
    return PutDib(record, dib).Take();
}

} // namespace folianth::emf
