#pragma once
// Writes Windows metafiles record by record, for the translator's tests and fuzz seeds.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace folianth::test {

// A record's parameters: 16-bit words, 32-bit values (low word first), raw bytes padded
// to a whole word.
class TWmfParams {
public:
    TWmfParams() = default;
    TWmfParams(std::initializer_list<std::int32_t> words);
    TWmfParams& W(std::int32_t word);
    TWmfParams& L(std::uint32_t value);
    TWmfParams& Bytes(std::span<const std::uint8_t> bytes);
    TWmfParams& Text(std::string_view text);
    const std::vector<std::uint8_t>& Data() const { return FData; }

private:
    std::vector<std::uint8_t> FData;
};

class TWmfBuilder {
public:
    TWmfBuilder& Record(std::uint16_t function, const TWmfParams& params = {});
    // Bytes appended as they are, for records with a wrong size.
    TWmfBuilder& Raw(std::span<const std::uint8_t> bytes);

    // The records after META_HEADER, closed by META_EOF.
    std::vector<std::uint8_t> Plain() const;
    // The same behind a placeable header.
    std::vector<std::uint8_t> Placeable(std::int16_t left, std::int16_t top, std::int16_t right,
                                        std::int16_t bottom, std::uint16_t unitsPerInch) const;

private:
    std::vector<std::uint8_t> FRecords;
    std::uint32_t FLargest = 3;
};

// A 40-byte BITMAPINFOHEADER DIB of `width` x `height` pixels at `bitCount` bits with
// `colours` RGBQUADs and zeroed rows.
std::vector<std::uint8_t> SmallDib(int width, int height, int bitCount, int colours);

} // namespace folianth::test
