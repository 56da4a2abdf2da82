// libFuzzer target: the pieces between decoders and PDF images that take outside data: the
// PNG row filters (filtering any rows and undoing it gives them back; undoing any bytes is
// refused or read within bounds), the TIFF fax strip joiner, and the JPEG metadata reader
// (JFIF density, EXIF orientation and resolution) with the measure of how much of a file's
// head it needs.
#include "pdf/images/PngPredictor.h"
#include "platform/Exception.h"
#include "platform/PictureMetadata.h"
#include "platform/RasterPicture.h"
#include "platform/TiffPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

using namespace folianth;

namespace {

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& packed, std::size_t expected) {
    std::vector<std::uint8_t> out(expected);
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, packed.data(), uLong(packed.size())) != Z_OK) std::abort();
    out.resize(size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int bpp = 1 + data[0] % 8;
    const std::size_t rowBytes = 1 + data[1];
    const std::span<const std::uint8_t> rest(data + 3, size - 3);

    const std::vector<std::uint8_t> samples(
        rest.begin(), rest.begin() + std::ptrdiff_t(rest.size() / rowBytes * rowBytes));
    const std::vector<std::uint8_t> packed = DeflatePredictedRows(samples, rowBytes, bpp);
    const std::vector<std::uint8_t> filtered =
        Inflate(packed, samples.size() / rowBytes * (rowBytes + 1));
    if (UnfilterPngRows(filtered, rowBytes, bpp) != samples) std::abort();
    try {
        UnfilterPngRows(rest, rowBytes, bpp);
    } catch (const Exception&) {
    }

    TFaxStrips strips;
    strips.Compression = 2 + data[2] % 3;
    strips.Options = data[2] >> 2;
    strips.LeastSignificantFirst = data[2] & 0x80;
    strips.Height = int(rowBytes);
    for (std::size_t at = 0; at < rest.size(); at += rowBytes)
        strips.Strips.emplace_back(rest.begin() + std::ptrdiff_t(at),
                                   rest.begin() +
                                       std::ptrdiff_t(std::min(rest.size(), at + rowBytes)));
    TRasterPicture picture;
    if (JoinFaxStrips(strips, picture) && picture.Data.size() != rest.size()) std::abort();

    // A complete head's first Needed bytes give what the whole head gives: a file is read
    // only that far for its metadata.
    const TPictureMetadata whole = ReadJpegMetadata({data, size});
    const TJpegHeadExtent extent = JpegMetadataExtent({data, size});
    if (extent.Complete) {
        if (extent.Needed > size) std::abort();
        const TPictureMetadata head = ReadJpegMetadata({data, extent.Needed});
        if (head.Orientation != whole.Orientation || head.DpiX != whole.DpiX ||
            head.DpiY != whole.DpiY)
            std::abort();
    }
    ReadBmpMetadata({data, size});
    return 0;
}
