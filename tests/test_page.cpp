/*
 * Exercises a PDF page inside a document that is already running. It covers predefined and custom
 * sizes, the resolution that scales page units, and the lock that the first coordinate conversion
 * puts on the geometry. It checks the content lines that showing images, saving graphics state and
 * opening text objects produce. It also checks the objects a finished file holds for flate
 * content, shared images and watermark templates. Most tests use the Running fixture, which
 * registers one image so that index 0 is valid, and end by finishing the document and validating
 * the file.
 */
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

using namespace folianth;
using namespace folianth::test;

namespace {

using Lines = std::vector<std::string>;

// A running document with one small image, for page operations.

// A running document with one small image, for page operations.
struct Running : RunningDocument {
    // At the default of 72, page units equal points. The image is registered before any drawing,
    // so each test can show image 0, written as Im0.
    explicit Running(int resolution = 72) : RunningDocument(resolution) {
        TBitmap bmp(4, 2, TPixelFormat::pf24bit);
        doc.AddImageFromBitmap(bmp, icFlate);
    }
};

} // namespace

TEST(Page, PredefinedSizesAndOrientation) {
    Running r;
    // Portrait width and height in points for each predefined size. Orientation is forced back to
    // portrait before each size is set, so each pair reads as width then height.
    const struct {
        TPDFPageSize size;
        int w, h;
    } sizes[] = {{psLetter, 612, 792},     {psA4, 595, 842},
                 {psA3, 842, 1190},        {psLegal, 612, 1008},
                 {psB5, 516, 728},         {psC5, 459, 649},
                 {ps8x11, 595, 792},       {psB4, 728, 1031},
                 {psA5, 419, 595},         {psFolio, 612, 936},
                 {psExecutive, 522, 756},  {psB4Envelope, 728, 1031},
                 {psB5Envelope, 499, 708}, {psC6Envelope, 323, 459},
                 {psDLEnvelope, 312, 623}, {psMonarchEnvelope, 279, 540},
                 {psEnvelope9, 279, 639},  {psEnvelope10, 297, 684},
                 {psEnvelope11, 324, 747}};
    TPDFPage& p = r.page();
    for (const auto& s : sizes) {
        p.SetOrientation(poPortrait);
        p.SetSize(s.size);
        EXPECT_EQ((std::pair{p.WidthPt(), p.HeightPt()}), (std::pair{s.w, s.h})) << s.size;
    }
    p.SetSize(psA4);
    p.SetOrientation(poLandscape);
    // Landscape, set between two sizes, carries over to the next size: A3 then comes out 1190 wide
    // and 842 high.
    p.SetSize(psA3);
    EXPECT_EQ((std::pair{p.Width(), p.Height()}), (std::pair{1190, 842}));
    p.SetSize(25); // unknown sizes are only stored
    // Setting 25 leaves the landscape A3 dimensions in place, while Size() still reports 25.
    EXPECT_EQ((std::pair{
                  p.Width(),
                  p.Height(),
              }),
              (std::pair{1190, 842}));
    EXPECT_EQ(p.Size(), 25);
}

TEST(Page, ResolutionScalesPageUnits) {
    Running r(96);
    TPDFPage& p = r.page();
    EXPECT_EQ(p.Width(), 793); // 595 points at 96 per inch
    // Setting 800 units converts back to points, 800 x 72 / 96 = 600, and marks the size as
    // custom.
    p.SetWidth(800);
    EXPECT_EQ(p.WidthPt(), 600);
    EXPECT_EQ(p.Width(), 800);
    EXPECT_EQ(p.Size(), psCustom);
    p.SetSize(psA4);
    // Back on A4, 595 is now read in 96ths of an inch: 595 x 72 / 96 = 446.25, kept as 446.
    p.SetWidth(595);
    EXPECT_EQ(p.WidthPt(), 446);
    // ToPdfY converts units and flips the axis: 96 units down is one inch, 72 points below the top
    // at 842.
    EXPECT_DOUBLE_EQ(p.ToPdfY(96), 842 - 72);
}

