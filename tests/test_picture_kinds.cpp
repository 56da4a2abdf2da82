// The picture kinds beyond JPEG and BMP (PNG, TIFF, GIF, WebP, HEIF), EXIF orientation and
// stated resolutions, on fixtures written by third-party tools
// (tools/make-picture-kind-fixtures.sh): every decoder against ImageMagick's reading of
// the same file, every PDF image against pdfimages' listing and pdftoppm's rendering.

#include "app/ConversionDriver.h"
#include "app/PictureList.h"
#include "pdf/FlateEncoder.h"
#include "pdf/images/PngPredictor.h"
#include "pdf/images/RasterImage.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/OrientBitmap.h"
#include "platform/PictureKinds.h"
#include "platform/PngPicture.h"
#include "platform/RasterBitmap.h"
#include "platform/RasterFiles.h"
#include "platform/TiffPicture.h"
#include "tests/support/PdfImages.h"
#include "tests/support/QuietDriver.h"
#include "tests/support/RunningDocument.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <zlib.h>

using namespace folianth;
using namespace folianth::test;

namespace {

std::string Kinds(const std::string& name) {
    return "tests/fixtures/kinds/" + name;
}

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

// ImageMagick's reading of page `page` of the file, laid on white.
Raster Reference(const std::string& file, int page, const ScratchDir& dir) {
    const std::string out = dir.Path("reference.ppm");
    const CommandResult r =
        RunCommand("convert " + Q(file + "[" + std::to_string(page) + "]") +
                   " -background white -alpha remove -alpha off -depth 8 -strip +set comment " +
                   Q("ppm:" + out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadNetpbm(out);
}

Raster FromBitmap(const TBitmap& bmp) {
    Raster r;
    r.width = bmp.Width();
    r.height = bmp.Height();
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const TColor c = bmp.Pixel(x, y);
            r.rgb.insert(r.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    return r;
}

struct Difference {
    int largest = 256; // of any channel; 256 when the sizes differ
    double mean = 256;
};

Difference Compare(const Raster& a, const Raster& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return {};
    Difference d{0, 0};
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const int diff = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        d.largest = std::max(d.largest, diff);
        sum += diff;
    }
    d.mean = a.rgb.empty() ? 0 : sum / double(a.rgb.size());
    return d;
}

class SilentProgress : public TProgress {
public:
    void Start(int count, const std::string&, bool) override { started = count; }
    bool StepIt(int) override { return false; }
    void Finish(bool) override {}
    int started = -1;
};

// "W x H" of pdfinfo's page size, rounded to whole points.
std::string PageSize(const std::string& pdf, int page = 1) {
    const std::string out = RunCommand("pdfinfo -f " + std::to_string(page) + " -l " +
                                       std::to_string(page) + " " + Q(pdf))
                                .output;
    const std::size_t at = out.find("size:");
    if (at == std::string::npos) return "?";
    double w = 0, h = 0;
    std::sscanf(out.c_str() + at, "size: %lf x %lf", &w, &h);
    return std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(h));
}

// One fixture: its kind, how close our decoding comes to ImageMagick's (largest channel
// difference for lossless data, mean difference where our PDF codes it as JPEG again) and
// the image(s) its PDF holds.
struct KindCase {
    const char* file;
    TContentKind kind;
    int tolerance;
    std::vector<ImageRow> images;
    bool lossy = false; // the PDF holds it as JPEG
    // poppler shows DeviceCMYK through its own conversion, not ImageMagick's naive one: the
    // render is compared loosely, the samples exactly (CmykSamplesStayAsTheyAre).
    bool cmyk = false;
};

const std::vector<KindCase>& Cases() {
    static const std::vector<KindCase> cases = {
        {"rgb8.png", TContentKind::Png, 0, {{"image", 64, 48, "rgb", 8, "image"}}},
        {"rgb16.png", TContentKind::Png, 1, {{"image", 64, 48, "rgb", 8, "image"}}},
        {"gray8.png", TContentKind::Png, 0, {{"image", 64, 48, "gray", 8, "image"}}},
        {"gray1.png", TContentKind::Png, 0, {{"image", 200, 120, "gray", 1, "image"}}},
        {"palette4.png", TContentKind::Png, 0, {{"image", 64, 48, "index", 4, "image"}}},
        {"palette-trns.png",
         TContentKind::Png,
         1,
         {{"image", 64, 48, "index", 8, "image"}, {"smask", 64, 48, "gray", 8, "image"}}},
        {"rgba.png",
         TContentKind::Png,
         1,
         {{"image", 64, 48, "rgb", 8, "image"}, {"smask", 64, 48, "gray", 8, "image"}}},
        {"gray-alpha.png",
         TContentKind::Png,
         1,
         {{"image", 64, 48, "gray", 8, "image"}, {"smask", 64, 48, "gray", 8, "image"}}},
        {"interlaced.png", TContentKind::Png, 0, {{"image", 64, 48, "rgb", 8, "image"}}},
        {"g4-3pages.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"g4-strips.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"g4-lsb.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"g4-black0.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"g3-1d.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"g3-2d.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"bilevel-lzw.tif", TContentKind::Tiff, 0, {{"image", 200, 120, "gray", 1, "ccitt"}}},
        {"cmyk.tif", TContentKind::Tiff, 1, {{"image", 64, 48, "cmyk", 8, "image"}}, false, true},
        {"jpeg.tif", TContentKind::Tiff, 3, {{"image", 64, 48, "rgb", 8, "jpeg"}}, true},
        {"gray8.tif", TContentKind::Tiff, 0, {{"image", 64, 48, "gray", 8, "image"}}},
        {"rgba.tif",
         TContentKind::Tiff,
         1,
         {{"image", 64, 48, "rgb", 8, "image"}, {"smask", 64, 48, "gray", 8, "image"}}},
        {"transparent.gif", TContentKind::Gif, 0, {{"image", 64, 48, "index", 8, "image"}}},
        {"animated.gif", TContentKind::Gif, 0, {{"image", 64, 48, "index", 8, "image"}}},
        {"lossy.webp", TContentKind::Webp, 3, {{"image", 64, 48, "rgb", 8, "jpeg"}}, true},
        {"lossless-alpha.webp",
         TContentKind::Webp,
         1,
         {{"image", 64, 48, "rgb", 8, "image"}, {"smask", 64, 48, "gray", 8, "image"}}},
        {"photo.heic", TContentKind::Heif, 4, {{"image", 64, 48, "rgb", 8, "jpeg"}}, true},
        {"photo.avif", TContentKind::Heif, 4, {{"image", 64, 48, "rgb", 8, "jpeg"}}, true},
    };
    return cases;
}

} // namespace

// --- kinds -----------------------------------------------------------------------------------

TEST(PictureKinds, EveryKindIsToldByItsContent) {
    for (const KindCase& c : Cases())
        EXPECT_EQ(ContentKindOfFile(Kinds(c.file)), c.kind) << c.file;
    EXPECT_EQ(ContentKindOfFile(Kinds("orient-1.jpg")), TContentKind::Jpeg);
    EXPECT_EQ(ContentKindOfFile(Kinds("ppm96.bmp")), TContentKind::Bmp);
}

TEST(PictureKinds, ContentThatDisagreesWithItsNameIsRefusedNamingTheFile) {
    ScratchDir dir;
    const std::string text = dir.Path("notes.png");
    WriteFile(text, std::string("just some words, no picture"));
    const struct {
        std::string file, message;
    } cases[] = {
        {Kinds("png-named.jpg"),
         "The file \"" + Kinds("png-named.jpg") + "\" is not a JPEG picture: its content is PNG"},
        {Kinds("webp-named.png"),
         "The file \"" + Kinds("webp-named.png") + "\" is not a PNG picture: its content is WebP"},
        {text, "The file \"" + text +
                   "\" is not a PNG picture: its content is of no picture kind this program reads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { ContentKindOfFile(c.file); }), c.message);

    // JPEG and BMP go by their content whatever the name, as they always did; so does a
    // name without a known extension.
    const std::string bmpAsJpeg = dir.Path("photo.jpg");
    std::filesystem::copy_file(Kinds("ppm96.bmp"), bmpAsJpeg);
    EXPECT_EQ(ContentKindOfFile(bmpAsJpeg), TContentKind::Bmp);
    const std::string bare = dir.Path("scan");
    std::filesystem::copy_file(Kinds("g4-3pages.tif"), bare);
    EXPECT_EQ(ContentKindOfFile(bare), TContentKind::Tiff);
}

// A declared size beyond 2^27 pixels is refused from the header alone.
TEST(PictureKinds, SizesBeyondTheBudgetAreRefusedBeforeDecoding) {
    ScratchDir dir;
    // A PNG whose header says 20000 x 20000 (its CRC made right), and a GIF's logical screen of
    // 60000 x 60000.
    std::string png = ReadFile(Kinds("rgb8.png"));
    const std::uint8_t size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    png.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[std::size_t(29 + i)] = char((crc >> (24 - 8 * i)) & 0xFF);
    WriteFile(dir.Path("huge.png"), png);
    std::string gif = ReadFile(Kinds("transparent.gif"));
    gif[6] = gif[8] = char(0x60), gif[7] = gif[9] = char(0xEA);
    WriteFile(dir.Path("huge.gif"), gif);
    // A TIFF page of 40000 x 40000, its tags changed by libtiff's tiffset.
    std::filesystem::copy_file(Kinds("g4-strips.tif"), dir.Path("huge.tif"));
    ASSERT_EQ(RunCommand("tiffset -s 256 40000 " + Q(dir.Path("huge.tif")) +
                         " && tiffset -s 257 40000 " + Q(dir.Path("huge.tif")))
                  .exitCode,
              0);
    for (const auto& [name, kind] :
         {std::pair{"huge.png", TContentKind::Png}, std::pair{"huge.gif", TContentKind::Gif},
          std::pair{"huge.tif", TContentKind::Tiff}}) {
        const std::string file = dir.Path(name);
        const TContentKind content = kind; // a lambda cannot capture a structured binding
        const std::string message = ErrorOf([&] { ProbeRasterFile(file, content); });
        EXPECT_NE(message.find("The picture \"" + file + "\" is too large"), std::string::npos)
            << message;
        EXPECT_EQ(ErrorOf([&] { ReadRasterFile(file, content, 0, false); }), message);
    }
}

namespace {

// The process's peak resident memory in KiB, after ResetPeakMemory() the current one.
long PeakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool ResetPeakMemory() {
    std::ofstream refs("/proc/self/clear_refs");
    return bool(refs << "5" << std::flush);
}

} // namespace

// A PNG of 240 bytes (found by fuzzing) whose text chunk claims 1.6 GB: libpng took the
// length for a mere warning and made and cleared a buffer that large. The file is refused,
// and reading it leaves the process's peak memory nearly where it was.
TEST(PictureKinds, MetadataChunksClaimingGigabytesCostNoMemory) {
    const std::string file = "fuzz/regressions/png/text-chunk-claims-1.6GB.png";
    if (!ResetPeakMemory()) GTEST_SKIP() << "no /proc/self/clear_refs to reset the peak";
    const long before = PeakMemoryKiB();
    EXPECT_THROW(ProbeRasterFile(file, TContentKind::Png), EInvalidGraphic);
    EXPECT_THROW(ReadRasterFile(file, TContentKind::Png, 0, false), EInvalidGraphic);
    EXPECT_LT(PeakMemoryKiB() - before, 64 * 1024);
}

// --- decoders --------------------------------------------------------------------------------

TEST(RasterReaders, DecodeAsImageMagickReadsTheSameFiles) {
    ScratchDir dir;
    for (const KindCase& c : Cases()) {
        const TBitmap ours = RasterToBitmap(ReadRasterFile(Kinds(c.file), c.kind, 0, false), true);
        const Difference d = Compare(FromBitmap(ours), Reference(Kinds(c.file), 0, dir));
        EXPECT_LE(d.largest, c.lossy ? 40 : c.tolerance) << c.file;
        EXPECT_LE(d.mean, c.tolerance) << c.file;
    }
    // Every page of a multi-page file.
    for (int page = 0; page < 3; ++page) {
        const TRasterPicture p =
            ReadRasterFile(Kinds("g4-3pages.tif"), TContentKind::Tiff, page, false);
        EXPECT_EQ(Compare(FromBitmap(RasterToBitmap(p, true)),
                          Reference(Kinds("g4-3pages.tif"), page, dir))
                      .largest,
                  0)
            << page;
    }
}

TEST(RasterReaders, SizesPagesAndStatedResolutions) {
    const struct {
        const char* file;
        TContentKind kind;
        int width, height, pages;
        double dpi;
    } cases[] = {{"dpi300.png", TContentKind::Png, 64, 48, 1, 300},
                 {"rgb8.png", TContentKind::Png, 64, 48, 1, 0},
                 {"g4-3pages.tif", TContentKind::Tiff, 200, 120, 3, 200},
                 {"animated.gif", TContentKind::Gif, 64, 48, 1, 0},
                 {"lossy.webp", TContentKind::Webp, 64, 48, 1, 0},
                 {"photo.heic", TContentKind::Heif, 64, 48, 1, 0}};
    for (const auto& c : cases) {
        const TRasterInfo info = ProbeRasterFile(Kinds(c.file), c.kind);
        EXPECT_EQ(info.Width, c.width) << c.file;
        EXPECT_EQ(info.Height, c.height) << c.file;
        EXPECT_EQ(info.Pages, c.pages) << c.file;
        EXPECT_NEAR(info.DpiX, c.dpi, 0.1) << c.file;
        EXPECT_NEAR(info.DpiY, c.dpi, 0.1) << c.file;
    }
}

// --- PDF images ------------------------------------------------------------------------------

// Each picture on a page of its own size, one point a pixel: pdfimages lists the expected
// image (and soft mask), pdftoppm draws the source's pixels.
TEST(RasterImages, PdfImagesShowTheSourcePixels) {
    for (const KindCase& c : Cases()) {
        RunningDocument d;
        const TRasterPicture picture = ReadRasterFile(Kinds(c.file), c.kind, 0, true);
        const int w = picture.Width, h = picture.Height;
        d.page().SetWidth(w);
        d.page().SetHeight(h);
        const int index = AddRasterImage(d.doc, picture);
        d.page().ShowImage(index, 0, 0, w, h, 0);
        const std::string pdf = d.Finish();
        ASSERT_TRUE(ValidPdf(pdf)) << c.file;
        EXPECT_EQ(ImageList(pdf), c.images) << c.file;
        const Difference diff =
            Compare(RenderPoints(pdf, 1, d.scratch), Reference(Kinds(c.file), 0, d.scratch));
        EXPECT_LE(diff.mean, c.lossy || c.cmyk ? 8.0 : 1.0) << c.file;
        if (!c.lossy && !c.cmyk) {
            EXPECT_LE(diff.largest, std::max(2, c.tolerance)) << c.file;
        }
    }
}

// Data a PDF can carry goes out as the file holds it: a PNG's IDAT stream, a TIFF's fax strip.
TEST(RasterImages, CompressedDataPassesThroughUnchanged) {
    const std::string png = ReadFile(Kinds("rgb8.png"));
    const std::vector<std::uint8_t> pngBytes(png.begin(), png.end());
    const TRasterPicture fromPng = ReadRasterFile(Kinds("rgb8.png"), TContentKind::Png, 0, true);
    EXPECT_EQ(fromPng.Encoding, TRasterEncoding::FlatePng);
    EXPECT_EQ(fromPng.Data, PngImageData(pngBytes, "rgb8.png"));

    ScratchDir dir;
    const TRasterPicture fax = ReadRasterFile(Kinds("g4-3pages.tif"), TContentKind::Tiff, 1, true);
    ASSERT_EQ(fax.Encoding, TRasterEncoding::CcittFax);
    EXPECT_EQ(fax.Fax.K, -1);
    // tiffcp -c none would decode; tiffsplit keeps the page's strip as it is.
    ASSERT_EQ(RunCommand("cd " + Q(dir.Dir().string()) + " && tiffsplit " +
                         Q(std::filesystem::absolute(Kinds("g4-3pages.tif")).string()) + " page")
                  .exitCode,
              0);
    const std::string page2 = ReadFile(dir.Path("pageaab.tif"));
    const std::string strip(fax.Data.begin(), fax.Data.end());
    EXPECT_NE(page2.find(strip), std::string::npos);
    // Group 4 in several strips cannot be joined: decoded, then coded again by our encoder.
    EXPECT_EQ(ReadRasterFile(Kinds("g4-strips.tif"), TContentKind::Tiff, 0, true).Encoding,
              TRasterEncoding::Samples);
    EXPECT_EQ(ReadRasterFile(Kinds("g3-2d.tif"), TContentKind::Tiff, 0, true).Fax.K, 120);
}

TEST(RasterImages, CmykSamplesStayAsTheyAre) {
    RunningDocument d;
    d.page().SetWidth(64);
    d.page().SetHeight(48);
    d.page().ShowImage(
        AddRasterImage(d.doc, ReadRasterFile(Kinds("cmyk.tif"), TContentKind::Tiff, 0, true)), 0, 0,
        64, 48, 0);
    const std::string pdf = d.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string filtered = Inflate(StreamWithKey(ReadFile(pdf), "/DeviceCMYK"));
    const std::vector<std::uint8_t> samples =
        UnfilterPngRows(std::vector<std::uint8_t>(filtered.begin(), filtered.end()), 64 * 4, 4);
    ASSERT_EQ(RunCommand("convert " + Q(Kinds("cmyk.tif")) + " -depth 8 " +
                         Q("cmyk:" + d.scratch.Path("raw")))
                  .exitCode,
              0);
    const std::string raw = ReadFile(d.scratch.Path("raw"));
    EXPECT_EQ(std::string(samples.begin(), samples.end()), raw);
}

TEST(PngPredictor, RowsComeBackThroughTheFiltersAndShrink) {
    std::mt19937 random(7);
    for (const int bpp : {1, 3, 4}) {
        const std::size_t rowBytes = std::size_t(37 * bpp);
        std::vector<std::uint8_t> samples(rowBytes * 23);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::uint8_t(i % 5 == 0 ? random() : i / rowBytes * 3 + i % rowBytes);
        const std::vector<std::uint8_t> packed = DeflatePredictedRows(samples, rowBytes, bpp);
        const std::string filtered = Inflate(std::string(packed.begin(), packed.end()));
        const std::vector<std::uint8_t> rows(filtered.begin(), filtered.end());
        EXPECT_EQ(UnfilterPngRows(rows, rowBytes, bpp), samples) << bpp;
    }
    // A smooth gradient: the filters leave little for deflate.
    std::vector<std::uint8_t> gradient(300 * 200 * 3);
    for (std::size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = std::uint8_t((i / 3) % 300 + (i / 900) + i % 3 * 40);
    EXPECT_LT(DeflatePredictedRows(gradient, 900, 3).size() * 4, Deflate(gradient).size());
    EXPECT_EQ(ErrorOf([] {
                  UnfilterPngRows(std::vector<std::uint8_t>{9, 1, 2}, 2, 1);
              }),
              "PNG rows: unknown filter type");
}

// --- through the driver ---------------------------------------------------------------------

TEST(PictureKindsDriver, EveryTiffPageIsAPictureOfItsOwn) {
    ScratchDir dir;
    SilentProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string merged = dir.Path("scans.pdf");
    driver.WriteMergedPdf({Kinds("g4-3pages.tif"), Kinds("rgb8.png")}, merged);
    ASSERT_TRUE(ValidPdf(merged));
    EXPECT_EQ(progress.started, 4);
    EXPECT_EQ(PdfInfoField(merged, "Pages"), "4");
    EXPECT_EQ(ImageList(merged).size(), 4u);
    std::filesystem::create_directory(dir.Path("one"));
    driver.WriteSeparatePdfs({Kinds("g4-3pages.tif"), Kinds("rgb8.png")}, dir.Path("one"));
    for (const char* name : {"g4-3pages-1.pdf", "g4-3pages-2.pdf", "g4-3pages-3.pdf", "rgb8.pdf"})
        EXPECT_TRUE(ValidPdf(dir.Path(std::string("one/") + name))) << name;
    // On A4 each page is drawn again, the sheet turned for the wide page.
    const std::string a4 = dir.Path("a4.pdf");
    driver.WriteMergedPdfOnPaper({Kinds("g4-3pages.tif")}, a4, psA4, 0);
    EXPECT_EQ(PdfInfoField(a4, "Pages"), "3");
    EXPECT_EQ(PageSize(a4, 3), "842 x 595");
}

// A photo whose EXIF says it is turned is shown upright: at picture size its JPEG bytes go
// out unchanged and a matrix turns them; on A4 it is turned before the sheet is chosen.
TEST(PictureKindsDriver, ExifOrientationTurnsPhotosUpright) {
    ScratchDir dir;
    SilentProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string upright = dir.Path("orient-1.pdf");
    driver.WriteMergedPdf({Kinds("orient-1.jpg")}, upright);
    const Raster expected = RenderPoints(upright, 1, dir);
    for (int n = 2; n <= 8; ++n) {
        const std::string name = "orient-" + std::to_string(n);
        const std::string pdf = dir.Path(name + ".pdf");
        driver.WriteMergedPdf({Kinds(name + ".jpg")}, pdf);
        ASSERT_TRUE(ValidPdf(pdf)) << n;
        EXPECT_EQ(PageSize(pdf), "64 x 48") << n;
        EXPECT_LE(Compare(RenderPoints(pdf, 1, dir), expected).mean, 4.0) << n;
        const std::string a4 = dir.Path(name + "-a4.pdf");
        driver.WriteMergedPdfOnPaper({Kinds(name + ".jpg")}, a4, psA4, 0);
        EXPECT_EQ(PageSize(a4), "842 x 595") << n;
    }
    // The bytes are the file's.
    const std::string pdf6 = dir.Path("orient-6.pdf");
    ASSERT_EQ(RunCommand("pdfimages -j " + Q(pdf6) + " " + Q(dir.Path("x"))).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path("x-000.jpg")), ReadFile(Kinds("orient-6.jpg")));

    // Turned off, the stored picture shows as it is stored.
    TDriverOptions stored = QuietDriverOptions();
    stored.AutoOrient = false;
    TConversionDriver plain(progress, stored);
    const std::string asStored = dir.Path("stored.pdf");
    plain.WriteMergedPdf({Kinds("orient-6.jpg")}, asStored);
    EXPECT_EQ(PageSize(asStored), "48 x 64");
}

TEST(PictureKindsDriver, PageSizeFollowsTheStatedOrAskedResolution) {
    ScratchDir dir;
    SilentProgress progress;
    const struct {
        const char* file;
        double dpi;
        const char* size;
    } cases[] = {
        {"jfif150.jpg", PictureDpiFromFile, "31 x 23"},   // 64 x 48 at 150 dpi
        {"ppm96.bmp", PictureDpiFromFile, "48 x 36"},     // 3779 pixels a metre
        {"g4-3pages.tif", PictureDpiFromFile, "72 x 43"}, // 200 x 120 at 200 dpi
        {"dpi300.png", PictureDpiFromFile, "15 x 12"},
        {"rgb8.png", PictureDpiFromFile, "64 x 48"}, // states none: one unit a pixel
        {"orient-6.jpg", 144, "32 x 24"},            // as seen, at the asked 144 dpi
        {"jfif150.jpg", 0, "64 x 48"},               // the default: one unit a pixel
    };
    for (const auto& c : cases) {
        TDriverOptions options = QuietDriverOptions();
        options.PictureDpi = c.dpi;
        TConversionDriver driver(progress, options);
        const std::string pdf = dir.Path("dpi.pdf");
        driver.WriteMergedPdf({Kinds(c.file)}, pdf);
        ASSERT_TRUE(ValidPdf(pdf)) << c.file;
        EXPECT_EQ(PageSize(pdf), c.size) << c.file << " " << c.dpi;
    }
}

TEST(PictureKindsDriver, FolderScanAndCommandLineKnowEveryKind) {
    ScratchDir dir;
    for (const char* name :
         {"a.png", "b.TIF", "c.tiff", "d.gif", "e.webp", "f.heic", "g.avif", "h.jpg"})
        WriteFile(dir.Path(name), std::string("x"));
    TPictureList list;
    list.AddFolder(dir.Dir().string(), pkfPng | pkfTif | pkfGif | pkfWebp | pkfHeic, false, false);
    std::vector<std::string> names;
    for (const std::string& f : list.FileNames())
        names.push_back(std::filesystem::path(f).filename().string());
    std::sort(names.begin() + 1, names.begin() + 3); // .tif and .tiff come in folder order
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.TIF", "c.tiff", "d.gif", "e.webp",
                                               "f.heic", "g.avif"}));

