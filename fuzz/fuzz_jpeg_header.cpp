// libFuzzer target: the JPEG header reader (and, for small pictures, the decoder) must
// read or refuse any bytes with an EJPEG error; the end-marker finder must follow any
// bytes, fed in two pieces, without reading outside them.
#include "platform/Exception.h"
#include "platform/JpegEnd.h"
#include "platform/JpegImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        folianth::TJPEGImage jpeg;
        jpeg.LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
        if (std::int64_t(jpeg.Width()) * jpeg.Height() <= 512 * 512) jpeg.ToBitmap(8);
    } catch (const folianth::Exception&) {
    }
    folianth::TJpegEndFinder finder;
    const std::size_t split = size ? data[0] % (size + 1) : 0;
    finder.Feed({data, split});
    finder.Feed({data + split, size - split});
    return 0;
}
