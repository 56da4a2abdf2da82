// Writing a 1000-page document: each page shows its own JPEG picture and a shared
// Flate image and carries 200 line segments, written with and without Flate content
// compression and in one-pass mode.

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfUtils.h"
#include "platform/JpegImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace folianth;

namespace {

// Encodes the 640 x 480 gradient as JPEG once, on the first call, through the function-local
// static. Every later call returns that same object, so encoding the source picture is never
// timed.
const TJPEGImage& Photo() {
    static const TJPEGImage photo = [] {
        TBitmap bmp(640, 480, TPixelFormat::pf24bit);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                bmp.SetPixel(x, y, RGBColor(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
        TJPEGImage j;
        j.Assign(bmp);
        return j;
    }();
    return photo;
}

// Each iteration writes a complete 1000-page document to one path under /tmp. The process id in
// the path keeps runs started at the same time apart.
void WriteDocument(benchmark::State& state, TCompressionType compression, bool onePass) {
    const std::string path = "/tmp/bench-document-" + std::to_string(getpid()) + ".pdf";
    TBitmap logo(64, 64, TPixelFormat::pf24bit);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        TPDFDocument doc;
        doc.SetFileName(path);
        doc.SetCompression(compression);
        doc.SetOnePass(onePass);
        doc.BeginDoc();
        // Added once, before any page is drawn. Its index is drawn on every page.
        const int shared = doc.AddImageFromBitmap(logo, icFlate);
        for (int p = 0; p < 1000; ++p) {
            // BeginDoc already provides the first page, so NewPage is called only from the second
            // page on.
            if (p) doc.NewPage();
            // Each page adds a fresh copy of the JPEG, which gives the file 1000 picture images
            // next to the one shared logo.
            TJPEGImage photo = Photo();
            const int index = doc.AddImageFromBitmap(photo, icJpeg);
            TPDFPage& page = *doc.CurrentPage();
            page.ShowImage(index, 50, 50, 495, 371, 0);
            page.ShowImage(shared, 500, 780, 40, 40, 0);
            // Segment i runs from (50 + 2.5i, 450) to (545 - 2.5i, 800) in page coordinates. For
            // example, i = 0 gives 50,450 to 545,800.
            for (int i = 0; i < 200; ++i)
                page.AppendLine(FormatReal(page.ToPdfX(50 + i * 2.5)) + " " +
                                FormatReal(page.ToPdfY(450)) + " m " +
                                FormatReal(page.ToPdfX(545 - i * 2.5)) + " " +
                                FormatReal(page.ToPdfY(800)) + " l S");
        }
        doc.EndDoc();
        // Only the size of the last iteration's file survives the loop.
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes = std::uint64_t(std::ftell(f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["pages/s"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The three variants are no content compression, Flate, and Flate in one-pass mode.
BENCHMARK_CAPTURE(WriteDocument, plain, ctNone, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteDocument, flate, ctFlate, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteDocument, onepass_flate, ctFlate, true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