    const std::string cli = FOLIANTH_CLI;
    const std::string out = dir.Path("cli.pdf");
    CommandResult r = RunCommand(cli + " -q -p picture --dpi file -o " + Q(out) + " " +
                                 Q(Kinds("g4-3pages.tif")) + " " + Q(Kinds("photo.heic")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(PdfInfoField(out, "Pages"), "4");
    r = RunCommand(cli + " -q -p picture --no-auto-orient -o " + Q(out) + " " +
                   Q(Kinds("orient-8.jpg")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(PageSize(out), "48 x 64");
    const struct {
        std::string args, message;
    } usage[] = {
        {"--dpi 5 -p picture",
         "--dpi takes 'file' or a resolution from 10 to 10000 dots per inch, not '5'"},
        {"--dpi 300", "--dpi applies to pages of picture size (-p picture)"},
        {"--folder . --types png,bogus", "unknown picture type 'bogus'"},
    };
    for (const auto& u : usage) {
        r = RunCommand(cli + " " + u.args + " -o " + Q(out) + " x.jpg");
        EXPECT_EQ(r.exitCode, 2) << u.args;
        EXPECT_NE(r.output.find(u.message), std::string::npos) << r.output;
    }
    r = RunCommand(cli + " -q -o " + Q(out) + " " + Q(Kinds("png-named.jpg")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("is not a JPEG picture: its content is PNG"), std::string::npos)
        << r.output;
}

// The kinds under the batch options: a sheet placing the pictures' own data still turns a
// photo upright and keeps PNG data lossless; a damaged picture among a TIFF's pages is
// skipped alone; a turned photo cut short still converts, with its warning.
TEST(PictureKindsDriver, KindsMeetTheBatchOptions) {
    ScratchDir dir;
    SilentProgress progress;
    TDriverOptions original = QuietDriverOptions();
    original.SheetDpi = 0;
    TConversionDriver driver(progress, original);
    const std::string upright = dir.Path("upright.pdf");
    driver.WriteMergedPdfOnPaper({Kinds("orient-1.jpg")}, upright, psA4, 0);
    const std::string turned = dir.Path("turned.pdf");
    driver.WriteMergedPdfOnPaper({Kinds("orient-6.jpg"), Kinds("rgb8.png")}, turned, psA4, 0);
    ASSERT_TRUE(ValidPdf(turned));
    EXPECT_EQ(PageSize(turned), "842 x 595");
    EXPECT_LE(Compare(RenderPoints(turned, 1, dir), RenderPoints(upright, 1, dir)).mean, 4.0);
    ASSERT_EQ(RunCommand("pdfimages -j " + Q(turned) + " " + Q(dir.Path("x"))).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path("x-000.jpg")), ReadFile(Kinds("orient-6.jpg")));
    const std::vector<ImageRow> images = ImageList(turned);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1], (ImageRow{"image", 64, 48, "rgb", 8, "image"}));

    const std::string png = ReadFile(Kinds("rgb8.png"));
    WriteFile(dir.Path("damaged.png"), png.substr(0, png.size() / 2));
    const std::string photo = ReadFile(Kinds("orient-6.jpg"));
    WriteFile(dir.Path("short.jpg"), photo.substr(0, photo.size() * 2 / 3));
    TDriverOptions batch = QuietDriverOptions();
    batch.KeepGoing = true;
    batch.Bookmarks = true;
    std::vector<std::string> warned;
    batch.Warn = [&](const std::string& file, const std::string&) { warned.push_back(file); };
    TConversionDriver keepGoing(progress, batch);
    const std::string pdf = dir.Path("batch.pdf");
    keepGoing.WriteMergedPdfOnPaper(
        {Kinds("g4-3pages.tif"), dir.Path("damaged.png"), dir.Path("short.jpg")}, pdf, psA4, 0);
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "4");
    ASSERT_EQ(keepGoing.Skipped().size(), 1u);
    EXPECT_EQ(keepGoing.Skipped()[0].File, dir.Path("damaged.png"));
    EXPECT_EQ(warned, std::vector<std::string>{dir.Path("short.jpg")});
    EXPECT_EQ(PageSize(pdf, 4), "842 x 595"); // turned upright before the sheet was chosen
}
