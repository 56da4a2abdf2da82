/*
 * Checks that images added to a document come out right in the written PDF: JPEG files are copied
 * byte for byte, bitmaps are encoded as JPEG, Flate or CCITT fax, masks and soft masks are written
 * before the images that name them, failed additions leave the image registry unchanged, and
 * images beyond the memory budget are parked and still give the same bytes. The Writer helper
 * opens a document with a fixed clock, and each Show call puts one image on its own page, sized to
 * that image. Each test follows the same order: AddImage or AddImageFromBitmap returns an index,
 * Show places it, and EndDoc writes the file. The tests then search the file's bytes, extract
 * streams with pdfimages, or render pages and compare pixels with the source.
 */
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "platform/JpegImage.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

using namespace folianth;
using namespace folianth::test;

namespace {

// A constant timestamp, so two documents with the same content have the same bytes;
// ParkedImagesWriteTheSameBytes compares two whole files and depends on it.
TDateTime FixedTime() {
    return TDateTime::FromUnixTime(1700000000);
}

// Writes one page per image, each page as large as its image (one point per pixel).
class Writer {
public:
    // The clock and the creation date are fixed before BeginDoc, so no time-dependent value
    // changes between runs.
    explicit Writer(const std::string& path) {
        doc.SetFileName(path);
        doc.SetClock(FixedTime);
        doc.DocumentInfo().CreationDate = FixedTime();
        doc.BeginDoc();
    }
    void Show(int index) {
        // The post-increment leaves the page BeginDoc opened for the first image and opens a new
        // page for each later one. For example, Show(5) then Show(4) puts image 5 on page 1 and
        // image 4 on page 2.
        if (shown++) doc.NewPage();
        const TPDFImage& image = doc.Images().Items(index);
        TPDFPage& page = *doc.CurrentPage();
        // The page takes the image's size and the image fills it from the origin, so rendering at
        // one pixel per point gives back one pixel per source pixel.
        page.SetWidth(image.Width());
        page.SetHeight(image.Height());
        page.ShowImage(index, 0, 0, image.Width(), image.Height(), 0);
    }
    TPDFDocument doc;
    int shown = 0;
};

// A gradient with no two rows or columns alike. Red rises with x, green with y, and blue cycles
// through 100..149. With a width of 24, x=23 gives 23*255/23 = 255 and x=12 gives 133. std::max(1,
// ...) avoids a division by zero for a one-pixel-wide or one-pixel-high picture.
TBitmap Picture(int width, int height) {
    TBitmap bmp(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.SetPixel(x, y,
                         RGBColor(std::uint8_t(x * 255 / std::max(1, width - 1)),
                                  std::uint8_t(y * 255 / std::max(1, height - 1)),
                                  std::uint8_t(100 + (x + y) % 50)));
    return bmp;
}

// The largest of the three channel differences. For example, (10,20,30) against (12,15,30) gives
// 5.
int MaxDifference(TColor a, TColor b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// Mean over all pixels of the largest channel difference.
double MeanDifference(const Raster& r, const TBitmap& expected) {
    // A raster of the wrong size scores 1e9. Any small tolerance then fails, rather than the loop
    // reading past the smaller image.
    if (r.width != expected.Width() || r.height != expected.Height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            sum += MaxDifference(r.At(x, y), expected.Pixel(x, y));
    // The mean over every pixel; a 70 x 32 page divides by 2240.
    return sum / (r.width * r.height);
}

// A graphic that is neither a bitmap nor a JPEG, as a metafile object would be.
struct OtherGraphic : TGraphic {
    // A fixed 10 x 10 size is all it gives, which is enough for AddImageFromBitmap to reject it as
    // "Not valid image.".
    int Width() const override { return 10; }
    int Height() const override { return 10; }
};

// Bytes the allocator has handed out and not taken back, by glibc's own count; nothing when
// another allocator (a sanitizer's) serves the program and glibc's count does not move.
std::optional<std::size_t> HeapInUse() {
    const auto count = [] {
        const struct mallinfo2 info = mallinfo2();
        // Bytes in use from the heap arenas plus those in separately mapped blocks, so large
        // allocations are counted too.
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = count();
    bool counted = false;
    {
        // The probe allocates 512 * 512 * 3 = 786432 bytes. If glibc's count does not grow by at
        // least that much, another allocator serves the program. The probe is freed at the end of
        // this scope, so it is not included in the returned count.
        const TBitmap probe(512, 512, TPixelFormat::pf24bit); // 768 KB
        counted = count() >= before + 512 * 512 * 3;
    }
    if (!counted) return std::nullopt;
    return count();
}

} // namespace

TEST(Images, JpegFilesPassThroughByteForByte) {
    ScratchDir scratch;
    // Each byte is i * 13 cut to eight bits, a varied pattern for the encoder.
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 13);
    std::vector<std::uint8_t> grey(40 * 30, 128);
    // The bytes appended after the encoded image must reach the PDF too. This shows the file is
    // copied as it is, not decoded and encoded again.
    const std::string colour = MakeJpeg(40, 30, JpegKind::RGB, rgb) + "trailing bytes";
    const std::string mono = MakeJpeg(40, 30, JpegKind::Gray, grey);
    WriteFile(scratch.Path("colour.jpg"), colour);
    WriteFile(scratch.Path("grey.jpg"), mono);
    const std::string pdf = scratch.Path("jpeg.pdf");
    {
        Writer w(pdf);
        w.doc.SetJPEGQuality(5); // no influence on a JPEG source
        w.Show(w.doc.AddImage(scratch.Path("colour.jpg"), icJpeg));
        w.Show(w.doc.AddImage(scratch.Path("grey.jpg"), icJpeg));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    // The colour image's dictionary, with CRLF line ends, has a /Length equal to the whole file
    // including the trailing bytes.
    EXPECT_NE(bytes.find("/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Width 40\r\n"
                         "/Height 30\r\n/Filter /DCTDecode\r\n/Length " +
                         std::to_string(colour.size()) + "\r\n>>"),
              std::string::npos);
    EXPECT_NE(bytes.find("/ColorSpace /DeviceGray"), std::string::npos);
    // The grey page's resources name the /ImageB procedure set.
    EXPECT_NE(bytes.find("<< /ProcSet [/PDF /ImageB ]"), std::string::npos);
    // The stream runs straight into "endstream", with no line end after the data.
    EXPECT_NE(bytes.find("trailing bytesendstream\r\n"), std::string::npos);
    // pdfimages -all saves DCT streams as .jpg in page order, so out-000 is the colour file and
    // out-001 the grey one.
    ASSERT_EQ(RunCommand("pdfimages -all '" + pdf + "' '" + scratch.Path("out") + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(scratch.Path("out-000.jpg")), colour);
    EXPECT_EQ(ReadFile(scratch.Path("out-001.jpg")), mono);
}

TEST(Images, LargeJpegFilesPassThroughFromAnyFileSystem) {
    // Larger than the output's buffer, written after buffered bytes, and read from the
    // output's own file system and (where /dev/shm exists) another one, where the kernel
    // copy falls back to another way.
    ScratchDir scratch;
    // Random bytes are hard to compress, so at quality 95 the file passes 1 << 16 = 65536 bytes,
    // which the assertion below checks.
    std::vector<std::uint8_t> noise(400 * 300 * 3);
    std::uint32_t state = 7;
    for (std::uint8_t& b : noise)
        b = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    const std::string big = MakeJpeg(400, 300, JpegKind::RGB, noise, 95);
    ASSERT_GT(big.size(), std::size_t(1) << 16);
    std::vector<std::string> places = {scratch.Path("big.jpg")};
    // The process id keeps concurrent test runs from sharing one file in /dev/shm.
    const std::string other = "/dev/shm/folianth-test-" + std::to_string(::getpid()) + ".jpg";
    if (std::filesystem::is_directory("/dev/shm")) places.push_back(other);
    const std::string pdf = scratch.Path("big.pdf");
    {
        Writer w(pdf);
        for (const std::string& place : places) {
            WriteFile(place, big);
            w.Show(w.doc.AddImage(place, icJpeg));
        }
        w.doc.EndDoc();
    }
    // The file is removed before any ASSERT can return early. When /dev/shm was never used, remove
    // finds nothing and does no harm.
    std::filesystem::remove(other);
    ASSERT_TRUE(ValidPdf(pdf));
    ASSERT_EQ(RunCommand("pdfimages -all '" + pdf + "' '" + scratch.Path("out") + "'").exitCode, 0);
    // Building "out-00" plus the index only works for fewer than ten places; there are at most
    // two.
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(ReadFile(scratch.Path("out-00" + std::to_string(i) + ".jpg")), big) << places[i];
}

TEST(Images, CmykJpegGetsDeviceCmykAndShowsItsColours) {
    ScratchDir scratch;
    // Adobe CMYK stores inverted samples: 255 means no ink. Left half cyan, right half
    // yellow.
    std::vector<std::uint8_t> cmyk;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each pixel is stored as C, M, Y, K. Cyan is stored as 0, 255, 255, 255 (full cyan
            // ink only) and yellow as 255, 255, 0, 255 (full yellow ink only).
            const bool cyan = x < 8;
            cmyk.insert(cmyk.end(),
                        {std::uint8_t(cyan ? 0 : 255), 255, std::uint8_t(cyan ? 255 : 0), 255});
        }
    WriteFile(scratch.Path("cmyk.jpg"), MakeJpeg(16, 16, JpegKind::AdobeCMYK, cmyk, 100));
    const std::string pdf = scratch.Path("cmyk.pdf");
    {
        Writer w(pdf);
        w.Show(w.doc.AddImage(scratch.Path("cmyk.jpg"), icJpeg));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    // The Decode array maps each of the four components from 1 to 0, which undoes the inverted
    // storage.
    EXPECT_NE(ReadFile(pdf).find("/ColorSpace /DeviceCMYK\r\n/Decode [1 0 1 0 1 0 1 0]\r\n"),
              std::string::npos);
    // Cyan and yellow as the renderer's CMYK conversion shows them: without the inversion
    // they would come out red and blue.
    const Raster page = RenderPoints(pdf, 1, scratch);
    // Both sample points sit four columns away from the colour edge at x = 8, clear of the blur
    // JPEG adds there.
    const TColor cyan = page.At(3, 8), yellow = page.At(12, 8);
    EXPECT_LT(GetRValue(cyan), 60);
    EXPECT_GT(GetGValue(cyan), 150);
    EXPECT_GT(GetBValue(cyan), 150);
    EXPECT_GT(GetRValue(yellow), 200);
    EXPECT_GT(GetGValue(yellow), 200);
    EXPECT_LT(GetBValue(yellow), 60);
}

TEST(Images, BitmapsEncodedAsJpegUseTheDocumentQuality) {
    ScratchDir scratch;
    const TBitmap source = Picture(24, 16);
    // The reference encoding: the same bitmap through TJPEGImage at a given quality. The PDF's
    // stream must equal it byte for byte.
    auto encoded = [&](int quality) {
        TJPEGImage jpeg;
        jpeg.CompressionQuality = quality;
        jpeg.Assign(source);
        return std::string(jpeg.Data().begin(), jpeg.Data().end());
    };
    const std::string pdf = scratch.Path("q.pdf");
    {
        Writer w(pdf);
        TBitmap bmp = source;
        w.Show(w.doc.AddImageFromBitmap(bmp, icJpeg)); // default 80
        w.doc.SetJPEGQuality(300);                     // low 8 bits: 44
        w.Show(w.doc.AddImageFromBitmap(bmp, icJpeg));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    ASSERT_EQ(RunCommand("pdfimages -all '" + pdf + "' '" + scratch.Path("out") + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(scratch.Path("out-000.jpg")), encoded(80));
    EXPECT_EQ(ReadFile(scratch.Path("out-001.jpg")), encoded(44));
    // Rendering allows for JPEG loss: a mean channel difference of at most 12 against the source.
    EXPECT_LE(MeanDifference(RenderPoints(pdf, 1, scratch), source), 12);
}

TEST(Images, FlateRowsAreUnalignedRgb) {
    ScratchDir scratch;
    // A 24-bit row of 3 pixels is 9 bytes. The stream must hold rows of exactly 9 bytes in R, G, B
    // order, with no padding and no BGR order.
    TBitmap bmp(3, 2, TPixelFormat::pf24bit);
    bmp.SetPixel(0, 0, RGBColor(0, 0, 255));
    bmp.SetPixel(2, 1, RGBColor(10, 20, 30));
    TBitmap mono(10, 1, TPixelFormat::pf1bit);
    // The high bit is the leftmost pixel. Palette index 1 is white here.
    mono.ScanLine(0)[0] = 0x80; // first pixel white
    const std::string pdf = scratch.Path("flate.pdf");
    {
        Writer w(pdf);
        w.Show(w.doc.AddImageFromBitmap(bmp, icFlate));
        w.Show(w.doc.AddImageFromBitmap(mono, icFlate));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    const std::string rows = Inflate(StreamWithKey(bytes, "/Width 3"));
    // Pixel (0,0) gives 00 00 FF and pixel (2,1) gives 0A 14 1E, that is 10, 20, 30. Every other
    // pixel is still zero.
    EXPECT_EQ(rows, std::string("\0\0\xFF\0\0\0\0\0\0"
                                "\0\0\0\0\0\0\x0A\x14\x1E",
                                18));
    // The 1-bit bitmap is written as 8-bit RGB: 10 pixels times 3 bytes is 30. Its white first
    // pixel becomes FF FF FF.
    const std::string expanded = Inflate(StreamWithKey(bytes, "/Width 10"));
    EXPECT_EQ(expanded.size(), 30u);
    EXPECT_EQ(expanded.substr(0, 6), std::string("\xFF\xFF\xFF\0\0\0", 6));
}

TEST(Images, BmpFilesRenderAsTheirPixels) {
    ScratchDir scratch;
    const BmpVariant variants[] = {{"1 bit", 1},
                                   {"4 bits RLE", 4, 40, 2},
                                   {"8 bits", 8},
                                   {"16 bits", 16},
                                   {"24 bits top-down", 24, 40, 0, true},
                                   {"32 bits V5", 32, 124, 3, false, {0xFF0000, 0xFF00, 0xFF}}};
    // 70 pixels: rows need padding in every bit depth. Cells of 16 x 16 keep JPEG's
    // chroma subsampling fair; a one-pixel diagonal shows any pixel out of place.
    TBitmap source(70, 32, TPixelFormat::pf24bit);
    const TColor colours[] = {RGBColor(0, 0, 0), RGBColor(255, 255, 255), RGBColor(200, 40, 40),
                              RGBColor(40, 120, 220)};
    for (const BmpVariant& v : variants) {
        // The cells cycle through four colours, or only black and white for 1 bit, and the
        // diagonal x == 2y is black. For example, (20, 5) is cell colour (1 + 0) % 4 = 1, white,
        // and (10, 5) lies on the diagonal.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 70; ++x)
                source.SetPixel(x, y,
                                x == 2 * y
                                    ? colours[0]
                                    : colours[(x / 16 + y / 16) % (v.bitCount == 1 ? 2 : 4)]);
        // The same BMP file and PDF paths are rewritten for each variant, so each pass reads only
        // its own file.
        const std::string file = scratch.Path("picture.bmp");
        WriteFile(file, BuildBmp(source, v));
        const std::string pdf = scratch.Path("bmp.pdf");
        {
            Writer w(pdf);
            w.Show(w.doc.AddImage(file, icFlate));
            // Page 1 holds the Flate copy and page 2 the JPEG copy of the same file.
            w.Show(w.doc.AddImage(file, icJpeg)); // what the conversion driver does
            w.doc.EndDoc();
        }
        ASSERT_TRUE(ValidPdf(pdf)) << v.name;
        const Raster exact = RenderPoints(pdf, 1, scratch);
        const Raster jpeg = RenderPoints(pdf, 2, scratch);
        ASSERT_EQ(exact.width, 70) << v.name;
        // Each source pixel is passed through ExpectedColour for the variant, giving the colour
        // that bit depth can hold. The Flate page must match it exactly, and the JPEG page within
        // a mean of 8.
        TBitmap expected = source;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 70; ++x)
                expected.SetPixel(x, y, ExpectedColour(source.Pixel(x, y), v));
        EXPECT_EQ(MeanDifference(exact, expected), 0) << v.name;
        EXPECT_LE(MeanDifference(jpeg, expected), 8) << v.name;
    }
}

TEST(Images, FaxKindsWriteTheirDecodeParameters) {
    ScratchDir scratch;
    // Both bitmaps get the same bits. Only their palettes differ, so set bits are white in one and
    // black in the other.
    TBitmap usual(100, 40, TPixelFormat::pf1bit); // palette 0 black, 1 white
    TBitmap inverted(100, 40, TPixelFormat::pf1bit);
    inverted.SetPaletteEntry(0, RGBColor(255, 255, 255));
    inverted.SetPaletteEntry(1, RGBColor(0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if ((x / 10 + y / 10) % 2) {
                // The byte is x / 8 and the most significant bit comes first. For example, x = 13
                // sets 0x80 >> 5 = 0x04 in byte 1.
                usual.ScanLine(y)[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                inverted.ScanLine(y)[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            }
    const std::string pdf = scratch.Path("fax.pdf");
    {
        Writer w(pdf);
        w.Show(w.doc.AddImageFromBitmap(usual, icFaxG3OneD));
        w.Show(w.doc.AddImageFromBitmap(usual, icFaxG3TwoD));
        w.Show(w.doc.AddImageFromBitmap(inverted, icFaxG4));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    // Each compression writes its own K: 0 for one-dimensional G3, 1 for two-dimensional G3 and -1
    // for G4. Only the bitmap with the swapped palette adds BlackIs1.
    EXPECT_NE(bytes.find("/DecodeParms [<</K 0 /Columns 100 /Rows 40>>]"), std::string::npos);
    EXPECT_NE(bytes.find("/DecodeParms [<</K 1 /Columns 100 /Rows 40>>]"), std::string::npos);
    EXPECT_NE(bytes.find("/DecodeParms [<</K -1 /Columns 100 /Rows 40/BlackIs1 true>>]"),
              std::string::npos);
    for (int page = 1; page <= 3; ++page) {
        const TBitmap& source = page == 3 ? inverted : usual;
        const Raster r = RenderPoints(pdf, page, scratch);
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                wrong += MaxDifference(r.At(x, y), source.Pixel(x, y)) > 1;
        EXPECT_EQ(wrong, 0) << "page " << page;
    }
}

TEST(Images, MasksHideTheTransparentColour) {
    ScratchDir scratch;
    TBitmap picture(20, 10, TPixelFormat::pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.SetPixel(x, y, x < 10 ? RGBColor(0, 255, 0) : RGBColor(200, 0, 0));
    const std::string pdf = scratch.Path("mask.pdf");
    {
        Writer w(pdf);
        // The mask is built from a copy, and the original picture is added afterwards as the
        // masked image.
        TBitmap maskSource = picture;
        // The bottom-left pixel (green) is the transparent colour by default.
        const int mask = w.doc.AddImageFromBitmap(maskSource, icFlate, -1, true, -1);
        EXPECT_TRUE(w.doc.Images().Items(mask).IsMask());
        // Asking for Flate still gives a mask stored with G4 compression.
        EXPECT_EQ(w.doc.Images().Items(mask).Compression(), icFaxG4);
        w.Show(w.doc.AddImageFromBitmap(picture, icFlate, mask, false, -1));
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    const std::size_t maskObject = bytes.find("/ImageMask true");
    const std::size_t masked = bytes.find("/Mask ");
    ASSERT_NE(masked, std::string::npos);
    // find returns the first occurrence, so the mask's dictionary must appear before the key in
    // the image that refers to it.
    EXPECT_LT(maskObject, masked); // the mask is written first
    const Raster r = RenderPoints(pdf, 1, scratch);
    EXPECT_EQ(r.At(3, 5), RGBColor(255, 255, 255)); // green was transparent: the page shows
    EXPECT_EQ(r.At(15, 5), RGBColor(200, 0, 0));
}

// An opacity ramp from left (transparent) to right (opaque) over a red picture: the soft
// mask is written before its image and named by it, and the page shows the red fading in.
TEST(Images, SoftMasksGiveImagesTheirOpacity) {
    ScratchDir scratch;
    TBitmap red(20, 10, TPixelFormat::pf24bit);
    std::vector<std::uint8_t> alpha(20 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            red.SetPixel(x, y, RGBColor(255, 0, 0));
            // The alpha values are row-major, y * 20 + x: fully transparent for x < 10 and opaque
            // after.
            alpha[std::size_t(y) * 20 + x] = std::uint8_t(x < 10 ? 0 : 255);
        }
    const std::string pdf = scratch.Path("smask.pdf");
    {
        Writer w(pdf);
        const int image = w.doc.AddImageFromBitmap(red, icFlate);
        TPDFImage& mask = w.doc.Images().AddSoftMask(alpha, 20, 10);
        EXPECT_TRUE(mask.IsSoftMask());
        // AddSoftMask appends to the registry, so Count() - 1 is the mask just added.
        w.doc.Images().Items(image).SetSoftMask(w.doc.Images().Count() - 1);
        w.Show(image);
        w.doc.EndDoc();
    }
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    // The grey colour space belongs to the mask. It appearing before /SMask shows the mask is
    // written before the image that names it.
    EXPECT_LT(bytes.find("/ColorSpace /DeviceGray"), bytes.find("/SMask "));
    // pdfimages lists the image, then its soft mask: 20 x 10, grey, 8 bits.
    const std::string list = RunCommand("pdfimages -list '" + pdf + "'").output;
    EXPECT_NE(list.find("image      20    10  rgb     3   8  image"), std::string::npos) << list;
    EXPECT_NE(list.find("smask      20    10  gray    1   8  image"), std::string::npos) << list;
    const Raster r = RenderPoints(pdf, 1, scratch);
    EXPECT_EQ(r.At(4, 5), RGBColor(255, 255, 255));
    EXPECT_EQ(r.At(15, 5), RGBColor(255, 0, 0));
}

TEST(Images, SoftMasksAreChecked) {
    ScratchDir scratch;
    Writer w(scratch.Path("checked.pdf"));
    TBitmap picture(4, 4, TPixelFormat::pf24bit);
    const int image = w.doc.AddImageFromBitmap(picture, icFlate);
    const std::vector<std::uint8_t> alpha(16, 128);
    // 16 bytes cannot fill 4 x 5 = 20, and a 0 x 0 size wants none. Both are refused with the same
    // message.
    EXPECT_EQ(MessageOf([&] { w.doc.Images().AddSoftMask(alpha, 4, 5); }),
              "Soft mask data does not match its size");
    EXPECT_EQ(MessageOf([&] { w.doc.Images().AddSoftMask(alpha, 0, 0); }),
              "Soft mask data does not match its size");
    // Only image 0 exists at this point, so index 1 is out of range.
    EXPECT_EQ(MessageOf([&] { w.doc.Images().Items(image).SetSoftMask(1); }), "Out of range");
    EXPECT_EQ(MessageOf([&] { w.doc.Images().Items(image).SetSoftMask(image); }),
              "Image is not a soft mask");
    w.doc.Images().AddSoftMask(alpha, 4, 4);
    EXPECT_EQ(MessageOf([&] { w.doc.Images().Items(1).SetSoftMask(1); }),
              "Image is not a soft mask"); // a soft mask has none of its own
    // The refused calls added nothing: the registry holds only the picture and the one valid soft
    // mask.
    EXPECT_EQ(w.doc.Images().Count(), 2);
    w.doc.Abort();
}

TEST(Images, FailuresLeaveTheRegistryAndTheDocumentUsable) {
    ScratchDir scratch;
    WriteFile(scratch.Path("drawing.emf"),
              std::string("\x01\0\0\0\x6C\0\0\0", 8) + std::string(100, 'x'));
    WriteFile(scratch.Path("cut.bmp"), std::string("BM\x10\0\0\0", 6));
    const std::string pdf = scratch.Path("fail.pdf");
    Writer w(pdf);
    TBitmap colour(4, 4, TPixelFormat::pf24bit);
    TBitmap mono(4, 4, TPixelFormat::pf1bit);
    OtherGraphic other;
    TJPEGImage jpeg;
    jpeg.Assign(colour);
    // The two images registered first set up the cases below. Index 0 is a plain image, index 1 a
    // mask, and 2 is past the end.
    w.doc.AddImageFromBitmap(colour, icFlate);         // 0: not a mask
    w.doc.AddImageFromBitmap(mono, icFlate, -1, true); // 1: a mask
    const std::string noSoi = "JPEG error #" + std::to_string(JERR_NO_SOI);
    const struct {
        const char* name;
        std::function<void()> add;
        std::string message;
    } cases[] = {
        {"mask with a mask", [&] { w.doc.AddImageFromBitmap(mono, icFlate, 1, true); },
         "Mask Image cannot have mask"},
        {"mask index too high", [&] { w.doc.AddImageFromBitmap(colour, icFlate, 2); },
         "Unknow Mask Image. Out of bound."},
        {"mask index not a mask", [&] { w.doc.AddImageFromBitmap(colour, icFlate, 0); },
         "Mask Image not marked as \"Mask Image\"."},
        {"mask from a JPEG", [&] { w.doc.AddImageFromBitmap(jpeg, icFlate, -1, true); },
         "Create Mask available only for bitmap images"},
        {"neither bitmap nor JPEG", [&] { w.doc.AddImageFromBitmap(other, icFlate); },
         "Not valid image."},
        {"fax from a JPEG", [&] { w.doc.AddImageFromBitmap(jpeg, icFaxG4); },
         "CCITT compression work only for bitmap"},
        {"fax from colour", [&] { w.doc.AddImageFromBitmap(colour, icFaxG3OneD); },
         "Cannot compress not monochrome image via CCITT"},
        {"metafile file", [&] { w.doc.AddImage(scratch.Path("drawing.emf"), icJpeg); }, noSoi},
        {"truncated BMP", [&] { w.doc.AddImage(scratch.Path("cut.bmp"), icJpeg); },
         "Bitmap image is not valid: file is truncated (header)"},
    };
    // Every refusal must report its own message and leave the count at 2.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.add), c.message) << c.name;
        EXPECT_EQ(w.doc.Images().Count(), 2) << c.name;
    }
    EXPECT_THROW(w.doc.AddImage(scratch.Path("missing.jpg"), icJpeg), EFileError);
    EXPECT_THROW(w.doc.AddImageFromBitmap(colour, icFaxG4), Exception);
    // Refusing a colour bitmap for fax must throw a plain Exception. TPDFException is caught
    // first, so a TPDFException counts as a failure.
    try {
        w.doc.AddImageFromBitmap(colour, icFaxG4);
    } catch (const TPDFException&) {
        ADD_FAILURE() << "a plain error is expected for a colour bitmap";
    } catch (const Exception&) {
    }
    w.Show(w.doc.AddImageFromBitmap(colour, icFlate));
    // The failed additions used up no index, so the next image is still named Im2.
    EXPECT_EQ(w.doc.Images().Items(2).Name(), "Im2");
    w.doc.EndDoc();
    EXPECT_TRUE(ValidPdf(pdf));
}

TEST(Images, ParkedImagesWriteTheSameBytes) {
    ScratchDir scratch;
    const std::string pdf = scratch.Path("park.pdf");
    auto write = [&](std::size_t budget) {
        Writer w(pdf);
        w.doc.Images().SetMemoryBudget(budget);
        TBitmap bmp = Picture(64, 48);
        // Six images alternate Flate (even indexes) and JPEG (odd indexes).
        for (int i = 0; i < 6; ++i)
            w.doc.AddImageFromBitmap(bmp, i % 2 ? icJpeg : icFlate);
        for (int i = 5; i >= 2; --i)
            w.Show(i); // images 0 and 1 wait for EndDoc
        if (budget == 0) {
            // With a budget of 0 nothing stays in memory and everything is parked.
            EXPECT_EQ(w.doc.Images().ResidentBytes(), 0u);
            EXPECT_GT(w.doc.Images().ParkedBytes(), 0u);
        }
        w.doc.EndDoc();
        return ReadFile(pdf);
    };
    const std::string inMemory = write(TPDFImages::DefaultMemoryBudget);
    const std::string parked = write(0);
    // The files must be equal byte for byte however the images waited. The fixed clock keeps every
    // other difference away.
    EXPECT_EQ(parked, inMemory);
    EXPECT_TRUE(ValidPdf(pdf));
}

// An image beyond the memory budget waits in the temporary file and leaves no buffer
// behind: by the allocator's own count, a hundred parked pictures hold almost nothing,
// where their bytes kept in memory would be every byte parked.
TEST(Images, ParkedImagesLeaveNothingInMemory) {
    ScratchDir scratch;
    const std::string pdf = scratch.Path("parked.pdf");
    Writer w(pdf);
    w.doc.Images().SetMemoryBudget(0);
    TBitmap bmp = Picture(400, 300);
    // Measured after the picture is built, so only what the additions keep is counted.
    const std::optional<std::size_t> before = HeapInUse();
    if (!before) GTEST_SKIP() << "the allocator in use does not report its bytes to glibc";
    constexpr int Count = 100;
    for (int i = 0; i < Count; ++i)
        w.doc.AddImageFromBitmap(bmp, icJpeg);
    // The heap's growth over a hundred additions must stay below an eighth of the bytes parked.
    const std::size_t grown = *HeapInUse() - *before;
    const std::uint64_t parked = w.doc.Images().ParkedBytes();
    EXPECT_EQ(w.doc.Images().ResidentBytes(), 0u);
    EXPECT_GT(parked, Count * 4000u); // enough bytes that a kept buffer shows
    EXPECT_LT(grown, parked / 8) << "parked " << parked << " bytes";
    for (int i = 0; i < Count; ++i)
        w.Show(i);
    w.doc.EndDoc();
    EXPECT_TRUE(ValidPdf(pdf));
}

TEST(Images, JpegFilesAreReadWhenWrittenAndMustNotChangeMeanwhile) {
    ScratchDir scratch;
    std::vector<std::uint8_t> rgb(16 * 16 * 3, 90);
    const std::string jpeg = MakeJpeg(16, 16, JpegKind::RGB, rgb);
    WriteFile(scratch.Path("a.jpg"), jpeg);
    const std::string pdf = scratch.Path("changed.pdf");
    Writer w(pdf);
    w.Show(w.doc.AddImage(scratch.Path("a.jpg"), icJpeg));
    // A JPEG file's bytes are not loaded when it is added; they are read only at EndDoc.
    EXPECT_EQ(w.doc.Images().ResidentBytes(), 0u); // nothing held while it waits
    // Changing the file before EndDoc must make the write fail, and no PDF is left behind.
    WriteFile(scratch.Path("a.jpg"), jpeg + "more");
    EXPECT_THROW(w.doc.EndDoc(), EFileError);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
