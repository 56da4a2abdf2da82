#include "pdf/images/pdfCCITT.h"

#include "pdf/pdfResources.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace folianth {

// Notation of T.4/T.6. Pixels are 0 = white and 1 = black after each stored byte has been
// inverted. a0 is the reference element on the coding line (where coding stands), a1 the
// next changing element right of a0, a2 the one after a1; b1 is the first changing element
// on the reference line right of a0 whose colour is opposite to a0's, b2 the next one
// after b1. A changing element is a pixel whose colour differs from the pixel before it;
// `width` stands for the imaginary changing element after the last pixel.

namespace {

using Code = std::array<std::uint16_t, 2>; // length, value

constexpr Code B(std::string_view bits) {
    std::uint16_t value = 0;
    for (char c : bits)
        value = std::uint16_t((value << 1) | (c == '1'));
    return {std::uint16_t(bits.size()), value};
}

// Entries 0..63: terminating codes for runs 0..63; 64..103: make-up codes for 64, 128, ...
// 2560 (1792 and up are the extended codes both colours share).
constexpr Code WhiteCodes[104] = {
    B("00110101"), B("000111"), B("0111"), B("1000"), B("1011"), B("1100"), B("1110"), B("1111"),
    B("10011"), B("10100"), B("00111"), B("01000"), B("001000"), B("000011"), B("110100"),
    B("110101"), B("101010"), B("101011"), B("0100111"), B("0001100"), B("0001000"), B("0010111"),
    B("0000011"), B("0000100"), B("0101000"), B("0101011"), B("0010011"), B("0100100"),
    B("0011000"), B("00000010"), B("00000011"), B("00011010"), B("00011011"), B("00010010"),
    B("00010011"), B("00010100"), B("00010101"), B("00010110"), B("00010111"), B("00101000"),
    B("00101001"), B("00101010"), B("00101011"), B("00101100"), B("00101101"), B("00000100"),
    B("00000101"), B("00001010"), B("00001011"), B("01010010"), B("01010011"), B("01010100"),
    B("01010101"), B("00100100"), B("00100101"), B("01011000"), B("01011001"), B("01011010"),
    B("01011011"), B("01001010"), B("01001011"), B("00110010"), B("00110011"), B("00110100"),
    // make-up 64 .. 1728
    B("11011"), B("10010"), B("010111"), B("0110111"), B("00110110"), B("00110111"), B("01100100"),
    B("01100101"), B("01101000"), B("01100111"), B("011001100"), B("011001101"), B("011010010"),
    B("011010011"), B("011010100"), B("011010101"), B("011010110"), B("011010111"), B("011011000"),
    B("011011001"), B("011011010"), B("011011011"), B("010011000"), B("010011001"), B("010011010"),
    B("011000"), B("010011011"),
    // extended make-up 1792 .. 2560
    B("00000001000"), B("00000001100"), B("00000001101"), B("000000010010"), B("000000010011"),
    B("000000010100"), B("000000010101"), B("000000010110"), B("000000010111"), B("000000011100"),
    B("000000011101"), B("000000011110"), B("000000011111")};

constexpr Code BlackCodes[104] = {
    B("0000110111"), B("010"), B("11"), B("10"), B("011"), B("0011"), B("0010"), B("00011"),
    B("000101"), B("000100"), B("0000100"), B("0000101"), B("0000111"), B("00000100"),
    B("00000111"), B("000011000"), B("0000010111"), B("0000011000"), B("0000001000"),
    B("00001100111"), B("00001101000"), B("00001101100"), B("00000110111"), B("00000101000"),
    B("00000010111"), B("00000011000"), B("000011001010"), B("000011001011"), B("000011001100"),
    B("000011001101"), B("000001101000"), B("000001101001"), B("000001101010"), B("000001101011"),
    B("000011010010"), B("000011010011"), B("000011010100"), B("000011010101"), B("000011010110"),
    B("000011010111"), B("000001101100"), B("000001101101"), B("000011011010"), B("000011011011"),
    B("000001010100"), B("000001010101"), B("000001010110"), B("000001010111"), B("000001100100"),
    B("000001100101"), B("000001010010"), B("000001010011"), B("000000100100"), B("000000110111"),
    B("000000111000"), B("000000100111"), B("000000101000"), B("000001011000"), B("000001011001"),
    B("000000101011"), B("000000101100"), B("000001011010"), B("000001100110"), B("000001100111"),
    // make-up 64 .. 1728
    B("0000001111"), B("000011001000"), B("000011001001"), B("000001011011"), B("000000110011"),
    B("000000110100"), B("000000110101"), B("0000001101100"), B("0000001101101"),
    B("0000001001010"), B("0000001001011"), B("0000001001100"), B("0000001001101"),
    B("0000001110010"), B("0000001110011"), B("0000001110100"), B("0000001110101"),
    B("0000001110110"), B("0000001110111"), B("0000001010010"), B("0000001010011"),
    B("0000001010100"), B("0000001010101"), B("0000001011010"), B("0000001011011"),
    B("0000001100100"), B("0000001100101"),
    // extended make-up 1792 .. 2560
    B("00000001000"), B("00000001100"), B("00000001101"), B("000000010010"), B("000000010011"),
    B("000000010100"), B("000000010101"), B("000000010110"), B("000000010111"), B("000000011100"),
    B("000000011101"), B("000000011110"), B("000000011111")};

constexpr Code PassCode = B("0001");
constexpr Code HorizontalCode = B("001");
// Vertical codes indexed by d + 3, d = b1 - a1.
constexpr Code VerticalCodes[7] = {B("0000011"), B("000011"), B("011"),    B("1"),
                                   B("010"),     B("000010"), B("0000010")};
constexpr unsigned EolCode = 1, EolLength = 12; // 000000000001

inline int PixelAt(const std::uint8_t* row, int pos, int width) {
    if (pos >= width) return 0;
    return (row[pos >> 3] >> (7 - (pos & 7))) & 1;
}

// The 64 pixels from byte `at` on, the first in the most significant bit.
inline std::uint64_t Load64(const std::uint8_t* row, int at) {
    std::uint64_t v;
    std::memcpy(&v, row + at, sizeof v);
    return __builtin_bswap64(v);
}

// Start plus the length of the run of `colour` that begins at start, never beyond width.
// Rows carry 8 bytes of padding so that a whole word can be read anywhere in the row; runs
// are measured a word at a time, the first differing pixel found by counting leading zeros.
int FindChange(const std::uint8_t* row, int start, int colour, int width) {
    const std::uint64_t flip = colour ? ~std::uint64_t(0) : 0;
    int pos = start;
    while (pos < width) {
        const int shift = pos & 7;
        const std::uint64_t bits = (Load64(row, pos >> 3) ^ flip) << shift;
        const int valid = 64 - shift; // the low `shift` bits were shifted in
        if (bits != 0) {
            const int n = __builtin_clzll(bits);
            if (n < valid) return std::min(pos + n, width);
        }
        pos += valid;
    }
    return width;
}

} // namespace

