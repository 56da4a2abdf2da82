/*
 * Implements the record builder: each writer appends little-endian bytes to one growing buffer and
 * returns the builder so calls chain. The constructor reserves the type and a zero size, and Take
 * pads the buffer, patches the size into bytes four to seven and hands the buffer over, leaving
 * the builder empty.
 */
#include "platform/EmfWriter.h"

#include "platform/Exception.h"

#include <cstring>
#include <limits>

namespace folianth::emf {

TRecordBuilder::TRecordBuilder(std::uint32_t type) {
    U32(type);
    // Take overwrites bytes four to seven, so this placeholder must stay the second field and four
    // bytes long.
    U32(0); // the size, set by Take()
}

TRecordBuilder& TRecordBuilder::U8(std::uint8_t value) {
    FBytes.push_back(value);
    return *this;
}

TRecordBuilder& TRecordBuilder::U16(std::uint16_t value) {
    FBytes.push_back(std::uint8_t(value));
    FBytes.push_back(std::uint8_t(value >> 8));
    return *this;
}

TRecordBuilder& TRecordBuilder::U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        FBytes.push_back(std::uint8_t(value >> shift));
    return *this;
}

TRecordBuilder& TRecordBuilder::F32(float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

TRecordBuilder& TRecordBuilder::Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom) {
    return I32(left).I32(top).I32(right).I32(bottom);
}

TRecordBuilder& TRecordBuilder::Bytes(std::span<const std::uint8_t> bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

TRecordBuilder& TRecordBuilder::Zeros(std::size_t count) {
    FBytes.resize(FBytes.size() + count, 0);
    return *this;
}

TRecordBuilder& TRecordBuilder::Align4() {
    // Size 13 gives (4 - 1) % 4 = 3 zeros; size 12 gives (4 - 0) % 4 = 0, so an aligned buffer
    // stays unchanged.
    return Zeros((4 - FBytes.size() % 4) % 4);
}

std::vector<std::uint8_t> TRecordBuilder::Take() {
    Align4();
    // The size field is 32 bits; a record beyond it cannot be written at all.
    if (FBytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw Exception("Metafile record too large");
    const std::uint32_t size = Size();
    for (int i = 0; i < 4; ++i)
        FBytes[4 + i] = std::uint8_t(size >> (8 * i));
    std::vector<std::uint8_t> record;
    record.swap(FBytes);
    return record;
}

} // namespace folianth::emf
