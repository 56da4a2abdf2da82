// The page rasteriser as a second opinion: pages our library writes, drawn by it and by
// poppler (pdftoppm), must show the same picture channel by channel; what our library
// never writes is refused by name.

#include "render/PageRasteriser.h"
#include "render/RenderError.h"

#include "pdf/images/PDFImage.h"
#include "platform/EmfFormat.h"
#include "platform/JpegImage.h"
#include "platform/Metafile.h"
#include "tests/support/ImageSimilarity.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

using namespace folianth;
using namespace folianth::test;

namespace {

// The largest ink difference (percent, per colour channel) between our rendering and
// poppler's of the same page at 144 dpi: the fixtures' threshold for the same drawing
// (see ImageSimilarity.h). Measured on the cases below: 0.4 to 2.8 for shapes, clips,
// dashes and images, 0.9 to 4.5 for text (thin outlined glyphs and underlines smoothed a
// little differently). Wrong drawings score far above it: the clip dropped 73, dashes
// drawn solid 28.
constexpr double kAgreement = kSameDrawingTolerance;

// Both renderers draw at 144 dpi, which is twice the 72 points per inch of the page sizes, so a
// page of 220 x 160 points becomes 440 x 320 pixels.
constexpr int kDpi = 144;

// One page to draw and compare. It holds the page size in points, a drawing function that gets the
// document (image cases add their pictures to it) as well as the page, and the value given to
// SetRotate. The test treats an odd Rotate as a quarter turn and swaps width and height for it.
struct PageCase {
    const char* Name;
    int WidthPt, HeightPt;
    std::function<void(TPDFDocument&, TPDFPage&)> Draw;
    int Rotate = 0;
};

// --- pictures for the image cases --------------------------------------------------------------

// A 24-bit bitmap: a colour ramp across, a black cross, and (banded) a darker band every 8
// rows; bands are left out of pictures shown reduced, where they would only measure how
// two box filters differ.
TBitmap ColourBitmap(int width, int height, bool banded = true) {
    // Red rises with x and blue falls with y. With width 12, pixel x = 6 gets red 255 * 6 / 12 =
    // 127.
    TBitmap bmp(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cross is one pixel wide, at the middle column and the middle row, so it tests
            // where each renderer samples the picture.
            const bool cross = x == width / 2 || y == height / 2;
            // Rows 8-15, 24-31 and so on are banded and get green 140 instead of 200; an unbanded
            // bitmap keeps green 200 everywhere.
            const int band = banded && (y / 8) % 2 ? 60 : 0;
            bmp.SetPixel(x, y,
                         cross ? RGBColor(0, 0, 0)
                               : RGBColor(std::uint8_t(255 * x / width),
                                          std::uint8_t(std::max(0, 200 - band)),
                                          std::uint8_t(255 - 255 * y / height)));
        }
    return bmp;
}

// A 24-bit colour ramp along the longer side, the same across the other: which samples of a
// very long picture are drawn shows, and nothing depends on how the short side is smoothed.
TBitmap RampBitmap(int width, int height) {
    TBitmap bmp(width, height, TPixelFormat::pf24bit);
    // The ramp runs along the longer side. With length 40000, sample 20000 gets level 127 and the
    // last sample gets 254, so 255 is never reached.
    const int length = std::max(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int along = width >= height ? x : y;
            const auto level = std::uint8_t(255 * std::int64_t(along) / length);
            // Blue is the complement of red, so both ends of the ramp differ in two channels.
            bmp.SetPixel(x, y, RGBColor(level, 120, std::uint8_t(255 - level)));
        }
    return bmp;
}

// A 1-bit checkerboard of 4-pixel squares with a solid black border row.
TBitmap CheckerBitmap(int width, int height, bool swapPalette) {
    // The pixels below are given by colour, not by palette index, so a swapped palette changes
    // only which index stands for black. The picture is meant to look the same either way.
    TBitmap bmp(width, height, TPixelFormat::pf1bit);
    if (swapPalette) {
        bmp.SetPaletteEntry(0, RGBColor(255, 255, 255));
        bmp.SetPaletteEntry(1, RGBColor(0, 0, 0));
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row 0 is black, and so is every 4 x 4 square whose column block plus row block is
            // even. For example, x = 9, y = 2 gives 2 + 0, which is black, and x = 5, y = 2 gives
            // 1 + 0, which is white.
            const bool black = y == 0 || ((x / 4) + (y / 4)) % 2 == 0;
            bmp.SetPixel(x, y, black ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255));
        }
    return bmp;
}

