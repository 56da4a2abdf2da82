/*
 * Tests the driver that turns JPEG pictures into PDFs, either merged into one file or one file
 * each, at picture size or on a paper size. Helpers write synthetic JPEGs into a scratch folder, a
 * scripted progress object records calls and cancels at a chosen step, and Pages pulls each page's
 * MediaBox and image placement out of the written bytes. Further tests cover failure cleanup,
 * refusal of a nested run, identical output whatever the worker count, and how close the fast
 * render path stays to an exact decode.
 */
#include "app/ConversionDriver.h"
#include "app/FileNames.h"
#include "app/PictureRender.h"
#include "platform/JpegImage.h"
#include "platform/Resample.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/QuietDriver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <thread>

using namespace folianth;
using namespace folianth::test;

namespace {

// Writes a w x h JPEG of a smooth gradient and returns its path.
std::string Picture(const ScratchDir& dir, const std::string& name, int w, int h) {
    // Tightly packed RGB, three bytes per pixel; size_t arithmetic keeps large sizes from
    // overflowing int.
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            // Red rises with x and green with y, blue stays 128; for example x = 400 of w = 800
            // gives 400 * 255 / 800 = 127, the value RenderedPicturesMatchTheirSource looks for.
            p[0] = std::uint8_t(x * 255 / w), p[1] = std::uint8_t(y * 255 / h), p[2] = 128;
        }
    const std::string path = dir.Path(name);
    WriteFile(path, MakeJpeg(w, h, JpegKind::RGB, rgb));
    return path;
}

// A photo-like w x h JPEG: smooth light with grain, so that its colours vary on every
// scale as a camera's do.
std::string Photo(const ScratchDir& dir, const std::string& name, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    // Fixed seed, so each call writes the same bytes and the tests stay reproducible.
    std::uint32_t state = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            // Linear congruential step; the top four bits give 0..15, so the grain lies in -8..7.
            const int grain = int((state = state * 1664525u + 1013904223u) >> 28) - 8;
            // The wave lies in -1..1 and varies slowly across the picture, under the fine grain.
            const double wave = std::sin(x * 0.02) * std::cos(y * 0.015);
            // Clamping before narrowing keeps the grain from wrapping 0 round to 255 or back.
            p[0] = std::uint8_t(std::clamp(int(120 + 90 * wave) + grain, 0, 255));
            p[1] = std::uint8_t(std::clamp(int(x * 200 / w) + grain, 0, 255));
            p[2] = std::uint8_t(std::clamp(int(y * 200 / h + 30 * wave) + grain, 0, 255));
        }
    const std::string path = dir.Path(name);
    WriteFile(path, MakeJpeg(w, h, JpegKind::RGB, rgb, 92));
    return path;
}

// Peak signal-to-noise ratio of two decoded pictures of one size, in dB.
double Psnr(const TBitmap& a, const TBitmap& b) {
    // Sums squared differences over every byte of each row, so all three channels count; b is read
    // with a's size, so both must match.
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (std::size_t i = 0; i < a.RowBytes(); ++i) {
            const double d = double(a.ScanLine(y)[i]) - double(b.ScanLine(y)[i]);
            sum += d * d;
        }
    const double mse = sum / (double(a.RowBytes()) * a.Height());
    // Identical pictures give mse 0, which would divide by zero; 99 stands in. For mse 1 the
    // result is 10 * log10(65025), about 48.1 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Takes the bytes by value so they can be moved into the loader without a copy.
TBitmap Decoded(std::vector<std::uint8_t> jpegBytes) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::move(jpegBytes));
    return jpeg.ToBitmap();
}

// Counts steps and cancels from step `cancelAt` on (1-based), as a confirmed cancel is
// seen: at the step after the one during which it was confirmed.
class ScriptedProgress : public TProgress {
public:
    // cancelAt 0 means StepIt never asks to cancel.
    explicit ScriptedProgress(int cancelAt = 0) : FCancelAt(cancelAt) {}
    void Start(int count, const std::string& caption, bool showCancel) override {
        started = count;
        this->caption = caption;
        cancelButton = showCancel;
    }
    // Step amounts add up; with cancelAt 3 the first two calls return false and the third and
    // later return true.
    bool StepIt(int step) override {
        steps += step;
        return FCancelAt > 0 && steps >= FCancelAt;
    }
    void Finish(bool) override { ++finished; }
    // started stays -1 until Start is called, telling a missing call apart from a count of 0.
    int started = -1, steps = 0, finished = 0;
    std::string caption;
    bool cancelButton = false;

private:
    int FCancelAt;
};

