// The advances of WMF text that comes without them. Text drawn on an enhanced-metafile
// device context is always recorded with its advances: the system lays the text out in the
// selected font at its size in device pixels, each advance a whole number of pixels (the
// face's hinted widths), and records them in logical units. A WMF's TEXTOUT, and an
// EXTTEXTOUT without advances, played onto such a context gets them so; here they come
// from the face the converter will show the text in, shaped at the same pixel size. Left
// to the converter's own layout, a word would take the face's unrounded widths and come
// out a few per cent narrower or wider than its producer laid it out.

#include "pdf/metafile/EmfText.h"
#include "pdf/metafile/WmfPlayer.h"
#include "platform/EmfMapping.h"
#include "platform/FontService.h"
#include "platform/TextShaper.h"

#include <cmath>
#include <limits>

namespace folianth::wmf {

// A face the text of a logical font is shaped in; no shaper when it has none to shape
// with (a standard font, a face that cannot be read).
struct TWmfPlayer::TTextFace {
    std::unique_ptr<TTextShaper> Shaper;
    double CellToEm = 1; // a positive font height is the cell: ascent plus descent
};

const TWmfPlayer::TTextFace& TWmfPlayer::TextFace(const TLogFont& font) {
    const auto style =
        std::uint8_t((font.Weight >= 600 ? FaceBold : 0) | (font.Italic ? FaceItalic : 0));
    const TTextFaceKey key{font.FaceName, font.CharSet, style};
    if (const auto known = FTextFaces.find(key); known != FTextFaces.end()) return *known->second;
    auto face = std::make_shared<TTextFace>();
    const TFaceChoice choice = ChooseFace(font);
    std::string name = choice.Name;
    std::uint8_t found = style;
    if (!choice.Standard && ResolveFontFace(name, found)) {
        try {
            const TFaceMetrics metrics = TFontFaceData::Open(name, found)->Metrics();
            if (metrics.Ascent + metrics.Descent > 0)
                face->CellToEm = 1000.0 / (metrics.Ascent + metrics.Descent);
            face->Shaper = std::make_unique<TTextShaper>(name, found);
        } catch (const Exception&) {
            face->Shaper.reset(); // the converter's own layout, then
        }
    }
    return *FTextFaces.emplace(key, std::move(face)).first->second;
}

std::vector<std::int32_t> TWmfPlayer::DeviceAdvances(const std::u16string& text) {
    if (!FFont || text.empty()) return {};
    const TLogFont& font = *FFont;
    // A font of a given width or of the default height is left to the converter.
    if (font.Width != 0 || font.Height == 0) return {};
    const TTextFace& face = TextFace(font);
    if (!face.Shaper) return {};
    const emf::TDeviceMapping& mapping = FCanvas.Mapping();
    const double xScale = std::fabs(mapping.ScaleX()), yScale = std::fabs(mapping.ScaleY());
    double em = std::fabs(double(font.Height)) * yScale;
    if (font.Height > 0) em *= face.CellToEm;
    if (!(xScale > 0) || !std::isfinite(xScale) || !(em > 0) || !std::isfinite(em)) return {};
    std::vector<double> pixels(text.size(), 0.0);
    for (const TShapedGlyph& glyph : face.Shaper->Shape(text, em))
        if (glyph.Cluster < text.size()) pixels[glyph.Cluster] += glyph.Advance;
    std::vector<std::int32_t> dx;
    dx.reserve(text.size());
    constexpr double limit = std::numeric_limits<std::int16_t>::max();
    for (double advance : pixels) {
        const double logical = std::round(std::round(advance) / xScale);
        if (!std::isfinite(logical) || std::fabs(logical) > limit) return {};
        dx.push_back(std::int32_t(logical));
    }
    return dx;
}

} // namespace folianth::wmf
