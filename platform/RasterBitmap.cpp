/*
 * Turns decoded samples into a 24-bit bitmap a row at a time: SampleColour gives each pixel's red,
 * green and blue, then, with onWhite, the palette colour key and per-pixel opacities are laid on
 * white, and the pixel is stored blue first. Only 8-bit samples and 1-bit grey pass the checks.
 */
#include "platform/RasterBitmap.h"

#include "platform/Exception.h"

namespace folianth {

namespace {

struct Rgb {
    unsigned R, G, B;
};

// The colour of pixel x of a row of samples.
Rgb SampleColour(const TRasterPicture& p, const std::uint8_t* row, int x) {
    switch (p.Model) {
    case TColourModel::Gray: {
        const unsigned v =
            p.BitsPerComponent == 1 ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255u : row[x];
        return {v, v, v};
    }
    case TColourModel::RGB:
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
    case TColourModel::CMYK: {
        const std::uint8_t* s = row + x * 4;
        // With C = 128 and K = 51, red is 127 * 204 / 255 = 101.
        const unsigned k = 255u - s[3];
        return {(255u - s[0]) * k / 255u, (255u - s[1]) * k / 255u, (255u - s[2]) * k / 255u};
    }
    case TColourModel::Indexed: {
        const std::size_t entry = std::size_t(row[x]) * 3;
        // An index beyond the palette gives black.
        if (entry + 2 >= p.Palette.size()) return {0, 0, 0};
        return {p.Palette[entry], p.Palette[entry + 1], p.Palette[entry + 2]};
    }
    }
    return {0, 0, 0};
}

unsigned OnWhite(unsigned colour, unsigned alpha) {
    // Rounded blend onto white: opacity 255 keeps the colour, 0 gives 255, and black at 128 gives
    // 127.
    return (colour * alpha + 255u * (255u - alpha) + 127u) / 255u;
}

} // namespace

TBitmap RasterToBitmap(const TRasterPicture& picture, bool onWhite) {
    const bool samples8 = picture.BitsPerComponent == 8 ||
                          (picture.BitsPerComponent == 1 && picture.Model == TColourModel::Gray);
    const std::size_t rowBytes = picture.RowBytes();
    if (picture.Encoding != TRasterEncoding::Samples || !samples8 ||
        picture.Data.size() < rowBytes * std::size_t(picture.Height))
        throw EInvalidGraphic("The picture's samples cannot be drawn");
    // Opacities are used only when there is exactly one per pixel.
    const bool alpha =
        onWhite && picture.Alpha.size() == std::size_t(picture.Width) * std::size_t(picture.Height);
    const bool keyed = onWhite && picture.Model == TColourModel::Indexed && picture.ColourKey >= 0;
    TBitmap bitmap(picture.Width, picture.Height, TPixelFormat::pf24bit);
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* row = &picture.Data[std::size_t(y) * rowBytes];
        std::uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < picture.Width; ++x, out += 3) {
            Rgb c = SampleColour(picture, row, x);
            // The raw palette index is compared, and the white it yields is still blended with any
            // opacity.
            if (keyed && row[x] == picture.ColourKey) c = {255, 255, 255};
            if (alpha) {
                const unsigned a =
                    picture.Alpha[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x)];
                c = {OnWhite(c.R, a), OnWhite(c.G, a), OnWhite(c.B, a)};
            }
            out[0] = std::uint8_t(c.B);
            out[1] = std::uint8_t(c.G);
            out[2] = std::uint8_t(c.R);
        }
    }
    return bitmap;
}

} // namespace folianth
