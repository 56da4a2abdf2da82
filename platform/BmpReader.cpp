#include "platform/BmpReader.h"

#include "platform/Exception.h"
#include "platform/JpegImage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace folianth {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4,
                        BI_ALPHABITFIELDS = 6;
constexpr std::size_t FileHeaderSize = 14;

[[noreturn]] void Fail(const std::string& why) {
    throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

// Bounds-checked little-endian reads over one buffer: the info part or the bits.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : FData(data) {}
    std::size_t Size() const { return FData.size(); }
    void Need(std::size_t offset, std::size_t count, const char* what) const {
        if (offset > FData.size() || count > FData.size() - offset)
            Fail(std::string("file is truncated (") + what + ")");
    }
    std::uint8_t U8(std::size_t at) const { return Need(at, 1, "byte"), FData[at]; }
    std::uint16_t U16(std::size_t at) const {
        Need(at, 2, "header");
        return std::uint16_t(FData[at] | (FData[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        Need(at, 4, "header");
        return std::uint32_t(FData[at]) | (std::uint32_t(FData[at + 1]) << 8) |
               (std::uint32_t(FData[at + 2]) << 16) | (std::uint32_t(FData[at + 3]) << 24);
    }
    const std::uint8_t* At(std::size_t at) const { return FData.data() + at; }

private:
    std::span<const std::uint8_t> FData;
};

struct Header {
    std::int64_t width = 0, height = 0; // height > 0 after normalising; see topDown
    bool topDown = false;
    unsigned bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    std::size_t paletteOffset = 0;        // in the info part
    std::size_t paletteEntrySize = 4;
};

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    std::uint8_t Get(std::uint32_t pixel) const {
        if (max == 0) return 0;
        return std::uint8_t(std::uint64_t((pixel & mask) >> shift) * 255u / max);
    }
};

// The header of the info part: BITMAPCOREHEADER (12 bytes) or BITMAPINFOHEADER and its
// later, longer forms.
Header ReadHeader(const Reader& r, bool allowJpeg = false) {
    Header h;
    const std::uint32_t infoSize = r.U32(0);
    if (infoSize == 12) {
        h.width = r.U16(4);
        h.height = r.U16(6);
        h.bitCount = r.U16(10);
        h.paletteEntrySize = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
               infoSize == 108 || infoSize == 124) {
        r.Need(0, infoSize, "header");
        h.width = std::int32_t(r.U32(4));
        h.height = std::int32_t(r.U32(8));
        h.bitCount = r.U16(14);
        h.compression = r.U32(16);
        h.colorsUsed = r.U32(32);
    } else {
        Fail("unknown header size " + std::to_string(infoSize));
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0) Fail("empty picture");
    if (h.width * h.height > TBitmap::MaxPixels) Fail("picture too large");

    std::size_t afterHeader = infoSize;
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        if (h.bitCount != 16 && h.bitCount != 32) Fail("bit fields need 16 or 32 bits");
        // A plain INFO header keeps its masks after it; V2 and later hold them inside.
        constexpr std::size_t maskAt = 40;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = r.U32(maskAt + 4 * i);
        // The alpha mask: inside a V3 or later header, or after a plain INFO header when
        // the compression says alpha bit fields.
        if (infoSize >= 56 || h.compression == BI_ALPHABITFIELDS) h.masks[3] = r.U32(maskAt + 12);
        if (infoSize == 40) afterHeader += h.compression == BI_ALPHABITFIELDS ? 16 : 12;
    } else if (h.bitCount == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bitCount == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
    }
    h.paletteOffset = afterHeader;
    if (allowJpeg && h.compression == BI_JPEG) return h; // the bits say the rest

    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    const bool indexed = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8;
    if (!indexed && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32)
        Fail("unsupported bit count " + std::to_string(h.bitCount));
    if (rle && h.topDown) Fail("top-down rows cannot be run-length coded");
    if ((h.compression == BI_RLE8 && h.bitCount != 8) ||
        (h.compression == BI_RLE4 && h.bitCount != 4))
        Fail("run-length coding does not match the bit count");
    if (!rle && h.compression != BI_RGB && h.compression != BI_BITFIELDS &&
        h.compression != BI_ALPHABITFIELDS)
        Fail("unsupported compression " + std::to_string(h.compression));
    return h;
}

// The colour table: colours, or with an index palette 16-bit indexes into it. A table
// that the info part cuts short keeps the entries that fit; the others are black.
std::vector<TColor> ReadPalette(const Reader& r, const Header& h, const TDibOptions& options) {
    const std::size_t maxEntries = std::size_t(1) << h.bitCount;
    const bool indexes = !options.IndexPalette.empty();
    const std::size_t entrySize = indexes ? 2 : h.paletteEntrySize;
    std::size_t count =
        h.colorsUsed == 0 ? maxEntries : std::min<std::size_t>(h.colorsUsed, maxEntries);
    count = std::min(count, r.Size() > h.paletteOffset ? (r.Size() - h.paletteOffset) / entrySize
                                                       : std::size_t(0));
    std::vector<TColor> palette(maxEntries, RGBColor(0, 0, 0));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = h.paletteOffset + i * entrySize;
        if (indexes) {
            const std::size_t index = r.U16(at);
            if (index < options.IndexPalette.size()) palette[i] = options.IndexPalette[index];
        } else {
            palette[i] = RGBColor(r.U8(at + 2), r.U8(at + 1), r.U8(at));
        }
    }
    return palette;
}

