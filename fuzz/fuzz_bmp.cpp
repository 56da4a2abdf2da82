// libFuzzer target: the BMP reader must read or refuse any bytes, never touching memory
// outside the buffer.
#include "fuzz/Readable.h"
#include "platform/BmpReader.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

// Run-length data may declare a picture of up to 2048 pixels a byte, so a 64 KiB input can
// ask for the reader's whole budget, and decoding that takes the fuzzer seconds. Pictures
// above 64K pixels (256 x 256, small enough for the sanitizer's ordinary allocator) get
// the header checks only, which is where a lying size is refused.
constexpr std::int64_t FuzzedPixels = std::int64_t(1) << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const folianth::TBmpSize declared = folianth::ReadBmpSize({data, size});
        if (std::int64_t(declared.Width) * declared.Height > FuzzedPixels) return 0;
        const folianth::TBitmap bmp = folianth::ReadBmp({data, size});
        // The rows must all lie in the bitmap's buffer, or the reader wrote past it.
        if (bmp.Height() > 0)
            folianth::fuzz::CheckReadable(bmp.ScanLine(0), bmp.RowBytes() * bmp.Height());
    } catch (const folianth::EInvalidGraphic&) {
    }
    return 0;
}
