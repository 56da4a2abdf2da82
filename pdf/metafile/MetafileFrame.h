#pragma once
// Where an enhanced metafile's picture lies, and the transform that puts it into a box of
// a page.
//
// The converter places device pixels as pixels of the 96 pixels-per-inch reference device
// that our own canvas records on. A metafile recorded on another device (a 600 dpi
// printer, a screen of other density) states its density in the header, and its frame
// need not start at the origin. Like a player given a destination rectangle, whoever puts
// the picture into a box therefore starts the page's content with one transform that
// takes the frame, as the header's device sees it, onto the box.

#include "pdf/metafile/EmfReader.h"

#include <array>

namespace folianth {

struct TMetafileFrame {
    // The picture's rectangle in pixels of the header's device: its frame, or its bounds
    // when the frame is empty.
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // Its size in hundredths of a millimetre.
    double WidthMm100 = 0, HeightMm100 = 0;
    bool Valid() const { return Width > 0 && Height > 0 && WidthMm100 > 0 && HeightMm100 > 0; }
};

// Never fails, whatever the header holds; an unusable one gives a frame that is not Valid.
TMetafileFrame MetafileFrame(const emf::TEmfReader& metafile);

// The PDF matrix (a b c d e f) that takes the converter's output on a page `pageHeight`
// points high (72 page units per inch) onto the box with its top-left corner at (x, y)
// and the size w x h, in page units measured down from the page's top edge. The matrix
// may hold non-finite values for a frame that is not Valid.
std::array<double, 6> FrameToBox(const TMetafileFrame& frame, double pageHeight, double x, double y,
                                 double w, double h);

// A page for the metafile alone: the frame's size at 72 points per inch (at least 1 x 1
// point, at most 14400 points a side, a larger frame scaled down whole), and the matrix
// that puts the frame onto that page. For the metafiles of our own canvas the matrix is
// the identity and Fitted is false.
struct TEmfPlacement {
    int WidthPt = 1, HeightPt = 1;
    // PDF matrix (a b c d e f) applied to the converter's output; identity when Fitted is
    // false.
    std::array<double, 6> Matrix = {1, 0, 0, 1, 0, 0};
    bool Fitted = false;
};

// The page size and the transform for a metafile; never fails, whatever the header holds.
TEmfPlacement PlaceEmf(const emf::TEmfReader& metafile);

} // namespace folianth
