/*
 * Reads a JPEG's or BMP's display metadata from its first bytes. For JPEG, ReadJpegMetadataOfFile
 * reads the head in growing steps, asking JpegMetadataExtent whether the marker segments up to the
 * first scan are all in hand. ReadJpegMetadata then takes the JFIF density from ReadJfifDensity
 * and, only when that states no unit, the EXIF resolution, with the orientation from libexif
 * either way. BMP needs only fixed header fields, read from a 64-byte head.
 */
#include "platform/PictureMetadata.h"

#include "platform/Exception.h"
#include "platform/PictureProbe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

namespace folianth {

namespace {

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

std::int32_t LittleEndian32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// The JFIF APP0 density: units 1 dots per inch, 2 dots per centimetre; 0 states only the
// pixels' aspect.
bool ReadJfifDensity(std::span<const std::uint8_t> head, TPictureMetadata& meta) {
    // The walk starts after SOI (FF D8). Each segment is FF, the marker, a big-endian length that
    // counts its own two bytes, then the body, so the next marker is at pos + 2 + length.
    std::size_t pos = 2;
    while (pos + 4 <= head.size() && head[pos] == 0xFF) {
        const std::uint8_t marker = head[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break; // the scan or the end: no more headers
        const std::size_t length = BigEndian16(&head[pos + 2]);
        // A length that would reach past the head stops the walk, so the body reads below stay
        // inside it.
        if (length < 2 || pos + 2 + length > head.size()) break;
        const std::uint8_t* body = &head[pos + 4];
        // The 16 covers the length field plus identifier, version, unit, both densities and the
        // thumbnail size; body[7] is the unit, and body+8 and body+10 hold the densities.
        if (marker == 0xE0 && length >= 16 && std::memcmp(body, "JFIF\0", 5) == 0) {
            const int unit = body[7];
            // Example: unit 2 with density 118 gives 118 × 2.54 = 299.72 dpi. Unit 0 returns
            // false, so the EXIF resolution is tried instead.
            const double perInch = unit == 1 ? 1.0 : unit == 2 ? 2.54 : 0.0;
            if (perInch == 0) return false;
            meta.DpiX = BigEndian16(body + 8) * perInch;
            meta.DpiY = BigEndian16(body + 10) * perInch;
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

using ExifPointer = std::unique_ptr<ExifData, void (*)(ExifData*)>;

// Looks only in the first image directory; a missing entry, or one of the wrong format or too
// short, gives the fallback.
int ShortTag(ExifData* exif, ExifTag tag, int fallback) {
    ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], tag);
    if (!e || e->format != EXIF_FORMAT_SHORT || e->components < 1 || !e->data || e->size < 2)
        return fallback;
    return exif_get_short(e->data, exif_data_get_byte_order(exif));
}

// Gives 0 for a missing entry or a zero denominator; 300/1 gives 300.
double RationalTag(ExifData* exif, ExifTag tag) {
    ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], tag);
    if (!e || e->format != EXIF_FORMAT_RATIONAL || e->components < 1 || !e->data || e->size < 8)
        return 0;
    const ExifRational r = exif_get_rational(e->data, exif_data_get_byte_order(exif));
    return r.denominator ? double(r.numerator) / r.denominator : 0;
}

// The first read of a JPEG's head for its metadata; most photos' segments end within it.
constexpr std::size_t FirstJpegHeadBytes = 16 * 1024;

} // namespace

// Examples: 5 gives 0 and 300 stays 300; negative values, which BMP's signed fields can give, also
// become 0.
double PlausibleDpi(double dpi) {
    return dpi >= 10 && dpi <= 10000 ? dpi : 0;
}

TPictureMetadata ReadJpegMetadata(std::span<const std::uint8_t> head) {
    TPictureMetadata meta;
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return meta;
    const bool jfif = ReadJfifDensity(head, meta);
    // libexif finds the Exif APP1 segment among the JPEG's markers itself.
    ExifPointer exif(exif_data_new_from_data(head.data(), unsigned(head.size())), exif_data_unref);
    if (!exif) return meta;
    const int orientation = ShortTag(exif.get(), EXIF_TAG_ORIENTATION, 1);
    meta.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (!jfif) {
        const int unit = ShortTag(exif.get(), EXIF_TAG_RESOLUTION_UNIT, 2);
        // EXIF unit 2 is inches and 3 is centimetres. A missing unit falls back to 2, and any
        // other value gives 0 dpi. Example: 72/1 with unit 3 is 182.88 dpi.
        const double perInch = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
        meta.DpiX = RationalTag(exif.get(), EXIF_TAG_X_RESOLUTION) * perInch;
        meta.DpiY = RationalTag(exif.get(), EXIF_TAG_Y_RESOLUTION) * perInch;
    }
    return meta;
}

TPictureMetadata ReadBmpMetadata(std::span<const std::uint8_t> head) {
    TPictureMetadata meta;
    // File header (14 bytes), then the DIB header's size; 40 bytes and more hold the
    // resolution at offsets 24 and 28.
    if (head.size() < 14 + 32 || head[0] != 'B' || head[1] != 'M') return meta;
    // Headers under 40 bytes have no resolution fields, so the zeros stay.
    if (LittleEndian32(&head[14]) < 40) return meta;
    // 3780 pixels per metre × 0.0254 = 96.012 dpi; the values are not range-checked here.
    meta.DpiX = LittleEndian32(&head[14 + 24]) * 0.0254;
    meta.DpiY = LittleEndian32(&head[14 + 28]) * 0.0254;
    return meta;
}

TJpegHeadExtent JpegMetadataExtent(std::span<const std::uint8_t> head) {
    // Bytes that do not start with SOI are complete at 2: reading more would not change the
    // result.
    if (head.size() >= 2 && (head[0] != 0xFF || head[1] != 0xD8)) return {true, 2};
    std::size_t pos = 2;
    for (;;) {
        // The next marker and its length are not yet in hand. Example: a segment ending at 30004
        // asks for 30008 bytes.
        if (pos + 4 > head.size()) return {false, pos + 4};
        const std::uint8_t marker = head[pos + 1];
        if (head[pos] != 0xFF) return {false, JpegMetadataBytes};
        if (marker == 0xDA || marker == 0xD9) return {true, pos + 4};
        // Markers C0..FE carry a length, except RST0..RST7 and SOI (D0..D8); anything else cannot
        // be skipped over.
        const bool hasLength = marker >= 0xC0 && marker != 0xFF && (marker < 0xD0 || marker > 0xD8);
        const std::size_t length = BigEndian16(&head[pos + 2]);
        if (!hasLength || length < 2) return {false, JpegMetadataBytes};
        pos += 2 + length;
    }
}

TPictureMetadata ReadJpegMetadataOfFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    // Read in steps as far as the segments reach: a few kilobytes for most photos.
    std::vector<std::uint8_t> head;
    std::size_t want = FirstJpegHeadBytes;
    for (;;) {
        const std::size_t had = head.size();
        head.resize(want);
        in.read(reinterpret_cast<char*>(head.data() + had), std::streamsize(want - had));
        // gcount trims the buffer to what was actually read, so a file shorter than want leaves
        // head.size() < want.
        head.resize(had + std::size_t(in.gcount()));
        const TJpegHeadExtent extent = JpegMetadataExtent(head);
        // Stops when the segments are in hand, when the file ended short of want, or when the cap
        // has been read.
        if (extent.Complete || head.size() < want || want == JpegMetadataBytes) break;
        // Example: an APP1 of 30000 bytes right after SOI gives Needed 30008, so the second read
        // wants max(30008, 32768) = 32768. Each step at least doubles, capped at
        // JpegMetadataBytes.
        want = std::min(JpegMetadataBytes, std::max(extent.Needed, 2 * want));
    }
    return ReadJpegMetadata(head);
}

TPictureMetadata ReadBmpMetadataOfFile(const std::string& fileName) {
    // 64 bytes covers the 46 that ReadBmpMetadata checks for.
    return ReadBmpMetadata(ReadFileHead(fileName, 64));
}

} // namespace folianth
