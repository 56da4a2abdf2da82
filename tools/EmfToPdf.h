#pragma once
// One enhanced metafile onto one PDF page with our converter: what emf2pdf does, shared
// with the EMF benchmark and the EMF fuzz target so that all three measure the same path.
//
// The page takes the size of the header's frame (0.01 mm) at 72 points per inch, at least
// 1 x 1 point and at most 14400 points a side (the largest page viewers accept; a larger
// frame is scaled down whole). The converter places device pixels as pixels of the 96
// pixels-per-inch reference device that our own canvas records on; a metafile recorded on
// another device (a 600 dpi printer, a screen of other density) states its density in the
// header, and a frame need not start at the origin. Like a player given the frame as its
// destination rectangle, the page's content therefore starts with one transform that takes
// the frame, as the header's device sees it, onto the whole page. For the metafiles of
// our own canvas that transform is the identity and is left out.

#include "pdf/PDFTypes.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/MetafileFrame.h"

#include <cstddef>
#include <string>

namespace folianth {

class TPDFPage;

struct TEmfToPdfOptions {
    TCompressionType Compression = ctNone;
    // false: the page sized from the frame but the converter's output left where it falls
    // (what a page canvas of that size would show).
    bool Fit = true;
};

struct TEmfToPdfResult {
    std::size_t Records = 0; // records the converter saw, header and EMR_EOF included
    TEmfPlacement Placement;
};

// Converts `metafile` onto the single page of a new document written to `fileName`.
// Raises Exception (the document's or the converter's error); no partial file is left.
TEmfToPdfResult WriteEmfAsPdf(const emf::TEmfReader& metafile, const std::string& fileName,
                              const TEmfToPdfOptions& options = {});

} // namespace folianth
