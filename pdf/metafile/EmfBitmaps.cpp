// The bitmap records: BITBLT, STRETCHBLT, MASKBLT, SETDIBITSTODEVICE, STRETCHDIBITS,
// ALPHABLEND and TRANSPARENTBLT. A record's DIB (its info and its bits at offsets inside
// the record) becomes a new image of the document, one per record, placed where the record
// drew; a blt record without a DIB paints its destination instead.
//
// Source rectangles. The blt records state theirs in the source device context, whose
// origin is the bitmap's top-left pixel; the DIB records (SETDIBITSTODEVICE,
// STRETCHDIBITS) state theirs in DIB coordinates, whose origin is the bottom-left pixel
// of a bottom-up DIB. Pixels a rectangle takes from outside the DIB are black, as in the
// fresh bitmap the system draws into. A negative extent counts back from the origin, and
// the picture is mirrored where the source and the mapped destination run in opposite
// directions.
//
// Raster operations are evaluated against that fresh black bitmap with the brush colour
// as the pattern, except the three that combine the source with the page: SRCAND leaves
// the page as it is where the source is white, SRCPAINT and SRCINVERT where it is black,
// so those colours become transparent instead.

#include "pdf/metafile/EMWParser.h"

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "platform/BmpReader.h"
#include "platform/EmfFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace folianth {

using namespace emf;

namespace emf {

// A DIB's place in its record.
struct TDibRef {
    std::uint32_t InfoOffset = 0, InfoSize = 0, BitsOffset = 0, BitsSize = 0;
    bool Present() const { return InfoOffset && InfoSize && BitsOffset && BitsSize; }
};

// The pixels a record draws, on their way to the document.
struct TPicture {
    TBitmap Bitmap;
    std::vector<std::uint8_t> Alpha;       // opacity per pixel, rows top-down; empty: opaque
    TColor Transparent = -1;               // the colour that lets the page show through
    bool MirrorX = false, MirrorY = false; // the source rectangle runs backwards
};

// A record's picture before its raster operation, the operation, and where it goes.
struct TPlaced {
    TPicture Picture;
    std::uint32_t Rop = 0;
    TRectL Bounds;
    TPointL Dest, Size;
};

} // namespace emf