TJPEGImage Jpeg(JpegKind kind, int width, int height) {
    // Grey has one channel and RGB has three; any other kind gets four.
    const int channels = kind == JpegKind::Gray ? 1 : kind == JpegKind::RGB ? 3 : 4;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(std::uint8_t((x * 255 / width + c * 80 + y * 3) % 256));
    // The samples are encoded as a real JPEG file first and then loaded from its bytes, so the
    // image goes through the decoder just as a file would.
    const std::string bytes = MakeJpeg(width, height, kind, samples);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return jpeg;
}

// A coloured background under the transparent parts of a picture.
void Background(TPDFPage& page, int left, int top, int right, int bottom) {
    // A green fill that stands out from white, so any transparency error shows in all three
    // channels.
    page.SetRGBFillColor(0.2, 0.6, 0.3);
    page.Rectangle(left, top, right, bottom);
    page.Fill();
}

// --- the pages ---------------------------------------------------------------------------------

void Star(TPDFPage& page, double cx, double cy, double r) {
    for (int i = 0; i < 5; ++i) {
        // The points step by 144 degrees from -90 degrees, so joining them draws a self-crossing
        // pentagram. Under the nonzero rule its centre is filled; under even-odd it is left empty.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        // Only the first point starts the path; the other four extend it, and ClosePath adds the
        // fifth edge.
        i == 0 ? page.MoveTo(x, y) : page.LineTo(x, y);
    }
    page.ClosePath();
}

