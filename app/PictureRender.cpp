#include "app/PictureRender.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegRows.h"
#include "platform/PictureProbe.h"
#include "platform/Resample.h"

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

// The settings of re-encoding: the fast DCT and chroma upsampling of libjpeg-turbo (the
// result differs from the exact ones by less than the re-encoding itself loses).
constexpr TJpegSpeed RenderSpeed{true, true};

// One worker's decoder, resizer and encoder, kept with their buffers between pictures.
class TPictureRenderer {
public:
    std::vector<std::uint8_t> Render(const std::string& source, int width, int height,
                                     std::string* warning) {
        const auto encode = [this](const std::uint8_t* row) { FEncoder.WriteRow(row); };
        if (PictureKindOf(source) == TPictureKind::pkBitmap) {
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

} // namespace folianth