namespace {

// Fields of the blt records (BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT).
constexpr std::uint32_t BoundsAt = 8, DestAt = 24, DestSizeAt = 32, OperationAt = 40, SourceAt = 44,
                        SourceTransformAt = 52, BltUsageAt = 80, BltDibAt = 84, SourceSizeAt = 100;
constexpr std::uint32_t BitBltSize = 100, StretchBltSize = 108, MaskBltSize = 128;
// MASKBLT's mask: its origin, colour usage and DIB.
constexpr std::uint32_t MaskOriginAt = 100, MaskUsageAt = 108, MaskDibAt = 112;
// Fields of the DIB records (SETDIBITSTODEVICE, STRETCHDIBITS).
constexpr std::uint32_t DibSourceAt = 32, DibSourceSizeAt = 40, DibDibAt = 48, DibUsageAt = 64;
constexpr std::uint32_t StartScanAt = 68, ScansAt = 72, SetDIBitsSize = 76;
constexpr std::uint32_t StretchOperationAt = 68, StretchDestSizeAt = 72, StretchDIBitsSize = 80;
// A raster operation over pattern, source and destination that is drawn as a plain copy:
// against the fresh black bitmap it would keep nothing of the source.
constexpr std::uint32_t CopyLikeOperation = 0x00B8074A;

constexpr TColor Black = RGBColor(0, 0, 0), White = RGBColor(255, 255, 255);

// The offsets and sizes of the record's DIB, read before anything else and checked
// against the record: both parts lie inside it, behind its fixed fields.
TDibRef ReadDibRef(const TEmfRecord& r, std::uint32_t at, std::uint32_t fixedSize) {
    r.Require(0, fixedSize);
    const TDibRef dib{r.U32(at), r.U32(at + 4), r.U32(at + 8), r.U32(at + 12)};
    if (!dib.Present()) return dib;
    if (dib.InfoOffset < fixedSize || dib.BitsOffset < fixedSize)
        throw EEmfRecordError("Bitmap data overlaps the record's fields");
    r.Require(dib.InfoOffset, dib.InfoSize);
    r.Require(dib.BitsOffset, dib.BitsSize);
    return dib;
}

bool IsNamedOperation(std::uint32_t rop) {
    static constexpr std::array<std::uint32_t, 15> named = {
        BLACKNESS,  NOTSRCERASE, NOTSRCCOPY, SRCERASE, DSTINVERT, PATINVERT, SRCINVERT, SRCAND,
        MERGEPAINT, MERGECOPY,   SRCCOPY,    SRCPAINT, PATCOPY,   PATPAINT,  WHITENESS};
    return std::find(named.begin(), named.end(), rop) != named.end();
}

std::uint8_t TruthTable(std::uint32_t rop) {
    return std::uint8_t((rop >> 16) & 0xFF);
}

// One byte of a ternary raster operation over pattern, source and destination bits.
std::uint8_t Ternary(std::uint8_t table, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
    std::uint8_t result = 0;
    for (int index = 0; index < 8; ++index)
        if ((table >> index) & 1)
            result |=
                std::uint8_t((index & 4 ? p : ~p) & (index & 2 ? s : ~s) & (index & 1 ? d : ~d));
    return result;
}

// The operation on a colour drawn into the fresh black bitmap.
TColor Ternary(std::uint8_t table, TColor pattern, TColor source) {
    return RGBColor(Ternary(table, GetRValue(pattern), GetRValue(source), 0),
                    Ternary(table, GetGValue(pattern), GetGValue(source), 0),
                    Ternary(table, GetBValue(pattern), GetBValue(source), 0));
}

bool Bit(const TBitmap& b, std::int64_t x, std::int64_t y) {
    return (b.ScanLine(int(y))[x >> 3] >> (7 - (x & 7))) & 1;
}

void SetBit(TBitmap& b, std::int64_t x, std::int64_t y, bool on) {
    std::uint8_t& byte = b.ScanLine(int(y))[x >> 3];
    const auto mask = std::uint8_t(0x80 >> (x & 7));
    byte = on ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
}

// Copies pixel (sx, sy) of `from` to (dx, dy) of `to`, alpha included.
void CopyPixel(const TPicture& from, std::int64_t sx, std::int64_t sy, TPicture& to,
               std::int64_t dx, std::int64_t dy) {
    if (from.Bitmap.PixelFormat() == TPixelFormat::pf1bit) {
        SetBit(to.Bitmap, dx, dy, Bit(from.Bitmap, sx, sy));
    } else {
        const std::uint8_t* s = from.Bitmap.ScanLine(int(sy)) + sx * 3;
        std::copy(s, s + 3, to.Bitmap.ScanLine(int(dy)) + dx * 3);
    }
    if (!from.Alpha.empty())
        to.Alpha[std::size_t(dy) * to.Bitmap.Width() + std::size_t(dx)] =
            from.Alpha[std::size_t(sy) * from.Bitmap.Width() + std::size_t(sx)];
}

// An empty picture of the size and kind of `like`; sizes beyond the bitmap budget are
// refused before anything is allocated.
TPicture Blank(const TPicture& like, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max() || width * height > TBitmap::MaxPixels)
        throw EEmfRecordError("Bitmap size out of range");
    TPicture blank;
    blank.Bitmap.SetSize(int(width), int(height), like.Bitmap.PixelFormat());
    blank.Bitmap.SetPaletteEntry(0, like.Bitmap.PaletteEntry(0));
    blank.Bitmap.SetPaletteEntry(1, like.Bitmap.PaletteEntry(1));
    if (!like.Alpha.empty()) blank.Alpha.assign(std::size_t(width) * std::size_t(height), 0);
    blank.Transparent = like.Transparent;
    blank.MirrorX = like.MirrorX;
    blank.MirrorY = like.MirrorY;
    return blank;
}

// The source rectangle (x, y, w, h) of the DIB in top-left coordinates, extents signed.
TPicture Cut(TDib&& dib, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    TPicture whole{std::move(dib.Bitmap), std::move(dib.Alpha)};
    whole.MirrorX = w < 0;
    whole.MirrorY = h < 0;
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    const int width = whole.Bitmap.Width(), height = whole.Bitmap.Height();
    if (x == 0 && y == 0 && w == width && h == height) return whole;
    TPicture part = Blank(whole, w, h);
    for (std::int64_t sy = std::max<std::int64_t>(y, 0); sy < std::min<std::int64_t>(y + h, height);
         ++sy)
        for (std::int64_t sx = std::max<std::int64_t>(x, 0);
             sx < std::min<std::int64_t>(x + w, width); ++sx)
            CopyPixel(whole, sx, sy, part, sx - x, sy - y);
    return part;
}

