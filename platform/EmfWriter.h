#pragma once
// Builds one enhanced-metafile record in memory: the type, a size field filled in when the
// record is taken, little-endian fields, and the zero padding that keeps every record a
// multiple of four bytes long (readers step from record to record by the size field).

#include <cstdint>
#include <span>
#include <vector>

namespace folianth::emf {

class TRecordBuilder {
public:
    explicit TRecordBuilder(std::uint32_t type);

    TRecordBuilder& U8(std::uint8_t value);
    TRecordBuilder& U16(std::uint16_t value);
    TRecordBuilder& I16(std::int16_t value) { return U16(std::uint16_t(value)); }
    TRecordBuilder& U32(std::uint32_t value);
    TRecordBuilder& I32(std::int32_t value) { return U32(std::uint32_t(value)); }
    TRecordBuilder& F32(float value);
    TRecordBuilder& Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom);
    TRecordBuilder& Bytes(std::span<const std::uint8_t> bytes);
    TRecordBuilder& Zeros(std::size_t count);
    // Zero bytes up to the next multiple of four.
    TRecordBuilder& Align4();

    // Bytes written so far, type and size fields included: the offset of the next field.
    std::uint32_t Size() const { return std::uint32_t(FBytes.size()); }
    // The finished record, padded, with its size field set. The builder is empty afterwards.
    std::vector<std::uint8_t> Take();

private:
    std::vector<std::uint8_t> FBytes;
};

} // namespace folianth::emf
