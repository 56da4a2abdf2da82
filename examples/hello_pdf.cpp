// Writes a two-page PDF with the Folianth library: text in a standard font, a filled
// rectangle, a line and a small picture made in memory.
//   hello_pdf OUT.pdf

#include <pdf/PDFDocument.h>
#include <pdf/images/PDFImage.h>
#include <pdf/page/PDFPage.h>
#include <platform/Bitmap.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    // Exit codes: 2 for a wrong argument count, 1 when the library throws, 0 once EndDoc has
    // returned.
    if (argc != 2) {
        std::fprintf(stderr, "usage: hello_pdf OUT.pdf\n");
        return 2;
    }
    try {
        folianth::TPDFDocument doc;
        doc.SetFileName(argv[1]);
        doc.SetCompression(folianth::ctFlate);
        doc.BeginDoc();
        folianth::TBitmap gradient(64, 64, folianth::TPixelFormat::pf24bit);
        // Each channel stays within a byte: x * 4 runs from 0 to 252 for x up to 63, so pixel (63,
        // 10) is red 252, green 40, blue 128.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                gradient.SetPixel(
                    x, y, folianth::RGBColor(std::uint8_t(x * 4), std::uint8_t(y * 4), 128));
        // The picture is added once, and its number is shown on both pages.
        const int picture = doc.AddImageFromBitmap(gradient, folianth::icFlate);
        for (int n = 1; n <= 2; ++n) {
            // Page 1 is the page that BeginDoc leaves current, so only later pages call NewPage.
            if (n > 1) doc.NewPage();
            folianth::TPDFPage& page = *doc.CurrentPage();
            page.SetActiveFont("Helvetica", {}, 24, 0);
            page.TextOut(72, 72, 0, "Hello from page " + std::to_string(n));
            page.SetRGBFillColor(0.2, 0.4, 0.8);
            page.Rectangle(72, 120, 272, 220);
            // Fill paints the rectangle with the colour set just before it.
            page.Fill();
            page.MoveTo(72, 240);
            page.LineTo(520, 240);
            page.Stroke();
            page.ShowImage(picture, 72, 260, 128, 128, 0);
        }
        doc.EndDoc();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hello_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