// The source rectangle of a DIB record: DIB coordinates, bottom-up rows counted from the
// bottom.
TPicture CutDib(TDib&& dib, const TPointL& origin, const TPointL& size) {
    std::int64_t y = origin.Y, h = size.Y;
    if (!dib.TopDown) {
        if (h < 0) y += h, h = -h;
        y = dib.Bitmap.Height() - (y + h);
        // The rectangle stays the same rows; only its direction is the record's.
        if (size.Y < 0) y += h, h = -h;
    }
    return Cut(std::move(dib), origin.X, y, size.X, h);
}

void Mirror(TPicture& picture, bool horizontally, bool vertically) {
    if (!horizontally && !vertically) return;
    const std::int64_t w = picture.Bitmap.Width(), h = picture.Bitmap.Height();
    TPicture mirrored = Blank(picture, w, h);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            CopyPixel(picture, x, y, mirrored, horizontally ? w - 1 - x : x,
                      vertically ? h - 1 - y : y);
    picture = std::move(mirrored);
}

// Nearest-neighbour scaling: every pixel keeps an exact source colour, which a colour key
// needs.
TPicture Stretch(const TPicture& picture, std::int64_t w, std::int64_t h) {
    const std::int64_t sw = picture.Bitmap.Width(), sh = picture.Bitmap.Height();
    if (w == sw && h == sh) return picture;
    TPicture stretched = Blank(picture, w, h);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            CopyPixel(picture, x * sw / w, y * sh / h, stretched, x, y);
    return stretched;
}

// The blend function as the picture's opacity: the pixels' own alpha (their colours,
// premultiplied by it, made plain again) times the constant alpha.
void Blend(TPicture& picture, std::uint8_t constant, bool perPixel) {
    if (!perPixel || picture.Alpha.empty()) {
        picture.Alpha.clear();
        if (constant != 255)
            picture.Alpha.assign(std::size_t(picture.Bitmap.Width()) * picture.Bitmap.Height(),
                                 constant);
        return;
    }
    const int w = picture.Bitmap.Width();
    bool opaque = true;
    for (int y = 0; y < picture.Bitmap.Height(); ++y) {
        std::uint8_t* p = picture.Bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            std::uint8_t& a = picture.Alpha[std::size_t(y) * w + x];
            if (a != 0 && a != 255)
                for (int c = 0; c < 3; ++c)
                    p[c] = std::uint8_t(std::min(255, (p[c] * 255 + a / 2) / a));
            a = std::uint8_t((a * constant + 127) / 255);
            opaque = opaque && a == 255;
        }
    }
    if (opaque) picture.Alpha.clear();
}

// Fax images are black and white; a two-colour bitmap of other colours keeps its colours
// as a colour image.
bool BlackAndWhite(const TBitmap& bitmap) {
    const TColor a = bitmap.PaletteEntry(0), b = bitmap.PaletteEntry(1);
    return (a == Black && b == White) || (a == White && b == Black);
}

// Whether every pixel is a grey (red, green and blue alike): what a mask is drawn in.
bool Grey(const TPicture& picture) {
    const TBitmap& bitmap = picture.Bitmap;
    const auto grey = [](TColor c) {
        return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
    };
    if (bitmap.PixelFormat() == TPixelFormat::pf1bit)
        return grey(bitmap.PaletteEntry(0)) && grey(bitmap.PaletteEntry(1));
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// The grey level of a pixel of a grey picture.
std::uint8_t GreyLevel(const TBitmap& bitmap, int x, int y) {
    if (bitmap.PixelFormat() == TPixelFormat::pf1bit)
        return GetRValue(bitmap.PaletteEntry(Bit(bitmap, x, y) ? 1 : 0));
    return bitmap.ScanLine(y)[x * 3];
}

bool SamePlace(const TPlaced& a, const TPlaced& b) {
    return a.Dest.X == b.Dest.X && a.Dest.Y == b.Dest.Y && a.Size.X == b.Size.X &&
           a.Size.Y == b.Size.Y;
}

std::int32_t FarEdge(std::int32_t origin, std::int32_t extent) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(origin) + extent,
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

bool Inverted(const TRectL& bounds) {
    return bounds.Right < bounds.Left || bounds.Bottom < bounds.Top;
}

} // namespace

// --- reading and drawing pictures ---------------------------------------------------------

