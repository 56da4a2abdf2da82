// libFuzzer target: the JPEG header reader (and, for small pictures, the decoder) must
// read or refuse any bytes with an EJPEG error.
#include "platform/Exception.h"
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
    return 0;
}
