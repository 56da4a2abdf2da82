/*
 * Size arithmetic and helpers shared by the decoders: row lengths from colour model and bit depth,
 * splitting interleaved opacities from colours, and the pixel limit checked before decoding.
 */
#include "platform/RasterPicture.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <cstring>

namespace folianth {

int TRasterPicture::Components() const {
    switch (Model) {
    case TColourModel::RGB:
        return 3;
    case TColourModel::CMYK:
        return 4;
    default:
        // Gray and Indexed both have one sample a pixel.
        return 1;
    }
}

std::size_t TRasterPicture::RowBytes() const {
    // Rounded up to whole bytes: a 10-pixel 1-bit grey row is (10 + 7) / 8 = 2 bytes.
    return (std::size_t(Width) * std::size_t(Components()) * std::size_t(BitsPerComponent) + 7) / 8;
}

void SplitAlpha(const std::vector<std::uint8_t>& interleaved, int colours,
                TRasterPicture& picture) {
    const std::size_t step = std::size_t(colours) + 1;
    // A trailing incomplete pixel is dropped: with colours = 3, 10 bytes give 2 pixels.
    const std::size_t count = interleaved.size() / step;
    picture.Data.resize(count * std::size_t(colours));
    picture.Alpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &interleaved[i * step];
        std::memcpy(&picture.Data[i * std::size_t(colours)], p, std::size_t(colours));
        picture.Alpha[i] = p[colours];
    }
}

void CheckPixelBudget(std::int64_t width, std::int64_t height, const std::string& fileName) {
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic("The picture \"" + fileName + "\" has no pixels");
    // The sides are tested alone first, so the product is only formed from two values no larger
    // than MaxPixels.
    if (width > TBitmap::MaxPixels || height > TBitmap::MaxPixels ||
        width * height > TBitmap::MaxPixels)
        throw EInvalidGraphic("The picture \"" + fileName + "\" is too large (" +
                              std::to_string(width) + " x " + std::to_string(height) +
                              " pixels; at most " + std::to_string(TBitmap::MaxPixels) +
                              " pixels are accepted)");
}

} // namespace folianth
