#include "app/PictureRender.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/JpegRows.h"
#include "platform/PictureProbe.h"
#include "platform/Resample.h"
#include "render/MetafilePicture.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace folianth {

namespace {

// The smallest scale, in eighths, at which the decoder's inverse DCT makes the picture at
// least the wanted size: it is then decoded straight at about that size, and the resizer
// only has the rest to do.
unsigned ScaleEighths(int fromW, int fromH, int toW, int toH) {
    for (unsigned m = 1; m < 8; ++m) {
        const long long w = (static_cast<long long>(fromW) * m + 7) / 8;
        const long long h = (static_cast<long long>(fromH) * m + 7) / 8;
        if (w >= toW && h >= toH) return m;
    }
    return 8;
}

// A metafile is drawn at the size asked, up to this many pixels; a larger box is drawn at
// the largest size within it that keeps the proportions, and shown enlarged.
constexpr std::int64_t MaxMetafilePixels = std::int64_t(1) << 25;

// A metafile drawn at width x height, or within MaxMetafilePixels keeping its proportions.
TBitmap DrawMetafile(const std::string& source, int width, int height) {
    const double area = double(width) * height;
    if (area > double(MaxMetafilePixels)) {
        const double shrink = std::sqrt(double(MaxMetafilePixels) / area);
        width = std::max(1, int(width * shrink));
        height = std::max(1, int(height * shrink));
    }
    return RenderMetafileBitmap(source, width, height);
}

// The settings of re-encoding: the fast DCT and chroma upsampling of libjpeg-turbo (the
// result differs from the exact ones by less than the re-encoding itself loses).
constexpr TJpegSpeed RenderSpeed{true, true};

// One worker's decoder, resizer and encoder, kept with their buffers between pictures.
class TPictureRenderer {
public:
    std::vector<std::uint8_t> Render(const std::string& source, int width, int height,
                                     std::string* warning) {
        const auto encode = [this](const std::uint8_t* row) { FEncoder.WriteRow(row); };
        const TPictureKind kind = PictureKindOf(source);
        if (kind == TPictureKind::pkMetafile) {
            // Drawn at the size asked (or the largest allowed), never resampled.
            const TBitmap drawing = DrawMetafile(source, width, height);
            Begin(drawing.Width(), drawing.Height(), drawing.Width(), drawing.Height());
            for (int y = 0; y < drawing.Height(); ++y)
                Push(drawing.ScanLine(y), encode);
        } else if (kind == TPictureKind::pkBitmap) {
            TBitmap bmp = ReadBmp(ReadWholeFile(source));
            bmp.ConvertTo(TPixelFormat::pf24bit);
            Begin(bmp.Width(), bmp.Height(), width, height);
            for (int y = 0; y < bmp.Height(); ++y)
                Push(bmp.ScanLine(y), encode);
        } else {
            FDecoder.Open(source);
            FDecoder.Start(ScaleEighths(FDecoder.Width(), FDecoder.Height(), width, height),
                           RenderSpeed);
            Begin(FDecoder.OutputWidth(), FDecoder.OutputHeight(), width, height);
            while (const std::uint8_t* row = FDecoder.ReadRow())
                Push(row, encode);
            if (warning) *warning = FDecoder.Warning();
        }
        return FEncoder.Finish();
    }

private:
    // Decoded rows go straight to the encoder when the size is already the wanted one,
    // else through the resizer.
    void Begin(int fromWidth, int fromHeight, int width, int height) {
        FResize = fromWidth != width || fromHeight != height;
        if (FResize) FResampler.Start(fromWidth, fromHeight, width, height);
        FEncoder.Start(width, height, RenderJpegQuality, RenderSpeed);
    }
    void Push(const std::uint8_t* row, const TRowResampler::TRowSink& encode) {
        if (FResize)
            FResampler.PushRow(row, encode);
        else
            encode(row);
    }

    TJpegRowDecoder FDecoder;
    TRowResampler FResampler;
    TJpegRowEncoder FEncoder;
    bool FResize = false;
};

// The picture as a bitmap near width x height, for previews: a metafile drawn at that
// size, a JPEG at the largest DCT reduction (1/8, 1/4, 1/2) not below it, a bitmap as is.
TBitmap LoadPicture(const std::string& source, TPictureKind kind, int width, int height) {
    if (kind == TPictureKind::pkMetafile) return DrawMetafile(source, width, height);
    if (kind == TPictureKind::pkBitmap) {
        TBitmap bmp = ReadBmp(ReadWholeFile(source));
        bmp.ConvertTo(TPixelFormat::pf24bit);
        return bmp;
    }
    TJPEGImage jpeg;
    jpeg.LoadFromFile(source);
    unsigned denominator = 1;
    for (unsigned d : {8u, 4u, 2u})
        if (ScaleEighths(jpeg.Width(), jpeg.Height(), width, height) * d <= 8) {
            denominator = d;
            break;
        }
    return jpeg.ToBitmap(denominator);
}

} // namespace

std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height,
                                                 std::string* warning) {
    // One renderer a thread: the driver's workers live through a run, so each reuses its
    // own buffers from picture to picture.
    thread_local TPictureRenderer renderer;
    return renderer.Render(source, width, height, warning);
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