TDib TEMWParser::ReadRecordDib(const TEmfRecord& r, const TDibRef& dib, std::uint32_t usage,
                               bool keepAlpha, std::uint32_t firstRow,
                               std::uint32_t rowCount) const {
    std::array<TColor, 20> palette{};
    TDibOptions options;
    options.AllowJpeg = true;
    options.KeepAlpha = keepAlpha;
    options.FirstRow = firstRow;
    options.RowCount = rowCount;
    if (usage == DIB_PAL_COLORS) {
        // Indexes into the logical palette: the default one, as no palette is selected.
        for (std::uint32_t i = 0; i < palette.size(); ++i)
            palette[i] = TColor(ResolvePalette(0x01000000u | i));
        options.IndexPalette = palette;
    } else if (usage != DIB_RGB_COLORS) {
        throw EEmfRecordError("Unknown colour usage of a bitmap");
    }
    return ReadDib(r.Slice(dib.InfoOffset, dib.InfoSize), r.Slice(dib.BitsOffset, dib.BitsSize),
                   options);
}

void TEMWParser::Operate(TPicture& picture, std::uint32_t rop) const {
    const std::uint8_t table = TruthTable(rop);
    if (table == TruthTable(SRCCOPY)) return;
    if (table == TruthTable(SRCAND)) {
        picture.Transparent = White;
        return;
    }
    if (table == TruthTable(SRCPAINT) || table == TruthTable(SRCINVERT)) {
        picture.Transparent = Black;
        return;
    }
    const TColor pattern = TColor(ResolvePalette(FBrushColor) & 0xFFFFFF);
    TBitmap& bitmap = picture.Bitmap;
    if (bitmap.PixelFormat() == TPixelFormat::pf1bit) {
        // With the destination and the pattern fixed, the result depends on the source
        // colour alone: the two palette entries say it all.
        for (int i = 0; i < 2; ++i)
            bitmap.SetPaletteEntry(i, Ternary(table, pattern, bitmap.PaletteEntry(i)));
        return;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            p[0] = Ternary(table, GetBValue(pattern), p[0], 0);
            p[1] = Ternary(table, GetGValue(pattern), p[1], 0);
            p[2] = Ternary(table, GetRValue(pattern), p[2], 0);
        }
    }
}

int TEMWParser::AddPicture(TPicture& picture) {
    TPDFDocument& doc = FPage.Document();
    TBitmap& bitmap = picture.Bitmap;
    if (bitmap.PixelFormat() == TPixelFormat::pf1bit && !BlackAndWhite(bitmap))
        bitmap.ConvertTo(TPixelFormat::pf24bit);
    const TImageCompression kind = bitmap.PixelFormat() == TPixelFormat::pf1bit ? icFaxG4
                                   : doc.EMFImageAsJpeg()                       ? icJpeg
                                                                                : icFlate;
    int mask = -1;
    if (picture.Transparent != -1) {
        TBitmap maskSource = bitmap;
        mask = doc.AddImageFromBitmap(maskSource, icFaxG4, -1, true, picture.Transparent);
    }
    const int image = doc.AddImageFromBitmap(bitmap, kind, mask, false, -1);
    if (!picture.Alpha.empty()) {
        TPDFImages& images = doc.Images();
        images.AddSoftMask(picture.Alpha, bitmap.Width(), bitmap.Height());
        images.Items(image).SetSoftMask(images.Count() - 1);
    }
    return image;
}

// Places the picture on the record's bounds (device pixels; `inclusive` counts the far
// edge's pixels in). A record whose bounds are inverted states none: its picture takes
// its mapped destination instead, unless that is too small to see.
//
// Where the world transform turns or shears, an upright picture in the bounds would be
// squeezed out of shape: the picture's corners go through the whole transform instead,
// as the drawing records' points do.
void TEMWParser::ShowPicture(TPicture& picture, const TRectL& bounds, bool inclusive,
                             const TPointL& dest, const TPointL& size) {
    if (WorldTurns()) return ShowTurned(picture, dest, size);
    const double x1 = MapX(dest.X, dest.Y), y1 = MapY(dest.X, dest.Y);
    const double far = double(dest.X) + size.X, farY = double(dest.Y) + size.Y;
    const double x2 = MapX(far, farY), y2 = MapY(far, farY);
    const bool noBounds = Inverted(bounds);
    if (noBounds && (std::fabs(x2 - x1) < 0.01 || std::fabs(y2 - y1) < 0.01)) return;
    // The system mirrors a picture whose destination runs against its source.
    Mirror(picture, picture.MirrorX != (x2 < x1), picture.MirrorY != (y2 < y1));
    const int image = AddPicture(picture);
    const double left = std::min(x1, x2), top = std::min(y1, y2), width = std::fabs(x2 - x1),
                 height = std::fabs(y2 - y1);
    const int extra = inclusive ? 1 : 0;
    const double boundsLeft = SizeX(bounds.Left), boundsTop = SizeY(bounds.Top),
                 boundsWidth = SizeX(double(bounds.Right) - bounds.Left + extra),
                 boundsHeight = SizeY(double(bounds.Bottom) - bounds.Top + extra);
    // The bounds place the picture only when they describe where its destination maps to:
    // some producers write them in their own logical units, which would put the picture
    // far off the page.
    const double slack = std::max(SizeX(2), 0.05 * std::max(width, height));
    const bool boundsAgree =
        std::fabs(boundsLeft - left) <= slack && std::fabs(boundsTop - top) <= slack &&
        std::fabs(boundsWidth - width) <= slack && std::fabs(boundsHeight - height) <= slack;
    if (noBounds || !boundsAgree)
        FPage.ShowImage(image, left, top, width, height, 0);
    else
        FPage.ShowImage(image, boundsLeft, boundsTop, boundsWidth, boundsHeight, 0);
}

