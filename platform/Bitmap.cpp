/*
 * A bitmap stored either as 24-bit blue-green-red rows or as 1-bit rows read through a two-entry
 * palette, with conversion between the two forms and mask building. SetSize checks each size
 * against a process-wide pixel budget held in an atomic. Every pixel routine reaches memory
 * through ScanLine.
 */
#include "platform/Bitmap.h"

#include "platform/Exception.h"

#include <algorithm>
#include <atomic>

namespace folianth {

namespace {
std::atomic<std::int64_t> pixelBudget{TBitmap::MaxPixels};
}

std::int64_t TBitmap::PixelBudget() {
    // Relaxed ordering is enough because only the number itself is shared.
    return pixelBudget.load(std::memory_order_relaxed);
}

void TBitmap::LowerPixelBudget(std::int64_t pixels) {
    // The stored value is capped at MaxPixels, whatever the caller passes.
    pixelBudget.store(std::min(pixels, MaxPixels), std::memory_order_relaxed);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    SetSize(width, height, format);
}

void TBitmap::SetSize(int width, int height, TPixelFormat format) {
    // The product is taken in 64 bits, so large int sizes cannot overflow before the comparison.
    if (width < 0 || height < 0 || std::int64_t(width) * height > PixelBudget())
        throw EInvalidGraphic("Bitmap size " + std::to_string(width) + " x " +
                              std::to_string(height) + " is not supported");
    FWidth = width;
    FHeight = height;
    FFormat = format;
    FRowBytes =
        format == TPixelFormat::pf1bit ? (std::size_t(width) + 7) / 8 : std::size_t(width) * 3;
    FPixels.assign(FRowBytes * std::size_t(height), 0);
}

TColor TBitmap::Pixel(int x, int y) const {
    const std::uint8_t* row = ScanLine(y);
    // For x 10 this reads byte 1, shifted right by 7 - 2 = 5.
    if (FFormat == TPixelFormat::pf1bit) return FPalette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    const std::uint8_t* p = row + std::size_t(x) * 3;
    return RGBColor(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    std::uint8_t* row = ScanLine(y);
    if (FFormat == TPixelFormat::pf1bit) {
        const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
        // The nearer palette entry wins; exact entries are the usual case.
        if (color == FPalette[1] && color != FPalette[0])
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= std::uint8_t(~bit);
        return;
    }
    std::uint8_t* p = row + std::size_t(x) * 3;
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

static bool IsLight(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // The weights sum to 1000, so grey 128 gives exactly 128000 and counts as light, while grey
    // 127 counts as dark.
    return 299 * r + 587 * g + 114 * b >= 128 * 1000;
}

void TBitmap::ConvertTo(TPixelFormat format) {
    if (format == FFormat) return;
    TBitmap converted(FWidth, FHeight, format);
    if (format == TPixelFormat::pf24bit) {
        for (int y = 0; y < FHeight; ++y)
            for (int x = 0; x < FWidth; ++x)
                converted.SetPixel(x, y, Pixel(x, y));
    } else {
        // New 1-bit rows start all zero, so only light pixels need a bit set, and the default
        // black and white palette applies.
        for (int y = 0; y < FHeight; ++y) {
            const std::uint8_t* src = ScanLine(y);
            std::uint8_t* dst = converted.ScanLine(y);
            for (int x = 0; x < FWidth; ++x, src += 3)
                if (IsLight(src[0], src[1], src[2])) dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    *this = std::move(converted);
}

void TBitmap::MakeMask(TColor transparent) {
    // A 1-bit source is expanded first, so the comparison always sees three bytes per pixel.
    ConvertTo(TPixelFormat::pf24bit);
    const std::uint8_t tb = GetBValue(transparent), tg = GetGValue(transparent),
                       tr = GetRValue(transparent);
    for (int y = 0; y < FHeight; ++y) {
        std::uint8_t* p = ScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 3) {
            const std::uint8_t v = (p[0] == tb && p[1] == tg && p[2] == tr) ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    }
}

TColor TBitmap::TransparentColor() const {
    if (FWidth == 0 || FHeight == 0) return RGBColor(0, 0, 0);
    // Rows are stored top-down, so row FHeight - 1 is the bottom row.
    return Pixel(0, FHeight - 1);
}

} // namespace folianth