TEST(Page, FirstCoordinateConversionLocksTheGeometry) {
    Running r;
    TPDFPage& p = r.page();
    EXPECT_EQ(p.Width(), 595);
    EXPECT_EQ(p.Height(), 842);
    // A fresh page's content holds only its own opening q.
    EXPECT_EQ(p.ContentLines(), Lines{"q"});
    p.ShowImage(0, 10, 10, 0, 100, 0); // nothing shown, nothing locked
    p.SetRotate(1);
    p.SetSize(psA4);
    // Rotation and setting A4 again are accepted before this point. ToPdfX(1) is the first
    // conversion, after which the size setters below are refused.
    p.ToPdfX(1);
    // Unary plus turns each captureless lambda into a plain function pointer, so the list has one
    // element type. Every setter must throw "Page in progress".
    for (auto op : {+[](TPDFPage& q) { q.SetSize(psA3); }, +[](TPDFPage& q) { q.SetWidth(10); },
                    +[](TPDFPage& q) { q.SetHeight(10); },
                    +[](TPDFPage& q) { q.SetOrientation(poLandscape); }})
        EXPECT_EQ(MessageOf([&] { op(p); }), "Page in progress");
    p.SetRotate(1); // still allowed
    const std::string path = r.Finish();
    // The MediaBox keeps the A4 portrait size, and rotation 1 is written as /Rotate 90.
    EXPECT_NE(ReadFile(path).find("/MediaBox [0 0 595 842]\r\n/Rotate 90\r\n>>"),
              std::string::npos);
    EXPECT_TRUE(ValidPdf(path));
}

TEST(Page, ShowImageLines) {
    Running r;
    TPDFPage& p = r.page();
    // Each call wraps its drawing in q/Q: a translation to the image's lower-left corner, then a
    // scale to its size. Here y 732 is 842 - 10 - 100.
    p.ShowImage(0, 10, 10, 200, 100, 0);
    // Angle 90 adds the rotation matrix 0 1 -1 0 between the translation and the scale.
    p.ShowImage(0, 10, 10, 200, 100, 90);
    EXPECT_EQ(p.ContentLines(), (Lines{"q", "q", "1 0 0 1 10 732 cm", "200 0 0 100 0 0 cm",
                                       "/Im0 Do", "Q", "q", "1 0 0 1 10 732 cm", "0 1 -1 0 0 0 cm",
                                       "200 0 0 100 0 0 cm", "/Im0 Do", "Q"}));
    // Index 1 is past the only registered image, and the raw form refuses -1 as well.
    EXPECT_EQ(MessageOf([&] { p.ShowImage(1, 0, 0, 5, 5, 0); }), "Out of range");
    EXPECT_EQ(MessageOf([&] { p.RawShowImage(-1, 0, 0, 5, 5, 0); }), "Out of range");
    EXPECT_EQ(p.ContentLines().size(), 12u); // the refused calls wrote no "q"
    const std::string path = r.Finish();
    EXPECT_TRUE(ValidPdf(path));
}

TEST(Page, GraphicsStateAndTextBrackets) {
    Running r;
    TPDFPage& p = r.page();
    p.GStateRestore(); // the page's own "q" stays
    // A second BeginText while a text object is open adds nothing, so only one BT comes before the
    // save.
    p.BeginText();
    p.BeginText();
    p.GStateSave(); // closes the text object first
    p.BeginText();
    // The first restore ends the open text object and pops the save. The second finds only the
    // page's own q and leaves it, so the depth stays 1.
    p.GStateRestore();
    p.GStateRestore();
    EXPECT_EQ(p.ContentLines(), (Lines{"q", "BT", "ET", "q", "BT", "ET", "Q"}));
    EXPECT_EQ(p.GStateDepth(), 1);
    p.GStateSave();
    p.GStateSave();
    p.BeginText();
    const std::string path = r.Finish();
    const std::string pdf = ReadFile(path);
    // Saving closes the text object and every open "q", the page's own included.
    EXPECT_NE(
        pdf.find("stream\r\nq\r\nBT\r\nET\r\nq\r\nBT\r\nET\r\nQ\r\nq\r\nq\r\nBT\r\nET\r\nQ\r\n"
                 "Q\r\nQ\r\n\r\nendstream"),
        std::string::npos);
    EXPECT_TRUE(ValidPdf(path));
}