// The worked examples' pictures: 800 x 600, 600 x 800 and 300 x 300.
std::vector<std::string> ThreePictures(const ScratchDir& dir) {
    // One landscape, one portrait and one square picture, so each orientation rule gets exercised.
    return {Picture(dir, "a.jpg", 800, 600), Picture(dir, "b.jpg", 600, 800),
            Picture(dir, "c.jpg", 300, 300)};
}

struct PageFacts {
    std::string mediaBox;
    std::string placement; // the image's translation and scaling lines
};

// MediaBox and image placement of every page, in page order (ctNone content streams).
std::vector<PageFacts> Pages(const std::string& pdf) {
    const std::string bytes = ReadFile(pdf);
    std::vector<PageFacts> pages;
    // Matches a page stream of two q, a translation cm, a scaling cm and one image Do, and
    // captures just the two cm lines.
    std::regex content("q\r\nq\r\n(1 0 0 1 [^\r]+ cm\r\n[^\r]+ 0 0 [^\r]+ 0 0 cm)\r\n/Im\\d+ Do");
    std::regex media("/MediaBox \\[0 0 (\\d+ \\d+)\\]");
    auto c = std::sregex_iterator(bytes.begin(), bytes.end(), content);
    auto m = std::sregex_iterator(bytes.begin(), bytes.end(), media);
    // The n-th content match is paired with the n-th MediaBox; this relies on both appearing in
    // page order, and the loop stops at the shorter list.
    for (; c != std::sregex_iterator() && m != std::sregex_iterator(); ++c, ++m)
        pages.push_back(
            {(*m)[1], std::regex_replace(std::string((*c)[1]), std::regex("\r\n"), "; ")});
    return pages;
}

} // namespace

TEST(Driver, FitBoxWorkedExamples) {
    const struct {
        int w, h, pageW, pageH, boxW, boxH;
    } cases[] = {
        {1000, 500, 842, 595, 841, 420},  // scale 842/1000 lies just below 0.842
        {800, 600, 1190, 842, 1122, 841}, // landscape A3: 842/600 lies just below 1.40333
        {800, 600, 842, 595, 793, 595},   // A4 landscape
        {600, 800, 595, 842, 595, 793},
        {300, 300, 595, 842, 595, 595}, // small pictures are enlarged
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        // FitBox rewrites w and h in place to the largest box of the picture's shape inside the
        // page. For 800 x 600 on 842 x 595, the scale is min(842/800, 595/600) = 0.9917, giving
        // 793 x 595.
        FitBox(w, h, c.pageW, c.pageH);
        EXPECT_EQ((std::pair{w, h}), (std::pair{c.boxW, c.boxH})) << c.w << "x" << c.h;
    }
}

TEST(Driver, FileNameHelpers) {
    EXPECT_EQ(GetBareFileName("/a/b.x.jpg"), "b.x");
    EXPECT_EQ(GetBareFileName("plain"), "plain");
    EXPECT_EQ(GetProgramFolder().back(), '/');
    EXPECT_TRUE(std::filesystem::exists(GetProgramFolder()));
}

// At picture size each MediaBox equals the picture and the image fills it less a 10-point margin:
// 800 - 20 = 780.
TEST(Driver, MergedAtPictureSizeKeepsEachPictureAndItsBytes) {
    ScratchDir dir;
    const std::vector<std::string> pictures = ThreePictures(dir);
    ScriptedProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string pdf = dir.Path("merged.pdf");
    driver.WriteMergedPdf(pictures, pdf);
    ASSERT_TRUE(ValidPdf(pdf));
    const auto pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].mediaBox, "800 600");
    EXPECT_EQ(pages[0].placement, "1 0 0 1 10 10 cm; 780 0 0 580 0 0 cm");
    EXPECT_EQ(pages[1].mediaBox, "600 800");
    EXPECT_EQ(pages[1].placement, "1 0 0 1 10 10 cm; 580 0 0 780 0 0 cm");
    EXPECT_EQ(pages[2].mediaBox, "300 300");
    EXPECT_EQ(pages[2].placement, "1 0 0 1 10 10 cm; 280 0 0 280 0 0 cm");
    EXPECT_EQ(progress.started, 3);
    // The caption, the cancel button and one step per picture are all checked, along with exactly
    // one Finish.
    EXPECT_EQ(progress.caption, "正在导出Pdf");
    EXPECT_TRUE(progress.cancelButton);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.finished, 1);
    // pdfimages -all writes each image in its stored encoding, numbered from 000, so img-001 is
    // the second picture; equal bytes show it was embedded without re-encoding.
    ASSERT_EQ(RunCommand("pdfimages -all '" + pdf + "' '" + dir.Path("img") + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path("img-001.jpg")), ReadFile(pictures[1]));
}

