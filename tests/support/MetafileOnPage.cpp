/*
 * Puts an enhanced metafile onto a one-page PDF that reaches its frame, then renders that frame
 * back as grey. FrameOf turns the header's frame from hundredths of a millimetre into points
 * through the device's pixels per millimetre. ConvertOntoPage uses that frame unless the caller
 * gave one, sizes the page and runs the parser. RenderFrame has pdftoppm cut the same frame out at
 * the resolution that makes it the asked width.
 */
#include "tests/support/MetafileOnPage.h"

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/page/PDFPage.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>

namespace folianth::test {

FrameOnPage FrameOf(const emf::TEmfHeader& h) {
    // E.g. 1920 pixels over 508 mm gives about 3.78 pixels per mm, so a frame edge at 21000 (210
    // mm) lands near 210 * 3.78 * 0.75 ≈ 595 points.
    const double xPixelsPerMm = double(h.DeviceWidth) / h.DeviceWidthMm;
    const double yPixelsPerMm = double(h.DeviceHeight) / h.DeviceHeightMm;
    const auto points = [](double hundredthsMm, double pixelsPerMm) {
        return hundredthsMm / 100 * pixelsPerMm * 0.75;
    };
    // The frame's edges are inclusive.
    return {points(h.Frame.Left, xPixelsPerMm), points(h.Frame.Top, yPixelsPerMm),
            points(h.Frame.Right - h.Frame.Left + 1, xPixelsPerMm),
            points(h.Frame.Bottom - h.Frame.Top + 1, yPixelsPerMm)};
}

::testing::AssertionResult ConvertOntoPage(const std::string& emfBytes, const std::string& pdf,
                                           FrameOnPage& frame) {
    const emf::TEmfReader metafile(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(emfBytes.data()), emfBytes.size()));
    // A caller's frame is kept only when both its width and height are positive; otherwise the
    // header's frame replaces it.
    if (!(frame.width > 0 && frame.height > 0)) frame = FrameOf(metafile.Header());
    if (frame.left < 0 || frame.top < 0)
        return ::testing::AssertionFailure() << "the frame starts off the page";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.BeginDoc();
    TPDFPage& page = *doc.CurrentPage();
    // Rounded up so the frame's far edges stay on the page; left 10.4 and width 100.2 give a page
    // 111 wide.
    page.SetWidth(int(std::ceil(frame.left + frame.width)));
    page.SetHeight(int(std::ceil(frame.top + frame.height)));
    TEMWParser parser(page);
    parser.LoadMetafile(metafile);
    const emf::TPointL size = parser.GetMetafileSize();
    // A drawing with no size fails here, before Execute and before the document is ended.
    if (size.X < 1 || size.Y < 1)
        return ::testing::AssertionFailure() << "a page would not convert this drawing";
    parser.Execute();
    doc.EndDoc();
    return ::testing::AssertionSuccess();
}

GreyImage RenderFrame(const std::string& pdf, const FrameOnPage& frame, int width,
                      const ScratchDir& scratch) {
    // The resolution that makes frame.width points exactly `width` pixels: 200 pixels over 595.3
    // points gives about 24.2 dpi. The crop's origin and height are converted at the same dpi and
    // rounded.
    const double dpi = width * 72 / frame.width;
    const auto pixels = [&](double points) {
        return std::to_string(std::lround(points * dpi / 72));
    };
    std::ostringstream command;
    command << "pdftoppm -r " << dpi << " -x " << pixels(frame.left) << " -y " << pixels(frame.top)
            << " -W " << width << " -H " << pixels(frame.height) << " -singlefile '" << pdf << "' '"
            << scratch.Path("frame") << "'";
    const CommandResult r = RunCommand(command.str());
    if (r.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + r.output);
    return ToGrey(ReadNetpbm(scratch.Path("frame.ppm")));
}

} // namespace folianth::test