// Each case is drawn once on a fresh page. The same page is then rendered by the rasteriser and,
// after it is written out, by poppler.
std::vector<PageCase> Pages() {
    return {
        {"shapes, caps and joins", 220, 160,
         [](TPDFDocument&, TPDFPage& p) {
             p.SetRGBFillColor(0.9, 0.2, 0.1);
             p.Rectangle(10, 10, 80, 50);
             p.Fill();
             p.SetRGBStrokeColor(0.1, 0.1, 0.8);
             p.SetLineWidth(8);
             // Line joins 0, 1 and 2, each on its own V-shaped stroke. The 8-unit width makes the
             // corners wide enough to tell apart.
             for (int join = 0; join < 3; ++join) {
                 p.SetLineJoin(std::uint8_t(join));
                 p.MoveTo(100 + join * 40, 50);
                 p.LineTo(115 + join * 40, 15);
                 p.LineTo(130 + join * 40, 50);
                 p.Stroke();
             }
             p.SetLineWidth(10);
             // Line caps 0, 1 and 2 on three parallel strokes 18 units apart. The 10-unit width
             // makes the ends differ visibly.
             for (int cap = 0; cap < 3; ++cap) {
                 p.SetLineCap(std::uint8_t(cap));
                 p.MoveTo(20, 75 + cap * 18);
                 p.LineTo(80, 75 + cap * 18);
                 p.Stroke();
             }
             p.SetLineWidth(3);
             p.SetRGBFillColor(1, 0.8, 0);
             p.SetRGBStrokeColor(0, 0, 0);
             p.Ellipse(100, 70, 200, 120);
             p.FillAndStroke();
             p.RoundRect(100, 125, 160, 155, 20, 12);
             p.Stroke();
             // A pie inside the box 165,120 to 215,158, bounded by the radii toward the two points
             // that follow. It is filled purple and outlined black.
             p.Pie(165, 120, 215, 158, 215, 139, 190, 120);
             p.SetRGBFillColor(0.5, 0, 0.5);
             p.FillAndStroke();
             p.SetLineWidth(0); // the thinnest line: one device pixel
             p.MoveTo(10, 150);
             p.LineTo(90, 130);
             p.Stroke();
         }},
        {"fill rules", 200, 100,
         [](TPDFDocument&, TPDFPage& p) {
             p.SetRGBFillColor(0.1, 0.4, 0.9);
             // The same star filled twice: nonzero on the left, even-odd on the right.
             Star(p, 50, 50, 45);
             p.Fill();
             Star(p, 150, 50, 45);
             p.EoFill();
             p.SetRGBStrokeColor(0.8, 0, 0);
             p.SetLineWidth(2);
             p.Rectangle(110, 70, 190, 95);
             // A rectangle nested inside the first. Even-odd filling leaves a frame with a hole,
             // and the stroke outlines both rectangles.
             p.Rectangle(130, 78, 170, 88);
             p.EoFillAndStroke();
         }},
        {"clips, nested states and matrices", 200, 160,
         [](TPDFDocument&, TPDFPage& p) {
             // The outer state clips to the ellipse and the inner state narrows it further to the
             // strip x 40 to 70. The black fill may show only where both clips overlap.
             p.GStateSave();
             p.Ellipse(10, 10, 110, 90);
             p.Clip();
             // Ends the path, so the clip outline is not filled or stroked by the next painting
             // operator.
             p.NewPath();
             p.SetRGBFillColor(0.9, 0.1, 0.1);
             p.Rectangle(0, 40, 200, 160);
             p.Fill();
             p.GStateSave();
             p.Rectangle(40, 0, 70, 160);
             p.Clip();
             p.NewPath();
             p.SetRGBFillColor(0, 0, 0);
             p.Rectangle(0, 0, 200, 160);
             p.Fill();
             p.GStateRestore();
             // Both restores are needed before the frame. Otherwise the ellipse clip would still
             // cut the green fill.
             p.GStateRestore();
             // An even-odd clip: a frame.
             p.GStateSave();
             p.Rectangle(120, 10, 190, 80);
             p.Rectangle(135, 25, 175, 65);
             // Written as raw content: an even-odd clip followed by an empty path end. The clip
             // becomes the ring between the two rectangles, so the green fill shows only as a
             // frame.
             p.AppendLine("W* n");
             p.SetRGBFillColor(0.1, 0.6, 0.1);
             p.Rectangle(110, 0, 200, 90);
             p.Fill();
             p.GStateRestore();
             // Rotated, scaled and skewed squares, each in its own state.
             for (int i = 0; i < 3; ++i) {
                 p.GStateSave();
                 p.RawTranslate(40 + i * 60, 35);
                 const double a = (20 + 25 * i) * M_PI / 180;
                 // A rotation by 20, 45 and 70 degrees for i = 0, 1 and 2. A shear of 0.3 * i is
                 // added to the third matrix entry, so the second and third squares are also
                 // skewed.
                 p.RawConcat(std::cos(a), std::sin(a), -std::sin(a) + 0.3 * i, std::cos(a), 0, 0);
                 p.SetRGBFillColor(0.2 * i, 0.3, 0.8);
                 p.RawRectangle(-15, -15, 30, 20);
                 p.Fill();
                 p.GStateRestore();
             }
             // Every save above has had its restore, so this band is drawn with no clip and the
             // identity matrix.
             p.SetRGBFillColor(0.5, 0.5, 0.5); // after the states: nothing clips any more
             p.Rectangle(5, 140, 195, 155);
             p.Fill();
         }},
        {"dashes", 200, 100,
         [](TPDFDocument&, TPDFPage& p) {
             p.SetRGBStrokeColor(0, 0, 0);
             // Dash arrays with their phases, written in PDF syntax. The phase 1 and phase 6
             // patterns start partway into their first dash.
             const char* const dashes[] = {"[6 3] 0", "[2 2 8 2] 1", "[12] 6", "[1 4] 0"};
             for (int i = 0; i < 4; ++i) {
                 p.SetLineWidth(2 + i);
                 // Only the last line gets round caps, which turn its 1-unit dashes into dots.
                 p.SetLineCap(i == 3 ? 1 : 0);
                 p.SetDash(dashes[i]);
                 p.MoveTo(10, 15 + i * 20);
                 p.LineTo(190, 15 + i * 20);
                 p.Stroke();
             }
             // Clears the pattern, so the final line is drawn solid.
             p.NoDash();
             p.SetLineWidth(1);
             p.MoveTo(10, 95);
             p.LineTo(190, 95);
             p.Stroke();
         }},
        {"a turned page", 200, 120,
         [](TPDFDocument&, TPDFPage& p) {
             // Rotate 1 is a quarter turn, so this 200 x 120 point page is compared at 240 x 400
             // pixels.
             p.SetRGBFillColor(0.9, 0.3, 0);
             p.Rectangle(10, 10, 60, 110);
             p.Fill();
             p.SetRGBFillColor(0, 0.3, 0.9);
             p.Ellipse(100, 20, 190, 60);
             p.Fill();
         },
         1},
        {"standard fonts and text state", 260, 170,
         [](TPDFDocument&, TPDFPage& p) {
             p.SetActiveFont("Helvetica", {}, 16, 0);
             p.TextOut(10, 10, 0, "Helvetica: The quick fox");
             p.SetActiveFont("Times", TFontStyles{fsBold}, 16, 0);
             p.TextOut(10, 32, 0, "Times bold \xE9t\xE9 \x80 10");
             p.SetActiveFont("Courier", TFontStyles{fsItalic}, 14, 0);
             p.TextOut(10, 54, 0, "Courier oblique");
             p.SetActiveFont("Helvetica", TFontStyles{fsBold}, 14, 0);
             // Character and word spacing plus 80 percent horizontal scaling, all in force for one
             // line only. They are reset right after so that the later lines use plain text state.
             p.SetCharacterSpacing(2);
             p.SetWordSpacing(6);
             p.SetHorizontalScaling(80);
             p.TextOut(10, 76, 0, "spaced and scaled words");
             p.SetCharacterSpacing(0);
             p.SetWordSpacing(0);
             p.SetHorizontalScaling(100);
             p.SetActiveFont("Times", {}, 18, 0);
             // The last argument is the angle: this line is turned by 30 degrees.
             p.TextOut(20, 150, 30, "turned 30");
             // Rendering mode 1 outlines the glyphs with the current line width instead of filling
             // them. Mode 0 restores filled text for the last line.
             p.SetTextRenderingMode(1);
             p.SetLineWidth(0.5);
             p.TextOut(130, 110, 0, "outlined");
             p.SetTextRenderingMode(0);
             // One advance per character of "space", five in all. Each glyph is placed 14 units
             // after the previous one whatever its own width. The underline style adds a line
             // under them.
             const float advances[] = {14, 14, 14, 14, 14};
             p.SetActiveFont("Helvetica", TFontStyles{fsUnderline}, 12, 0);
             p.SpacedTextOut(130, 140, 0, "space", advances);
         }},
        {"a TrueType single-byte subset", 260, 90,
         [](TPDFDocument&, TPDFPage& p) {
             // A TrueType face that is not one of the standard fonts. Its glyphs must be embedded
             // as a subset for poppler to draw the same text.
             p.SetActiveFont("Liberation Serif", {}, 18, 0);
             p.TextOut(10, 10, 0,
                       "Gr\xFC\xDF"
                       "e aus Z\xFCrich \x80 \x97 fin");
             p.SetActiveFont("DejaVu Sans", TFontStyles{fsBold}, 14, 0);
             p.SetRGBFillColor(0.7, 0, 0);
             p.TextOut(10, 45, 0, "DejaVu bold: \xC6sop \xA9 2024");
         }},
        {"a Unicode (Type0) subset", 260, 90,
         [](TPDFDocument&, TPDFPage& p) {
             p.SetActiveFont("DejaVu Sans", {}, 16, 0);
             const std::u16string greek = u"\u03A9\u03BC\u03AD\u03B3\u03B1 and \u0416\u0443\u043A";
             // UTF-16 text is passed with its length counted in UTF-16 code units.
             p.WideTextOut(10, 10, 0, greek.data(), int(greek.size()));
             p.SetActiveFont("AR PL UMing CN", {}, 20, 0);
             const std::u16string chinese = u"\u4E2D\u6587\u5B57\u4F53 text";
             p.WideTextOut(10, 45, 0, chinese.data(), int(chinese.size()));
         }},
        // CMYK pictures are left out: poppler turns CMYK into RGB by its own approximation
        // of printing inks, not the plain complement our JPEG decoder uses.
        {"JPEG images: colour and grey", 160, 80,
         [](TPDFDocument& d, TPDFPage& p) {
             const JpegKind kinds[] = {JpegKind::RGB, JpegKind::Gray};
             for (int i = 0; i < 2; ++i) {
                 TJPEGImage jpeg = Jpeg(kinds[i], 64, 48);
                 // AddImageFromBitmap returns the image's index in the document, and ShowImage
                 // draws that index. Both pictures are stretched to 70 x 55 with no turn.
                 const int index = d.AddImageFromBitmap(jpeg, icJpeg);
                 p.ShowImage(index, 10 + i * 78, 10, 70, 55, 0);
             }
         }},
        {"Flate images: enlarged, reduced, turned", 240, 120,
         [](TPDFDocument& d, TPDFPage& p) {
             TBitmap small = ColourBitmap(12, 10);
             // 12 x 10 pixels shown at 96 x 80, an 8-fold enlargement.
             p.ShowImage(d.AddImageFromBitmap(small, icFlate), 10, 10, 96, 80, 0);
             TBitmap large = ColourBitmap(300, 200, false);
             // 300 x 200 pixels shown at 60 x 40, a 5-fold reduction. It is unbanded, as
             // ColourBitmap's comment explains.
             p.ShowImage(d.AddImageFromBitmap(large, icFlate), 120, 10, 60, 40, 0);
             TBitmap turned = ColourBitmap(40, 30);
             // The last ShowImage argument turns the picture, here by 25.
             p.ShowImage(d.AddImageFromBitmap(turned, icFlate), 150, 60, 50, 38, 25);
         }},
        {"images longer than Cairo's surfaces", 240, 120,
         [](TPDFDocument& d, TPDFPage& p) {
             // 40000 samples along one side, longer than a Cairo image surface may be. The
             // pictures must be drawn without being held whole in one surface.
             TBitmap wide = RampBitmap(40000, 2);
             p.ShowImage(d.AddImageFromBitmap(wide, icFlate), 10, 10, 220, 40, 0);
             TBitmap tall = RampBitmap(2, 40000);
             p.ShowImage(d.AddImageFromBitmap(tall, icFlate), 10, 60, 220, 50, 0);
         }},
        {"images far off the page or squeezed below a pixel", 240, 70,
         [](TPDFDocument& d, TPDFPage& p) {
             TBitmap picture = ColourBitmap(40, 100);
             const int image = d.AddImageFromBitmap(picture, icFlate);
             p.ShowImage(image, 10, 10, 100, 50, 0);
             // The same image placed far outside the page and then squeezed to 0.001 in height.
             // Neither may change what is drawn, and neither may stop the page from rendering.
             p.ShowImage(image, 4e8, -3e7, 100, 50, 0);
             p.ShowImage(image, 120, 30, 100, 0.001, 0);
         }},
        {"1-bit images: Flate, fax coded, either palette", 240, 70,
         [](TPDFDocument& d, TPDFPage& p) {
             // The last case repeats Fax G4 with the palette swapped, so it differs from the
             // second case only in palette order.
             const TImageCompression kinds[] = {icFlate, icFaxG4, icFaxG3TwoD, icFaxG4};
             for (int i = 0; i < 4; ++i) {
                 TBitmap bmp = CheckerBitmap(24, 20, i == 3);
                 p.ShowImage(d.AddImageFromBitmap(bmp, kinds[i]), 10 + i * 58, 10, 48, 40, 0);
             }
         }},
        {"masks: soft mask and colour key", 200, 90,
         [](TPDFDocument& d, TPDFPage& p) {
             // The background covers y 40 to 90 and the picture covers y 10 to 70. The picture's
             // upper part lies over white and its lower part over green.
             Background(p, 0, 40, 200, 90);
             TBitmap picture = ColourBitmap(40, 30);
             const int image = d.AddImageFromBitmap(picture, icFlate);
             std::vector<std::uint8_t> alpha;
             for (int y = 0; y < 30; ++y)
                 for (int x = 0; x < 40; ++x)
                     alpha.push_back(std::uint8_t(x * 255 / 39));
             TPDFImages& images = d.Images();
             images.AddSoftMask(alpha, 40, 30);
             // Count() - 1 is the soft mask just added, and it is attached to the picture by that
             // index.
             images.Items(image).SetSoftMask(images.Count() - 1);
             p.ShowImage(image, 10, 10, 80, 60, 0);
             // White is the key: the checkerboard's white squares let the background show.
             TBitmap keyed = CheckerBitmap(20, 16, false);
             // The checkerboard is made 24-bit before both uses below, the mask and the picture
             // alike.
             keyed.ConvertTo(TPixelFormat::pf24bit);
             const int mask =
                 d.AddImageFromBitmap(keyed, icFaxG4, -1, true, RGBColor(255, 255, 255));
             // The mask's index is passed when the keyed picture itself is added.
             p.ShowImage(d.AddImageFromBitmap(keyed, icFlate, mask), 110, 10, 80, 64, 0);
         }},
        {"a metafile drawn on the page's canvas", 200, 120,
         [](TPDFDocument&, TPDFPage& p) {
             // Drawing goes through the page's metafile canvas rather than the page's own path
             // methods.
             TMetafileCanvas& c = *p.Canvas();
             c.SelectObject(c.CreatePen(emf::PS_SOLID, 3, 0x000080));
             c.SelectObject(c.CreateSolidBrush(0x00C0FF));
             c.Rectangle(10, 10, 120, 80);
             c.Ellipse(100, 40, 250, 150);
             c.MoveTo(10, 140);
             c.LineTo(250, 100);
             TLogFont font;
             // A negative LOGFONT height asks for a character height of 20 rather than a cell
             // height.
             font.Height = -20;
             font.FaceName = u"Liberation Sans";
             c.SelectObject(c.CreateFont(font));
             // A transparent background mode keeps the text from painting a box behind itself over
             // the shapes.
             c.SetBkMode(emf::TRANSPARENT);
             c.ExtTextOut(20, 90, 0, u"Canvas text");
             // The canvas is closed before the page is rendered or the document finished.
             p.CloseCanvas();
         }},
    };
}