std::size_t Stride(const Header& h) {
    return ((std::size_t(h.width) * h.bitCount + 31) / 32) * 4;
}

// The stored rows the bits hold: [first, first + count).
struct Rows {
    std::int64_t first = 0, count = 0;
};

// Uncompressed rows must all be there; the last row need not carry its padding.
void CheckPixelData(const Reader& bits, const Header& h, const Rows& rows) {
    if (rows.count == 0) return;
    const std::size_t lastRow = (std::size_t(h.width) * h.bitCount + 7) / 8;
    bits.Need(0, Stride(h) * std::size_t(rows.count - 1) + lastRow, "pixel data");
}

// Destination row for a stored row index: DIB rows are bottom-up unless the height was
// negative.
int TargetRow(const Header& h, std::int64_t stored) {
    return int(h.topDown ? stored : h.height - 1 - stored);
}

void StoreIndex(TBitmap& bmp, const std::vector<TColor>& palette, int x, int y, unsigned index) {
    if (bmp.PixelFormat() == TPixelFormat::pf1bit) {
        if (index & 1) bmp.ScanLine(y)[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        return;
    }
    bmp.SetPixel(x, y, palette[index % palette.size()]);
}

void ReadUncompressed(const Reader& bits, const Header& h, const Rows& rows,
                      const std::vector<TColor>& palette, TDib& dib, bool keepAlpha) {
    TBitmap& bmp = dib.Bitmap;
    const std::size_t stride = Stride(h);
    // Without a mask of its own, the alpha of 32-bit pixels is what the colour masks leave.
    const std::uint32_t alphaMask =
        h.masks[3] != 0 || h.bitCount != 32 ? h.masks[3] : ~(h.masks[0] | h.masks[1] | h.masks[2]);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(alphaMask);
    const bool withAlpha = keepAlpha && alphaMask != 0 && h.bitCount >= 16;
    if (withAlpha) dib.Alpha.assign(std::size_t(h.width) * std::size_t(h.height), 0);
    for (std::int64_t s = rows.first; s < rows.first + rows.count; ++s) {
        const std::uint8_t* src = bits.At(std::size_t(s - rows.first) * stride);
        const int y = TargetRow(h, s);
        std::uint8_t* dst = bmp.ScanLine(y);
        switch (h.bitCount) {
        case 1:
            if (bmp.PixelFormat() == TPixelFormat::pf1bit) {
                std::copy(src, src + bmp.RowBytes(), dst);
                break;
            }
            [[fallthrough]];
        case 4:
        case 8:
            for (int x = 0; x < h.width; ++x) {
                const std::size_t bit = std::size_t(x) * h.bitCount;
                const unsigned shift = 8 - h.bitCount - (bit & 7);
                const unsigned index = (src[bit >> 3] >> shift) & ((1u << h.bitCount) - 1);
                StoreIndex(bmp, palette, x, y, index);
            }
            break;
        case 24:
            std::copy(src, src + std::size_t(h.width) * 3, dst);
            break;
        default: // 16 and 32 bits through their masks
            for (int x = 0; x < h.width; ++x, dst += 3) {
                std::uint32_t v;
                if (h.bitCount == 16) {
                    v = std::uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                } else {
                    const std::uint8_t* p = src + 4 * std::size_t(x);
                    v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                        (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
                }
                dst[0] = blue.Get(v);
                dst[1] = green.Get(v);
                dst[2] = red.Get(v);
                if (withAlpha) dib.Alpha[std::size_t(y) * std::size_t(h.width) + x] = alpha.Get(v);
            }
        }
    }
}

// RLE4 and RLE8: pairs (count, value) and escapes 0/0 end of line, 0/1 end of picture,
// 0/2 delta, 0/n an absolute run of n pixels padded to a 16-bit boundary. Pixels that the
// data never sets keep palette entry 0.
void ReadRunLength(const Reader& r, const Header& h, const Rows& rows,
                   const std::vector<TColor>& palette, TBitmap& bmp) {
    const bool four = h.compression == BI_RLE4;
    const std::int64_t end = rows.first + rows.count;
    std::size_t at = 0;
    std::int64_t x = 0, s = rows.first;
    auto put = [&](unsigned index) {
        if (x < h.width && s < end) StoreIndex(bmp, palette, int(x), TargetRow(h, s), index);
        ++x;
    };
    while (s < end) {
        if (at + 2 > r.Size()) break; // data cut short: keep what was decoded
        const unsigned count = r.U8(at), value = r.U8(at + 1);
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++s;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += r.U8(at);
            s += r.U8(at + 1);
            at += 2;
        } else {
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            r.Need(at, bytes, "run-length data");
            for (unsigned i = 0; i < value; ++i) {
                const std::uint8_t b = r.U8(at + (four ? i / 2 : i));
                put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            at += (bytes + 1) & ~std::size_t(1);
        }
    }
}

// A DIB whose bits are a JPEG file. The JPEG's own rows are top-down; the header's height
// sign still says how the DIB's coordinates count.
TDib ReadJpegDib(const Header& h, std::span<const std::uint8_t> bits) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::vector<std::uint8_t>(bits.begin(), bits.end()));
    if (jpeg.Width() != h.width || jpeg.Height() != h.height)
        Fail("the JPEG's size is not the header's");
    TDib dib;
    dib.Bitmap = jpeg.ToBitmap();
    dib.BitCount = 24;
    dib.TopDown = h.topDown;
    return dib;
}

