/*
 * Keeps the mirror device context's state. Created objects sit in a sparse table and are copied
 * into the current state when selected. Mapping calls go to TDeviceMapping, and any Exception it
 * raises comes back as false. SaveDC and RestoreDC copy whole states onto and off a bounded stack.
 * The selected font is resolved to an installed face once per name and style, and its cached
 * metrics feed TextMetrics.
 */
#include "pdf/metafile/MirrorDC.h"

#include "platform/Exception.h"
#include "platform/FontService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace folianth::emf {

namespace {

// What the system's own raster fonts would be: they do not exist here, and the converter
// shows the stock fonts in Arial.
constexpr int StockFontHeight = 16;

// Metrics of the stand-in face when not even it is installed (Arial's, 1/1000 em).
constexpr int FallbackAscent = 905, FallbackDescent = 212, FallbackAvgCharWidth = 441;

// Clamps a 64-bit product into the int32 range instead of wrapping, e.g. an isotropic scale times
// a window extent near the largest extent.
std::int32_t Saturate(long long value) {
    return std::int32_t(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
}

// NaN and infinities give 0. The clamp comes before the conversion because converting an
// out-of-range double to int is undefined. nearbyint rounds in the current rounding mode, which is
// to nearest by default.
int RoundToInt(double value) {
    if (!std::isfinite(value)) return 0;
    return int(std::clamp(std::nearbyint(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Calls the mapping refuses with an exception: here they answer false.
template <typename Call> bool Accepted(Call call) {
    // Only Exception is turned into false; any other exception type still propagates to the
    // caller.
    try {
        call();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

std::optional<TLogBrush> StockBrush(std::uint32_t stock) {
    switch (stock) {
    case WHITE_BRUSH:
        // TColorRef values, so 0xAAAAAA and the other greys read the same in either byte order.
        return TLogBrush{BS_SOLID, 0xFFFFFF, 0};
    case LTGRAY_BRUSH:
        return TLogBrush{BS_SOLID, 0xAAAAAA, 0};
    case GRAY_BRUSH:
        return TLogBrush{BS_SOLID, 0x808080, 0};
    case DKGRAY_BRUSH:
        return TLogBrush{BS_SOLID, 0x666666, 0};
    case BLACK_BRUSH:
        return TLogBrush{BS_SOLID, 0x000000, 0};
    case NULL_BRUSH:
        return TLogBrush{BS_NULL, 0xFFFFFF, 0};
    default:
        return std::nullopt;
    }
}

std::optional<TLogPen> StockPen(std::uint32_t stock) {
    switch (stock) {
    case WHITE_PEN:
        return TLogPen{PS_SOLID, 0, 0xFFFFFF};
    case BLACK_PEN:
        return TLogPen{PS_SOLID, 0, 0x000000};
    case NULL_PEN:
        return TLogPen{PS_NULL, 0, 0x000000};
    default:
        return std::nullopt;
    }
}

std::optional<TLogFont> StockFont(std::uint32_t stock) {
    switch (stock) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    // Each of the seven stock font numbers gives the same 16-unit Arial font; only SYSTEM_FONT and
    // DEVICE_DEFAULT_FONT get weight 700.
    case DEFAULT_GUI_FONT: {
        TLogFont font;
        font.Height = StockFontHeight;
        font.Weight = stock == SYSTEM_FONT || stock == DEVICE_DEFAULT_FONT ? 700 : 400;
        font.CharSet = 0;
        font.FaceName = u"Arial";
        return font;
    }
    default:
        return std::nullopt;
    }
}

std::string FaceNameUTF8(const std::u16string& face) {
    std::string out;
    for (std::size_t i = 0; i < face.size(); ++i) {
        char32_t c = face[i];
        // A high surrogate followed by a low one combines into one code point, e.g. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then written as four bytes. A
        // surrogate without its partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < face.size() && face[i + 1] >= 0xDC00 &&
            face[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (face[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FaceNameUTF16(const std::string& face) {
    std::u16string out;
    for (std::size_t i = 0; i < face.size();) {
        const unsigned char lead = static_cast<unsigned char>(face[i]);
        // The sequence length comes from the lead byte alone; a continuation byte or an invalid
        // lead gives length 0. Example: C3 A9 has lead C3 >> 5 == 6, so length 2, c starts at 0x03
        // and becomes (0x03 << 6) | 0x29 = 0xE9.
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool valid = length != 0 && i + length <= face.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(face[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // A bad sequence emits one U+FFFD and advances a single byte, so the bytes after it are
        // examined again as possible leads.
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += std::size_t(length);
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// The size is at least 1, so entry 0 exists even for a header that claims no handles.
// Dereferencing StockFont(SYSTEM_FONT) holds because that number is one of the stock font cases.
TMirrorDC::TMirrorDC(std::size_t tableSize) : FTableSize(std::max<std::size_t>(tableSize, 1)) {
    FState.Font = *StockFont(SYSTEM_FONT);
}

// --- object table ----------------------------------------------------------------------------

bool TMirrorDC::Store(std::uint32_t index, TLogObject object) {
    // Entry 0 and indices at or beyond the table size are refused. The vector grows only up to the
    // highest index stored, and storing at an occupied index replaces the object there without a
    // DeleteObject.
    if (index == 0 || index >= FTableSize) return false;
    if (index >= FHandles.size()) FHandles.resize(std::size_t(index) + 1);
    FHandles[index] = std::move(object);
    return true;
}

bool TMirrorDC::CreatePen(std::uint32_t index, const TLogPen& pen) {
    return Store(index, pen);
}
bool TMirrorDC::CreateBrush(std::uint32_t index, const TLogBrush& brush) {
    return Store(index, brush);
}
bool TMirrorDC::CreateFont(std::uint32_t index, const TLogFont& font) {
    return Store(index, font);
}

bool TMirrorDC::DeleteObject(std::uint32_t index) {
    // An empty entry, or one never reached, is refused. The current selection holds its own copy
    // and stays as it was.
    if (index == 0 || index >= FHandles.size() || !FHandles[index]) return false;
    FHandles[index].reset();
    return true;
}

std::optional<TObjectKind> TMirrorDC::Select(const TLogObject& object) {
    if (const auto* pen = std::get_if<TLogPen>(&object)) {
        FState.Pen = *pen;
        return TObjectKind::Pen;
    }
    if (const auto* brush = std::get_if<TLogBrush>(&object)) {
        FState.Brush = *brush;
        return TObjectKind::Brush;
    }
    // A TLogObject holds one of three alternatives and the other two returned above, so std::get
    // here finds the font.
    FState.Font = std::get<TLogFont>(object);
    return TObjectKind::Font;
}

std::optional<TObjectKind> TMirrorDC::SelectObject(std::uint32_t index) {
    // FHandles may be shorter than the table, so an index below TableSize can still land here as
    // empty.
    if (index >= FHandles.size() || !FHandles[index]) return std::nullopt;
    return Select(*FHandles[index]);
}

std::optional<TObjectKind> TMirrorDC::SelectStockObject(std::uint32_t stock) {
    // Brush, pen and font numbers do not overlap, so the order of these checks never changes which
    // kind is selected.
    if (const auto brush = StockBrush(stock)) {
        FState.Brush = *brush;
        return TObjectKind::Brush;
    }
    if (const auto pen = StockPen(stock)) {
        FState.Pen = *pen;
        return TObjectKind::Pen;
    }
    if (auto font = StockFont(stock)) {
        FState.Font = std::move(*font);
        return TObjectKind::Font;
    }
    return std::nullopt;
}

// --- mapping ---------------------------------------------------------------------------------

bool TMirrorDC::SetMapMode(std::uint32_t mode) {
    return Accepted([&] { FState.Mapping.SetMapMode(mode); });
}

bool TMirrorDC::SetWindowExt(std::int32_t x, std::int32_t y) {
    return Accepted([&] { FState.Mapping.SetWindowExt(x, y); });
}

bool TMirrorDC::SetViewportExt(std::int32_t x, std::int32_t y) {
    return Accepted([&] { FState.Mapping.SetViewportExt(x, y); });
}

// The origins have no refusal case in this interface, so they skip Accepted and return nothing.
void TMirrorDC::SetWindowOrg(std::int32_t x, std::int32_t y) {
    FState.Mapping.SetWindowOrg(x, y);
}

void TMirrorDC::SetViewportOrg(std::int32_t x, std::int32_t y) {
    FState.Mapping.SetViewportOrg(x, y);
}

bool TMirrorDC::ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                               std::int32_t yDenom) {
    return Accepted([&] { FState.Mapping.ScaleWindowExt(xNum, xDenom, yNum, yDenom); });
}

bool TMirrorDC::ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                                 std::int32_t yDenom) {
    return Accepted([&] { FState.Mapping.ScaleViewportExt(xNum, xDenom, yNum, yDenom); });
}

bool TMirrorDC::SetWorldTransform(const TXForm& xform) {
    return Accepted([&] { FState.Mapping.SetWorldTransform(xform); });
}

bool TMirrorDC::ModifyWorldTransform(const TXForm& xform, std::uint32_t mode) {
    return Accepted([&] { FState.Mapping.ModifyWorldTransform(xform, mode); });
}

TOrigin TMirrorDC::WindowOrg() const {
    return {FState.Mapping.WindowOrgX(), FState.Mapping.WindowOrgY()};
}

TOrigin TMirrorDC::ViewportOrg() const {
    return {FState.Mapping.ViewportOrgX(), FState.Mapping.ViewportOrgY()};
}

TExtent TMirrorDC::WindowExt() const {
    return {FState.Mapping.WindowExtX(), FState.Mapping.WindowExtY()};
}

TExtent TMirrorDC::ViewportExt() const {
    const TDeviceMapping& m = FState.Mapping;
    if (m.MapMode() != MM_ISOTROPIC) return {m.ViewportExtX(), m.ViewportExtY()};
    // In ISOTROPIC mode the mapping's single scale is applied to the window extent, e.g. scale 0.2
    // with a window extent of 1000 reports 200, whatever viewport extent was set.
    return {Saturate(std::llround(m.ScaleX() * m.WindowExtX())),
            Saturate(std::llround(m.ScaleY() * m.WindowExtY()))};
}

// --- saved states ----------------------------------------------------------------------------

int TMirrorDC::SaveDC() {
    // At the limit nothing is pushed and 0 is returned, the value a failed SaveDC reports.
    if (FSaved.size() >= MaxSavedStates) return 0;
    FSaved.push_back(FState);
    return int(FSaved.size());
}

bool TMirrorDC::RestoreDC(std::int32_t which) {
    const long long count = static_cast<long long>(FSaved.size());
    // Converts `which` to a zero-based stack slot. With 3 saved, -1 gives slot 2 and 2 gives slot
    // 1. The resize then drops that state and every later one, so each state can be restored only
    // once.
    const long long keep = which < 0 ? count + which : static_cast<long long>(which) - 1;
    if (which == 0 || keep < 0 || keep >= count) return false;
    FState = FSaved[std::size_t(keep)];
    FSaved.resize(std::size_t(keep));
    return true;
}

void TMirrorDC::SetArcDirection(std::uint32_t direction) {
    // Any other value is ignored and the current direction is kept.
    if (direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE)
        FState.ArcDirection = direction;
}

// --- the selected font -----------------------------------------------------------------------

const TMirrorDC::TResolvedFace& TMirrorDC::ResolvedFace() const {
    const TLogFont& font = FState.Font;
    // Weights of 600 and above count as bold. The cache key pairs the UTF-16 face name with these
    // style bits, so weights 600 and 900 share an entry.
    const std::uint8_t style =
        std::uint8_t((font.Weight >= 600 ? FaceBold : 0) | (font.Italic ? FaceItalic : 0));
    const auto key = std::pair{font.FaceName, style};
    const auto known = FFaces.find(key);
    if (known != FFaces.end()) return known->second;

    TResolvedFace resolved{"", FallbackAscent, FallbackDescent, FallbackAvgCharWidth};
    // Faces that are not installed are shown in the stand-in, as the system substitutes one.
    for (std::string name : {FaceNameUTF8(font.FaceName), std::string("Arial")}) {
        std::uint8_t found = style;
        if (!ResolveFontFace(name, found)) continue;
        resolved.Name = name;
        try {
            const TFaceMetrics metrics = TFontFaceData::Open(name, found)->Metrics();
            // Metrics are taken only when ascent plus descent is positive, which keeps the cell in
            // TextMetrics from being zero.
            if (metrics.Ascent + metrics.Descent > 0) {
                resolved.Ascent = metrics.Ascent;
                resolved.Descent = metrics.Descent;
            }
            if (metrics.AvgCharWidth > 0) resolved.AvgCharWidth = metrics.AvgCharWidth;
        } catch (const Exception&) {
            // A face that cannot be read keeps the stand-in's metrics.
        }
        break;
    }
    // The result is cached even when no face was found. A reference into a std::map stays valid as
    // later entries are inserted.
    return FFaces.emplace(key, resolved).first->second;
}

std::string TMirrorDC::TextFace() const {
    const TResolvedFace& face = ResolvedFace();
    // With no installed face, the recorded name itself is reported.
    return face.Name.empty() ? FaceNameUTF8(FState.Font.FaceName) : face.Name;
}

// A negative height is the em size, a positive one the cell (ascent plus descent), and 0
// the system's default cell.
TTextMetric TMirrorDC::TextMetrics() const {
    const TResolvedFace& face = ResolvedFace();
    const double cell = face.Ascent + face.Descent;
    const double height = FState.Font.Height;
    // Example with Height 20 and the fallback metrics: cell 1117, em = 20000 / 1117 ≈ 17.905,
    // Ascent = round(16.20) = 16, Descent = round(3.80) = 4, Height = 20, InternalLeading = 20 −
    // 18 = 2. A height of 0 uses 16 as the cell height.
    const double em = height < 0   ? -height
                      : height > 0 ? height * 1000 / cell
                                   : StockFontHeight * 1000 / cell;
    TTextMetric m;
    m.Ascent = RoundToInt(em * face.Ascent / 1000);
    m.Descent = RoundToInt(em * face.Descent / 1000);
    // Sums of values held within the integers' range may leave it: a font of a height
    // near the largest a record holds.
    m.Height = RoundToInt(double(m.Ascent) + m.Descent);
    m.InternalLeading = RoundToInt(double(m.Height) - RoundToInt(em));
    // Kept unrounded, unlike the integer metrics above.
    m.AveCharWidth = em * face.AvgCharWidth / 1000;
    return m;
}

} // namespace folianth::emf
