#pragma once
// CCITT fax encoding of 1-bit bitmaps for the /CCITTFaxDecode filter: T.4 one-dimensional
// (modified Huffman), T.4 two-dimensional (modified READ, a line end and tag bit before
// every row) and T.6 (Group 4, end-of-block at the end).
//
// The encoder codes a stored 0 bit as black and a stored 1 bit as white, whatever the
// palette; rows are packed back to back without byte alignment and the last byte is
// completed with zero bits.

#include "platform/Bitmap.h"

#include <cstdint>
#include <vector>

namespace folianth {

enum TCCITTMode : std::uint8_t { cmG3OneD, cmG3TwoD, cmG4 };

class TCCITTCompression {
public:
    // Appends the coded bitmap to *stream. Raises Exception "Not set output stream." when
    // stream is null and "Not b/w image." unless the bitmap has 1 bit per pixel.
    void Compress(const TBitmap& bitmap);

    std::vector<std::uint8_t>* FStream = nullptr;
    TCCITTMode FMode = cmG4;

private:
    void PutBits(unsigned code, unsigned length);
    void FlushBits();
    void PutSpan(int run, bool black);
    void Encode1DRow(const std::uint8_t* row, int width);
    void Encode2DRow(const std::uint8_t* row, const std::uint8_t* refRow, int width);

    std::uint8_t FFreeBits = 64;  // free bit positions left in FBitBuffer
    std::uint64_t FBitBuffer = 0; // output bits, the first in the most significant bit
    int FRowBytes = 0;
    int FColumns = 0;
};

// Encodes bitmap into stream (appending) in the given mode.
void CCITTCompressBitmap(const TBitmap& bitmap, std::vector<std::uint8_t>* stream, TCCITTMode mode);

} // namespace folianth
