/*
 * Decodes WebP data with libwebp into an RGB raster. The bitstream features give the size, alpha
 * and coding. An animated file is first narrowed to its first frame by a demuxer, whose frame data
 * points into the caller's bytes. Pixels are decoded straight into one buffer, and alpha, when
 * present, is split off afterwards.
 */
#include "platform/WebpPicture.h"

#include "platform/Exception.h"

#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

namespace folianth {

namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& why) {
    throw EInvalidGraphic("The WebP picture \"" + fileName + "\" cannot be read: " + why);
}

WebPBitstreamFeatures FeaturesOf(std::span<const std::uint8_t> data, const std::string& fileName) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        Fail(fileName, "not a WebP picture");
    return features;
}

// The first frame's bitstream of an animated picture, the whole file otherwise; the demuxer
// is kept alive while its frame is used.
struct FirstFrame {
    // The deleter is set even while the pointer is empty, so reset can later hand over a demuxer.
    // The iterator is released only when a demuxer was made.
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> Demuxer{nullptr, WebPDemuxDelete};
    WebPIterator Iterator{};
    std::span<const std::uint8_t> Data;
    ~FirstFrame() {
        if (Demuxer) WebPDemuxReleaseIterator(&Iterator);
    }
};

void SelectFirstFrame(std::span<const std::uint8_t> file, const std::string& fileName,
                      FirstFrame& frame) {
    frame.Data = file;
    if (!FeaturesOf(file, fileName).has_animation) return;
    const WebPData whole{file.data(), file.size()};
    frame.Demuxer.reset(WebPDemux(&whole));
    // Frame numbers start at 1 here; 0 would select the last frame.
    if (!frame.Demuxer || !WebPDemuxGetFrame(frame.Demuxer.get(), 1, &frame.Iterator))
        Fail(fileName, "the animation has no frame");
    // The fragment points into `file`, which must outlive `frame`.
    frame.Data = {frame.Iterator.fragment.bytes, frame.Iterator.fragment.size};
}

} // namespace

TRasterSize ProbeWebp(std::span<const std::uint8_t> file, const std::string& fileName) {
    const WebPBitstreamFeatures features = FeaturesOf(file, fileName);
    CheckPixelBudget(features.width, features.height, fileName);
    TRasterSize size;
    size.Width = features.width;
    size.Height = features.height;
    return size;
}

TRasterPicture ReadWebp(std::span<const std::uint8_t> file, const std::string& fileName) {
    FirstFrame frame;
    SelectFirstFrame(file, fileName, frame);
    // The features are read again from the frame's own bitstream, whose size may differ from the
    // animation's canvas.
    const WebPBitstreamFeatures features = FeaturesOf(frame.Data, fileName);
    CheckPixelBudget(features.width, features.height, fileName);
    TRasterPicture picture;
    picture.Width = features.width;
    picture.Height = features.height;
    picture.Model = TColourModel::RGB;
    picture.Lossy = features.format != 2; // 2: lossless; 0 (mixed) counts as lossy
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    const int channels = features.has_alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(count * std::size_t(channels));
    // One row's bytes: 100 pixels with alpha give 400. The decode fails rather than write beyond
    // pixels.size().
    const int stride = picture.Width * channels;
    const bool ok = features.has_alpha
                        ? WebPDecodeRGBAInto(frame.Data.data(), frame.Data.size(), pixels.data(),
                                             pixels.size(), stride) != nullptr
                        : WebPDecodeRGBInto(frame.Data.data(), frame.Data.size(), pixels.data(),
                                            pixels.size(), stride) != nullptr;
    if (!ok) Fail(fileName, "the picture data is damaged");
    if (!features.has_alpha) {
        picture.Data = std::move(pixels);
        return picture;
    }
    SplitAlpha(pixels, 3, picture);
    return picture;
}

} // namespace folianth