// A BMP file's DIB: the info part lies between the file header and the pixels.
struct FileParts {
    std::span<const std::uint8_t> info, bits;
};

FileParts SplitFile(std::span<const std::uint8_t> file) {
    const Reader r(file);
    if (r.Size() < 2 || r.U8(0) != 'B' || r.U8(1) != 'M') Fail("no BMP signature");
    const std::size_t pixelOffset = r.U32(10);
    r.Need(FileHeaderSize, 4, "header");
    if (pixelOffset >= r.Size()) Fail("pixel data lies outside the file");
    const std::size_t infoEnd = pixelOffset > FileHeaderSize ? pixelOffset : r.Size();
    return {file.subspan(FileHeaderSize, infoEnd - FileHeaderSize), file.subspan(pixelOffset)};
}

} // namespace

TBmpSize ReadBmpSize(std::span<const std::uint8_t> file) {
    const Header h = ReadHeader(Reader(SplitFile(file).info));
    return {int(h.width), int(h.height)};
}

TBitmap ReadBmp(std::span<const std::uint8_t> file) {
    const FileParts parts = SplitFile(file);
    return ReadDib(parts.info, parts.bits).Bitmap;
}

TDib ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
             const TDibOptions& options) {
    const Reader r(info), data(bits);
    const Header h = ReadHeader(r, options.AllowJpeg);
    if (h.compression == BI_JPEG) return ReadJpegDib(h, bits);
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    Rows rows;
    rows.first = std::min<std::int64_t>(options.FirstRow, h.height);
    rows.count = std::min<std::int64_t>(options.RowCount, h.height - rows.first);
    // Before allocating what a lying header asks for: uncompressed rows must all be present,
    // and run-length data must be able to cover the picture (encoded runs give at most
    // 127.5 pixels a byte; the allowance leaves room for skips and end-of-line escapes).
    if (!rle) CheckPixelData(data, h, rows);
    if (rle &&
        h.width * rows.count > std::max<std::int64_t>(1 << 20, 2048 * std::int64_t(data.Size())))
        Fail("run-length data too short for the picture size");
    std::vector<TColor> palette;
    if (h.bitCount <= 8) palette = ReadPalette(r, h, options);

    const bool twoColours = h.bitCount == 1;
    TDib dib;
    dib.BitCount = int(h.bitCount);
    dib.TopDown = h.topDown;
    dib.Bitmap.SetSize(int(h.width), int(h.height),
                       twoColours ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    TBitmap& bmp = dib.Bitmap;
    if (twoColours) {
        bmp.SetPaletteEntry(0, palette[0]);
        bmp.SetPaletteEntry(1, palette[1]);
    }
    if (rle) {
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, 0, palette[0]);
        for (int y = 1; y < bmp.Height(); ++y)
            std::copy(bmp.ScanLine(0), bmp.ScanLine(0) + bmp.RowBytes(), bmp.ScanLine(y));
        ReadRunLength(data, h, rows, palette, bmp);
    } else {
        ReadUncompressed(data, h, rows, palette, dib, options.KeepAlpha);
    }
    return dib;
}

} // namespace folianth
