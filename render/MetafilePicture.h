#pragma once
// Metafile pictures as bitmaps: the metafile is converted by the EMF converter onto a
// page, and that page is drawn by the page rasteriser. One interpretation of EMF in the
// whole program, whether the picture ends up as vector content or as pixels.

#include "platform/Bitmap.h"

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

// The EMF or WMF file drawn stretched onto a width x height 24-bit bitmap over a white
// background. Raises the converter's errors (EInvalidGraphic, EFileError) naming the file.
TBitmap RenderMetafileBitmap(const std::string& fileName, int width, int height);

// The same for metafile bytes (EMF, or WMF through the translator): the metafile's frame
// stretched onto the bitmap. Raises EInvalidGraphic for data that is neither.
TBitmap RenderMetafileData(std::span<const std::uint8_t> data, int width, int height);

} // namespace folianth
