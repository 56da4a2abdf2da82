#pragma once
// The layouts of the enhanced-metafile records whose bodies vary: point lists in their
// 16- and 32-bit forms, shapes, fonts, regions, text and bitmaps. Each function returns
// one finished record; bounds come in already converted to device pixels.

#include "platform/EmfMapping.h"
#include "platform/Metafile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folianth::emf {

// A box in logical units as shape records state it: inclusive.
struct TBoxL {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Region rectangles {left, top, right, bottom} in device pixels, right and bottom excluded.
using TRegionRects = std::vector<std::array<std::int32_t, 4>>;

// The box a shape record states for a call's corners: normalised, and in the compatible
// graphics mode with the right and bottom edges one unit in, because that mode leaves
// them undrawn while the record's box is inclusive.
TBoxL ShapeBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               bool advancedMode);

// POLYLINE, POLYGON, POLYBEZIER, POLYLINETO, POLYBEZIERTO: the 16-bit form when every
// point fits in 16 bits, else the 32-bit form.
std::vector<std::uint8_t> PolyRecord(std::uint32_t type16, std::uint32_t type32,
                                     const TDeviceBox& bounds,
                                     const std::vector<TEmfPoint>& points);
// POLYPOLYLINE, POLYPOLYGON: figure count, total point count, each figure's count, points.
std::vector<std::uint8_t> PolyPolyRecord(std::uint32_t type16, std::uint32_t type32,
                                         const TDeviceBox& bounds,
                                         const std::vector<std::vector<TEmfPoint>>& figures);
// POLYDRAW: the points, then one type byte per point.
std::vector<std::uint8_t> PolyDrawRecord(const TDeviceBox& bounds,
                                         const std::vector<TEmfPoint>& points,
                                         const std::vector<std::uint8_t>& types);

// RECTANGLE, ELLIPSE: the box alone.
std::vector<std::uint8_t> BoxRecord(std::uint32_t type, const TBoxL& box);
std::vector<std::uint8_t> RoundRectRecord(const TBoxL& box, std::int32_t cornerWidth,
                                          std::int32_t cornerHeight);
// ARC, ARCTO, CHORD, PIE: the ellipse's box and the two points whose rays from its centre
// cut the arc.
std::vector<std::uint8_t> ArcRecord(std::uint32_t type, const TBoxL& box, TEmfPoint start,
                                    TEmfPoint end);

// EXTCREATEFONTINDIRECTW in the extended form current systems write: LOGFONTW, full name,
// style and script (left empty), and a design vector without axes.
std::vector<std::uint8_t> FontRecord(std::uint32_t slot, const TLogFont& font);

// EXTSELECTCLIPRGN; no rectangles: no region data, which selects the default clip.
std::vector<std::uint8_t> ClipRegionRecord(const TRegionRects& rects, std::uint32_t mode);
// FILLRGN with `brush`; its bounds are RegionBox(rects).
std::vector<std::uint8_t> FillRegionRecord(const TRegionRects& rects, std::uint32_t brush);
// The pixels a region covers, as an inclusive box.
TDeviceBox RegionBox(const TRegionRects& rects);

// The fixed values of EXTTEXTOUTW and EXTTEXTOUTA.
struct TTextOut {
    std::uint32_t GraphicsMode = 1; // GM_COMPATIBLE
    float XScale = 0, YScale = 0;   // page units to 0.01 mm, for the compatible mode
    TEmfPoint Reference;
    std::uint32_t Options = 0;
    // The rectangle that ETO_OPAQUE and ETO_CLIPPED use, logical units; (0, 0, -1, -1): none.
    TBoxL Rectangle{0, 0, -1, -1};
    // False: the record carries no spacing array (its offset is 0) and a player lays the
    // characters out with its own font's advances.
    bool Spacing = true;
};
// The text as UTF-16LE padded to four bytes, then `advances` (one or, with ETO_PDY, two
// per character).
std::vector<std::uint8_t> TextRecord(const TDeviceBox& bounds, const TTextOut& text,
                                     const std::u16string& chars,
                                     const std::vector<std::int32_t>& advances);
// EXTTEXTOUTA: the same with one byte a character, in the code page of the font's charset.
std::vector<std::uint8_t> AnsiTextRecord(const TDeviceBox& bounds, const TTextOut& text,
                                         std::string_view chars,
                                         const std::vector<std::int32_t>& advances);

// STRETCHDIBITS of the whole bitmap as an uncompressed bottom-up DIB (24 bits, or 1 bit
// with its two colours) onto the destination rectangle.
std::vector<std::uint8_t> StretchDIBitsRecord(const TDeviceBox& bounds, TEmfPoint dest,
                                              std::int32_t width, std::int32_t height,
                                              const TBitmap& bitmap, std::uint32_t rop);
// STRETCHDIBITS of the `source` rectangle of a DIB given as bytes (bottom-up rows count
// the source's y from the last row, as the call does).
std::vector<std::uint8_t> StretchDIBitsRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                              const TBltArea& source, const TDibBytes& dib,
                                              std::uint32_t rop);
// BITBLT, or with a source size STRETCHBLT: the source is a bitmap selected into a memory
// device context, its y counted from the top. No source: the raster operation combines
// only the brush and the destination, as PatBlt records it.
std::vector<std::uint8_t> BitBltRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                       const TDibBytes* source, TEmfPoint sourceCorner,
                                       std::uint32_t rop);
std::vector<std::uint8_t> StretchBltRecord(const TDeviceBox& bounds, const TBltArea& dest,
                                           const TDibBytes* source, const TBltArea& sourceArea,
                                           std::uint32_t rop);
// SETDIBITSTODEVICE: `scans` rows of the DIB starting at row `startScan`.
std::vector<std::uint8_t> SetDIBitsToDeviceRecord(const TDeviceBox& bounds, TEmfPoint dest,
                                                  const TBltArea& source, std::uint32_t startScan,
                                                  std::uint32_t scans, const TDibBytes& dib);
// CREATEDIBPATTERNBRUSHPT or CREATEMONOBRUSH: a brush whose pattern is the DIB.
std::vector<std::uint8_t> PatternBrushRecord(std::uint32_t type, std::uint32_t slot,
                                             const TDibBytes& dib);

} // namespace folianth::emf
