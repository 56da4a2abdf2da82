// Our side of the library workload (library_workload.h) written against the library's
// page API.
//   bench_library PICTURE.jpg OUT.pdf [flate]

#include "bench/library_workload.h"
#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

using namespace folianth;

namespace {

// Draws one workload page in this order: text, stroked segments, filled rectangles, then the
// picture. The workload measures y from the top, so each y is subtracted from the page height. The
// colours state carries over from page to page.
void DrawPage(TPDFPage& page, int pageNumber, int picture, std::uint32_t& colours) {
    const double height = page.HeightPt();
    page.SetBaselineMode(true);
    page.SetActiveFont("Helvetica", {}, 10, 0);
    for (int n = 0; n < WorkloadLines; ++n)
        page.TextOut(WorkloadTextX(), height - WorkloadTextY(n), 0,
                     "Line " + std::to_string(n + 1) + " of page " + std::to_string(pageNumber));
    for (int i = 0; i < WorkloadSegments; ++i) {
        double x1, y1, x2, y2;
        WorkloadSegment(i, &x1, &y1, &x2, &y2);
        page.MoveTo(x1, height - y1);
        page.LineTo(x2, height - y2);
        page.Stroke();
    }
    for (int i = 0; i < WorkloadRects; ++i) {
        // Draws r, g and b in that order, since each declarator is sequenced. These are the same
        // three draws per rectangle as on the libharu side.
        const double r = WorkloadNextColour(&colours), g = WorkloadNextColour(&colours),
                     b = WorkloadNextColour(&colours);
        double x, y, w, h;
        WorkloadRect(i, &x, &y, &w, &h);
        page.SetRGBFillColor(r, g, b);
        // Takes two corners. A box whose top is at y and whose height is h becomes the span from
        // height - y - h to height - y.
        page.Rectangle(x, height - y - h, x + w, height - y);
        page.Fill();
    }
    // Places the picture 50 points below the top edge and 50 points from the left.
    page.ShowImage(picture, 50, height - 50 - 300, 400, 300, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_library PICTURE.jpg OUT.pdf [flate]\n");
        return 2;
    }
    try {
        TPDFDocument doc;
        doc.SetFileName(argv[2]);
        // Flate is used only when the third argument is exactly "flate".
        doc.SetCompression(argc > 3 && std::strcmp(argv[3], "flate") == 0 ? ctFlate : ctNone);
        doc.SetAutoCreateURL(false); // libharu makes no links either
        doc.BeginDoc();
        // The picture is loaded once and its index is reused on every page.
        const int picture = doc.AddImage(argv[1], icJpeg);
        // Both programs seed the colour sequence with 1.
        std::uint32_t colours = 1;
        for (int p = 1; p <= WorkloadPages; ++p) {
            if (p > 1) doc.NewPage();
            DrawPage(*doc.CurrentPage(), p, picture, colours);
        }
        doc.EndDoc();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_library: %s\n", e.what());
        return 1;
    }
    return 0;
}
