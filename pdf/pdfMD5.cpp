/*
 * Computes MD5 incrementally. Update collects input into 64-byte blocks and passes each full block
 * to Transform, which mixes it into the four state words. Final pads the message, appends its bit
 * length and reads the digest out of the state. Update may be called any number of times before
 * Final; Final sends its own padding through Update, so an object yields one digest. MD5 and
 * MD5Hex run the whole sequence for one string.
 */
#include "pdf/pdfMD5.h"

#include <algorithm>
#include <cstring>

namespace folianth {

// Notation of RFC 1321: four 32-bit state words a, b, c, d; 64 steps in four rounds, step
// i adds the function F/G/H/I of b, c, d, the message word X[k] and the sine constant T[i],
// then rotates left by s and adds b.
namespace {

constexpr std::uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Every shift in S lies between 4 and 23, so no shift reaches 32.
inline std::uint32_t Rotl(std::uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

} // namespace

TMD5::TMD5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMD5::Transform(const std::uint8_t block[64]) {
    std::uint32_t x[16];
    // Message words are read little-endian, four bytes each.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8) |
               (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int k;
        if (i < 16) {
            f = (b & c) | (~b & d);
            k = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order: i = 16 gives k = 1, and i = 17
            // gives k = 6.
            k = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
        }
        const std::uint32_t next = b + Rotl(a + f + x[k] + T[i], S[i]);
        // Passing the values along one place per step replaces the four renamed step forms, so a
        // single formula serves all 64 steps.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

void TMD5::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // FLength is read before it grows, so used counts the bytes already waiting. With 60 waiting
    // and 10 new, 4 bytes fill the buffer, the buffer is transformed, and the other 6 are copied
    // to its start.
    std::size_t used = std::size_t(FLength % 64);
    FLength += size;
    if (used != 0) {
        const std::size_t take = std::min(size, 64 - used);
        std::memcpy(FBuffer + used, p, take);
        p += take;
        size -= take;
        if (used + take < 64) return;
        Transform(FBuffer);
    }
    for (; size >= 64; p += 64, size -= 64)
        Transform(p);
    if (size != 0) std::memcpy(FBuffer, p, size);
}

TMD5Digest TMD5::Final() {
    // The length is taken before the padding changes FLength.
    const std::uint64_t bits = FLength * 8;
    const std::uint8_t pad = 0x80;
    Update(&pad, 1);
    const std::uint8_t zero = 0;
    // Pads with zeros until 8 bytes short of a block. For 3 message bytes, the 0x80 is the 4th
    // byte and 52 zeros bring the total to 56; the 8 length bytes then complete the block, which
    // triggers the last Transform.
    while (FLength % 64 != 56)
        Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = std::uint8_t(bits >> (8 * i));
    Update(length, 8);
    TMD5Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = std::uint8_t(FState[i] >> (8 * j));
    return digest;
}

TMD5Digest MD5(std::string_view data) {
    TMD5 md5;
    md5.Update(data);
    return md5.Final();
}

std::string DigestToHex(const TMD5Digest& digest) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        // High nibble first.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string MD5Hex(std::string_view data) {
    return DigestToHex(MD5(data));
}

} // namespace folianth
