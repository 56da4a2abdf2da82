#include "render/RenderImages.h"

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "render/ImageSamples.h"
#include "render/RenderError.h"

#include <charconv>
#include <cstdint>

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

// A stencil mask: a 0 sample paints (the default /Decode [0 1]), a 1 sample masks out.
TCairoSurface StencilSurface(const TImageSamples& samples) {
    TCairoSurface surface = NewSurface(CAIRO_FORMAT_A8, samples.Width, samples.Height);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < samples.Height; ++y)
        for (int x = 0; x < samples.Width; ++x)
            data[std::size_t(y) * std::size_t(stride) + std::size_t(x)] =
                samples.At(x, y) == 0 ? 255 : 0;
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Colour samples with an opacity per pixel (premultiplied, as Cairo stores them), or
// opaque without one.
TCairoSurface ColourSurface(const TImageSamples& s, const TImageSamples* alpha, bool alphaIsHoles) {
    TCairoSurface surface =
        NewSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, s.Width, s.Height);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < s.Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < s.Width; ++x) {
            unsigned r = s.At(x, y, 0), g = r, b = r;
            if (s.Components == 3) {
                g = s.At(x, y, 1);
                b = s.At(x, y, 2);
            }
            unsigned a = 255;
            if (alpha) {
                const std::uint8_t m = MaskSampleAt(*alpha, x, y, s.Width, s.Height);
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
    result.Width = image.Width();
    result.Height = image.Height();
    const TImageSamples samples = DecodeSamples(image);
    if (image.IsMask()) {
        result.Stencil = true;
        result.Surface = StencilSurface(samples);
        return result;
    }
    if (image.SoftMaskIndex() >= 0) {
        const TImageSamples alpha = DecodeSamples(doc.Images().Items(image.SoftMaskIndex()));
        result.Surface = ColourSurface(samples, &alpha, false);
    } else if (image.MaskIndex() >= 0) {
        const TImageSamples holes = DecodeSamples(doc.Images().Items(image.MaskIndex()));
        result.Surface = ColourSurface(samples, &holes, true);
    } else {
        result.Surface = ColourSurface(samples, nullptr, false);
    }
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
