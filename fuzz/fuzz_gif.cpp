// libFuzzer target: the GIF reader (probe, first frame)
// must read or refuse any bytes, never touching memory outside its buffers.
#include "fuzz/RasterFuzzing.h"
#include "platform/GifPicture.h"

using namespace folianth;
using namespace folianth::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](Bytes b) { return ProbeGif(b, "fuzz"); },
        [](Bytes b) { return ReadGif(b, "fuzz"); });
}
