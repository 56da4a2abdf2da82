#include "app/PictureRender.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/PictureProbe.h"
#include "platform/Resample.h"
#include "render/MetafilePicture.h"

#include <algorithm>
#include <cmath>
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

// A metafile is drawn at the size asked, up to this many pixels; a larger box is drawn at
// the largest size within it that keeps the proportions, and shown enlarged.
constexpr std::int64_t MaxMetafilePixels = std::int64_t(1) << 25;

// The picture decoded near width x height: a metafile drawn at that size (within
// MaxMetafilePixels), a JPEG at the smallest DCT reduction that is not below it, a bitmap
// as it is.
TBitmap LoadPicture(const std::string& source, TPictureKind kind, int width, int height) {
    if (kind == TPictureKind::pkMetafile) {
        const double area = double(width) * height;
        if (area > double(MaxMetafilePixels)) {
            const double shrink = std::sqrt(double(MaxMetafilePixels) / area);
            width = std::max(1, int(width * shrink));
            height = std::max(1, int(height * shrink));
        }
        return RenderMetafileBitmap(source, width, height);
    }
    if (kind == TPictureKind::pkBitmap) {
        TBitmap bmp = ReadBmp(ReadWholeFile(source));
        bmp.ConvertTo(TPixelFormat::pf24bit);
        return bmp;
    }
    TJPEGImage jpeg;
    jpeg.LoadFromFile(source);
    return jpeg.ToBitmap(ScaleDenominator(jpeg.Width(), jpeg.Height(), width, height));
}

} // namespace

std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height) {
    const TPictureKind kind = PictureKindOf(source);
    TBitmap picture = LoadPicture(source, kind, width, height);
    if (kind != TPictureKind::pkMetafile &&
        (picture.Width() != width || picture.Height() != height))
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

TBitmap RenderPicturePreview(const std::string& source, int maxWidth, int maxHeight) {
    const TPictureInfo info = ProbePicture(source);
    const bool metafile = info.Kind == TPictureKind::pkMetafile;
    double width = info.Width > 0 ? info.Width : maxWidth;
    double height = info.Height > 0 ? info.Height : maxHeight;
    // Pixel pictures are only made smaller; a drawing is drawn as large as the box allows.
    double scale = std::min(maxWidth / width, maxHeight / height);
    if (!metafile) scale = std::min(scale, 1.0);
    const int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
    TBitmap picture = LoadPicture(source, info.Kind, w, h);
    if (picture.Width() != w || picture.Height() != h) picture = ResampleBitmap(picture, w, h);
    return picture;
}

} // namespace folianth
