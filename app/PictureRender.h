#pragma once
// Re-encodes a picture at an exact pixel size, as A4/A3 pages need it.

#include "app/PictureSource.h"
#include "platform/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace folianth {

// The picture file stretched to width x height pixels, as baseline JPEG bytes. Large
// JPEGs are decoded at a reduced size first (the decoder's DCT scaling, by eighths), never
// below the requested size; the rest is area averaging (shrinking) or bilinear (enlarging).
// The picture is turned upright first (TPictureView), so width and height are as seen.
// A JPEG that decodes with a warning (cut short) still renders; the warning goes to
// `warning`. A metafile (EMF, WMF) is drawn at the requested size by the page rasteriser,
// in memory; beyond 2^25 pixels at the largest size within that keeps its proportions.
std::vector<std::uint8_t> RenderPictureJpegBytes(const std::string& source, int width, int height,
                                                 std::string* warning = nullptr);
std::vector<std::uint8_t> RenderPictureJpegBytes(const TPictureRef& source,
                                                 const TPictureView& view, int width, int height,
                                                 std::string* warning = nullptr);

// The same, saved as the file `target` (replaced if it exists). Returns true.
bool RenderPictureToJpeg(const std::string& source, const std::string& target, int width,
                         int height);

// The picture file fitted into maxWidth x maxHeight pixels keeping its proportions, for a
// preview: pixel pictures (the first page of a multi-page file) decoded, turned upright as
// their EXIF says and made smaller (never larger), metafiles drawn at the fitted size. Raises the
// readers' errors.
TBitmap RenderPicturePreview(const std::string& source, int maxWidth, int maxHeight);

// The quality of re-encoded pictures.
inline constexpr int RenderJpegQuality = 85;

} // namespace folianth
