#include "app/PictureRender.h"

#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/JpegRows.h"
#include "platform/PictureMetadata.h"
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
    std::vector<std::uint8_t> Render(const TPictureRef& source, const TPictureView& view, int width,
                                     int height, std::string* warning) {
        const TPictureKind kind = PictureKindOf(source.File);
        if (kind == TPictureKind::pkMetafile) {
            // Drawn at the size asked (or the largest allowed), never resampled.
            const TBitmap drawing = DrawMetafile(source.File, width, height);
            EncodeBitmap(drawing, drawing.Width(), drawing.Height());
        } else if (kind == TPictureKind::pkJpeg && !Turned(source, view)) {
            // Upright JPEGs go a row at a time from the decoder to the encoder.
            FDecoder.Open(source.File);
            FDecoder.Start(ScaleEighths(FDecoder.Width(), FDecoder.Height(), width, height),
                           RenderSpeed);
            Begin(FDecoder.OutputWidth(), FDecoder.OutputHeight(), width, height);
            while (const std::uint8_t* row = FDecoder.ReadRow())
                Push(row);
            if (warning) *warning = FDecoder.Warning();
        } else {
            // Bitmaps, the other kinds and turned JPEGs are decoded and turned whole.
            EncodeBitmap(LoadPictureBitmap(source, view, width, height, warning), width, height);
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
    void Push(const std::uint8_t* row) {
        const auto encode = [this](const std::uint8_t* line) { FEncoder.WriteRow(line); };
        if (FResize)
            FResampler.PushRow(row, encode);
        else
            encode(row);
    }
    void EncodeBitmap(const TBitmap& picture, int width, int height) {
        Begin(picture.Width(), picture.Height(), width, height);
        for (int y = 0; y < picture.Height(); ++y)
            Push(picture.ScanLine(y));
    }
    // Whether a JPEG is shown turned: its EXIF orientation, when the run follows it.
    static bool Turned(const TPictureRef& source, const TPictureView& view) {
        return view.AutoOrient && ReadJpegMetadataOfFile(source.File).Orientation != 1;
    }

    TJpegRowDecoder FDecoder;
    TRowResampler FResampler;
    TJpegRowEncoder FEncoder;
    bool FResize = false;
};

// The picture as a bitmap near width x height, for previews: a metafile drawn at that
// size, the other kinds decoded upright (a JPEG at the largest DCT reduction not below it).
TBitmap LoadPicture(const std::string& source, TPictureKind kind, int width, int height) {
    if (kind == TPictureKind::pkMetafile) return DrawMetafile(source, width, height);
    return LoadPictureBitmap(TPictureRef{source}, TPictureView{}, width, height);
}

} // namespace

std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height,
                                                 std::string* warning) {
    return RenderPictureJpegBytes(TPictureRef{source}, TPictureView{}, width, height, warning);
}

std::vector<std::uint8_t> RenderPictureJpegBytes(const TPictureRef& source,
                                                 const TPictureView& view, int width, int height,
                                                 std::string* warning) {
    // One renderer a thread: the driver's workers live through a run, so each reuses its
    // own buffers from picture to picture.
    thread_local TPictureRenderer renderer;
    return renderer.Render(source, view, width, height, warning);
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
    // The size as seen: a photo's EXIF turn is applied before it is fitted.
    const TPictureLook info = LookOf(TPictureRef{source}, TPictureView{});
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
