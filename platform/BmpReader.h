#pragma once
// Reader of Windows BMP files: 1, 4 and 8 bits with palette, RLE4 and RLE8, 16 bits (555,
// 565 or any bit fields), 24 bits, 32 bits with and without bit fields, bottom-up and
// top-down rows, and the OS/2 (12-byte), INFO, V2..V5 headers.
//
// The file's picture is a device-independent bitmap (DIB) behind a 14-byte file header;
// metafile records carry the same DIBs, with the header and the bits at offsets of their
// own. ReadDib reads that part for both.
//
// A two-colour picture stays 1 bit per pixel with its palette; everything else becomes
// 24 bits. Malformed, truncated or oversized data raises EInvalidGraphic; the reader never
// reads outside the given buffers.

#include "platform/Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace folianth {

TBitmap ReadBmp(std::span<const std::uint8_t> file);

// The picture's size from the headers alone, with the same checks of the headers.
struct TBmpSize {
    int Width = 0;
    int Height = 0;
};
TBmpSize ReadBmpSize(std::span<const std::uint8_t> file);

struct TDibOptions {
    // When not empty, the colour table holds 16-bit indexes into this palette instead of
    // colours (a metafile's DIB_PAL_COLORS); an index past its end gives black.
    std::span<const TColor> IndexPalette;
    // Accept bits that are a whole JPEG file (BI_JPEG), as DIBs meant for printers carry
    // them; a BMP file's DIB never does.
    bool AllowJpeg = false;
    // Keep the alpha channel of 32-bit (and alpha bit-field) pixels in TDib::Alpha.
    bool KeepAlpha = false;
    // The bits hold only `RowCount` rows from row `FirstRow`, in the order the rows are
    // stored (from the bottom of a bottom-up DIB); the other rows are left black.
    std::uint32_t FirstRow = 0;
    std::uint32_t RowCount = UINT32_MAX;
};

struct TDib {
    TBitmap Bitmap;
    int BitCount = 0;     // as the header states it
    bool TopDown = false; // rows stored top row first (a negative height)
    // One byte per pixel, rows top-down, when asked for and the pixels carry alpha.
    std::vector<std::uint8_t> Alpha;
};

// A DIB: `info` holds the BITMAPINFO (the header, bit-field masks that follow a 40-byte
// header, the colour table; a table longer than `info` keeps the entries that fit) and
// `bits` the pixel rows or run-length data. Sizes are checked against both spans before
// anything is allocated.
TDib ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
             const TDibOptions& options = {});

} // namespace folianth
