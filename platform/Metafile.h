#pragma once
// An enhanced metafile recorded in memory, and the canvas that records into it: a drawing
// surface with the calls of the Windows graphics interface, each of which appends the
// real EMF record that the system would write. Saved to a file, the records form a valid
// .emf that other programs open. This is the page's drawing canvas and the way tests make
// metafiles; nothing here draws.

#include "platform/Bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

namespace emf {
class TDeviceBox;
class TDeviceMapping;
} // namespace emf

// 0x00BBGGRR, as in the rest of the code base.
using TColorRef = std::uint32_t;

struct TEmfPoint {
    std::int32_t X = 0, Y = 0;
};

// A logical font, as the font records carry it.
struct TLogFont {
    std::int32_t Height = 0; // < 0: character height, > 0: cell height, logical units
    std::int32_t Width = 0;
    std::int32_t Escapement = 0;  // tenths of a degree
    std::int32_t Orientation = 0; // tenths of a degree
    std::int32_t Weight = 400;
    std::uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1;
    std::uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    std::u16string FaceName = u"Arial"; // at most 31 characters are kept
};

// A device-independent bitmap as records carry it: the BITMAPINFO (header, masks, colour
// table) and the pixel bits, each as the caller's bytes, and how the colour table is read
// (DIB_RGB_COLORS or DIB_PAL_COLORS). The recorder copies them without looking inside.
struct TDibBytes {
    std::span<const std::uint8_t> Info;
    std::span<const std::uint8_t> Bits;
    std::uint32_t Usage = 0;
};

// A rectangle of a bit-block transfer: its corner and its size.
struct TBltArea {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// The recorded metafile: its size in pixels of the reference device (96 pixels per inch)
// and its records. The header's bounds follow what is drawn; the frame covers the
// metafile's size. As with the system's metafiles, a canvas makes a new recording: the
// records of an earlier canvas are dropped when the next one starts.
class TMetafile {
public:
    static constexpr int ReferencePixelsPerInch = 96;

    // Raises Exception for a negative size (also SetWidth, SetHeight).
    TMetafile(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int width);
    void SetHeight(int height);

    // The whole metafile: header, the records drawn so far, EMR_EOF. Valid at any time.
    std::vector<std::uint8_t> Bytes() const;
    // Writes Bytes() to a file; raises EFileError naming the file when it cannot.
    void SaveToFile(const std::string& fileName) const;
    // True when nothing has been recorded.
    bool Empty() const;
    // What the header states as bounds: by default the box of what was drawn; with
    // `wholeSize`, the whole of the metafile's size, for a picture whose frame is its own
    // whatever its records draw.
    void SetBoundsFromSize(bool wholeSize) { FBoundsFromSize = wholeSize; }
    // The box of what was drawn, device pixels, inclusive: left, top, right, bottom;
    // right below left when nothing was.
    std::array<std::int32_t, 4> DrawnBounds() const {
        return {FBoundsLeft, FBoundsTop, FBoundsRight, FBoundsBottom};
    }

private:
    friend class TMetafileCanvas;
    void BeginRecording();
    void Append(std::vector<std::uint8_t> record);
    void AddBounds(const emf::TDeviceBox& box);

    int FWidth = 0, FHeight = 0;
    bool FRecording = false; // a canvas is recording into the metafile
    bool FBoundsFromSize = false;
    std::vector<std::uint8_t> FRecords; // every record after the header, EMR_EOF excluded
    std::uint32_t FRecordCount = 0;
    std::uint16_t FHandleCount = 1; // object table size, entry 0 for the metafile itself
    // Bounds of what was drawn, device units, inclusive; empty while Left > Right.
    std::int32_t FBoundsLeft = 0, FBoundsTop = 0, FBoundsRight = -1, FBoundsBottom = -1;
};

// GDI-style drawing on a TMetafile. Objects are addressed by the index the create call
// returns (1, 2, ... the lowest free table slot, as the system hands them out); stock
// objects by `StockObject(n)`. Every call appends its record at once; a call the system
// would refuse (an unknown or deleted object, a zero extent, a point count a curve
// cannot have, ...) raises Exception and records nothing.
//
// The canvas starts in the compatible graphics mode; the first world transform call
// switches it to the advanced mode, which the system requires for world transforms. The
// mode shows in the records: in the compatible mode the boxes of rectangles, ellipses and
// arcs are recorded with their right and bottom edges one unit in, since that mode leaves
// them out and the records' boxes are inclusive; text records state the mode.
//
// Bounds (records' and the header's) are device pixels of the 96 pixels-per-inch
// reference device, through the canvas's own mapping (map mode, window and viewport,
// world transform). They are not widened by the pen, not cut by the clip, and for curves
// and text they are estimates that enclose the drawing: control points, whole ellipses,
// and a text box from the font height (the recorder knows no glyph metrics).
class TMetafileCanvas {
public:
    // Starts a new recording on `metafile`; raises Exception while another canvas is
    // recording on it.
    explicit TMetafileCanvas(TMetafile& metafile);
    ~TMetafileCanvas();
    TMetafileCanvas(const TMetafileCanvas&) = delete;
    TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