// The image's unit square onto the mapped destination: its bottom-left corner (the
// destination's far side in y), and the two edges from there, in PDF units.
void TEMWParser::ShowTurned(TPicture& picture, const TPointL& dest, const TPointL& size) {
    const double right = double(dest.X) + size.X, bottom = double(dest.Y) + size.Y;
    const auto pdf = [this](double x, double y) {
        return TExtPoint{FPage.ToPdfX(MapX(x, y)), FPage.ToPdfY(MapY(x, y))};
    };
    const TExtPoint origin = pdf(dest.X, bottom), across = pdf(right, bottom),
                    up = pdf(dest.X, dest.Y);
    const double a = across.X - origin.X, b = across.Y - origin.Y, c = up.X - origin.X,
                 d = up.Y - origin.Y;
    if (std::fabs(a * d - b * c) < 1e-4) return; // nothing to see
    Mirror(picture, picture.MirrorX, picture.MirrorY);
    const int image = AddPicture(picture);
    FPage.GStateSave();
    FPage.AppendLine(FormatReal(a) + " " + FormatReal(b) + " " + FormatReal(c) + " " +
                     FormatReal(d) + " " + FormatReal(origin.X) + " " + FormatReal(origin.Y) +
                     " cm");
    FPage.RawShowImage(image, 0, 0, 1, 1, 0);
    FPage.GStateRestore();
}

// A blt without a source paints its destination: black for BLACKNESS, white for
// WHITENESS, the brush colour for the other operations (a null brush paints nothing).
// Operations whose result depends on the page's own colours (DSTINVERT, PATINVERT, ...)
// cannot be shown and paint nothing: producers use them in pairs that undo each other.
void TEMWParser::PatternFill(const TPointL& dest, const TPointL& size, std::uint32_t rop) {
    const std::uint8_t table = TruthTable(rop);
    const bool readsPage = (table & 0x55) != ((table >> 1) & 0x55);
    if (size.X == 0 || size.Y == 0 || readsPage) return;
    if (rop == BLACKNESS || rop == WHITENESS) {
        const TColorRef colour = rop == BLACKNESS ? 0x000000 : 0xFFFFFF;
        if (colour != FLastFillColor || FStateDirty) EmitFill(colour);
    } else if (FNullBrush) {
        return;
    } else {
        EmitFillFromBrush(FStateDirty);
    }
    BoxPath({dest.X, dest.Y, FarEdge(dest.X, size.X), FarEdge(dest.Y, size.Y)});
    FPage.Fill();
}

// --- the records ------------------------------------------------------------------------------

// A bitmap cannot stand inside a path under construction: the page would get an image
// between path operators. Inside a bracket the bitmap records draw nothing.

