/*
 * Frames and reads the records of an enhanced metafile held in memory or in a read-only file
 * mapping. Every field read goes through Require, which checks offset and length against the
 * record's own bytes. ReadHeader checks the first record's type, size and signature before copying
 * the header values. FrameAt frames each later record, and ForEach and After both step through it,
 * so they agree on where the records stop. Open owns the mapping, which the destructor releases.
 */
#include "pdf/metafile/EmfReader.h"

#include "platform/EmfFormat.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folianth::emf {

namespace {

// Builds the value byte by byte, least significant first, so the result does not depend on host
// byte order or alignment; a float is rebuilt from its 32 bits with memcpy rather than converted
// numerically.
template <typename T> T LoadLE(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    if constexpr (std::is_same_v<T, float>) {
        const std::uint32_t bits = std::uint32_t(v);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    } else {
        return T(v);
    }
}

// The file descriptor of an opened file, closed on every path.
struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

void TEmfRecord::Require(std::uint64_t offset, std::uint64_t length) const {
    // Two comparisons instead of offset + length > size, so a huge length cannot overflow: with
    // size 20, offset 16 and length 8, the test 8 > 4 raises.
    if (offset > FBytes.size() || length > FBytes.size() - offset)
        throw EEmfRecordError("Field outside its metafile record");
}

std::uint8_t TEmfRecord::U8(std::uint32_t offset) const {
    Require(offset, 1);
    return FBytes[offset];
}
std::uint16_t TEmfRecord::U16(std::uint32_t offset) const {
    Require(offset, 2);
    return LoadLE<std::uint16_t>(FBytes.data() + offset);
}
std::int16_t TEmfRecord::I16(std::uint32_t offset) const {
    return std::int16_t(U16(offset));
}
std::uint32_t TEmfRecord::U32(std::uint32_t offset) const {
    Require(offset, 4);
    return LoadLE<std::uint32_t>(FBytes.data() + offset);
}
std::int32_t TEmfRecord::I32(std::uint32_t offset) const {
    return std::int32_t(U32(offset));
}
float TEmfRecord::F32(std::uint32_t offset) const {
    Require(offset, 4);
    return LoadLE<float>(FBytes.data() + offset);
}
TRectL TEmfRecord::Rect(std::uint32_t offset) const {
    Require(offset, 16);
    return {I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12)};
}
TPointL TEmfRecord::Point(std::uint32_t offset) const {
    Require(offset, 8);
    return {I32(offset), I32(offset + 4)};
}

std::vector<TPointL> TEmfRecord::Points(std::uint32_t offset, std::uint32_t count,
                                        bool small) const {
    const std::uint32_t each = small ? 4 : 8;
    // The product is formed in 64 bits, so a count near 2^32 times 8 cannot wrap to a small number
    // that passes the check before the vector is sized.
    Require(offset, std::uint64_t(count) * each);
    std::vector<TPointL> points(count);
    const std::uint8_t* p = FBytes.data() + offset;
    for (std::uint32_t i = 0; i < count; ++i, p += each) {
        // Small points are sign-extended from their 16-bit coordinates.
        if (small)
            points[i] = {LoadLE<std::int16_t>(p), LoadLE<std::int16_t>(p + 2)};
        else
            points[i] = {LoadLE<std::int32_t>(p), LoadLE<std::int32_t>(p + 4)};
    }
    return points;
}

std::span<const std::uint8_t> TEmfRecord::Slice(std::uint32_t offset, std::uint32_t length) const {
    Require(offset, length);
    return FBytes.subspan(offset, length);
}

TEmfReader::TEmfReader(std::span<const std::uint8_t> data) : FData(data) {
    ReadHeader();
}

