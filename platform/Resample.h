#pragma once
// Resizes a 24-bit bitmap to an exact size with a separable filter: area averaging (each
// output pixel the mean of the input area it covers) when shrinking, bilinear
// interpolation when enlarging.

#include "platform/Bitmap.h"

namespace folianth {

TBitmap ResampleBitmap(const TBitmap& source, int width, int height);

} // namespace folianth
