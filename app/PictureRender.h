#pragma once
// Re-encodes a picture at an exact pixel size, as A4/A3 pages need it.

#include "app/PictureSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace folianth {

// The picture file stretched to width x height pixels, as baseline JPEG bytes. Large
// JPEGs are decoded at a reduced size first (the decoder's DCT scaling), never below the
// requested size; the rest is area averaging (shrinking) or bilinear (enlarging).
// The picture is turned upright first (TPictureView), so width and height are as seen.
std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height);
std::vector<std::uint8_t> RenderPictureJpegBytes(const TPictureRef& source,
                                                 const TPictureView& view, int width, int height);

// The same, saved as the file `target` (replaced if it exists). Returns true.
bool RenderPictureToJpeg(const std::string& source, const std::string& target, int width,
                         int height);

// The quality of re-encoded pictures.
inline constexpr int RenderJpegQuality = 85;

} // namespace folianth