TEST(Page, FlateContentStreamsInflateToTheLines) {
    Running r;
    // Compression is set before finishing, so the content stream is written deflated.
    r.doc.SetCompression(ctFlate);
    r.page().ShowImage(0, 0, 0, 100, 50, 0);
    const std::string path = r.Finish();
    const std::string pdf = ReadFile(path);
    // Objects: page tree 1, page 2, information 3, image 4, resources 5, content 6.
    EXPECT_NE(pdf.find("6 0 obj\r\n<</Length "), std::string::npos);
    // The inflated stream holds the same lines ended by CR LF. The translation's y is 842 - 0 - 50
    // = 792.
    EXPECT_EQ(Inflate(StreamWithKey(pdf, "6 0 obj")),
              "q\r\nq\r\n1 0 0 1 0 792 cm\r\n100 0 0 50 0 0 cm\r\n/Im0 Do\r\nQ\r\nQ\r\n");
    EXPECT_TRUE(ValidPdf(path));
}

TEST(Page, ImagesSharedByPagesAreWrittenOnceAndNamedInResources) {
    ScratchDir scratch;
    const std::string path = scratch.Path("shared.pdf");
    // Built by hand so three images can be registered. Im0 and Im2 come from the same colour
    // bitmap, and Im1 is a one-bit fax image.
    TPDFDocument doc;
    doc.SetFileName(path);
    doc.BeginDoc();
    TBitmap grey(3, 3, TPixelFormat::pf1bit);
    TBitmap colour(3, 3, TPixelFormat::pf24bit);
    doc.AddImageFromBitmap(colour, icFlate);
    doc.AddImageFromBitmap(grey, icFaxG4);
    doc.AddImageFromBitmap(colour, icFlate);
    // Page one shows Im2 then Im1, and page two shows Im2 alone. The shared Im2 must be written
    // once and referenced by both resource dictionaries.
    doc.CurrentPage()->ShowImage(2, 0, 0, 10, 10, 0);
    doc.CurrentPage()->ShowImage(1, 0, 0, 10, 10, 0);
    doc.NewPage();
    doc.CurrentPage()->ShowImage(2, 0, 0, 10, 10, 0);
    doc.EndDoc();
    const std::string pdf = ReadFile(path);
    // Objects: page tree 1, pages 2 and 3, information 4; page 1 writes Im2 (5) and Im1
    // (6) first, in the order it showed them; they keep their registry names.
    EXPECT_NE(pdf.find("<< /ProcSet [/PDF /ImageB /ImageC ]\r\n /XObject <<\r\n/Im2 5 0 R\r\n"
                       "/Im1 6 0 R\r\n>>\r\n>>"),
              std::string::npos);
    // The second page lists only ImageC, since it shows just the colour image.
    EXPECT_NE(pdf.find("<< /ProcSet [/PDF /ImageC ]\r\n /XObject <<\r\n/Im2 5 0 R\r\n>>"),
              std::string::npos);
    std::size_t images = 0;
    // Counts image dictionaries, moving one byte past each match before searching again.
    for (std::size_t at = 0; (at = pdf.find("/Subtype /Image", at)) != std::string::npos; ++at)
        ++images;
    EXPECT_EQ(images, 3u); // Im0 is written at the end although no page shows it
    EXPECT_TRUE(ValidPdf(path));
}

TEST(Page, WatermarkTemplatesAreFormXObjects) {
    Running r;
    // The added watermark is a page whose drawing and matrix are written as a form XObject rather
    // than as a page.
    TPDFPage& mark = r.doc.Watermarks().Add();
    mark.ShowImage(0, 0, 0, 20, 20, 0);
    // The matrix halves the template and moves it by 10, 20, while the bounding box stays the full
    // A4 page.
    mark.Matrix() = {0.5, 0, 0, 0.5, 10, 20};
    const std::string path = r.Finish();
    const std::string pdf = ReadFile(path);
    // Objects: page tree 1, page 2, template 3, information 4, image 5, resources 6.
    EXPECT_NE(pdf.find("3 0 obj\r\n<</Type /XObject\r\n/Subtype /Form\r\n/Resources 6 0 R\r\n"
                       "/Matrix [0.5 0 0 0.5 10 20 ]\r\n/BBox [0 0 595 842]\r\n/Length "),
              std::string::npos);
    EXPECT_TRUE(ValidPdf(path));
}