namespace {

// The fields the blt records share.
struct TBlt {
    TDibRef Dib;
    TRectL Bounds;
    TPointL Dest, Size;
    std::uint32_t Operation = 0; // raster operation, blend function or transparent colour
    TPointL Source;
    std::uint32_t Usage = 0;
    // The source device context's world transform: M11, M12, M21, M22, Dx, Dy.
    std::array<double, 6> SourceTransform{1, 0, 0, 1, 0, 0};
};

std::array<double, 6> ReadTransform(const TEmfRecord& r, std::uint32_t at) {
    std::array<double, 6> m{};
    for (std::uint32_t i = 0; i < 6; ++i)
        m[i] = r.F32(at + 4 * i);
    return m;
}

// A braced list is read left to right: the DIB's place is checked before anything else.
TBlt ReadBlt(const TEmfRecord& r, std::uint32_t fixedSize) {
    return {ReadDibRef(r, BltDibAt, fixedSize),
            r.Rect(BoundsAt),
            r.Point(DestAt),
            r.Point(DestSizeAt),
            r.U32(OperationAt),
            r.Point(SourceAt),
            r.U32(BltUsageAt),
            ReadTransform(r, SourceTransformAt)};
}

// The source rectangle of a blt record in the bitmap's pixels: the source origin and the
// extents through the source transform's scale and translation (the system refuses
// turning ones). A transform that would make the rectangle vanish, or is no number, is
// taken for the identity.
TPicture CutSource(TDib&& dib, const TBlt& blt, std::int32_t width, std::int32_t height) {
    std::array<double, 6> m = blt.SourceTransform;
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); }) || m[0] == 0 ||
        m[3] == 0)
        m = {1, 0, 0, 1, 0, 0};
    const auto pixels = [](double v) {
        return std::int64_t(std::clamp(std::nearbyint(v), -4e9, 4e9));
    };
    return Cut(std::move(dib), pixels(blt.Source.X * m[0] + m[4]),
               pixels(blt.Source.Y * m[3] + m[5]), pixels(width * m[0]), pixels(height * m[3]));
}

// The fields the DIB records share.
struct TDibRecord {
    TDibRef Dib;
    TRectL Bounds;
    TPointL Dest, Source, SourceSize;
    std::uint32_t Usage = 0;
};

TDibRecord ReadDibRecord(const TEmfRecord& r, std::uint32_t fixedSize) {
    return {
        ReadDibRef(r, DibDibAt, fixedSize), r.Rect(BoundsAt), r.Point(DestAt), r.Point(DibSourceAt),
        r.Point(DibSourceSizeAt),           r.U32(DibUsageAt)};
}

bool Empty(const TPointL& size) {
    return size.X == 0 || size.Y == 0;
}

} // namespace

// MASKBLT's mask selects between two raster operations: the foreground one (the low three
// bytes of the four-byte code) where its bit is 1, the background one (the high byte's
// truth table) where it is 0. The foreground one is drawn; where the background one keeps
// the page, as in the usual transparent copy, the pixels become transparent.
void TEMWParser::MaskPicture(const TEmfRecord& r, TPicture& picture, std::uint32_t rop) const {
    constexpr std::uint8_t keepPage = 0xAA;
    if (std::uint8_t(rop >> 24) != keepPage) return;
    const TDibRef ref = ReadDibRef(r, MaskDibAt, MaskBltSize);
    if (!ref.Present()) return;
    const TDib mask = ReadRecordDib(r, ref, r.U32(MaskUsageAt), false);
    if (mask.Bitmap.PixelFormat() != TPixelFormat::pf1bit) return;
    const TPointL origin = r.Point(MaskOriginAt);
    const int w = picture.Bitmap.Width(), h = picture.Bitmap.Height();
    picture.Alpha.assign(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::int64_t mx = std::int64_t(origin.X) + x, my = std::int64_t(origin.Y) + y;
            if (mx >= 0 && my >= 0 && mx < mask.Bitmap.Width() && my < mask.Bitmap.Height() &&
                Bit(mask.Bitmap, mx, my))
                picture.Alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 255;
        }
}

// BITBLT and MASKBLT copy without stretching: one extent for source and destination.
void TEMWParser::BitBlt(const TEmfRecord& r) {
    const bool mask = r.Type() == EMR_MASKBLT;
    const TBlt blt = ReadBlt(r, mask ? MaskBltSize : BitBltSize);
    if ((!mask && !IsNamedOperation(blt.Operation)) || Empty(blt.Size) || FInPath) return;
    if (mask && !blt.Dib.Present()) return;
    // The fill colour is the brush's while the record paints.
    const bool text = FInText;
    if (text) SetTextMode(false);
    if (!mask && blt.Dib.Present()) {
        if (std::optional<TPlaced> placed = ReadPlaced(r)) DrawPlaced(r, *placed);
    } else if (blt.Dib.Present()) {
        TPicture picture =
            CutSource(ReadRecordDib(r, blt.Dib, blt.Usage, false), blt, blt.Size.X, blt.Size.Y);
        picture.MirrorX = picture.MirrorY = false;
        MaskPicture(r, picture, blt.Operation);
        Operate(picture, blt.Operation);
        ShowPicture(picture, blt.Bounds, true, blt.Dest, blt.Size);
    } else {
        PatternFill(blt.Dest, blt.Size, blt.Operation);
    }
    if (text) FInText = true;
}

