#pragma once
// HEIF pictures (HEIC and AVIF) over libheif: the primary picture, decoded to 8-bit RGB.
// libheif turns and mirrors it as its container says (the orientation of a HEIF picture is
// stored there, not in its EXIF) unless `applyOrientation` is false. Marked Lossy; the
// alpha channel becomes Alpha. Malformed data raises EInvalidGraphic naming the file.

#include "platform/PngPicture.h"
#include "platform/RasterPicture.h"

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

// The size as shown (turned as the container says when applyOrientation).
TRasterSize ProbeHeif(std::span<const std::uint8_t> file, const std::string& fileName,
                      bool applyOrientation = true);
TRasterPicture ReadHeif(std::span<const std::uint8_t> file, const std::string& fileName,
                        bool applyOrientation = true);

} // namespace folianth
