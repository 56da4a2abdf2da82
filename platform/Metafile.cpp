/*
 * Collects EMF records in one byte buffer while a TMetafileCanvas records: BeginRecording resets
 * the buffer, counts and bounds, Append adds and counts each record, and AddBounds widens the
 * drawn box. Bytes builds the header from the size, counts and bounds at each call and frames the
 * records with it and a closing EMR_EOF. Sizes are reference-device pixels, which FromPixels
 * converts to the header's physical units.
 */
#include "platform/Metafile.h"

#include "platform/EmfFormat.h"
#include "platform/EmfMapping.h"
#include "platform/EmfWriter.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace folianth {

namespace {

// Length of the record EofRecord builds, counted into the file size before that record exists: the
// 8-byte record type and size, then three 32-bit fields.
constexpr std::uint32_t EofRecordSize = 20;

// A length on the 96 pixels-per-inch reference device in a unit of which there are
// `tenthsPerInch` / 10 to the inch, rounded to nearest.
std::int32_t FromPixels(int pixels, std::int64_t tenthsPerInch) {
    // Adding half the divisor before dividing rounds half up. Example: 96 pixels with 254
    // (millimetres) give (48768 + 960) / 1920 = 25, one inch as 25 mm; with 25400 they give 2540.
    const std::int64_t divisor = 10 * TMetafile::ReferencePixelsPerInch;
    return std::int32_t((std::int64_t(pixels) * tenthsPerInch * 2 + divisor) / (2 * divisor));
}

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<std::uint8_t> EofRecord() {
    // No palette: the entry count, the offset where entries would start, and the record
    // size again at the end so that a reader can step back from the end of the file.
    return emf::TRecordBuilder(emf::EMR_EOF).U32(0).U32(16).U32(EofRecordSize).Take();
}

} // namespace

TMetafile::TMetafile(int width, int height) {
    SetWidth(width);
    SetHeight(height);
}

void TMetafile::SetWidth(int width) {
    if (width < 0) throw Exception("Metafile width must not be negative");
    FWidth = width;
}

void TMetafile::SetHeight(int height) {
    if (height < 0) throw Exception("Metafile height must not be negative");
    FHeight = height;
}

bool TMetafile::Empty() const {
    return FRecordCount == 0;
}

// Only what a recording produces starts over; the size and the SetBoundsFromSize choice carry over
// from one recording to the next.
void TMetafile::BeginRecording() {
    if (FRecording) throw Exception("Another canvas is recording on this metafile");
    FRecords.clear();
    FRecordCount = 0;
    FHandleCount = 1;
    FBoundsLeft = FBoundsTop = 0;
    FBoundsRight = FBoundsBottom = -1;
    FRecording = true;
}

void TMetafile::Append(std::vector<std::uint8_t> record) {
    // The header counts the whole file in 32 bits.
    if (FRecords.size() + record.size() >
        std::numeric_limits<std::uint32_t>::max() - emf::HeaderExtension2Size - EofRecordSize)
        throw Exception("Metafile too large");
    FRecords.insert(FRecords.end(), record.begin(), record.end());
    ++FRecordCount;
}

void TMetafile::AddBounds(const emf::TDeviceBox& box) {
    if (box.Empty()) return;
    // The first box replaces the empty marker instead of merging with it: merging (10, 10, 20, 20)
    // into (0, 0, -1, -1) would give a left and top of 0.
    if (FBoundsLeft > FBoundsRight) {
        FBoundsLeft = box.Left();
        FBoundsTop = box.Top();
        FBoundsRight = box.Right();
        FBoundsBottom = box.Bottom();
        return;
    }
    FBoundsLeft = std::min(FBoundsLeft, box.Left());
    FBoundsTop = std::min(FBoundsTop, box.Top());
    FBoundsRight = std::max(FBoundsRight, box.Right());
    FBoundsBottom = std::max(FBoundsBottom, box.Bottom());
}

std::vector<std::uint8_t> TMetafile::Bytes() const {
    const std::uint32_t total =
        emf::HeaderExtension2Size + std::uint32_t(FRecords.size()) + EofRecordSize;
    emf::TRecordBuilder header(emf::EMR_HEADER);
    // With nothing drawn and no whole-size choice, the header states the empty marker (0, 0, -1,
    // -1).
    if (FBoundsFromSize)
        header.Rect(0, 0, FWidth - 1, FHeight - 1);
    else
        header.Rect(FBoundsLeft, FBoundsTop, FBoundsRight, FBoundsBottom);
    // The frame in hundredths of a millimetre, inclusive: 96 pixels give 0 to 2539.
    header.Rect(0, 0, FromPixels(FWidth, 25400) - 1, FromPixels(FHeight, 25400) - 1)
        .U32(emf::EmfSignature)
        .U32(emf::EmfVersion)
        .U32(total)
        .U32(FRecordCount + 2) // the header and EMR_EOF count too
        .U16(FHandleCount)
        .U16(0)
        .U32(0) // no description
        .U32(0)
        .U32(0) // no palette
        .I32(FWidth)
        .I32(FHeight)
        .I32(FromPixels(FWidth, 254))
        .I32(FromPixels(FHeight, 254))
        .U32(0) // no pixel format, no OpenGL records
        .U32(0)
        .U32(0)
        .I32(FromPixels(FWidth, 254000))
        .I32(FromPixels(FHeight, 254000));
    std::vector<std::uint8_t> bytes = header.Take();
    bytes.insert(bytes.end(), FRecords.begin(), FRecords.end());
    const std::vector<std::uint8_t> eof = EofRecord();
    bytes.insert(bytes.end(), eof.begin(), eof.end());
    return bytes;
}

void TMetafile::SaveToFile(const std::string& fileName) const {
    const std::vector<std::uint8_t> bytes = Bytes();
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName.c_str(), "wb"));
    if (!file) throw EFileError("Cannot create metafile " + fileName + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // errno is kept before fclose can change it, so a failed write reports its own error and a
    // failed close reports the close's.
    const int error = errno;
    // release() hands the file to fclose so that the closer does not close it a second time.
    if (std::fclose(file.release()) != 0 || !written)
        throw EFileError("Cannot write metafile " + fileName + ": " +
                         std::strerror(written ? errno : error));
}

} // namespace folianth