// --- comparing
// -------------------------------------------------------------------------------------

GreyImage Channel(const std::vector<std::uint8_t>& rgb, int width, int height, int channel) {
    GreyImage g;
    g.width = width;
    g.height = height;
    g.pixels.resize(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < g.pixels.size(); ++i)
        g.pixels[i] = rgb[i * 3 + std::size_t(channel)];
    return g;
}

// The largest ink difference of the three channels.
double ChannelDifference(const std::vector<std::uint8_t>& ours, const Raster& reference) {
    double worst = 0;
    for (int c = 0; c < 3; ++c) {
        // Our buffer is read with the reference's size. The test asserts that the two sizes match
        // before this is called.
        const Similarity s = Compare(Channel(ours, reference.width, reference.height, c),
                                     Channel(reference.rgb, reference.width, reference.height, c));
        // Only the worst of red, green and blue counts, so an error in one channel alone is not
        // hidden.
        worst = std::max(worst, s.inkDifference);
    }
    return worst;
}

// Ours and poppler's side by side as a PPM in `folder`.
void DumpPair(const std::string& folder, const std::string& name,
              const std::vector<std::uint8_t>& ours, const Raster& reference) {
    // Each half-row holds width * 3 bytes; a 440-pixel page gives 1320. The image is twice the
    // page width, with our row first and poppler's second.
    const std::size_t row = std::size_t(reference.width) * 3;
    std::string ppm = "P6\n" + std::to_string(reference.width * 2) + " " +
                      std::to_string(reference.height) + "\n255\n";
    for (int y = 0; y < reference.height; ++y) {
        ppm.append(reinterpret_cast<const char*>(ours.data()) + std::size_t(y) * row, row);
        ppm.append(reinterpret_cast<const char*>(reference.rgb.data()) + std::size_t(y) * row, row);
    }
    WriteFile(folder + "/" + name + ".ppm", ppm);
}

