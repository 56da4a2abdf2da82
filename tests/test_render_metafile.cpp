// Metafile pictures as bitmaps: an EMF or WMF file, converted onto a page and rasterised,
// stretched onto any size, from several threads at once; and the errors that name the file.

#include "render/MetafilePicture.h"

#include "pdf/metafile/WmfFormat.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WmfBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace folianth;
using namespace folianth::test;

namespace {

constexpr TColor kRed = RGBColor(255, 0, 0), kBlue = RGBColor(0, 0, 255),
                 kGreen = RGBColor(0, 255, 0), kWhite = RGBColor(255, 255, 255);

// Every picture below: the left half in one colour, the top right quarter in another,
// the bottom right quarter left undrawn.
struct MetafileCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Bytes;
    TColor Left, TopRight;
};

// 40 x 30 pixels recorded on our canvas; the frame is the metafile's whole size.
std::vector<std::uint8_t> RecordedEmf() {
    TMetafile metafile(40, 30);
    {
        TMetafileCanvas c(metafile);
        c.SelectObject(TMetafileCanvas::StockObject(emf::NULL_PEN));
        c.SelectObject(c.CreateSolidBrush(0x0000FF));
        c.Rectangle(0, 0, 21, 31); // the null pen's box ends one unit in
        c.SelectObject(c.CreateSolidBrush(0xFF0000));
        c.Rectangle(20, 0, 41, 16);
    }
    return metafile.Bytes();
}

// The same drawing in Windows metafile records: a green and a blue solid brush, no pen,
// on a 1000 x 500 window.
test::TWmfBuilder WmfDrawing(bool windowRecords) {
    using namespace folianth::wmf;
    test::TWmfBuilder b;
    if (windowRecords) {
        b.Record(META_SETWINDOWORG, {0, 0});
        b.Record(META_SETWINDOWEXT, {500, 1000}); // y, x
    }
    b.Record(META_CREATEPENINDIRECT, test::TWmfParams({emf::PS_NULL, 0, 0}).L(0))
        .Record(META_SELECTOBJECT, {0})
        .Record(META_CREATEBRUSHINDIRECT, test::TWmfParams({emf::BS_SOLID}).L(0x00FF00).W(0))
        .Record(META_SELECTOBJECT, {1})
        .Record(META_RECTANGLE, {501, 501, 0, 0}) // bottom, right, top, left
        .Record(META_CREATEBRUSHINDIRECT, test::TWmfParams({emf::BS_SOLID}).L(0xFF0000).W(0))
        .Record(META_SELECTOBJECT, {2})
        .Record(META_RECTANGLE, {251, 1001, 0, 500});
    return b;
}

std::vector<MetafileCase> Cases() {
    return {
        {"EMF recorded on our canvas", RecordedEmf, kRed, kBlue},
        {"placeable WMF", [] { return WmfDrawing(false).Placeable(0, 0, 1000, 500, 1000); }, kGreen,
         kBlue},
        {"plain WMF sized by its window", [] { return WmfDrawing(true).Plain(); }, kGreen, kBlue},
    };
}

// Pixels well inside each region, away from the smoothed edges.
void ExpectRegions(const TBitmap& bmp, const MetafileCase& c) {
    const int w = bmp.Width(), h = bmp.Height();
    EXPECT_EQ(bmp.Pixel(w / 4, h / 2), c.Left);
    EXPECT_EQ(bmp.Pixel(w / 4, h / 8), c.Left);
    EXPECT_EQ(bmp.Pixel(3 * w / 4, h / 4), c.TopRight);
    EXPECT_EQ(bmp.Pixel(7 * w / 8, h / 8), c.TopRight);
    EXPECT_EQ(bmp.Pixel(3 * w / 4, 3 * h / 4), kWhite);
    EXPECT_EQ(bmp.Pixel(w - 2, h - 2), kWhite);
}

TEST(MetafilePicture, TheFrameIsStretchedOntoTheBitmap) {
    ScratchDir scratch;
    for (const MetafileCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const std::string file = scratch.Path("picture.emf");
        WriteFile(file, c.Bytes());
        // Its own proportions, twice its size, and squeezed the other way.
        for (const auto& [w, h] : {std::pair{80, 60}, std::pair{160, 80}, std::pair{30, 90}}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const TBitmap bmp = RenderMetafileBitmap(file, w, h);
            ASSERT_EQ(bmp.Width(), w);
            ASSERT_EQ(bmp.Height(), h);
            ASSERT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
            ExpectRegions(bmp, c);
        }
    }
}

// The driver renders pictures on several threads: nothing may be shared between them.
TEST(MetafilePicture, ThreadsRenderAlike) {
    ScratchDir scratch;
    const std::string emfFile = scratch.Path("a.emf"), wmfFile = scratch.Path("b.wmf");
    WriteFile(emfFile, RecordedEmf());
    WriteFile(wmfFile, WmfDrawing(false).Placeable(0, 0, 1000, 500, 1000));
    const TBitmap emf = RenderMetafileBitmap(emfFile, 200, 150);
    const TBitmap wmf = RenderMetafileBitmap(wmfFile, 200, 100);
    std::vector<TBitmap> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] = i % 2 ? RenderMetafileBitmap(wmfFile, 200, 100)
                               : RenderMetafileBitmap(emfFile, 200, 150);
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const TBitmap& expected = i % 2 ? wmf : emf;
        ASSERT_EQ(results[i].Height(), expected.Height());
        for (int y = 0; y < expected.Height(); ++y)
            ASSERT_EQ(
                0, std::memcmp(results[i].ScanLine(y), expected.ScanLine(y), expected.RowBytes()))
                << "thread " << i << " row " << y;
    }
}

TEST(MetafilePicture, ErrorsNameTheFile) {
    ScratchDir scratch;
    const std::string notMetafile = scratch.Path("text.emf");
    WriteFile(notMetafile, std::string("no metafile at all, only some text"));
    try {
        RenderMetafileBitmap(notMetafile, 10, 10);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find(notMetafile), std::string::npos) << e.what();
    }
    const std::string missing = scratch.Path("missing.wmf");
    try {
        RenderMetafileBitmap(missing, 10, 10);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
}

// The converter draws on a page of a document that writes nowhere: nothing appears in the
// temporary folder.
TEST(MetafilePicture, LeavesNoFileBehind) {
    ScratchDir input, temporary;
    const std::string file = input.Path("a.emf");
    WriteFile(file, RecordedEmf());
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", temporary.Dir().c_str(), 1);
    RenderMetafileBitmap(file, 20, 20);
    before ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Dir()));
}

} // namespace