TEST(Driver, MergedOnSheetsFitsOrStretchesThePictures) {
    ScratchDir dir;
    const std::vector<std::string> pictures = ThreePictures(dir);
    ScriptedProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string a4 = dir.Path("a4.pdf");
    // With mode 0 each page turns to the picture's orientation, and the image is its fitted box
    // less 20 points, placed at the top left: for the portrait page 59 + 773 = 832 = 842 - 10.
    driver.WriteMergedPdfOnPaper(pictures, a4, psA4, 0);
    ASSERT_TRUE(ValidPdf(a4));
    auto pages = Pages(a4);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].mediaBox, "842 595");
    EXPECT_EQ(pages[0].placement, "1 0 0 1 10 10 cm; 773 0 0 575 0 0 cm");
    EXPECT_EQ(pages[1].mediaBox, "595 842");
    EXPECT_EQ(pages[1].placement, "1 0 0 1 10 59 cm; 575 0 0 773 0 0 cm");
    EXPECT_EQ(pages[2].mediaBox, "595 842");
    EXPECT_EQ(pages[2].placement, "1 0 0 1 10 257 cm; 575 0 0 575 0 0 cm");
    // The pictures are re-encoded at exactly their boxes.
    const std::string list = RunCommand("pdfimages -list '" + a4 + "'").output;
    // pdfimages -list prints width and height in padded columns; finding 793 x 595 shows the
    // picture was resampled to its box.
    EXPECT_NE(list.find(" 793   595 "), std::string::npos) << list;
    EXPECT_NE(list.find(" 595   793 "), std::string::npos);
    EXPECT_NE(list.find(" 595   595 "), std::string::npos);

    const std::string a3 = dir.Path("a3.pdf");
    // Mode 1 stretches each picture over the whole sheet less margins, 1190 - 20 = 1170 by 842 -
    // 20 = 822, whatever its shape.
    driver.WriteMergedPdfOnPaper({pictures[0], pictures[1]}, a3, psA3, 1);
    ASSERT_TRUE(ValidPdf(a3));
    pages = Pages(a3);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].placement, "1 0 0 1 10 10 cm; 1170 0 0 822 0 0 cm");
    EXPECT_EQ(pages[1].placement, "1 0 0 1 10 10 cm; 822 0 0 1170 0 0 cm");
    const std::string list3 = RunCommand("pdfimages -list '" + a3 + "'").output;
    EXPECT_NE(list3.find(" 1190   842 "), std::string::npos) << list3;

    // Writing to the same a3 path again replaces the earlier file.
    driver.WriteMergedPdfOnPaper({pictures[0]}, a3, psA3, 0);
    // Box 1122 x 841 on the 1190 x 842 sheet.
    EXPECT_EQ(Pages(a3)[0].placement, "1 0 0 1 10 11 cm; 1102 0 0 821 0 0 cm");
}

TEST(Driver, CancelCompletesTheMergedPdfWithThePagesMade) {
    ScratchDir dir;
    std::vector<std::string> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.push_back(Picture(dir, std::to_string(i) + ".jpg", 64, 48));
    // Confirmed during the second picture's step, seen at the third's.
    ScriptedProgress progress(3);
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string pdf = dir.Path("cancel.pdf");
    driver.WriteMergedPdfOnPaper(pictures, pdf, psA4, 0);
    EXPECT_TRUE(driver.Cancelled());
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "3");

    // Separate output keeps the files finished before the cancel and drops the current.
    ScriptedProgress separate(2);
    TConversionDriver driver2(separate, QuietDriverOptions());
    std::filesystem::create_directory(dir.Path("out"));
    driver2.WriteSeparatePdfs(pictures, dir.Path("out"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("out/0.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out/1.pdf")));
}