TEST(PageRasteriser, DrawsPagesAsPopplerDoes) {
    // The faces the text and canvas cases select. Each entry names a face, two style flags and the
    // package that provides it, and the test stops if any face is absent.
    ASSERT_TRUE(FacesInstalled({{"Liberation Serif", false, false, "fonts-liberation2"},
                                {"Liberation Sans", false, false, "fonts-liberation2"},
                                {"DejaVu Sans", false, false, "fonts-dejavu-core"},
                                {"DejaVu Sans", true, false, "fonts-dejavu-core"},
                                {"AR PL UMing CN", false, false, "fonts-arphic-uming"}}));
    for (const PageCase& c : Pages()) {
        SCOPED_TRACE(c.Name);
        RunningDocument r;
        r.doc.SetAutoCreateURL(false);
        TPDFPage& page = r.page();
        page.SetWidth(c.WidthPt);
        page.SetHeight(c.HeightPt);
        page.SetRotate(std::uint8_t(c.Rotate));
        c.Draw(r.doc, page);
        // For a turned page the pixel size swaps. For example, 200 x 120 points with Rotate 1
        // gives 240 x 400 pixels.
        const bool turned = c.Rotate % 2 == 1;
        const int width = (turned ? c.HeightPt : c.WidthPt) * kDpi / 72;
        const int height = (turned ? c.WidthPt : c.HeightPt) * kDpi / 72;
        // Our rendering is taken from the page object; the finished PDF bytes are then checked by
        // qpdf and drawn by poppler.
        const std::vector<std::uint8_t> ours = RenderPageRgb(page, width, height);
        const std::string pdf = r.Finish();
        ASSERT_TRUE(QpdfCheckClean(pdf));
        // Qualified to name the test helper that draws the written PDF with poppler, not the
        // rasteriser's RenderPage.
        const Raster reference = folianth::test::RenderPage(pdf, 1, kDpi, r.scratch);
        ASSERT_EQ(reference.width, width);
        ASSERT_EQ(reference.height, height);
        // Compared against the shared same-drawing tolerance. Wrong drawings measured far above
        // it.
        EXPECT_LE(ChannelDifference(ours, reference), kAgreement);
        // Setting FOLIANTH_RENDER_DUMP to a folder writes a side-by-side PPM for each case,
        // whether it passed or failed.
        if (const char* dump = std::getenv("FOLIANTH_RENDER_DUMP")) // to look at failures
            DumpPair(dump, c.Name, ours, reference);
    }
}

