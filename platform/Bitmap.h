#pragma once
// A small uncompressed bitmap: rows top-down without alignment, either 24 bits per pixel
// stored blue, green, red, or 1 bit per pixel with the leftmost pixel in the most
// significant bit and a two-entry palette.

#include "platform/Graphic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace folianth {

using TColor = std::int32_t; // 0x00BBGGRR; -1 where a routine takes the default

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) {
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t GetGValue(TColor c) {
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t GetBValue(TColor c) {
    return std::uint8_t((c >> 16) & 0xFF);
}

enum class TPixelFormat { pf1bit, pf24bit };

class TBitmap : public TGraphic {
public:
    // Largest picture accepted anywhere: keeps a hostile header from asking for gigabytes.
    static constexpr std::int64_t MaxPixels = std::int64_t(1) << 27;
    // The size SetSize accepts: MaxPixels, unless lowered for the whole process. The fuzz
    // targets of the metafile converter lower it, so that an input claiming a picture of a
    // hundred million pixels costs one refused record, not seconds of pixel loops.
    static std::int64_t PixelBudget();
    static void LowerPixelBudget(std::int64_t pixels);

    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format);

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    TPixelFormat PixelFormat() const { return FFormat; }
    std::size_t RowBytes() const { return FRowBytes; }

    // Resizes and clears to zero bytes (black for 24 bits, palette entry 0 for 1 bit).
    void SetSize(int width, int height, TPixelFormat format);

    std::uint8_t* ScanLine(int row) { return FPixels.data() + std::size_t(row) * FRowBytes; }
    const std::uint8_t* ScanLine(int row) const {
        return FPixels.data() + std::size_t(row) * FRowBytes;
    }

    // Palette of a 1-bit bitmap; index 0 black and 1 white unless set otherwise.
    TColor PaletteEntry(int index) const { return FPalette[index & 1]; }
    void SetPaletteEntry(int index, TColor color) { FPalette[index & 1] = color; }

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Converts in place. 1 to 24 bits expands through the palette; 24 to 1 bit maps each
    // pixel to white (1) when its luminance is at least half, else black (0), and sets the
    // palette to black, white.
    void ConvertTo(TPixelFormat format);

    // Two-colour mask: pixels of `transparent` become white, all others black (24 bits).
    void MakeMask(TColor transparent);

    // The colour a caller gets when it asks for the bitmap's own transparent colour:
    // the bottom-left pixel's.
    TColor TransparentColor() const;

private:
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::pf24bit;
    std::size_t FRowBytes = 0;
    std::vector<std::uint8_t> FPixels;
    TColor FPalette[2] = {RGBColor(0, 0, 0), RGBColor(255, 255, 255)};
};

} // namespace folianth
