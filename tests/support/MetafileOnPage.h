#pragma once
// A metafile converted onto a page the size of its frame, and that frame rendered back:
// how the suites that compare our conversion with another program's rendering of the same
// file (tests/fixtures/metafiles) put it on paper.

#include "pdf/metafile/EmfReader.h"
#include "tests/support/ImageSimilarity.h"

#include <string>

namespace folianth::test {

// The frame of a metafile in the page units of a conversion at 72 units per inch.
//
// The converter takes a pixel of the metafile's reference device for 1/96 inch, as on the
// canvas it serves; a file recorded for another device (Inkscape's has 1200 pixels per
// inch) is drawn larger by the ratio, the whole picture alike. The page is therefore
// measured in the file's own device pixels: its frame (0.01 mm) times the device's
// pixels per millimetre, at 0.75 points a pixel.
struct FrameOnPage {
    double left = 0, top = 0, width = 0, height = 0;
};

FrameOnPage FrameOf(const emf::TEmfHeader& h);

// Converts the enhanced metafile onto page 1 of a new PDF at `pdf`, the page reaching to
// the frame's right and bottom edges, and gives the frame: the header's, unless the caller
// gives one (width and height above 0), for a drawing whose size is known more exactly
// than its header's whole millimetres state it. Fails the test (and returns false) when
// the frame is off the page or the drawing has no size to convert.
::testing::AssertionResult ConvertOntoPage(const std::string& emfBytes, const std::string& pdf,
                                           FrameOnPage& frame);

// The frame's part of page 1, `width` pixels across. The page itself is whole points, so
// the frame is cut out of the rendering rather than made the page.
GreyImage RenderFrame(const std::string& pdf, const FrameOnPage& frame, int width,
                      const ScratchDir& scratch);

} // namespace folianth::test
