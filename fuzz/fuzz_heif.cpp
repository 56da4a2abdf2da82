// libFuzzer target: the HEIF reader (probe, primary picture)
// must read or refuse any bytes, never touching memory outside its buffers.
#include "fuzz/RasterFuzzing.h"
#include "platform/HeifPicture.h"

using namespace folianth;
using namespace folianth::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](Bytes b) { return ProbeHeif(b, "fuzz"); },
        [](Bytes b) { return ReadHeif(b, "fuzz"); });
}
