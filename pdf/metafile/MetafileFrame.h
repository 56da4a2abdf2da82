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

} // namespace folianth
