// libFuzzer target: a metafile picture's size is read from its header (and a plain WMF's
// records) for any bytes, never touching memory outside the buffer, and is always a size a
// page can take: 1 to MaxMetafileSide a side, or 0 x 0 for a plain WMF without a window.
#include "platform/Exception.h"
#include "platform/PictureProbe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const folianth::TPictureInfo info = folianth::MetafilePictureSize({data, size});
        const bool unsized = info.Width == 0 && info.Height == 0;
        const auto fits = [](int side) { return side >= 1 && side <= folianth::MaxMetafileSide; };
        if (!unsized && !(fits(info.Width) && fits(info.Height))) std::abort();
    } catch (const folianth::EInvalidGraphic&) {
    }
    return 0;
}
