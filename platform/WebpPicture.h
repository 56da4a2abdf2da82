#pragma once
// WebP pictures over libwebp: still pictures, and the first frame of animated ones. Lossy
// pictures are marked Lossy (a PDF may keep them as JPEG); the alpha channel becomes
// Alpha. Malformed data raises EInvalidGraphic naming the file.

#include "platform/PngPicture.h"
#include "platform/RasterPicture.h"

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

TRasterSize ProbeWebp(std::span<const std::uint8_t> file, const std::string& fileName);
TRasterPicture ReadWebp(std::span<const std::uint8_t> file, const std::string& fileName);

} // namespace folianth
