#pragma once
// Turning and mirroring a bitmap as an EXIF orientation says (see PictureMetadata.h), so
// that it is seen upright.

#include "platform/Bitmap.h"

#include <array>

namespace folianth {

// A 24-bit bitmap turned upright; orientation 1 (or an unknown value) returns it as it is.
TBitmap OrientBitmap(TBitmap bitmap, int orientation);

// The matrix [a b c d e f] that shows an image's unit square upright in the box of lower
// left corner (x, y), width w and height h (the sides as seen): PDF image space maps the
// stored top row to the top of the square.
std::array<double, 6> OrientedImageMatrix(int orientation, double x, double y, double w, double h);

} // namespace folianth
