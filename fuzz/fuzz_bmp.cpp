// libFuzzer target: the BMP reader must read or refuse any bytes, never touching memory
// outside the buffer.
#include "platform/BmpReader.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        folianth::TBitmap bmp = folianth::ReadBmp({data, size});
        // Touch every pixel so that a wrong size shows up under AddressSanitizer.
        volatile unsigned sum = 0;
        for (int y = 0; y < bmp.Height(); ++y)
            for (std::size_t i = 0; i < bmp.RowBytes(); ++i)
                sum = sum + bmp.ScanLine(y)[i];
    } catch (const folianth::EInvalidGraphic&) {
    }
    return 0;
}
