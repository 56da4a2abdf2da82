#pragma once
// The pictures of a run as the pages show them, whatever their kind: the pages of a
// multi-page file, the size as seen (after the EXIF orientation), the resolution the file
// states, the image put into a document at picture size, and the bitmap drawn again on a
// sheet.

#include "platform/PictureProbe.h"

#include <string>
#include <vector>

namespace folianth {

class TBitmap;
class TPDFDocument;
class TPDFPage;

// One picture of a run: a file, and its page when the file holds several (TIFF).
struct TPictureRef {
    std::string File;
    int Page = 0;      // from 0
    int PageCount = 1; // of the file

    bool operator==(const TPictureRef&) const = default;
};

// The pages of a file: a multi-page file's count (TIFF), else 1. Raises nothing: a file
// that cannot be read counts one picture, whose error comes when it is converted.
int PageCountOf(const std::string& file);

// Each file once, a multi-page file once a page, in order.
std::vector<TPictureRef> ExpandPages(const std::vector<std::string>& files);

// The picture's title in a document's outline: the file's bare name ("scan.tif"), with the
// page for a page of a multi-page file ("scan.tif, page 2").
std::string PictureTitle(const TPictureRef& picture);

// How a run shows pictures.
struct TPictureView {
    bool AutoOrient = true; // turn pictures upright as their EXIF orientation says
};

struct TPictureLook {
    TPictureKind Kind = TPictureKind::pkJpeg;
    int Width = 0, Height = 0; // as seen
    int Orientation = 1;       // applied when shown (1 when not auto-orienting)
    double DpiX = 0, DpiY = 0; // stated, of the picture as seen; 0 when none or absurd
};

TPictureLook LookOf(const TPictureRef& picture, const TPictureView& view);

// Adds the picture to the document at its own size: JPEG bytes go out as they are (also
// when turned: the page shows them through a matrix), PNG and TIFF data where a PDF can
// carry it, the other kinds decoded. Returns the image's index.
int AddPictureImage(TPDFDocument& doc, const TPictureRef& picture, const TPictureLook& look);

// Shows image `index` in the box of top-left corner (x, y) and size w x h (page units, the
// sides as seen), turned upright as `orientation` says.
void ShowPictureImage(TPDFPage& page, int index, double x, double y, double w, double h,
                      int orientation);

// The picture decoded and turned upright, at least minWidth x minHeight when the decoder
// can decode smaller (JPEG's DCT scaling); transparent parts on white. A JPEG's decoder
// warning (a file cut short) goes to `warning`.
TBitmap LoadPictureBitmap(const TPictureRef& picture, const TPictureView& view, int minWidth,
                          int minHeight, std::string* warning = nullptr);

} // namespace folianth