TEST(PageRasteriser, RefusesWhatOurLibraryNeverWritesByName) {
    const struct {
        const char* Content;
        const char* Named;
    } cases[] = {
        {"/Sh0 sh", "unsupported operator \"sh\""},
        {"/GS0 gs", "unsupported operator \"gs\""},
        {"/CS0 cs", "unsupported operator \"cs\""},
        {"BI /W 1 /H 1 ID", "unsupported operator \"BI\""},
        {"/Tag BMC", "unsupported operator \"BMC\""},
        {"BT 5 Tr ET", "text rendering mode 5"},
        {"/Fm0 Do", "unknown image resource /Fm0"},
        {"BT /F9 12 Tf ET", "unknown font resource /F9"},
        {"Q Q", "\"Q\" without a matching \"q\""},
        {"1 2 re", "operator \"re\" with 2 operands"},
        {"(x) Tj", "\"Tj\" outside a text object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        RunningDocument r;
        // The content is written raw, since no page method would produce these operators or
        // errors.
        r.page().AppendLine(c.Content);
        const std::string message = ErrorOf([&] { RenderPage(r.page(), 10, 10); });
        EXPECT_NE(message.find(c.Named), std::string::npos) << message;
        // The rfind at position 0 checks only whether the message begins with the rasteriser's
        // prefix.
        EXPECT_EQ(message.rfind("Page rasteriser: ", 0), 0u) << message;
        // Each document here is aborted rather than finished.
        r.doc.Abort();
    }
}

// A pattern that cuts the path into more dashes than can be drawn in reasonable time (here
// 200,000 of 0.1 pixel along a line far wider than the page) is drawn solid. Built dash by
// dash it comes out a smoothed grey, and takes minutes on longer paths with wider lines.
TEST(PageRasteriser, DrawsDashesTooManyToBuildAsASolidLine) {
    RunningDocument r;
    r.page().SetWidth(100);
    r.page().SetHeight(50);
    r.page().SetLineWidth(6);
    r.page().SetDash("[0.1 0.1] 0");
    r.page().MoveTo(-20000, 25);
    r.page().LineTo(20000, 25);
    r.page().Stroke();
    const TBitmap bmp = RenderPage(r.page(), 100, 50);
    // Pixels on the line's centre row must be solid black at three points. A line built dash by
    // dash would come out grey there.
    for (int x : {20, 50, 80})
        EXPECT_EQ(bmp.Pixel(x, 25), RGBColor(0, 0, 0)) << x;
    r.doc.Abort();
}

TEST(PageRasteriser, StretchesThePageOntoAnySize) {
    RunningDocument r;
    r.page().SetWidth(100);
    r.page().SetHeight(50);
    r.page().SetRGBFillColor(1, 0, 0);
    r.page().Rectangle(0, 0, 50, 50); // the left half
    r.page().Fill();
    // The 100 x 50 page is stretched to 30 x 90 pixels, each axis on its own. The red half of 50
    // points becomes columns 0 to 14.
    const TBitmap bmp = RenderPage(r.page(), 30, 90);
    ASSERT_EQ(bmp.Width(), 30);
    ASSERT_EQ(bmp.Height(), 90);
    for (int y : {0, 45, 89}) {
        // Column 7 lies inside the red half and column 22 inside the white half. The rows checked
        // are at the top, the middle and the bottom.
        EXPECT_EQ(bmp.Pixel(7, y), RGBColor(255, 0, 0)) << y;
        EXPECT_EQ(bmp.Pixel(22, y), RGBColor(255, 255, 255)) << y;
    }
    // A bitmap with zero width is refused, and the error message gives the size asked for.
    EXPECT_NE(ErrorOf([&] { RenderPage(r.page(), 0, 10); }).find("no bitmap of 0 x 10"),
              std::string::npos);
    r.doc.Abort();
}

} // namespace
