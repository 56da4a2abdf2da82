#pragma once
// Reads the records of an enhanced metafile, from memory or from a file, in file order.
// No size in the data is trusted: each record's size is checked against what is left of
// the data before the record is handed out, and every field a caller reads through
// TEmfRecord is checked against the record's own size. A record that cannot be framed ends
// the enumeration (nothing after it can be found); a field outside its record raises
// EEmfRecordError, which costs the caller only that record.

#include "platform/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folianth::emf {

// A field read outside its record.
class EEmfRecordError : public Exception {
public:
    using Exception::Exception;
};

struct TRectL {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TPointL {
    std::int32_t X = 0, Y = 0;
};

// One record: its type and its bytes, type and size fields included.
class TEmfRecord {
public:
    TEmfRecord(std::uint32_t type, std::span<const std::uint8_t> bytes)
        : FType(type), FBytes(bytes) {}
    std::uint32_t Type() const { return FType; }
    std::uint32_t Size() const { return std::uint32_t(FBytes.size()); }
    std::span<const std::uint8_t> Bytes() const { return FBytes; }

    // Little-endian fields at a byte offset from the record's start.
    std::uint8_t U8(std::uint32_t offset) const;
    std::uint16_t U16(std::uint32_t offset) const;
    std::int16_t I16(std::uint32_t offset) const;
    std::uint32_t U32(std::uint32_t offset) const;
    std::int32_t I32(std::uint32_t offset) const;
    float F32(std::uint32_t offset) const;
    TRectL Rect(std::uint32_t offset) const;
    TPointL Point(std::uint32_t offset) const;
    // `count` points of 32-bit (or, with `small`, 16-bit) coordinates; the count is
    // checked against the record before anything is allocated.
    std::vector<TPointL> Points(std::uint32_t offset, std::uint32_t count, bool small) const;
    // `length` bytes from `offset`, checked.
    std::span<const std::uint8_t> Slice(std::uint32_t offset, std::uint32_t length) const;
    // Raises EEmfRecordError unless `length` bytes from `offset` lie inside the record.
    void Require(std::uint64_t offset, std::uint64_t length) const;

private:
    std::uint32_t FType;
    std::span<const std::uint8_t> FBytes;
};

// The header's values that the converter and the picture probe use.
struct TEmfHeader {
    TRectL Bounds;           // device units, inclusive
    TRectL Frame;            // 0.01 mm, inclusive
    std::uint32_t Bytes = 0; // as the header states it
    std::uint32_t Records = 0;
    std::uint16_t Handles = 0;                          // object table size, entry 0 included
    std::int32_t DeviceWidth = 0, DeviceHeight = 0;     // reference device, pixels
    std::int32_t DeviceWidthMm = 0, DeviceHeightMm = 0; // reference device, millimetres
};

class TEmfReader {
public:
    // The data must outlive the reader. Raises Exception "Not an enhanced metafile" when
    // the data does not start with a sound EMF header.
    explicit TEmfReader(std::span<const std::uint8_t> data);
    // Maps the file read-only; memory use stays that of the mapping. Raises Exception
    // naming the file when it cannot be opened or is not an enhanced metafile.
    static std::unique_ptr<TEmfReader> Open(const std::string& fileName);
    ~TEmfReader();
    TEmfReader(const TEmfReader&) = delete;
    TEmfReader& operator=(const TEmfReader&) = delete;

    const TEmfHeader& Header() const { return FHeader; }
    std::span<const std::uint8_t> Data() const { return FData; }

    // Hands every record, the header first, to `visit` in file order, up to and including
    // EMR_EOF or to the first record that cannot be framed (size below 8 or past the end).
    // The header's record count is not used: some producers state one record too few. Returns the
    // number of records handed out.
    std::size_t ForEach(const std::function<void(const TEmfRecord&)>& visit) const;
    // The record that follows `record` (one that ForEach handed out), framed as ForEach
    // frames it; none after EMR_EOF, at the end or where the next cannot be framed.
    std::optional<TEmfRecord> After(const TEmfRecord& record) const;

private:
    TEmfReader() = default;
    void ReadHeader();
    // The record at `offset`, or none when it cannot be framed: a size below 8 or past the
    // end.
    std::optional<TEmfRecord> FrameAt(std::size_t offset) const;

    std::span<const std::uint8_t> FData;
    TEmfHeader FHeader;
    void* FMapping = nullptr;
    std::size_t FMappingSize = 0;
};

} // namespace folianth::emf
