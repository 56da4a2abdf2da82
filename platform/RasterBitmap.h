#pragma once
// Decoded picture samples as a 24-bit bitmap, for pictures that are drawn again at another
// size (A4/A3 sheets) or coded as JPEG.

#include "platform/Bitmap.h"
#include "platform/RasterPicture.h"

namespace folianth {

// `picture` must hold samples (Encoding Samples): grey at 1 or 8 bits, RGB, CMYK (ink
// amounts, shown by the naive subtraction from white) or palette indexes. With onWhite,
// transparent parts (opacities, the colour key) are laid on white, as on a page;
// otherwise the colours are taken as they are. Raises EInvalidGraphic for other data.
TBitmap RasterToBitmap(const TRasterPicture& picture, bool onWhite);

} // namespace folianth