// Codes gather in a 64-bit buffer, first bit in the most significant position; whole
// bytes leave it once more than 32 bits are waiting.
void TCCITTCompression::FlushBits() {
    while (FFreeBits <= 56) {
        FStream->push_back(std::uint8_t(FBitBuffer >> 56));
        FBitBuffer <<= 8;
        FFreeBits = std::uint8_t(FFreeBits + 8);
    }
    if (FFreeBits < 64) { // a last partial byte, completed with zero bits
        FStream->push_back(std::uint8_t(FBitBuffer >> 56));
        FBitBuffer = 0;
        FFreeBits = 64;
    }
}

void TCCITTCompression::PutBits(unsigned code, unsigned length) {
    FFreeBits = std::uint8_t(FFreeBits - length);
    FBitBuffer |= std::uint64_t(code & ((1u << length) - 1)) << FFreeBits;
    if (FFreeBits < 32) {
        while (FFreeBits <= 56) {
            FStream->push_back(std::uint8_t(FBitBuffer >> 56));
            FBitBuffer <<= 8;
            FFreeBits = std::uint8_t(FFreeBits + 8);
        }
    }
}

void TCCITTCompression::PutSpan(int run, bool black) {
    const Code* table = black ? BlackCodes : WhiteCodes;
    auto put = [this, table](int index) { PutBits(table[index][1], table[index][0]); };
    while (run >= 2624) {
        put(103); // 2560
        run -= 2560;
    }
    if (run >= 64) {
        put(63 + run / 64);
        run -= (run / 64) * 64;
    }
    put(run);
}

