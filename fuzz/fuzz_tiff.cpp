// libFuzzer target: the TIFF reader (page count, each page's probe, fax strips kept and
// joined, decoding) must read or refuse any bytes, never touching memory outside its
// buffers.
#include "fuzz/RasterFuzzing.h"
#include "platform/TiffPicture.h"

#include <algorithm>

using namespace folianth;
using namespace folianth::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pages = 0;
    FuzzDecoder(data, size, [&](Bytes b) { pages = std::min(TiffPageCount(b, "fuzz"), 4); });
    for (int page = 0; page < pages; ++page)
        FuzzDecoder(
            data, size, [&](Bytes b) { return ProbeTiffPage(b, "fuzz", page); },
            [&](Bytes b) { return ReadTiffPage(b, "fuzz", page, true); },
            [&](Bytes b) { return ReadTiffPage(b, "fuzz", page, false); });
    return 0;
}
