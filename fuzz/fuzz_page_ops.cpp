// libFuzzer target: random page operations and images driven into a document, which must
// either refuse an operation with its error or write a complete file.
#include "fuzz/ScratchFile.h"
#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

using namespace folianth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    // Past the end of the input, next gives 0 without moving on. Each pass reads at least five
    // bytes, which is what makes the loop below end.
    auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    static const std::string path = fuzz::ScratchPath("folianth-fuzz-page-ops");
    TPDFDocument doc;
    doc.SetFileName(path);
    // The first three bytes choose one-pass writing, compression, and a resolution of 1 to 256
    // (never 0).
    doc.SetOnePass(next() & 1);
    doc.SetCompression(next() & 1 ? ctFlate : ctNone);
    doc.SetResolution(1 + next());
    doc.BeginDoc();
    while (at < size) {
        // A refused operation costs only its own bytes; the loop goes on with the same document.
        try {
            TPDFPage& page = *doc.CurrentPage();
            // Each operand takes one byte, in order: a runs from -64 to 191, b from 0 to 943.5
            // (255 x 3.7), c from -10 to 245, d from 0 to 255.
            const double a = next() - 64, b = next() * 3.7, c = next() - 10, d = next();
            // Values 9 to 17 all fall through to SetRotate.
            switch (next() % 18) {
            case 0:
                doc.NewPage();
                break;
            case 1:
                page.SetSize(next() % 24);
                break;
            case 2:
                page.SetOrientation(next() % 3);
                break;
            case 3:
                page.SetWidth(int(b));
                break;
            case 4:
                // Image numbers run from -1 to 2, whether or not an image of that number has been
                // added.
                page.ShowImage(next() % 4 - 1, a, b, c, d, next());
                break;
            case 5:
                page.GStateSave();
                break;
            case 6:
                page.GStateRestore();
                break;
            case 7:
                page.BeginText();
                break;
            case 8: {
                // Sides run from 0 to 39 pixels, zero included, and all RowBytes of each row come
                // from the input.
                const int w = next() % 40, h = next() % 40;
                TBitmap bmp(w, h, next() & 1 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
                for (int y = 0; y < h; ++y)
                    for (std::size_t i = 0; i < bmp.RowBytes(); ++i)
                        bmp.ScanLine(y)[i] = std::uint8_t(next());
                doc.AddImageFromBitmap(bmp, TImageCompression(next() % 5), next() % 3 - 1,
                                       next() & 1);
                break;
            }
            default:
                page.SetRotate(std::uint8_t(next()));
                break;
            }
        } catch (const Exception&) {
        }
    }
    // EndDoc stands outside the try, so an exception here reaches libFuzzer as a failure.
    doc.EndDoc();
    unlink(path.c_str());
    return 0;
}
