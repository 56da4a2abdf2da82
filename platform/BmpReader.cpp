#include "platform/BmpReader.h"

#include "platform/Exception.h"

#include <array>
#include <bit>
#include <string>

namespace folianth {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3,
                        BI_ALPHABITFIELDS = 6;
constexpr std::size_t FileHeaderSize = 14;

[[noreturn]] void Fail(const std::string& why) {
    throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

// Bounds-checked little-endian reads over the file.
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
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t pixelOffset = 0;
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
        return std::uint8_t(((pixel & mask) >> shift) * 255u / max);
    }
};

Header ReadHeader(const Reader& r) {
    if (r.Size() < 2 || r.U8(0) != 'B' || r.U8(1) != 'M') Fail("no BMP signature");
    Header h;
    h.pixelOffset = r.U32(10);
    const std::uint32_t infoSize = r.U32(FileHeaderSize);
    const std::size_t info = FileHeaderSize;
    if (infoSize == 12) {
        h.width = r.U16(info + 4);
        h.height = r.U16(info + 6);
        h.bitCount = r.U16(info + 10);
        h.paletteEntrySize = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
               infoSize == 108 || infoSize == 124) {
        r.Need(info, infoSize, "header");
        h.width = std::int32_t(r.U32(info + 4));
        h.height = std::int32_t(r.U32(info + 8));
        h.bitCount = r.U16(info + 14);
        h.compression = r.U32(info + 16);
        h.colorsUsed = r.U32(info + 32);
    } else {
        Fail("unknown header size " + std::to_string(infoSize));
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0) Fail("empty picture");
    if (h.width * h.height > TBitmap::MaxPixels) Fail("picture too large");

    std::size_t afterHeader = info + infoSize;
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        if (h.bitCount != 16 && h.bitCount != 32) Fail("bit fields need 16 or 32 bits");
        // A plain INFO header keeps its masks after it; V2 and later hold them inside.
        const std::size_t maskAt = info + 40;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = r.U32(maskAt + 4 * i);
        if (infoSize == 40) afterHeader += h.compression == BI_ALPHABITFIELDS ? 16 : 12;
    } else if (h.bitCount == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.bitCount == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    h.paletteOffset = afterHeader;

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
    if (h.pixelOffset >= r.Size()) Fail("pixel data lies outside the file");
    return h;
}

std::vector<TColor> ReadPalette(const Reader& r, const Header& h) {
    const std::size_t maxEntries = std::size_t(1) << h.bitCount;
    std::size_t count =
        h.colorsUsed == 0 ? maxEntries : std::min<std::size_t>(h.colorsUsed, maxEntries);
    // A palette cut short by the pixel data keeps the entries that fit.
    if (h.pixelOffset > h.paletteOffset)
        count = std::min(count, (h.pixelOffset - h.paletteOffset) / h.paletteEntrySize);
    std::vector<TColor> palette(maxEntries, RGBColor(0, 0, 0));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = h.paletteOffset + i * h.paletteEntrySize;
        r.Need(at, 3, "palette");
        palette[i] = RGBColor(r.U8(at + 2), r.U8(at + 1), r.U8(at));
    }
    return palette;
}

std::size_t Stride(const Header& h) {
    return ((std::size_t(h.width) * h.bitCount + 31) / 32) * 4;
}

// Uncompressed rows must all be there; the last row need not carry its padding.
void CheckPixelData(const Reader& r, const Header& h) {
    const std::size_t lastRow = (std::size_t(h.width) * h.bitCount + 7) / 8;
    r.Need(h.pixelOffset, Stride(h) * std::size_t(h.height - 1) + lastRow, "pixel data");
}

// Destination row for a stored row index: BMP rows are bottom-up unless the height was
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

void ReadUncompressed(const Reader& r, const Header& h, const std::vector<TColor>& palette,
                      TBitmap& bmp) {
    const std::size_t stride = Stride(h);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (std::int64_t s = 0; s < h.height; ++s) {
        const std::uint8_t* src = r.At(h.pixelOffset + std::size_t(s) * stride);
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
            }
        }
    }
}

// RLE4 and RLE8: pairs (count, value) and escapes 0/0 end of line, 0/1 end of picture,
// 0/2 delta, 0/n an absolute run of n pixels padded to a 16-bit boundary. Pixels that the
// data never sets keep palette entry 0.
void ReadRunLength(const Reader& r, const Header& h, const std::vector<TColor>& palette,
                   TBitmap& bmp) {
    const bool four = h.compression == BI_RLE4;
    std::size_t at = h.pixelOffset;
    std::int64_t x = 0, s = 0;
    auto put = [&](unsigned index) {
        if (x < h.width && s < h.height) StoreIndex(bmp, palette, int(x), TargetRow(h, s), index);
        ++x;
    };
    while (s < h.height) {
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

} // namespace

TBmpSize ReadBmpSize(std::span<const std::uint8_t> file) {
    const Header h = ReadHeader(Reader(file));
    return {int(h.width), int(h.height)};
}

TBitmap ReadBmp(std::span<const std::uint8_t> file) {
    const Reader r(file);
    const Header h = ReadHeader(r);
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    // Before allocating what a lying header asks for: uncompressed rows must all be present,
    // and run-length data must be able to cover the picture (encoded runs give at most
    // 127.5 pixels a byte; the allowance leaves room for skips and end-of-line escapes).
    if (!rle) CheckPixelData(r, h);
    if (rle && h.width * h.height >
                   std::max<std::int64_t>(1 << 20, 2048 * std::int64_t(r.Size() - h.pixelOffset)))
        Fail("run-length data too short for the picture size");
    std::vector<TColor> palette;
    if (h.bitCount <= 8) palette = ReadPalette(r, h);

    const bool twoColours = h.bitCount == 1;
    TBitmap bmp(int(h.width), int(h.height),
                twoColours ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    if (twoColours) {
        bmp.SetPaletteEntry(0, palette[0]);
        bmp.SetPaletteEntry(1, palette[1]);
    }
    if (rle) {
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, 0, palette[0]);
        for (int y = 1; y < bmp.Height(); ++y)
            std::copy(bmp.ScanLine(0), bmp.ScanLine(0) + bmp.RowBytes(), bmp.ScanLine(y));
        ReadRunLength(r, h, palette, bmp);
    } else
        ReadUncompressed(r, h, palette, bmp);
    return bmp;
}

} // namespace folianth
