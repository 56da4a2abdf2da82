#pragma once
// The picture kinds read through their decoders (PNG, TIFF, GIF, WebP, HEIF), by file.

#include "platform/PictureKinds.h"
#include "platform/RasterPicture.h"

#include <string>

namespace folianth {

// The kinds below, as opposed to JPEG and BMP.
bool IsRasterKind(TContentKind kind);

struct TRasterInfo {
    int Width = 0;
    int Height = 0;
    int Pages = 1;             // the pages of a TIFF file; 1 for the other kinds
    double DpiX = 0, DpiY = 0; // of the page probed; 0 when the file states none
};

// The size of page `page` (from 0) and the file's page count, with the header checks and
// the pixel budget; nothing is decoded. applyOrientation: a HEIF picture's size as shown.
TRasterInfo ProbeRasterFile(const std::string& fileName, TContentKind kind, int page = 0,
                            bool applyOrientation = true);

// Page `page`; keepCompressed lets PNG and TIFF hand over their coded data where a PDF
// can carry it. applyOrientation: a HEIF picture turned as its container says.
TRasterPicture ReadRasterFile(const std::string& fileName, TContentKind kind, int page,
                              bool keepCompressed, bool applyOrientation = true);

} // namespace folianth
