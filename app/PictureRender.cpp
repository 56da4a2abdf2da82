#include "app/PictureRender.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/PictureProbe.h"
#include "platform/Resample.h"

#include <fstream>

namespace folianth {

namespace {

// The largest DCT reduction (1/8, 1/4, 1/2) that still decodes at least the wanted size.
unsigned ScaleDenominator(int fromW, int fromH, int toW, int toH) {
    for (unsigned d : {8u, 4u, 2u}) {
        const int w = int((unsigned(fromW) + d - 1) / d), h = int((unsigned(fromH) + d - 1) / d);
        if (w >= toW && h >= toH) return d;
    }
    return 1;
}

TBitmap LoadPicture(const std::string& source, int width, int height, std::string* warning) {
    if (PictureKindOf(source) == TPictureKind::pkBitmap) {
        TBitmap bmp = ReadBmp(ReadWholeFile(source));
        bmp.ConvertTo(TPixelFormat::pf24bit);
        return bmp;
    }
    TJPEGImage jpeg;
    jpeg.LoadFromFile(source);
    return jpeg.ToBitmap(ScaleDenominator(jpeg.Width(), jpeg.Height(), width, height), warning);
}

} // namespace

std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height,
                                                 std::string* warning) {
    TBitmap picture = LoadPicture(source, width, height, warning);
    if (picture.Width() != width || picture.Height() != height)
        picture = ResampleBitmap(picture, width, height);
    TJPEGImage jpeg;
    jpeg.CompressionQuality = RenderJpegQuality;
    jpeg.Assign(picture);
    const auto data = jpeg.Data();
    return {data.begin(), data.end()};
}

bool RenderPictureToJpeg(const std::string& source, const std::string& target, int width,
                         int height) {
    const std::vector<std::uint8_t> bytes = RenderPictureJpegBytes(source, width, height);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw EFileError("Cannot write file \"" + target + "\"");
    return true;
}

} // namespace folianth
