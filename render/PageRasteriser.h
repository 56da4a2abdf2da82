#pragma once
// The page rasteriser: draws the content of a page our library is generating into pixels,
// the page's box (turned by its /Rotate) stretched onto the requested size over white.
// It reads the page as the written file will hold it: its content stream, and the fonts
// and images of the document that the content names. It is the program's preview
// renderer, the metafile pictures' rasteriser, and a second opinion in tests.
//
// Call it before the page is saved (the document writes a page at NewPage in one-pass
// mode and at EndDoc): saving hands the content and image bytes to the file. What the
// page's canvas recorded counts once CloseCanvas has converted it. Anything in the content
// outside the closed set our library writes raises ERenderError.

#include "platform/Bitmap.h"

#include <cstdint>
#include <vector>

namespace folianth {

class TPDFPage;

// Packed RGB rows (3 bytes a pixel, no padding), top row first.
std::vector<std::uint8_t> RenderPageRgb(const TPDFPage& page, int width, int height);

// A 24-bit bitmap.
TBitmap RenderPage(const TPDFPage& page, int width, int height);

} // namespace folianth
