// The page's drawing canvas: its size on the reference device, its lifecycle, and where the
// converted drawing goes in the page's content.

#include "pdf/pdfResources.h"
#include "platform/EmfFormat.h"
#include "platform/Metafile.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

using namespace folianth;
using namespace folianth::test;

namespace {

// Puts a newline after every line, so an empty line shows up as the "\n\n" searched for below.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

} // namespace

TEST(PageCanvas, SizedFromTheReferenceDeviceAndResizedWithThePage) {
    RunningDocument r;
    ASSERT_NE(r.page().Canvas(), nullptr);
    EXPECT_EQ(r.page().Metafile()->Width(), 793);   // 595 x 96 / 72 = 793.3
    EXPECT_EQ(r.page().Metafile()->Height(), 1123); // 842 x 96 / 72 = 1122.7
    r.page().SetSize(psA3);
    EXPECT_EQ(r.page().Metafile()->Width(), 1123);
    EXPECT_EQ(r.page().Metafile()->Height(), 1587); // 1190 x 96 / 72 = 1586.7
    r.page().SetOrientation(poLandscape);           // orientation alone leaves the metafile
    EXPECT_EQ(r.page().Metafile()->Width(), 1123);
    // 100 points become 100 x 96 / 72 = 133.3, kept as 133 device pixels.
    r.page().SetWidth(100);
    EXPECT_EQ(r.page().Metafile()->Width(), 133);
    ASSERT_NE(r.page().Canvas(), nullptr);
    // A canvas exists from the start, so creating another is refused. The page that NewPage makes
    // current also starts with one.
    EXPECT_EQ(MessageOf([&] { r.page().CreateCanvas(); }), pdfResources::SCanvasAlreadyCreated);
    r.doc.NewPage();
    EXPECT_EQ(MessageOf([&] { r.page().CreateCanvas(); }), pdfResources::SCanvasAlreadyCreated);
    r.page().CloseCanvas();
    EXPECT_EQ(r.page().Canvas(), nullptr);
    r.page().CreateCanvas(); // again after closing
    EXPECT_NE(r.page().Canvas(), nullptr);
    EXPECT_TRUE(ValidPdf(r.Finish()));
}

TEST(PageCanvas, NothingDrawnAddsNothing) {
    RunningDocument with, without;
    // FreeCanvas removes this page's canvas, so its content can be compared with that of a page
    // whose canvas is closed unused.
    without.page().FreeCanvas();
    for (RunningDocument* r : {&with, &without}) {
        r->page().SetActiveFont("Helvetica", {}, 12, 0);
        r->page().TextOut(10, 10, 0, "x");
        // State records alone draw nothing either.
        if (TMetafileCanvas* c = r->page().Canvas()) c->SetTextColor(0x0000FF);
        r->page().CloseCanvas();
    }
    // Closing a canvas with nothing drawn must add no content lines at all.
    EXPECT_EQ(with.page().ContentLines(), without.page().ContentLines());
    EXPECT_TRUE(ValidPdf(with.Finish()));
}

TEST(PageCanvas, TheDrawingGoesUnderneathThePagesOwnContent) {
    RunningDocument r;
    TPDFPage& page = r.page();
    TMetafileCanvas& canvas = *page.Canvas();
    // The brush must reach the content as the fill 1 0 0 rg, and the null pen leaves the rectangle
    // unstroked.
    canvas.SelectObject(canvas.CreateSolidBrush(0x0000FF)); // red
    canvas.SelectObject(TMetafileCanvas::StockObject(emf::NULL_PEN));
    canvas.Rectangle(96, 96, 192, 192); // one inch from the corner, an inch wide
    page.SetActiveFont("Helvetica", {}, 12, 0);
    page.TextOut(300, 300, 0, "on top");
    page.CloseCanvas();
    const std::vector<std::string> lines = page.ContentLines();
    const std::string content = Joined(lines);
    // The converted drawing ends with an empty line, and the page's own content follows, starting
    // with its q.
    const std::size_t blank = content.find("\n\nq\n");
    ASSERT_NE(blank, std::string::npos) << content;
    EXPECT_LT(content.find(" re"), blank) << content;                      // the drawing first
    EXPECT_GT(content.find("(on top) Tj"), blank) << content;              // then the page's own
    EXPECT_LT(content.find("1 0 0 rg\n"), content.find(" re")) << content; // red fill
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    // At 72 dpi the 96 dpi canvas scales by 3/4: the rectangle 96..192 covers 72..144, so 108 is
    // inside while 60 and 150 fall outside.
    const Raster shown = RenderPage(pdf, 1, 72, r.scratch);
    EXPECT_EQ(shown.At(108, 108), RGBColor(255, 0, 0)); // inside, at 72 dpi
    EXPECT_EQ(shown.At(60, 60), RGBColor(255, 255, 255));
    EXPECT_EQ(shown.At(150, 150), RGBColor(255, 255, 255));
}