void TCCITTCompression::Encode1DRow(const std::uint8_t* row, int width) {
    int pos = 0;
    for (;;) {
        const int whiteEnd = FindChange(row, pos, 0, width);
        PutSpan(whiteEnd - pos, false);
        pos = whiteEnd;
        if (pos >= width) break;
        const int blackEnd = FindChange(row, pos, 1, width);
        PutSpan(blackEnd - pos, true);
        pos = blackEnd;
        if (pos >= width) break;
    }
}

void TCCITTCompression::Encode2DRow(const std::uint8_t* row, const std::uint8_t* refRow,
                                    int width) {
    int a0 = 0;
    int a1 = PixelAt(row, 0, width) ? 0 : FindChange(row, 0, 0, width);
    int b1 = PixelAt(refRow, 0, width) ? 0 : FindChange(refRow, 0, 0, width);
    for (;;) {
        const int b2 =
            b1 < width ? FindChange(refRow, b1, PixelAt(refRow, b1, width), width) : width;
        if (b2 < a1) {
            PutBits(PassCode[1], PassCode[0]);
            a0 = b2;
        } else if (const int d = b1 - a1; d >= -3 && d <= 3) {
            PutBits(VerticalCodes[d + 3][1], VerticalCodes[d + 3][0]);
            a0 = a1;
        } else {
            const int a2 = FindChange(row, a1, PixelAt(row, a1, width), width);
            PutBits(HorizontalCode[1], HorizontalCode[0]);
            if (a0 + a1 == 0 || PixelAt(row, a0, width) == 0) {
                PutSpan(a1 - a0, false);
                PutSpan(a2 - a1, true);
            } else {
                PutSpan(a1 - a0, true);
                PutSpan(a2 - a1, false);
            }
            a0 = a2;
        }
        if (a0 >= width) break;
        const int c = PixelAt(row, a0, width);
        a1 = FindChange(row, a0, c, width);
        b1 = FindChange(refRow, a0, !c, width);
        b1 = FindChange(refRow, b1, c, width);
    }
}

void TCCITTCompression::Compress(const TBitmap& bitmap) {
    if (!FStream) throw Exception(pdfResources::SNotSetOutputStream);
    if (bitmap.PixelFormat() != TPixelFormat::pf1bit) throw Exception(pdfResources::SNotBWImage);
    if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
    FColumns = bitmap.Width();
    FRowBytes = (FColumns + 7) / 8;
    // 8 bytes of padding after each row let FindChange read whole words.
    const std::size_t padded = std::size_t(FRowBytes) + 8;
    std::vector<std::uint8_t> current(padded, 0);
    // The imaginary row above the first is all white.
    std::vector<std::uint8_t> reference(FMode != cmG3OneD ? padded : 0, 0);
    FFreeBits = 64;
    FBitBuffer = 0;
    // Typical pages code to a few percent of their raw size; grow once, not byte by byte.
    FStream->reserve(FStream->size() + std::size_t(FRowBytes) * std::size_t(bitmap.Height()) / 8);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* src = bitmap.ScanLine(y);
        for (int i = 0; i < FRowBytes; ++i)
            current[std::size_t(i)] = std::uint8_t(~src[i]);
        switch (FMode) {
        case cmG3OneD:
            Encode1DRow(current.data(), FColumns);
            break;
        case cmG3TwoD:
            PutBits(EolCode, EolLength);
            PutBits(0, 1); // tag: the row is coded two-dimensionally
            [[fallthrough]];
        case cmG4:
            Encode2DRow(current.data(), reference.data(), FColumns);
            current.swap(reference);
            break;
        }
    }
    if (FMode == cmG4) {
        PutBits(EolCode, EolLength);
        PutBits(EolCode, EolLength);
    }
    FlushBits();
}

void CCITTCompressBitmap(const TBitmap& bitmap, std::vector<std::uint8_t>* stream,
                         TCCITTMode mode) {
    TCCITTCompression encoder;
    encoder.FMode = mode;
    encoder.FStream = stream;
    encoder.Compress(bitmap);
}

} // namespace folianth