TEST(Driver, FailureLeavesNoPartialFileAndKeepsFinishedOnes) {
    ScratchDir dir;
    const std::string good = Picture(dir, "good.jpg", 40, 30);
    WriteFile(dir.Path("bad.jpg"), "this is not a picture");
    ScriptedProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string pdf = dir.Path("merged.pdf");
    // The bad file in the middle throws, CurrentPicture names it, no merged file is left behind,
    // and progress is still finished once.
    EXPECT_THROW(driver.WriteMergedPdf({good, dir.Path("bad.jpg"), good}, pdf), EJPEG);
    EXPECT_EQ(driver.CurrentPicture(), dir.Path("bad.jpg"));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(progress.finished, 1);
    EXPECT_THROW(driver.WriteMergedPdfOnPaper({good, dir.Path("bad.jpg")}, pdf, psA4, 0), EJPEG);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    std::filesystem::create_directory(dir.Path("out"));
    EXPECT_THROW(driver.WriteSeparatePdfs({good, dir.Path("bad.jpg")}, dir.Path("out")), EJPEG);
    EXPECT_TRUE(ValidPdf(dir.Path("out/good.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out/bad.pdf")));

    // An output folder that does not exist gives EFileError instead of a JPEG error.
    EXPECT_THROW(driver.WriteMergedPdf({good}, dir.Path("no/such/dir/x.pdf")), EFileError);
    WriteFile(dir.Path("drawing.emf"), "emf");
    // For a file that cannot be read as a JPEG, the error text must name the file.
    EXPECT_NE(
        ErrorOf([&] { driver.WriteMergedPdf({dir.Path("drawing.emf")}, pdf); }).find("drawing.emf"),
        std::string::npos);
}

TEST(Driver, EmptyListsAndSeparateNaming) {
    ScratchDir dir;
    ScriptedProgress progress;
    TConversionDriver driver(progress, QuietDriverOptions());
    const std::string pdf = dir.Path("empty.pdf");
    // An empty list still gives a valid PDF: one blank A4 page of 595 x 842.
    driver.WriteMergedPdf({}, pdf);
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "1");
    EXPECT_EQ(PdfInfoField(pdf, "Page size"), "595 x 842 pts (A4)");
    std::filesystem::create_directory(dir.Path("out"));
    driver.WriteSeparatePdfs({}, dir.Path("out"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));

    // Same bare name from two folders: the second file replaces the first.
    std::filesystem::create_directory(dir.Path("p"));
    std::filesystem::create_directory(dir.Path("q"));
    const std::string first = Picture(dir, "p/a.jpg", 40, 30),
                      second = Picture(dir, "q/a.jpg", 50, 20);
    // Both pictures map to out/a.pdf; the second, 50 x 20 and so landscape, wins, hence 842 x 595.
    driver.WriteSeparatePdfsOnPaper({first, second}, psA4, 0, dir.Path("out"));
    EXPECT_TRUE(ValidPdf(dir.Path("out/a.pdf")));
    EXPECT_EQ(PdfInfoField(dir.Path("out/a.pdf"), "Page size"), "842 x 595 pts (A4)");
}

TEST(Driver, OpensEveryFinishedFileAndRefusesASecondRun) {
    ScratchDir dir;
    const std::string pic = Picture(dir, "a.jpg", 40, 30);
    std::vector<std::string> opened;
    TDriverOptions options = QuietDriverOptions();
    // With AutoLaunch set, the launcher is called once for every finished file and records the
    // path here instead of opening it.
    options.AutoLaunch = true;
    options.Launcher = [&](const std::string& f) { opened.push_back(f); };
    // A progress that tries to start a second run while the first goes on.
    struct Nested : ScriptedProgress {
        TConversionDriver* driver = nullptr;
        std::string error;
        bool StepIt(int step) override {
            // A run started from inside a step must be refused; each step overwrites error, so the
            // last refusal's text is the one checked.
            error = ErrorOf([&] { driver->WriteMergedPdf({}, "/tmp/never.pdf"); });
            return ScriptedProgress::StepIt(step);
        }
    } progress;
    TConversionDriver driver(progress, options);
    progress.driver = &driver;
    std::filesystem::create_directory(dir.Path("out"));
    driver.WriteSeparatePdfs({pic, pic}, dir.Path("out"));
    // Two pictures with one bare name make the same output path, and each finished file is opened,
    // so the path appears twice.
    EXPECT_EQ(opened, (std::vector<std::string>{dir.Path("out/a.pdf"), dir.Path("out/a.pdf")}));
    EXPECT_TRUE(ValidPdf(dir.Path("out/a.pdf")));
    EXPECT_EQ(progress.error, "A conversion is already running");
}

