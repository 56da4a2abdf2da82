#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "pdf/images/pdfCCITT.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace folianth;
using namespace folianth::test;

namespace {

std::vector<std::uint8_t> Encode(const TBitmap& bmp, TCCITTMode mode) {
    std::vector<std::uint8_t> out;
    CCITTCompressBitmap(bmp, &out, mode);
    return out;
}

// A row of `width` pixels all of one stored bit value.
TBitmap Uniform(int width, int height, bool storedOne) {
    TBitmap bmp(width, height, TPixelFormat::pf1bit);
    for (int y = 0; y < height; ++y)
        std::fill(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.RowBytes(), storedOne ? 0xFF : 0x00);
    return bmp;
}

using Bytes = std::vector<std::uint8_t>;

// A picture with long runs, edges that drift by a few pixels from row to row (vertical
// mode), edges that jump (horizontal mode) and short specks (pass mode).
TBitmap Drawing(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap bmp(width, height, TPixelFormat::pf1bit);
    std::vector<int> edges;
    for (int e = 0; e < 12; ++e)
        edges.push_back(int(rng() % unsigned(width)));
    for (int y = 0; y < height; ++y) {
        for (int& e : edges)
            e = std::clamp(e + int(rng() % 9) - 4, 0, width);
        if (rng() % 5 == 0) edges[rng() % edges.size()] = int(rng() % unsigned(width));
        std::vector<int> sorted = edges;
        std::sort(sorted.begin(), sorted.end());
        for (int x = 0; x < width; ++x) {
            const auto crossings =
                std::upper_bound(sorted.begin(), sorted.end(), x) - sorted.begin();
            bool white = crossings % 2 == 0;
            if (rng() % 97 == 0) white = !white;
            if (white) bmp.ScanLine(y)[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    return bmp;
}

} // namespace

TEST(CCITT, ByteSequencesOfTinyPictures) {
    const struct {
        const char* name;
        TBitmap bmp;
        TCCITTMode mode;
        Bytes expected;
    } cases[] = {
        {"white 1x1 G4", Uniform(1, 1, true), cmG4, {0x80, 0x08, 0x00, 0x80}},
        {"white 1x1 G3 1-D", Uniform(1, 1, true), cmG3OneD, {0x1C}},
        {"white 1x1 G3 2-D", Uniform(1, 1, true), cmG3TwoD, {0x00, 0x14}},
        {"black 1x1 G3 1-D", Uniform(1, 1, false), cmG3OneD, {0x35, 0x40}},
        // make-up 1984 then terminating 16
        {"white 2000 G3 1-D", Uniform(2000, 1, true), cmG3OneD, {0x01, 0x2A, 0x80}},
        // make-up 2560, make-up 2432, terminating 8
        {"white 5000 G3 1-D", Uniform(5000, 1, true), cmG3OneD, {0x01, 0xF0, 0x1D, 0x98}},
        // 2624 is the shortest run that takes the 2560 code: make-up 2560, make-up 64,
        // terminating 0
        {"white 2624 G3 1-D", Uniform(2624, 1, true), cmG3OneD, {0x01, 0xFD, 0x9A, 0x80}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.bmp, c.mode), c.expected) << c.name;
}

TEST(CCITT, VerticalAndHorizontalModeChoice) {
    // Row 1: white 0..7, black from 8. Row 2: black from 8 + shift. Row 1 is coded against
    // the all-white imaginary row: horizontal 001, white 8 (10011), black 24 (00000010111),
    // 19 bits. Row 2 has a1 = 8 + shift and b1 = 8: up to 3 pixels apart it is vertical
    // mode, from 4 on horizontal mode.
    auto bitsOf = [](int shift) {
        TBitmap bmp = Uniform(32, 2, true);
        for (int x = 8; x < 32; ++x)
            bmp.ScanLine(0)[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
        for (int x = 8 + shift; x < 32; ++x)
            bmp.ScanLine(1)[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
        std::string s;
        for (auto b : Encode(bmp, cmG4))
            for (int i = 7; i >= 0; --i)
                s += char('0' + ((b >> i) & 1));
        return s;
    };
    const std::string row1 = "0011001100000010111";
    const struct {
        int shift;
        const char* row2; // the first codes of row 2
    } cases[] = {
        {0, "11"},        // V0 for the edge, V0 for the row's end
        {1, "0111"},      // a1 right of b1 by 1: 011, then V0
        {-1, "0101"},     // left by 1: 010, then V0
        {-2, "0000101"},  // left by 2: 000010, then V0
        {2, "0000111"},   // right by 2: 000011, then V0
        {3, "00000111"},  // right by 3: 0000011, then V0
        {-3, "00000101"}, // left by 3: 0000010, then V0
        {4, "001"},       // horizontal
        {-4, "001"},
    };
    for (const auto& c : cases) {
        const std::string bits = bitsOf(c.shift);
        EXPECT_EQ(bits.substr(0, 19), row1);
        EXPECT_EQ(bits.substr(19, std::string(c.row2).size()), c.row2) << "shift " << c.shift;
    }
}

TEST(CCITT, ErrorsAndEmptyPictures) {
    TBitmap colour(4, 4, TPixelFormat::pf24bit);
    std::vector<std::uint8_t> out;
    try {
        CCITTCompressBitmap(colour, &out, cmG4);
        FAIL();
    } catch (const TPDFException&) {
        FAIL() << "a plain error is expected";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Not b/w image.");
    }
    try {
        CCITTCompressBitmap(Uniform(1, 1, true), nullptr, cmG4);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Not set output stream.");
    }
    EXPECT_TRUE(Encode(TBitmap(0, 5, TPixelFormat::pf1bit), cmG4).empty());
    EXPECT_TRUE(Encode(TBitmap(7, 0, TPixelFormat::pf1bit), cmG3TwoD).empty());
}

// Poppler decodes what we encode: every mode, odd widths, long runs, all code kinds.
TEST(CCITT, PopplerDecodesEveryModeToTheSourcePixels) {
    ScratchDir scratch;
    const struct {
        int width, height;
        unsigned seed;
    } pictures[] = {{1, 1, 1}, {13, 7, 2}, {200, 60, 3}, {3001, 20, 4}, {64, 64, 5}};
    const TImageCompression kinds[] = {icFaxG3OneD, icFaxG3TwoD, icFaxG4};
    for (const auto& p : pictures) {
        for (TImageCompression kind : kinds) {
            const TBitmap source = Drawing(p.width, p.height, p.seed);
            const std::string pdf = scratch.Path("fax.pdf");
            {
                TPDFDocument doc;
                doc.SetFileName(pdf);
                doc.BeginDoc();
                TBitmap bmp = source;
                const int index = doc.AddImageFromBitmap(bmp, kind);
                doc.CurrentPage()->ShowImage(index, 0, 0, 100, 100, 0);
                doc.EndDoc();
            }
            ASSERT_TRUE(ValidPdf(pdf));
            ASSERT_EQ(RunCommand("pdfimages '" + pdf + "' '" + scratch.Path("img") + "'").exitCode,
                      0);
            const Raster decoded = ReadNetpbm(scratch.Path("img-000.pbm"));
            ASSERT_EQ(decoded.width, p.width);
            ASSERT_EQ(decoded.height, p.height);
            int wrong = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    wrong += decoded.At(x, y) != source.Pixel(x, y);
            EXPECT_EQ(wrong, 0) << p.width << "x" << p.height << " kind " << int(kind);
        }
    }
}