std::unique_ptr<TEmfReader> TEmfReader::Open(const std::string& fileName) {
    FileHandle file;
    file.fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file.fd < 0 || fstat(file.fd, &info) != 0)
        throw EFileError("Cannot open metafile " + fileName + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw EFileError("Not a file: " + fileName);
    // The private constructor leaves FData empty, so an empty file, which is never mapped, is
    // rejected by ReadHeader as too short.
    std::unique_ptr<TEmfReader> reader(new TEmfReader());
    // mmap refuses a zero length, hence the guard; the mapping stays valid after FileHandle closes
    // the descriptor on return.
    if (info.st_size > 0) {
        void* mapping =
            mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (mapping == MAP_FAILED)
            throw EFileError("Cannot read metafile " + fileName + ": " + std::strerror(errno));
        reader->FMapping = mapping;
        reader->FMappingSize = std::size_t(info.st_size);
        reader->FData = {static_cast<const std::uint8_t*>(mapping), reader->FMappingSize};
    }
    // Any header error, including EEmfRecordError from a field outside a short header, is renamed
    // with the file; the unique_ptr unwinds and the destructor unmaps.
    try {
        reader->ReadHeader();
    } catch (const Exception& e) {
        throw EInvalidGraphic(fileName + ": " + e.what());
    }
    return reader;
}

TEmfReader::~TEmfReader() {
    if (FMapping) munmap(FMapping, FMappingSize);
}

void TEmfReader::ReadHeader() {
    const auto bad = [] { return EInvalidGraphic("Not an enhanced metafile"); };
    if (FData.size() < HeaderMinimumSize) throw bad();
    const std::uint32_t type = LoadLE<std::uint32_t>(FData.data());
    const std::uint32_t size = LoadLE<std::uint32_t>(FData.data() + 4);
    // A header claiming more bytes than the data holds is rejected; the header record is then
    // bounded to its stated size.
    if (type != EMR_HEADER || size < HeaderMinimumSize || size > FData.size()) throw bad();
    const TEmfRecord header(type, FData.first(size));
    if (header.U32(HeaderSignatureOffset) != EmfSignature) throw bad();
    FHeader.Bounds = header.Rect(HeaderBoundsOffset);
    FHeader.Frame = header.Rect(HeaderFrameOffset);
    FHeader.Bytes = header.U32(HeaderBytesOffset);
    FHeader.Records = header.U32(HeaderRecordsOffset);
    FHeader.Handles = header.U16(HeaderHandlesOffset);
    FHeader.DeviceWidth = header.I32(HeaderDevicePixelsOffset);
    FHeader.DeviceHeight = header.I32(HeaderDevicePixelsOffset + 4);
    FHeader.DeviceWidthMm = header.I32(HeaderDeviceMillimetresOffset);
    FHeader.DeviceHeightMm = header.I32(HeaderDeviceMillimetresOffset + 4);
}

std::optional<TEmfRecord> TEmfReader::FrameAt(std::size_t offset) const {
    // The first test keeps the subtraction from wrapping; fewer than 8 bytes cannot hold type and
    // size.
    if (offset > FData.size() || FData.size() - offset < 8) return std::nullopt;
    const std::uint32_t type = LoadLE<std::uint32_t>(FData.data() + offset);
    const std::uint32_t size = LoadLE<std::uint32_t>(FData.data() + offset + 4);
    if (size < 8 || size > FData.size() - offset) return std::nullopt;
    return TEmfRecord(type, FData.subspan(offset, size));
}

std::size_t TEmfReader::ForEach(const std::function<void(const TEmfRecord&)>& visit) const {
    std::size_t offset = 0, count = 0;
    while (const std::optional<TEmfRecord> record = FrameAt(offset)) {
        visit(*record);
        ++count;
        // EMR_EOF is visited and counted before the walk stops.
        if (record->Type() == EMR_EOF) break;
        // FrameAt guarantees a size of at least 8, so the offset always advances and the loop
        // ends.
        offset += record->Size();
    }
    return count;
}

std::optional<TEmfRecord> TEmfReader::After(const TEmfRecord& record) const {
    // Only a record of this file has a follower here.
    const auto begin = reinterpret_cast<std::uintptr_t>(FData.data());
    const auto at = reinterpret_cast<std::uintptr_t>(record.Bytes().data());
    // The address tests place the record inside FData; a record from other data fails them, and
    // the next offset is its start plus its size.
    if (record.Type() == EMR_EOF || at < begin || at - begin > FData.size() ||
        record.Size() > FData.size() - (at - begin))
        return std::nullopt;
    return FrameAt(std::size_t(at - begin) + record.Size());
}

} // namespace folianth::emf