void TEMWParser::StretchBlt(const TEmfRecord& r) {
    const TBlt blt = ReadBlt(r, StretchBltSize);
    if (FInPath) return;
    if (!blt.Dib.Present()) {
        if (Empty(blt.Size))
            FPage.NewPath();
        else
            PatternFill(blt.Dest, blt.Size, blt.Operation);
        return;
    }
    if (std::optional<TPlaced> placed = ReadPlaced(r)) DrawPlaced(r, *placed);
}

// The bits may hold only some of the DIB's rows: `scans` of them from `startScan`, counted
// as the rows are stored. The pixels go to the device one for one, never stretched or
// mirrored: the picture is as large as its source rectangle in device pixels.
void TEMWParser::SetDIBitsToDevice(const TEmfRecord& r) {
    const TDibRecord record = ReadDibRecord(r, SetDIBitsSize);
    const std::uint32_t startScan = r.U32(StartScanAt), scans = r.U32(ScansAt);
    if (!record.Dib.Present() || scans == 0 || FInPath) return;
    TPicture picture = CutDib(ReadRecordDib(r, record.Dib, record.Usage, false, startScan, scans),
                              record.Source, record.SourceSize);
    const int image = AddPicture(picture);
    const bool noBounds = Inverted(record.Bounds);
    const TPointL& dest = record.Dest;
    FPage.ShowImage(image, noBounds ? MapX(dest.X, dest.Y) : SizeX(record.Bounds.Left),
                    noBounds ? MapY(dest.X, dest.Y) : SizeY(record.Bounds.Top),
                    SizeX(picture.Bitmap.Width()), SizeY(picture.Bitmap.Height()), 0);
}

void TEMWParser::StretchDIBits(const TEmfRecord& r) {
    if (FInPath) return;
    if (std::optional<TPlaced> placed = ReadPlaced(r)) DrawPlaced(r, *placed);
}

// The records that draw a DIB through a raster operation: BITBLT (a named operation and a
// destination of some size), STRETCHBLT and STRETCHDIBITS. None for other records and for
// these without a DIB.
std::optional<TPlaced> TEMWParser::ReadPlaced(const TEmfRecord& r) const {
    switch (r.Type()) {
    case EMR_BITBLT: {
        const TBlt blt = ReadBlt(r, BitBltSize);
        if (!blt.Dib.Present() || !IsNamedOperation(blt.Operation) || Empty(blt.Size))
            return std::nullopt;
        TPicture picture =
            CutSource(ReadRecordDib(r, blt.Dib, blt.Usage, false), blt, blt.Size.X, blt.Size.Y);
        picture.MirrorX = picture.MirrorY = false;
        return TPlaced{std::move(picture), blt.Operation, blt.Bounds, blt.Dest, blt.Size};
    }
    case EMR_STRETCHBLT: {
        const TBlt blt = ReadBlt(r, StretchBltSize);
        if (!blt.Dib.Present()) return std::nullopt;
        const TPointL sourceSize = r.Point(SourceSizeAt);
        return TPlaced{
            CutSource(ReadRecordDib(r, blt.Dib, blt.Usage, false), blt, sourceSize.X, sourceSize.Y),
            blt.Operation, blt.Bounds, blt.Dest, blt.Size};
    }
    case EMR_STRETCHDIBITS: {
        const TDibRecord record = ReadDibRecord(r, StretchDIBitsSize);
        const std::uint32_t rop = r.U32(StretchOperationAt);
        const TPointL size = r.Point(StretchDestSizeAt);
        if (!record.Dib.Present()) return std::nullopt;
        return TPlaced{CutDib(ReadRecordDib(r, record.Dib, record.Usage, false), record.Source,
                              record.SourceSize),
                       rop == CopyLikeOperation ? SRCCOPY : rop, record.Bounds, record.Dest, size};
    }
    default:
        return std::nullopt;
    }
}

void TEMWParser::DrawPlaced(const TEmfRecord& r, TPlaced& placed) {
    if (DrawMaskedPair(r, placed)) return;
    Operate(placed.Picture, placed.Rop);
    ShowPicture(placed.Picture, placed.Bounds, true, placed.Dest, placed.Size);
}

