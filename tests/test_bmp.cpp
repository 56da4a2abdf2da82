/*
 * Checks ReadBmp four ways: on files the BMP builder makes in every variant it lists; on a
 * hand-assembled RLE8 file whose escapes are traced pixel by pixel; on patched or truncated files
 * that must each be refused with EInvalidGraphic; and on every prefix of each variant's file.
 * Pattern supplies the source pixels, and Bytes hands the reader a view of a string's bytes.
 */
#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "tests/support/BmpBuilder.h"

#include <gtest/gtest.h>

using namespace folianth;
using namespace folianth::test;

namespace {

// 13 x 5 (odd width: exercises row padding) in at most `colours` colours.
TBitmap Pattern(int colours) {
    static const TColor palette[] = {RGBColor(0, 0, 0),       RGBColor(255, 255, 255),
                                     RGBColor(200, 30, 40),   RGBColor(20, 160, 60),
                                     RGBColor(30, 60, 220),   RGBColor(250, 220, 10),
                                     RGBColor(128, 128, 128), RGBColor(90, 40, 140)};
    TBitmap bmp(13, 5, TPixelFormat::pf24bit);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            // Each pair of columns shares an index, and each row shifts it by 3: x 5, y 1 gives (2
            // + 3) % 8 = 5. Indexes from 8 up, reached only with 16 colours, get computed colours.
            const int i = (x / 2 + y * 3) % colours;
            bmp.SetPixel(x, y, i < 8 ? palette[i] : RGBColor(std::uint8_t(i * 5), 70, 7));
        }
    return bmp;
}

// A view, not a copy, so the string must outlive its use.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

TEST(BmpReader, EveryVariantGivesTheSourcePixels) {
    for (const BmpVariant& v : BmpVariants()) {
        // The colour count suits the variant: 2 for 1-bit, 16 for 4-bit, otherwise 8.
        const int colours = v.bitCount == 1 ? 2 : v.bitCount == 4 ? 16 : 8;
        const TBitmap source = Pattern(colours);
        const TBitmap read = ReadBmp(Bytes(BuildBmp(source, v)));
        ASSERT_EQ(read.Width(), 13) << v.name;
        ASSERT_EQ(read.Height(), 5) << v.name;
        // Only 1-bit files come back as 1-bit; every other variant is read as 24-bit.
        EXPECT_EQ(read.PixelFormat(),
                  v.bitCount == 1 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit)
            << v.name;
        // Each pixel is compared with what ExpectedColour gives for its source pixel in this
        // variant, not with the source pixel itself.
        int wrong = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                wrong += read.Pixel(x, y) != ExpectedColour(source.Pixel(x, y), v);
        EXPECT_EQ(wrong, 0) << v.name;
    }
}

TEST(BmpReader, RunLengthEscapes) {
    // 4 x 3 RLE8 picture, palette 0 = blue, 1 = red, 2 = green. Bottom row: an absolute
    // run of 3 (padded to a word), end of line; then a delta of (2, 1) skips the middle row
    // and lands on x 2 of the top row; one red; end of picture. Pixels never set keep
    // palette entry 0.
    const std::uint8_t pixels[] = {0, 3, 1, 2, 1, 0, 0, 0, 0, 2, 2, 1, 1, 1, 0, 1};
    std::string file = "BM";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file += char((v >> (8 * i)) & 0xFF);
    };
    // A 14-byte file header, a 40-byte info header and three 4-byte palette entries.
    const std::uint32_t offset = 14 + 40 + 12;
    // The file size, the reserved field and the offset of the pixel data.
    put32(offset + sizeof pixels), put32(0), put32(offset);
    // A positive height stores rows bottom-up, so the first decoded row is y 2 in expected.
    put32(40), put32(4), put32(3);
    // Planes 1 and bit count 8, as 16-bit little-endian values.
    file += char(1), file += char(0), file += char(8), file += char(0);
    // Compression 1 (8-bit run-length), the image size, two resolutions, 3 colours used and 0
    // important.
    put32(1), put32(sizeof pixels), put32(0), put32(0), put32(3), put32(0);
    put32(0x0000FF), put32(0xFF0000), put32(0x00FF00); // bytes B G R 0: blue, red, green
    file.append(reinterpret_cast<const char*>(pixels), sizeof pixels);

    const TBitmap bmp = ReadBmp(Bytes(file));
    const TColor blue = RGBColor(0, 0, 255), red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0);
    const TColor expected[3][4] = {
        {blue, blue, red, blue}, {blue, blue, blue, blue}, {red, green, red, blue}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bmp.Pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(BmpReader, MalformedFilesAreRefusedClearly) {
    const std::string good = BuildBmp(Pattern(8), {"24", 24});
    // Copies good with bytes overwritten from offset at. The offsets used below are 10 for the
    // pixel offset, 14 the header size, 18 the width, 22 the height, 28 the bit count and 30 the
    // compression.
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::string s = good;
        std::size_t i = at;
        for (std::uint8_t b : bytes)
            s[i++] = char(b);
        return s;
    };
    std::string rle = BuildBmp(Pattern(8), {"RLE8", 8, 40, 1});
    // Replaces the width and height fields (bytes 18 to 25) while the run-length data stays sized
    // for the small picture.
    rle.replace(18, 8, std::string("\xA0\x0F\0\0\xA0\x0F\0\0", 8)); // 4000 x 4000
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"run-length data far too short for the size", rle},
        {"signature only", "BM"},
        {"not BM", patched(0, {'P', 'K'})},
        {"unknown header size", patched(14, {77, 0, 0, 0})},
        {"zero width", patched(18, {0, 0, 0, 0})},
        {"negative width", patched(18, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"height of INT_MIN", patched(22, {0, 0, 0, 0x80})},
        {"absurd size", patched(18, {0, 0, 0, 0x40})},
        {"bit count 7", patched(28, {7, 0})},
        {"pixel offset beyond the file", patched(10, {0xFF, 0xFF, 0, 0})},
        {"truncated pixels", good.substr(0, good.size() - 40)},
        {"truncated header", good.substr(0, 30)},
        {"bit fields on 24 bits", patched(30, {3, 0, 0, 0})},
        {"JPEG inside BMP", patched(30, {4, 0, 0, 0})},
        {"run-length on 24 bits", patched(30, {1, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        try {
            ReadBmp(Bytes(c.data));
            // An exception of any type other than EInvalidGraphic leaves the loop and fails the
            // test.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find("Bitmap image is not valid"), std::string::npos)
                << c.name;
        }
    }
}

// Each prefix shorter than the whole file must be read or refused with EInvalidGraphic; any other
// exception, or a crash, fails the test.
TEST(BmpReader, EveryPrefixIsReadOrRefused) {
    for (const BmpVariant& v : BmpVariants()) {
        const std::string file = BuildBmp(Pattern(v.bitCount == 1 ? 2 : 8), v);
        for (std::size_t n = 0; n < file.size(); ++n) {
            try {
                ReadBmp(Bytes(file.substr(0, n)));
            } catch (const EInvalidGraphic&) {
            }
        }
    }
}
