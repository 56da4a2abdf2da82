#pragma once
// Reader of Windows BMP files: 1, 4 and 8 bits with palette, RLE4 and RLE8, 16 bits (555,
// 565 or any bit fields), 24 bits, 32 bits with and without bit fields, bottom-up and
// top-down rows, and the OS/2 (12-byte), INFO, V2..V5 headers.
//
// A two-colour picture stays 1 bit per pixel with its palette; everything else becomes
// 24 bits. Malformed, truncated or oversized data raises EInvalidGraphic; the reader never
// reads outside the given buffer.

#include "platform/Bitmap.h"

#include <cstdint>
#include <span>

namespace folianth {

TBitmap ReadBmp(std::span<const std::uint8_t> file);

// The picture's size from the headers alone, with the same checks of the headers.
struct TBmpSize {
    int Width = 0;
    int Height = 0;
};
TBmpSize ReadBmpSize(std::span<const std::uint8_t> file);

} // namespace folianth