// A picture with transparency drawn for a device without alpha: a grey mask, and right
// after it the colours on the same place, each through an operation that combines it with
// the page. With the mask ORed in first (SRCPAINT) and the colours ANDed in (SRCAND), the
// page turns white where the mask is white and the colours show there as they are; where
// the mask is black the page stays, the colours being white there. With the mask ANDed in
// and the colours ORed in, black marks the colours' place and white the page's. Greys
// between are partial opacity (LibreOffice writes pictures with alpha so). Drawn one by
// one as opaque pictures the two would cover the page; the pair becomes the colours with
// the mask's opacity as their soft mask, and the colour record is not played again.
bool TEMWParser::DrawMaskedPair(const TEmfRecord& r, TPlaced& mask) {
    const std::uint8_t table = TruthTable(mask.Rop);
    const bool maskOredFirst = table == TruthTable(SRCPAINT);
    if ((!maskOredFirst && table != TruthTable(SRCAND)) || !Grey(mask.Picture)) return false;
    const std::optional<TEmfRecord> next = Metafile().After(r);
    if (!next) return false;
    std::optional<TPlaced> colours;
    try {
        colours = ReadPlaced(*next);
    } catch (const std::exception&) {
        return false; // the record fails on its own when it is played
    }
    const std::uint8_t partner = TruthTable(maskOredFirst ? SRCAND : SRCPAINT);
    if (!colours || TruthTable(colours->Rop) != partner || !SamePlace(mask, *colours)) return false;
    TPicture& picture = colours->Picture;
    const int w = picture.Bitmap.Width(), h = picture.Bitmap.Height();
    const TPicture opacity = Stretch(mask.Picture, w, h);
    picture.Alpha.assign(std::size_t(w) * std::size_t(h), 0);
    bool opaque = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t level = GreyLevel(opacity.Bitmap, x, y);
            const std::uint8_t alpha = maskOredFirst ? level : std::uint8_t(255 - level);
            picture.Alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = alpha;
            opaque = opaque && alpha == 255;
        }
    if (opaque) picture.Alpha.clear();
    ShowPicture(picture, colours->Bounds, true, colours->Dest, colours->Size);
    FPairedRecord = next->Bytes().data();
    return true;
}

// The blend function: operation, flags, constant alpha, alpha format.
void TEMWParser::AlphaBlend(const TEmfRecord& r) {
    const TBlt blt = ReadBlt(r, StretchBltSize);
    const TPointL sourceSize = r.Point(SourceSizeAt);
    const auto constantAlpha = std::uint8_t(blt.Operation >> 16);
    const bool perPixel = (blt.Operation >> 24) & AC_SRC_ALPHA;
    if (FInPath) return;
    if (!blt.Dib.Present()) {
        if (Empty(blt.Size)) {
            FPage.NewPath();
            return;
        }
        BoxPath({blt.Dest.X, blt.Dest.Y, FarEdge(blt.Dest.X, blt.Size.X),
                 FarEdge(blt.Dest.Y, blt.Size.Y)});
        FPage.Fill();
        return;
    }
    if (sourceSize.X < 1 || sourceSize.Y < 1) return;
    TPicture picture =
        CutSource(ReadRecordDib(r, blt.Dib, blt.Usage, perPixel), blt, sourceSize.X, sourceSize.Y);
    Blend(picture, constantAlpha, perPixel);
    ShowPicture(picture, blt.Bounds, false, blt.Dest, blt.Size);
}

// The picture is stretched to the destination's size without mixing pixels, so that the
// transparent colour stays exact.
void TEMWParser::TransparentBlt(const TEmfRecord& r) {
    const TBlt blt = ReadBlt(r, StretchBltSize);
    const TPointL sourceSize = r.Point(SourceSizeAt);
    if (Empty(blt.Size) || FInPath) return;
    if (!blt.Dib.Present()) return PatternFill(blt.Dest, blt.Size, PATCOPY);
    TPicture picture =
        CutSource(ReadRecordDib(r, blt.Dib, blt.Usage, false), blt, sourceSize.X, sourceSize.Y);
    picture =
        Stretch(picture, std::abs(std::int64_t(blt.Size.X)), std::abs(std::int64_t(blt.Size.Y)));
    picture.Transparent = TColor(ResolvePalette(blt.Operation) & 0xFFFFFF);
    ShowPicture(picture, blt.Bounds, true, blt.Dest, blt.Size);
}

} // namespace folianth
