/*
 * Builds Windows metafile bytes for tests. TWmfParams collects one record's parameters as
 * little-endian words. TWmfBuilder appends each record after its size and function, and Plain or
 * Placeable wraps the records in a header and a closing META_EOF record. The builder keeps the
 * largest record size for the header, but bytes added with Raw skip that count, so records with
 * deliberately wrong sizes can be written. SmallDib makes a bitmap with a BITMAPINFOHEADER for
 * records that carry one.
 */
#include "tests/support/WmfBuilder.h"

#include <algorithm>

namespace folianth::test {

namespace {

// Keeps only the low 16 bits, low byte first; a negative int32 passed through W keeps its
// two's-complement low word, so -1 gives FF FF.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}
// Low word first, as the metafile stores 32-bit values.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

TWmfParams::TWmfParams(std::initializer_list<std::int32_t> words) {
    for (std::int32_t word : words)
        W(word);
}

TWmfParams& TWmfParams::W(std::int32_t word) {
    Put16(FData, std::uint32_t(word));
    return *this;
}

TWmfParams& TWmfParams::L(std::uint32_t value) {
    Put32(FData, value);
    return *this;
}

TWmfParams& TWmfParams::Bytes(std::span<const std::uint8_t> bytes) {
    FData.insert(FData.end(), bytes.begin(), bytes.end());
    // Checks the whole buffer, but W and L only ever add whole words, so this pads exactly when
    // bytes has an odd length.
    if (FData.size() % 2) FData.push_back(0);
    return *this;
}

TWmfParams& TWmfParams::Text(std::string_view text) {
    // No terminating zero is added; an odd-length text gets one zero byte only as padding.
    return Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TWmfBuilder& TWmfBuilder::Record(std::uint16_t function, const TWmfParams& params) {
    // Three words for the 32-bit size and the 16-bit function, then the parameters, which are
    // already whole words: two W calls give 3 + 4 / 2 = 5.
    const auto words = std::uint32_t(3 + params.Data().size() / 2);
    // Starts at 3, the size of META_EOF, so a builder with no records still reports that record as
    // its largest.
    FLargest = std::max(FLargest, words);
    Put32(FRecords, words);
    Put16(FRecords, function);
    FRecords.insert(FRecords.end(), params.Data().begin(), params.Data().end());
    return *this;
}

TWmfBuilder& TWmfBuilder::Raw(std::span<const std::uint8_t> bytes) {
    FRecords.insert(FRecords.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::uint8_t> TWmfBuilder::Plain() const {
    std::vector<std::uint8_t> out;
    // The 9-word header is 18 bytes and META_EOF is 6, so one 5-word record (10 bytes) gives (18 +
    // 10 + 6) / 2 = 17 words.
    const auto fileWords = std::uint32_t((18 + FRecords.size() + 6) / 2);
    Put16(out, 2);      // a disk metafile
    Put16(out, 9);      // header words
    Put16(out, 0x0300); // version
    Put32(out, fileWords);
    Put16(out, 0); // objects: not needed to play
    Put32(out, FLargest);
    // The last header word is written as zero.
    Put16(out, 0);
    out.insert(out.end(), FRecords.begin(), FRecords.end());
    Put32(out, 3); // META_EOF
    Put16(out, 0);
    return out;
}

std::vector<std::uint8_t> TWmfBuilder::Placeable(std::int16_t left, std::int16_t top,
                                                 std::int16_t right, std::int16_t bottom,
                                                 std::uint16_t unitsPerInch) const {
    std::vector<std::uint8_t> out;
    // The placeable header's key, then a zero handle and the bounding box.
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (std::int16_t v : {left, top, right, bottom})
        Put16(out, std::uint16_t(v));
    Put16(out, unitsPerInch);
    Put32(out, 0);
    std::uint16_t checksum = 0;
    // XOR of the ten words written so far (20 bytes); with the checksum, the 22-byte header then
    // precedes the plain metafile.
    for (std::size_t i = 0; i < out.size(); i += 2)
        checksum ^= std::uint16_t(out[i] | out[i + 1] << 8);
    Put16(out, checksum);
    const std::vector<std::uint8_t> plain = Plain();
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
}

std::vector<std::uint8_t> SmallDib(int width, int height, int bitCount, int colours) {
    std::vector<std::uint8_t> dib;
    // Rows are padded to 4 bytes: 13 pixels at 1 bit give (13 + 31) / 32 * 4 = 4 bytes, and 3
    // pixels at 24 bits give 12.
    const auto rowBytes = std::uint32_t((width * bitCount + 31) / 32 * 4);
    for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, std::uint32_t(bitCount));
    // Compression 0, the image size, two zero resolutions, the colours used and 0 important
    // colours.
    for (std::uint32_t v :
         {0u, rowBytes * std::uint32_t(height), 0u, 0u, std::uint32_t(colours), 0u})
        Put32(dib, v);
    // Palette entry 0 is black and every later entry white.
    for (int i = 0; i < colours; ++i)
        Put32(dib, i == 0 ? 0x000000 : 0xFFFFFF);
    // All pixel rows are zero, so in palette formats every pixel uses entry 0.
    dib.resize(dib.size() + rowBytes * std::uint32_t(height), 0);
    return dib;
}

} // namespace folianth::test
