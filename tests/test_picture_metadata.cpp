#include "platform/PictureMetadata.h"

#include "support/JpegMaker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace folianth;
using namespace folianth::test;

namespace {

// A marker segment: the marker, its length, then `body`.
std::string Segment(std::uint8_t marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + body;
}

// An EXIF APP1 segment whose first directory holds only the orientation (big-endian TIFF);
// libexif adds the resolution EXIF requires, 72 dots per inch.
std::string ExifOrientation(int orientation) {
    const std::string tiff = std::string("MM\0\x2A\0\0\0\x08", 8) + std::string("\0\x01", 2) +
                             std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + char(orientation) +
                             std::string(2, '\0') + std::string(4, '\0');
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// A JFIF APP0 segment stating 300 dots per inch.
const std::string Jfif300 =
    Segment(0xE0, std::string("JFIF\0\x01\x02\x01\x01\x2C\x01\x2C\0\0", 14));

std::string Filler(std::uint8_t marker, std::size_t size) {
    return Segment(marker, std::string(size, 'x'));
}

} // namespace

TEST(PictureMetadata, AFileGivesWhatItsFullHeadGives) {
    // The file's head is read only as far as its segments reach: whatever they hold, the
    // metadata must be what the first JpegMetadataBytes of the file give.
    ScratchDir dir;
    const std::string jpeg = MakeJpeg(16, 16, JpegKind::Gray, std::vector<std::uint8_t>(256, 90));
    const std::string soi = jpeg.substr(0, 2), rest = jpeg.substr(2);
    const std::string exif = ExifOrientation(6);
    std::string beyondTheCap = soi;
    for (int i = 0; i < 5; ++i)
        beyondTheCap += Filler(0xE2, 60000);
    const struct {
        const char* name;
        std::string bytes;
        int orientation;
        double dpi;
    } cases[] = {
        {"no metadata", jpeg, 1, 0},
        {"EXIF first", soi + exif + rest, 6, 72},
        {"a density after segments beyond the first read",
         soi + Filler(0xE1, 40000) + Jfif300 + rest, 1, 300},
        {"EXIF after segments beyond the first read",
         soi + Filler(0xE1, 40000) + Filler(0xE2, 30000) + exif + rest, 6, 72},
        {"EXIF beyond the head's limit", beyondTheCap + exif + rest, 1, 0},
        {"fill bytes before EXIF", soi + "\xFF\xFF" + exif + rest, 6, 72},
        {"cut short in the segments", (soi + Filler(0xE2, 30000) + exif).substr(0, 20000), 1, 0},
        {"not a JPEG", "BM" + std::string(100, '\0'), 1, 0},
        {"empty", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("p.jpg");
        WriteFile(path, c.bytes);
        const std::vector<std::uint8_t> fullHead(
            c.bytes.begin(), c.bytes.begin() + std::min(c.bytes.size(), JpegMetadataBytes));
        const TPictureMetadata expected = ReadJpegMetadata(fullHead);
        const TPictureMetadata read = ReadJpegMetadataOfFile(path);
        EXPECT_EQ(expected.Orientation, c.orientation);
        EXPECT_EQ(expected.DpiX, c.dpi);
        EXPECT_EQ(read.Orientation, expected.Orientation);
        EXPECT_EQ(read.DpiX, expected.DpiX);
        EXPECT_EQ(read.DpiY, expected.DpiY);
    }
}
