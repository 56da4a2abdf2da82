/*
 * Draws a page onto pixels through Cairo. Render checks the sizes, paints an RGB surface white and
 * runs the content through an interpreter that starts from PageToDevice's matrix. The interpreter
 * draws with font and image caches made for this one rendering. RenderPageRgb and RenderPage walk
 * the finished rows and repack each 32-bit pixel, as RGB or as the bitmap's blue-first bytes.
 */
#include "render/PageRasteriser.h"

#include "pdf/page/PDFPage.h"
#include "render/CairoHandles.h"
#include "render/ContentInterpreter.h"
#include "render/RenderError.h"
#include "render/RenderFonts.h"
#include "render/RenderImages.h"

namespace folianth {

namespace {

// The page's default space onto width x height pixels, y down, the page turned clockwise
// by its /Rotate quarter turns.
TMatrix PageToDevice(const TPDFPage& page, int width, int height) {
    const double w = page.WidthPt(), h = page.HeightPt();
    // The low two bits choose the turn, so -1 wraps to 3.
    switch (page.Rotate() & 3) {
    case 1: {
        // Turned a quarter, the page's height runs across the bitmap's width. (x, y) goes to (sx
        // y, sy x), which puts the page origin at the top-left pixel.
        const double sx = width / h, sy = height / w;
        return {0, sy, sx, 0, 0, 0};
    }
    case 2: {
        const double sx = width / w, sy = height / h;
        // Half a turn: (x, y) goes to (sx (w - x), sy y), the origin at top right.
        return {-sx, 0, 0, sy, sx * w, 0};
    }
    case 3: {
        const double sx = width / h, sy = height / w;
        // Three quarters: (x, y) goes to (sx (h - y), sy (w - x)), the origin at bottom right.
        return {0, -sy, -sx, 0, sx * h, sy * w};
    }
    default: {
        const double sx = width / w, sy = height / h;
        // Unturned, y is flipped: on a 612 x 792 page at 612 x 792 pixels, (0, 0) lands at (0,
        // 792).
        return {sx, 0, 0, -sy, 0, sy * h};
    }
    }
}

// The rendering on an RGB surface (the pixels as 32-bit words, x unused).
TCairoSurface Render(const TPDFPage& page, int width, int height) {
    // The product is taken in 64 bits, so width times height cannot overflow int before the limit
    // is checked.
    if (width < 1 || height < 1 || std::int64_t(width) * height > TBitmap::MaxPixels)
        throw ERenderError("no bitmap of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels");
    // Sides under one point are refused, which also keeps PageToDevice from dividing by zero.
    if (page.WidthPt() < 1 || page.HeightPt() < 1) throw ERenderError("page without an area");
    TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ERenderError("no memory for the bitmap");
    TCairo cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    TRenderFonts fonts(page.Document());
    TRenderImages images(page.Document());
    TContentInterpreter interpreter(cr.get(), PageToDevice(page, width, height), fonts, images);
    interpreter.Run(page.Content());
    // The context is released and the surface flushed so that the pixels read directly afterwards
    // hold all the drawing.
    cr.reset();
    cairo_surface_flush(surface.get());
    return surface;
}

template <typename Row> void ForEachRow(cairo_surface_t* surface, Row&& row) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are addressed by Cairo's stride, which may exceed width times 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        row(y, reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)));
}

} // namespace

std::vector<std::uint8_t> RenderPageRgb(const TPDFPage& page, int width, int height) {
    const TCairoSurface surface = Render(page, width, height);
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    ForEachRow(surface.get(), [&](int y, const std::uint32_t* pixels) {
        std::uint8_t* out = rgb.data() + std::size_t(y) * std::size_t(width) * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            // An RGB24 word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
            // top byte is ignored.
            out[0] = std::uint8_t(pixels[x] >> 16);
            out[1] = std::uint8_t(pixels[x] >> 8);
            out[2] = std::uint8_t(pixels[x]);
        }
    });
    return rgb;
}

TBitmap RenderPage(const TPDFPage& page, int width, int height) {
    const TCairoSurface surface = Render(page, width, height);
    TBitmap bitmap(width, height, TPixelFormat::pf24bit);
    ForEachRow(surface.get(), [&](int y, const std::uint32_t* pixels) {
        std::uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = std::uint8_t(pixels[x]);
            out[1] = std::uint8_t(pixels[x] >> 8);
            out[2] = std::uint8_t(pixels[x] >> 16);
        }
    });
    return bitmap;
}

} // namespace folianth
