#pragma once
// The page's image XObjects as Cairo surfaces, decoded once per rendering: colour images
// with the opacity of their soft mask or the holes of their explicit (colour-key) mask,
// and stencil masks as alpha surfaces that paint the fill colour.

#include "render/CairoHandles.h"

#include <map>
#include <string>
#include <string_view>

namespace folianth {

class TPDFDocument;

struct TRenderImage {
    TCairoSurface Surface; // ARGB32 / RGB24, or A8 for a stencil mask
    bool Stencil = false;
    int Width = 0, Height = 0; // the surface's: at most 16384 a side
};

class TRenderImages {
public:
    explicit TRenderImages(TPDFDocument& document) : FDocument(document) {}

    // The image the page's resources name `name` ("/Im0 Do"); raises ERenderError when
    // the document has none of that name, or its data is gone (written already) or bad.
    const TRenderImage& Find(std::string_view name);

private:
    TPDFDocument& FDocument;
    std::map<std::string, TRenderImage, std::less<>> FImages;
};

} // namespace folianth
