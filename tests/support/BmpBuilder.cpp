/*
 * Builds BMP files in memory from a TBitmap, one encoding per BmpVariant. BuildBmp collects a
 * palette for indexed variants and encodes the pixels, either as rows padded to four bytes or as
 * run-length data. It then writes the info header, the palette and the 14-byte file header, whose
 * offsets point past what precedes them. Pack and Unpack scale each channel into a bit-field mask
 * and back, and ExpectedColour runs that same round trip so a test can predict the colour a reader
 * returns.
 */
#include "tests/support/BmpBuilder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

namespace folianth::test {
namespace {

// Little-endian: the low byte goes first, as every BMP field is stored.
void Put16(std::string& s, std::uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Scales an 8-bit channel to the mask's field width, rounding to nearest. For mask 0x7C00 (shift
// 10, max 31), v = 200 gives (6200 + 127) / 255 = 24, placed at bit 10.
std::uint32_t Pack(std::uint8_t v, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return ((v * max + 127) / 255) << shift;
}

// Reverses Pack but truncates: field 24 of max 31 gives 24 * 255 / 31 = 197, so 200 comes back as
// 197.
std::uint8_t Unpack(std::uint32_t pixel, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return std::uint8_t(((pixel & mask) >> shift) * 255 / max);
}

// Bit-field variants use their own masks; other 16-bit ones use 5-5-5, and the rest use 8-8-8.
// 24-bit rows never read the masks.
void DefaultMasks(const BmpVariant& v, std::uint32_t m[3]) {
    if (v.compression == 3) {
        std::copy(v.masks, v.masks + 3, m);
    } else if (v.bitCount == 16) {
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else {
        m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
    }
}

// Colours are listed in first-seen order, scanning row by row, so index 0 is the top-left pixel's
// colour. More than 2^bitCount distinct colours throws.
std::vector<TColor> PaletteOf(const TBitmap& pic, int bitCount) {
    std::vector<TColor> palette;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x)
            if (std::find(palette.begin(), palette.end(), pic.Pixel(x, y)) == palette.end())
                palette.push_back(pic.Pixel(x, y));
    if (palette.size() > (std::size_t(1) << bitCount)) throw std::runtime_error("too many colours");
    return palette;
}

std::string RowBits(const TBitmap& pic, int y, const BmpVariant& v,
                    const std::vector<TColor>& palette) {
    std::string row;
    std::uint32_t m[3];
    DefaultMasks(v, m);
    if (v.bitCount <= 8) {
        // Indexed pixels are packed from the high bits down, and the row is rounded up to whole
        // bytes. At 4 bits, x = 0 fills the high nibble and x = 1 the low one. Padding to four
        // bytes is left to BuildBmp.
        row.assign((std::size_t(pic.Width()) * std::size_t(v.bitCount) + 7) / 8, '\0');
        for (int x = 0; x < pic.Width(); ++x) {
            const auto index = std::uint8_t(
                std::find(palette.begin(), palette.end(), pic.Pixel(x, y)) - palette.begin());
            const std::size_t bit = std::size_t(x) * std::size_t(v.bitCount);
            row[bit / 8] = char(row[bit / 8] | (index << (8 - v.bitCount - bit % 8)));
        }
        return row;
    }
    for (int x = 0; x < pic.Width(); ++x) {
        const TColor c = pic.Pixel(x, y);
        if (v.bitCount == 24) {
            // 24-bit pixels are stored blue, green, red.
            row += char(GetBValue(c)), row += char(GetGValue(c)), row += char(GetRValue(c));
            continue;
        }
        // Only the three colour fields are set; any bits outside the masks stay zero.
        const std::uint32_t p =
            Pack(GetRValue(c), m[0]) | Pack(GetGValue(c), m[1]) | Pack(GetBValue(c), m[2]);
        if (v.bitCount == 16)
            Put16(row, p);
        else
            Put32(row, p);
    }
    return row;
}

// Run-length coding with encoded runs only (RLE4 repeats one index in both nibbles).
std::string RunLength(const TBitmap& pic, const BmpVariant& v, const std::vector<TColor>& palette) {
    std::string data;
    // Rows go bottom-up whatever topDown says. Runs stop at 255 pixels, so a 300-pixel run becomes
    // 255 then 45. Each row ends with 0 0 and the bitmap with 0 1.
    for (int y = pic.Height() - 1; y >= 0; --y) {
        int x = 0;
        while (x < pic.Width()) {
            const TColor c = pic.Pixel(x, y);
            int run = 1;
            while (x + run < pic.Width() && run < 255 && pic.Pixel(x + run, y) == c)
                ++run;
            const auto index =
                std::uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
            data += char(run);
            data += char(v.compression == 2 ? (index << 4) | index : index);
            x += run;
        }
        data += '\0', data += '\0';
    }
    data += '\0', data += '\1';
    return data;
}

} // namespace

TColor ExpectedColour(TColor c, const BmpVariant& v) {
    // Only 16- and 32-bit variants pass through masks, and a 32-bit variant with 8-bit masks
    // returns the colour unchanged.
    if (v.bitCount != 16 && v.bitCount != 32) return c;
    std::uint32_t m[3];
    DefaultMasks(v, m);
    const std::uint32_t p =
        Pack(GetRValue(c), m[0]) | Pack(GetGValue(c), m[1]) | Pack(GetBValue(c), m[2]);
    return RGBColor(Unpack(p, m[0]), Unpack(p, m[1]), Unpack(p, m[2]));
}

std::string BuildBmp(const TBitmap& pic, const BmpVariant& v) {
    std::vector<TColor> palette;
    if (v.bitCount <= 8) palette = PaletteOf(pic, v.bitCount);
    const bool rle = v.compression == 1 || v.compression == 2;

    std::string pixels;
    if (rle) {
        pixels = RunLength(pic, v, palette);
    } else {
        for (int i = 0; i < pic.Height(); ++i) {
            const int y = v.topDown ? i : pic.Height() - 1 - i;
            std::string row = RowBits(pic, y, v, palette);
            // Each row is padded to a multiple of four bytes: three 24-bit pixels take 9 bytes,
            // padded to 12.
            row.resize((row.size() + 3) & ~std::size_t(3), '\0');
            pixels += row;
        }
    }

    std::string info;
    Put32(info, std::uint32_t(v.headerSize));
    // The OS/2 core header holds only 16-bit sizes, planes and bit count, so it has no
    // compression, palette count or top-down sign.
    if (v.headerSize == 12) {
        Put16(info, std::uint32_t(pic.Width()));
        Put16(info, std::uint32_t(pic.Height()));
        Put16(info, 1);
        Put16(info, std::uint32_t(v.bitCount));
    } else {
        Put32(info, std::uint32_t(pic.Width()));
        // A negative height marks rows stored top to bottom.
        Put32(info, std::uint32_t(v.topDown ? -pic.Height() : pic.Height()));
        Put16(info, 1);
        Put16(info, std::uint32_t(v.bitCount));
        Put32(info, v.compression);
        Put32(info, std::uint32_t(pixels.size()));
        Put32(info, 2835), Put32(info, 2835);
        // Colours used equals the palette size, which is 0 for variants without a palette.
        Put32(info, std::uint32_t(palette.size()));
        Put32(info, 0);
        std::string masks;
        if (v.compression == 3)
            for (std::uint32_t m : v.masks)
                Put32(masks, m);
        // A 40-byte header carries the three masks after it, and only for bit fields. V4 and V5
        // keep four mask slots inside the header, then zero-fill it to its full size.
        if (v.headerSize == 40) {
            info += masks; // masks follow a plain INFO header
        } else {
            masks.resize(16, '\0'); // red, green, blue, alpha inside V4/V5
            info += masks;
            info.resize(std::size_t(v.headerSize), '\0');
        }
    }
    std::string pal;
    for (TColor c : palette) {
        pal += char(GetBValue(c)), pal += char(GetGValue(c)), pal += char(GetRValue(c));
        // Palette entries take three bytes after an OS/2 header and four otherwise.
        if (v.headerSize != 12) pal += '\0';
    }
    std::string file = "BM";
    // The pixel data starts after the 14-byte file header, the info header and the palette.
    const std::uint32_t offset = std::uint32_t(14 + info.size() + pal.size());
    Put32(file, offset + std::uint32_t(pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    return file + info + pal + pixels;
}

const std::vector<BmpVariant>& BmpVariants() {
    // Fields in order: name, bit count, header size, compression, top-down, masks.
    static const std::vector<BmpVariant> variants = {
        {"1 bit", 1},
        {"1 bit OS/2 header", 1, 12},
        {"4 bits", 4},
        {"8 bits", 8},
        {"8 bits top-down", 8, 40, 0, true},
        {"RLE4", 4, 40, 2},
        {"RLE8", 8, 40, 1},
        {"16 bits 555", 16},
        {"16 bits 565 bit fields", 16, 40, 3, false, {0xF800, 0x07E0, 0x001F}},
        {"24 bits", 24},
        {"24 bits top-down", 24, 40, 0, true},
        {"24 bits OS/2 header", 24, 12},
        {"24 bits V4 header", 24, 108},
        {"32 bits", 32},
        {"32 bits bit fields", 32, 40, 3, false, {0x0000FF00, 0x00FF0000, 0xFF000000}},
        {"32 bits V5 bit fields", 32, 124, 3, false, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    return variants;
}

} // namespace folianth::test
