#pragma once
// GIF pictures over giflib: the first frame, on the logical screen, as palette samples.
// The frame's transparent colour stays a colour key (TRasterPicture::ColourKey); the
// screen around a smaller frame is filled with it, or with the background colour when
// the frame has none. Malformed data raises EInvalidGraphic naming the file.

#include "platform/PngPicture.h"
#include "platform/RasterPicture.h"

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

TRasterSize ProbeGif(std::span<const std::uint8_t> file, const std::string& fileName);
TRasterPicture ReadGif(std::span<const std::uint8_t> file, const std::string& fileName);

} // namespace folianth
