// libFuzzer target: the PNG reader (probe, IDAT data kept, decoding) and its chunk walker
// must read or refuse any bytes, never touching memory outside its buffers.
#include "fuzz/RasterFuzzing.h"
#include "platform/PngPicture.h"

using namespace folianth;
using namespace folianth::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](Bytes b) { return ProbePng(b, "fuzz"); },
        [](Bytes b) { return ReadPng(b, "fuzz", true); },
        [](Bytes b) { return ReadPng(b, "fuzz", false); },
        [](Bytes b) {
            TRasterPicture p;
            p.Encoding = TRasterEncoding::FlatePng;
            p.Data = PngImageData(b, "fuzz");
            return p;
        });
}