    static std::uint32_t StockObject(std::uint32_t stock) { return 0x80000000u | stock; }

    // Objects.
    std::uint32_t CreatePen(std::uint32_t style, std::int32_t width, TColorRef colour);
    std::uint32_t ExtCreatePen(std::uint32_t style, std::uint32_t width, TColorRef colour);
    std::uint32_t CreateSolidBrush(TColorRef colour);
    std::uint32_t CreateBrush(std::uint32_t style, TColorRef colour, std::uint32_t hatch);
    std::uint32_t CreateFont(const TLogFont& font);
    void SelectObject(std::uint32_t object);
    void DeleteObject(std::uint32_t object);

    // State.
    void SaveDC();
    void RestoreDC(std::int32_t which); // negative: relative
    void SetMapMode(std::uint32_t mode);
    void SetWindowOrg(std::int32_t x, std::int32_t y);
    void SetWindowExt(std::int32_t x, std::int32_t y);
    void SetViewportOrg(std::int32_t x, std::int32_t y);
    void SetViewportExt(std::int32_t x, std::int32_t y);
    void ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                        std::int32_t yDenom);
    void ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                          std::int32_t yDenom);
    // M11, M12, M21, M22, Dx, Dy.
    void SetWorldTransform(const float (&xform)[6]);
    void ModifyWorldTransform(const float (&xform)[6], std::uint32_t mode);
    void SetBkMode(std::uint32_t mode);
    void SetBkColor(TColorRef colour);
    void SetTextColor(TColorRef colour);
    void SetTextAlign(std::uint32_t flags);
    void SetPolyFillMode(std::uint32_t mode);
    void SetArcDirection(std::uint32_t direction);
    void SetStretchBltMode(std::uint32_t mode);
    void SetROP2(std::uint32_t mode);
    // The format has no record that moves the window origin: the system records the
    // origin it arrives at.
    void OffsetWindowOrg(std::int32_t dx, std::int32_t dy);
    // The mapping in force (map mode, window, viewport, world transform).
    const emf::TDeviceMapping& Mapping() const;
    // The record holds a whole number: the limit is rounded.
    void SetMiterLimit(float limit);

    // Lines, curves and shapes (logical units). The 16-bit record forms are written when
    // every point fits in 16 bits, as the system does.
    void MoveTo(std::int32_t x, std::int32_t y);
    void LineTo(std::int32_t x, std::int32_t y);
    void Polyline(const std::vector<TEmfPoint>& points);
    void PolylineTo(const std::vector<TEmfPoint>& points);
    void Polygon(const std::vector<TEmfPoint>& points);
    void PolyPolygon(const std::vector<std::vector<TEmfPoint>>& polygons);
    void PolyPolyline(const std::vector<std::vector<TEmfPoint>>& polylines);
    void PolyBezier(const std::vector<TEmfPoint>& points);
    void PolyBezierTo(const std::vector<TEmfPoint>& points);
    void PolyDraw(const std::vector<TEmfPoint>& points, const std::vector<std::uint8_t>& types);
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void RoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t cornerWidth, std::int32_t cornerHeight);
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void Arc(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             TEmfPoint start, TEmfPoint end);
    void ArcTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               TEmfPoint start, TEmfPoint end);
    void Chord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               TEmfPoint start, TEmfPoint end);
    void Pie(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             TEmfPoint start, TEmfPoint end);
    void AngleArc(std::int32_t x, std::int32_t y, std::uint32_t radius, float startAngle,
                  float sweepAngle);
    void SetPixel(std::int32_t x, std::int32_t y, TColorRef colour);
    // FLOODFILLSURFACE (1) or FLOODFILLBORDER (0) from (x, y).
    void ExtFloodFill(std::int32_t x, std::int32_t y, TColorRef colour, std::uint32_t mode);

    // Paths and clipping.
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(std::uint32_t mode);
    void IntersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom);
    void ExcludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom);
    // Regions: rectangles {left, top, right, bottom} in device units, right and bottom
    // excluded, as region data holds them. A clip region of no rectangles (RGN_COPY only)
    // removes the clip.
    void SelectClipRegion(const std::vector<std::array<std::int32_t, 4>>& rects,
                          std::uint32_t mode);
    // Moves the clip region by a logical offset.
    void OffsetClipRgn(std::int32_t dx, std::int32_t dy);
    void FillRegion(const std::vector<std::array<std::int32_t, 4>>& rects, std::uint32_t brush);

    // Text and pictures (converted by the text and bitmap records' handlers).
    // `dx`: the advance of each character in logical units (two per character, x and y,
    // with ETO_PDY), or empty: then every character advances by half the selected font's
    // height, the recorder's stand-in for glyph widths it cannot know. The record has no
    // clipping rectangle (0, 0, -1, -1); ETO_NO_RECT is not recorded.
    void ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options,
                    const std::u16string& text, const std::vector<std::int32_t>& dx = {});
    // ExtTextOut with all that the system's call takes: the rectangle that ETO_OPAQUE and
    // ETO_CLIPPED use (logical units), and advances that may be left out: without them
    // the record has no spacing array and a player measures the text with its own font.
    struct TTextCall {
        std::int32_t X = 0, Y = 0;
        std::uint32_t Options = 0;
        std::optional<std::array<std::int32_t, 4>> Rectangle; // left, top, right, bottom
        std::vector<std::int32_t> Dx; // one a character (two with ETO_PDY), or none
    };
    void ExtTextOut(const TTextCall& call, const std::u16string& text);
    // EXTTEXTOUTA: the bytes of the selected font's code page, one advance a byte.
    void ExtTextOutA(const TTextCall& call, std::string_view text);
    // A 24-bit or 1-bit bitmap as a bottom-up DIB; raises Exception for an empty one.
    void StretchDIBits(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const TBitmap& bitmap, std::uint32_t rop = 0x00CC0020);
    // Bitmaps given as DIB bytes (see emf::StretchDIBitsRecord and the others for what
    // each record means by its source rectangle). `source` null: a transfer that uses no
    // bitmap, only the brush and the destination (PatBlt).
    void StretchDIBits(const TBltArea& dest, const TBltArea& source, const TDibBytes& dib,
                       std::uint32_t rop);
    void BitBlt(const TBltArea& dest, const TDibBytes* source, TEmfPoint sourceCorner,
                std::uint32_t rop);
    void StretchBlt(const TBltArea& dest, const TDibBytes* source, const TBltArea& sourceArea,
                    std::uint32_t rop);
    void SetDIBitsToDevice(const TBltArea& dest, TEmfPoint sourceCorner, std::uint32_t startScan,
                           std::uint32_t scans, const TDibBytes& dib);
    // Pattern brushes: a DIB's pattern, or a 1-bit pattern drawn in the text and
    // background colours.
    std::uint32_t CreateDIBPatternBrush(const TDibBytes& dib);
    std::uint32_t CreateMonoBrush(const TDibBytes& dib);

    // A comment record (EMR_GDICOMMENT) with the given data.
    void Comment(const std::vector<std::uint8_t>& data);

private:
    struct TDeviceState;

    std::uint32_t NewSlot();
    void RequireObject(std::uint32_t object) const;
    void Emit(std::vector<std::uint8_t> record);
    // A record that draws over `box`: the header's bounds grow, or inside a path bracket
    // the path's.
    void Draw(std::vector<std::uint8_t> record, const emf::TDeviceBox& box);
    void DrawPath(std::uint32_t type);

    TMetafile& FMetafile;
    // Which object table slots are in use (slot 0 is the metafile's own).
    std::vector<bool> FSlots;
    std::set<std::uint32_t> FFreeSlots; // the deleted ones, below FSlots.size()
    std::unique_ptr<TDeviceState> FState;
};

} // namespace folianth