TEST(Driver, OutputIsReproducibleWithParallelPreparation) {
    ScratchDir dir;
    std::vector<std::string> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(Picture(dir, std::to_string(i) + ".jpg", 300 + 40 * i, 500 - 30 * i));
    auto run = [&](unsigned workers) {
        TDriverOptions o = QuietDriverOptions();
        o.Workers = workers;
        ScriptedProgress progress;
        TConversionDriver driver(progress, o);
        driver.WriteMergedPdfOnPaper(pictures, dir.Path("r.pdf"), psA4, 0);
        return ReadFile(dir.Path("r.pdf"));
    };
    EXPECT_EQ(run(1), run(4));
    EXPECT_TRUE(ValidPdf(dir.Path("r.pdf")));
}

TEST(Driver, RenderedPicturesMatchTheirSource) {
    ScratchDir dir;
    const std::string source = Picture(dir, "big.jpg", 1600, 1200);
    // Targets below, near and above the 1600 x 1200 source cover reducing as well as enlarging.
    for (auto [w, h] : {std::pair{200, 150}, std::pair{793, 595}, std::pair{2000, 1500}}) {
        const std::string target = dir.Path("small.jpg");
        EXPECT_TRUE(RenderPictureToJpeg(source, target, w, h));
        TJPEGImage jpeg;
        jpeg.LoadFromFile(target);
        ASSERT_EQ((std::pair{jpeg.Width(), jpeg.Height()}), (std::pair{w, h}));
        const TBitmap pixels = jpeg.ToBitmap();
        // The gradient survives: red follows x, green follows y.
        const TColor mid = pixels.Pixel(w / 2, h / 4);
        EXPECT_NEAR(GetRValue(mid), 127, 6) << w;
        EXPECT_NEAR(GetGValue(mid), 63, 6) << w;
    }
}

TEST(Driver, RenderingAgainOnOneThreadCarriesNothingOver) {
    // One worker renders pictures of different sizes in a row with the buffers of the one
    // before: each must come out as it does on a thread of its own.
    ScratchDir dir;
    const std::string a = Photo(dir, "a.jpg", 1600, 1200), b = Picture(dir, "b.jpg", 300, 500);
    const struct {
        std::string source;
        int w, h;
    } jobs[] = {{a, 793, 595}, {b, 595, 793}, {a, 200, 150}, {b, 300, 500}, {a, 1600, 1200}};
    std::vector<std::vector<std::uint8_t>> alone;
    for (const auto& job : jobs)
        std::thread([&] {
            alone.push_back(RenderPictureJpegBytes(job.source, job.w, job.h));
        }).join();
    for (std::size_t i = 0; i < std::size(jobs); ++i)
        EXPECT_EQ(RenderPictureJpegBytes(jobs[i].source, jobs[i].w, jobs[i].h), alone[i]) << i;
}

TEST(Driver, FastRenderingStaysCloseToTheExactDecoding) {
    // The fast DCT and chroma upsampling, and decoding at the nearest eighth of the size,
    // against the exact decoding at a halving, resizing and encoding of the same picture
    // at the same quality.
    ScratchDir dir;
    const std::string source = Photo(dir, "photo.jpg", 1600, 1200);
    for (auto [w, h, scale] :
         {std::tuple{400, 300, 4u}, std::tuple{793, 595, 2u}, std::tuple{1122, 841, 1u}}) {
        TJPEGImage original;
        original.LoadFromFile(source);
        TJPEGImage exact;
        // Encoding the reference at the render quality leaves decoding and resampling as the only
        // differences being measured.
        exact.CompressionQuality = RenderJpegQuality;
        exact.Assign(ResampleBitmap(original.ToBitmap(scale), w, h));
        const TBitmap reference = exact.ToBitmap();
        const TBitmap fast = Decoded(RenderPictureJpegBytes(source, w, h));
        ASSERT_EQ((std::pair{fast.Width(), fast.Height()}), (std::pair{w, h}));
        // 38 dB allows a mean squared error of up to about 65025 / 6310, roughly 10.3, about 3.2
        // levels root-mean-square per byte.
        EXPECT_GT(Psnr(fast, reference), 38.0) << w;
    }
}
