#include "render/RenderImages.h"

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "render/ImageSamples.h"
#include "render/RenderError.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace folianth {

namespace {

// The sample of `mask` under pixel (x, y) of an image of width x height: a mask of
// another size is stretched over the image, nearest sample.
std::uint8_t MaskSampleAt(const TImageSamples& mask, int x, int y, int width, int height) {
    const int mx = int(std::int64_t(x) * mask.Width / width);
    const int my = int(std::int64_t(y) * mask.Height / height);
    return mask.At(mx, my);
}

TCairoSurface NewSurface(cairo_format_t format, int width, int height) {
    TCairoSurface surface(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ERenderError("no memory for an image of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels");
    return surface;
}

// Cairo's image surfaces are at most 32767 pixels a side, and pixman's 16.16 fixed-point
// coordinates already fail to draw sides from about 32,700 (nothing appears), while an image
// of the document may be any size (a metafile stretches a strip of pixels as wide as it
// likes). A side longer than 16384 is drawn from that many evenly spread samples of it,
// nearest sample: still finer than any page the rasteriser draws.
constexpr int MaxSurfaceSide = 16384;

// Which samples of the image's side of `length` the surface's side draws.
std::vector<int> SampleIndexes(int length) {
    const int kept = std::min(length, MaxSurfaceSide);
    std::vector<int> indexes(std::size_t(std::max(kept, 0)));
    for (int i = 0; i < kept; ++i)
        indexes[std::size_t(i)] = int(std::int64_t(i) * length / kept);
    return indexes;
}

// A stencil mask: a 0 sample paints (the default /Decode [0 1]), a 1 sample masks out.
TCairoSurface StencilSurface(const TImageSamples& samples) {
    const std::vector<int> columns = SampleIndexes(samples.Width);
    const std::vector<int> rows = SampleIndexes(samples.Height);
    TCairoSurface surface = NewSurface(CAIRO_FORMAT_A8, int(columns.size()), int(rows.size()));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < columns.size(); ++x)
            data[y * std::size_t(stride) + x] = samples.At(columns[x], rows[y]) == 0 ? 255 : 0;
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Colour samples with an opacity per pixel (premultiplied, as Cairo stores them), or
// opaque without one.
TCairoSurface ColourSurface(const TImageSamples& s, const TImageSamples* alpha, bool alphaIsHoles) {
    const std::vector<int> columns = SampleIndexes(s.Width);
    const std::vector<int> rows = SampleIndexes(s.Height);
    TCairoSurface surface = NewSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                       int(columns.size()), int(rows.size()));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * std::size_t(stride));
        const int sy = rows[y];
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const int sx = columns[x];
            unsigned r = s.At(sx, sy, 0), g = r, b = r;
            if (s.Components == 3) {
                g = s.At(sx, sy, 1);
                b = s.At(sx, sy, 2);
            }
            unsigned a = 255;
            if (alpha) {
                const std::uint8_t m = MaskSampleAt(*alpha, sx, sy, s.Width, s.Height);
                a = alphaIsHoles ? (m ? 0 : 255) : m;
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

TRenderImage Build(TPDFDocument& doc, const TPDFImage& image) {
    TRenderImage result;
    const TImageSamples samples = DecodeSamples(image);
    if (image.IsMask()) {
        result.Stencil = true;
        result.Surface = StencilSurface(samples);
    } else if (image.SoftMaskIndex() >= 0) {
        const TImageSamples alpha = DecodeSamples(doc.Images().Items(image.SoftMaskIndex()));
        result.Surface = ColourSurface(samples, &alpha, false);
    } else if (image.MaskIndex() >= 0) {
        const TImageSamples holes = DecodeSamples(doc.Images().Items(image.MaskIndex()));
        result.Surface = ColourSurface(samples, &holes, true);
    } else {
        result.Surface = ColourSurface(samples, nullptr, false);
    }
    result.Width = cairo_image_surface_get_width(result.Surface.get());
    result.Height = cairo_image_surface_get_height(result.Surface.get());
    return result;
}

} // namespace

// The registry names its images "Im" and their index; the name is checked, not trusted.
const TRenderImage& TRenderImages::Find(std::string_view name) {
    if (const auto it = FImages.find(name); it != FImages.end()) return it->second;
    TPDFImages& images = FDocument.Images();
    int index = -1;
    if (name.starts_with("Im")) {
        const auto [end, error] =
            std::from_chars(name.data() + 2, name.data() + name.size(), index);
        if (error != std::errc() || end != name.data() + name.size()) index = -1;
    }
    if (index < 0 || index >= images.Count() || images.Items(index).Name() != name)
        throw ERenderError("unknown image resource /" + std::string(name));
    try {
        return FImages.emplace(std::string(name), Build(FDocument, images.Items(index)))
            .first->second;
    } catch (const TPDFException& e) {
        throw ERenderError("image /" + std::string(name) + ": " + e.what());
    }
}

} // namespace folianth
