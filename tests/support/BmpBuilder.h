#pragma once
// Writes BMP files of every common variant from a 24-bit picture, for reader and
// rendering tests.

#include "platform/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace folianth::test {

struct BmpVariant {
    std::string name;
    int bitCount = 24;             // 1, 4, 8, 16, 24, 32
    int headerSize = 40;           // 12 (OS/2), 40, 108 (V4), 124 (V5)
    std::uint32_t compression = 0; // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS
    bool topDown = false;
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue for BITFIELDS
};

// Every variant the builder writes: each bit count, compression, header form and row order.
const std::vector<BmpVariant>& BmpVariants();

// The picture must use no more colours than the variant's palette holds; colours of 16-bit
// variants are reduced by the masks, so the caller compares through ExpectedColour.
std::string BuildBmp(const TBitmap& picture, const BmpVariant& variant);

// The colour the reader must give for `c` once stored in the variant.
TColor ExpectedColour(TColor c, const BmpVariant& variant);

} // namespace folianth::test
