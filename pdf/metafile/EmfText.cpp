// The text records. A record's text is shown with the page's Unicode text operations, so
// that every character keeps its code (embedded subsets with a ToUnicode map: the text can
// be searched and copied), in a font chosen once per change of the logical font.
//
// Notation of the placement. The reference point, in logical units, lands at the page
// point P (page units, y down). The text runs along d = (cos θ, -sin θ) and its cell
// extends along n = (sin θ, cos θ), θ being the text's turn on the page in degrees counter-
// clockwise: the font's escapement plus the world transform's own turn. An advance of the
// record (logical units) is A page units long along d; a height of the font (logical units)
// is V page units long along n. With the text w page units long, g = 0, w/2 or w for left,
// centre or right alignment, and e = 0 for the top or the cell's height for the bottom,
// the text's top-left corner is P - g·d - e·n; a baseline-aligned text is placed by its
// baseline's start P - g·d. Placing in page units keeps the alignment right in mappings
// whose y axis points up, where an offset in logical units would go the wrong way.

#include "pdf/metafile/EmfText.h"

#include "pdf/PDFDocument.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/fonts/TextCodes.h"
#include "pdf/page/PDFPage.h"
#include "platform/CodePages.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"
#include "platform/FontService.h"
#include "platform/TextShaper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <span>
#include <utility>

namespace folianth {

using namespace emf;

namespace {

constexpr std::uint32_t ETO_SMALL_CHARS = 0x0200; // EMR_SMALLTEXTOUT: 8-bit characters

// EMR_EXTTEXTOUTA and EMR_EXTTEXTOUTW: the fixed fields, then the text's own (EMRTEXT).
constexpr std::uint32_t TextReference = 36, TextCount = 44, TextString = 48, TextOptions = 52,
                        TextRect = 56, TextDx = 72;
// EMR_SMALLTEXTOUT: reference point, count, options, graphics mode and scales, then the
// rectangle unless ETO_NO_RECT, then the text.
constexpr std::uint32_t SmallX = 8, SmallY = 12, SmallCount = 16, SmallOptions = 20, SmallRect = 36;

// Page values beyond any page are held at this size, as the drawing records hold them.
constexpr double PageLimit = 1e9;

// The system's own character set: what DEFAULT_CHARSET stands for.
constexpr std::uint8_t SystemDefaultCharset = 0;

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// A record without a rectangle states (0, 0, -1, -1): inverted boxes carry none.
bool HasRect(const TRectL& rect) {
    return rect.Right >= rect.Left && rect.Bottom >= rect.Top;
}

bool IsDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

std::int32_t RoundToLogical(double value) {
    if (!std::isfinite(value)) return 0;
    return std::int32_t(std::clamp(std::nearbyint(value),
                                   double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

bool HasChar(const TTTFData& data, char16_t c) {
    const auto& chars = data.Chars();
    return std::binary_search(
        chars.begin(), chars.end(), TTTFData::Char{c, 0, 0, false},
        [](const TTTFData::Char& a, const TTTFData::Char& b) { return a.Char < b.Char; });
}

// `count` characters of `width` bytes from `at`, checked against the record before the
// length is narrowed: a count near the largest would wrap around to a short length.
std::span<const std::uint8_t> TextBytes(const TEmfRecord& r, std::uint32_t at, std::uint32_t count,
                                        std::uint32_t width) {
    const std::uint64_t length = std::uint64_t(count) * width;
    r.Require(at, length);
    return r.Slice(at, std::uint32_t(length));
}

// Characters that show ink: those a face must have for the text to print.
bool Visible(char16_t c) {
    return c > 0x20 && c != 0xA0 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

// What the page was last given for the converter's text: the font and the measures of its
// em, and the shapers opened for it.
struct TEMWParser::TTextState {
    std::string Face;
    TFontStyles Style;
    double Size = 0; // points
    std::uint8_t Charset = 0;
    double EmLogical = 0;  // the em in logical units
    double WidthScale = 1; // the horizontal scaling as a factor
    std::string Fallback;  // the last face found for characters the chosen face lacks
    std::map<std::pair<std::string, std::uint8_t>, std::unique_ptr<TTextShaper>> Shapers;
};

void TEMWParser::TTextStateDeleter::operator()(TTextState* state) const {
    delete state;
}

TEmfTextOut::TEmfTextOut(TEMWParser& parser) : P(parser), FPage(parser.FPage) {}

TEMWParser::TTextState& TEmfTextOut::State() {
    if (!P.FText) P.FText.reset(new TEMWParser::TTextState);
    return *P.FText;
}

void TEmfTextOut::Play(const TEmfRecord& r) {
    switch (r.Type()) {
    case EMR_EXTTEXTOUTA:
        return ExtTextOut(r, false);
    case EMR_EXTTEXTOUTW:
        return ExtTextOut(r, true);
    case EMR_SMALLTEXTOUT:
        return SmallTextOut(r);
    default:
        return;
    }
}

// --- the font ----------------------------------------------------------------------------------

// A face that is not installed is set in one that covers the font's character set: Arial
// where it does, as the system's font mapper picks a plain sans face for missing Latin,
// Greek and Cyrillic faces, else the first face installed for that set.
TFaceChoice ChooseFace(const TLogFont& font) {
    TFaceChoice choice;
    const std::string face = FaceNameUTF8(font.FaceName.substr(0, LogFontFaceChars));
    const std::string upper = UpperAscii(face);
    std::uint8_t c = font.CharSet;
    if (upper == "WINGDINGS") c = 2;

    bool substitute = upper == "HELVETICA" && c != 0;
    // Helvetica in the ANSI set is one of the page's standard fonts: it needs no face.
    choice.Standard = upper == "HELVETICA" && c == 0;
    std::string alt;
    if (!choice.Standard && !IsTrueTypeFace(face, c)) {
        if (c == SystemDefaultCharset && IsTrueTypeFace(face, 1)) {
            c = 1;
        } else {
            alt = IsTrueTypeFace("Arial", c) ? std::string("Arial") : FindFontForCharset(c);
            substitute = true;
        }
    }
    choice.FontCharSet = c;
    choice.Name = face;
    if (substitute) {
        if (upper == "COURIER")
            choice.Name = "Courier New", choice.Charset = c;
        else if (upper == "TIMES")
            choice.Name = "Times New Roman", choice.Charset = c;
        else if (!alt.empty())
            choice.Name = alt, choice.Charset = c;
        else
            choice.Name = "Arial";
    }
    return choice;
}

// Chooses the page's font for the selected logical font, once per change.
void TEmfTextOut::SelectFont() {
    if (!P.FStateDirty) return;
    P.FStateDirty = false;
    TLogFont& font = P.FFont;
    TFontStyles style;
    if (font.Weight >= 600) style.Include(fsBold);
    if (font.Italic) style.Include(fsItalic);
    if (font.Underline) style.Include(fsUnderline);
    if (font.StrikeOut) style.Include(fsStrikeOut);

    const TFaceChoice choice = ChooseFace(font);
    font.CharSet = choice.FontCharSet;

    // The em in logical units: a negative height is the em itself, a positive one the cell.
    double em;
    if (font.Height < 0) {
        em = -double(font.Height);
    } else {
        const TTextMetric m = P.FDC.TextMetrics();
        em = m.Height - m.InternalLeading;
    }
    const double size =
        em * 72.0 / TMetafile::ReferencePixelsPerInch * WorldHeightScale() * P.YSizeScale();

    const std::string& name = choice.Name;
    const std::uint8_t charset = choice.Charset;
    FPage.SetActiveFont(name, style, size, charset);

    // A font of a given width is the face stretched so that its average character is that
    // wide.
    double scaling = 1;
    if (font.Width != 0) {
        const double natural = P.FDC.TextMetrics().AveCharWidth;
        if (!(natural > 0)) throw Exception("The font's width cannot be measured");
        scaling = std::fabs(double(font.Width)) / natural;
    }
    FPage.SetHorizontalScaling(scaling * 100);

    TEMWParser::TTextState& state = State();
    state.Face = name;
    state.Style = style;
    state.Size = size;
    state.Charset = charset;
    state.EmLogical = em;
    state.WidthScale = scaling;
}

// A face chosen for the font that lacks some of the text's characters would show them as
// empty boxes; the system links such text to a face that has them, and so does this: for
// this record only, the text is set in the first installed face that has them all.
void TEmfTextOut::CoverText(const TText& text) {
    if (text.GlyphMode) return;
    TEMWParser::TTextState& state = State();
    TPDFFonts& fonts = FPage.Document().Fonts();
    const auto covers = [&](const std::string& face) {
        const TTTFData& data = *fonts.GetFont(face, state.Style, true).FTTFData;
        return std::all_of(text.Chars.begin(), text.Chars.end(),
                           [&](char16_t c) { return !Visible(c) || HasChar(data, c); });
    };
    if (covers(state.Face)) return;
    if (state.Fallback.empty() || !covers(state.Fallback))
        state.Fallback = FindFontForText(text.Chars);
    if (state.Fallback.empty()) return;
    FPage.SetActiveFont(state.Fallback, state.Style, state.Size, state.Charset);
    P.FStateDirty = true; // the next text is set in its own font again
}

TTextShaper& TEmfTextOut::Shaper() {
    TEMWParser::TTextState& state = State();
    // The face of the page's Unicode font, so that the glyphs are that font's.
    const TPDFFont& font = FPage.Document().Fonts().GetFont(state.Face, state.Style, true);
    auto& shaper = state.Shapers[{font.FName, font.FStyle}];
    if (!shaper) shaper = std::make_unique<TTextShaper>(font.FName, font.FStyle);
    return *shaper;
}

// Combining marks are placed as the face composes them: when shaping gives another number
// of glyphs than there are characters, the text is shown as those glyphs with their
// advances.
void TEmfTextOut::ReorderText(TText& text) {
    if (text.GlyphMode) return;
    if (std::none_of(text.Chars.begin(), text.Chars.end(),
                     [](char16_t c) { return c >= 0x0300 && c <= 0x036F; }))
        return;
    TEMWParser::TTextState& state = State();
    const std::vector<TShapedGlyph> shaped =
        Shaper().Shape(text.Chars, state.EmLogical * state.WidthScale);
    if (shaped.size() == text.Chars.size()) return;
    text.Glyphs.clear();
    text.Dx.clear();
    for (const TShapedGlyph& g : shaped) {
        text.Glyphs.push_back(g.Glyph);
        text.Dx.push_back(g.Advance);
    }
    text.GlyphMode = true;
}

// Bytes in the code page of the font's character set, each character with the advances of
// its bytes. A byte the code page does not define shows nothing; its advance stays with
// the character before it.
std::u16string TEmfTextOut::DecodeAnsi(std::span<const std::uint8_t> bytes,
                                       std::vector<double>& dx) const {
    const int codePage = CharSetToCodePage(P.FFont.CharSet);
    const std::size_t longest = IsDoubleByteCodePage(codePage) ? 2 : 1;
    std::u16string text;
    std::vector<double> advances;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = 0;
        std::u16string units;
        for (std::size_t n = 1; n <= longest && i + n <= bytes.size() && units.empty(); ++n) {
            units = CodePageToUTF16(
                std::string_view(reinterpret_cast<const char*>(bytes.data() + i), n), codePage);
            length = n;
        }
        double advance = 0;
        if (!dx.empty())
            for (std::size_t k = i; k < i + length; ++k)
                advance += dx[k];
        if (units.empty()) {
            if (!advances.empty()) advances.back() += advance;
        } else {
            text += units;
            advances.push_back(advance);
            advances.resize(text.size(), 0.0);
        }
        i += length;
    }
    if (!dx.empty()) dx = std::move(advances);
    return text;
}

// --- colours, background and clip -------------------------------------------------------------

void TEmfTextOut::EmitFillFromText(bool force) {
    if (P.FTextColor == P.FLastFillColor && !force) return;
    P.EmitFill(P.FTextColor);
}

void TEmfTextOut::EmitFillFromBk() {
    if (P.FBkColor != P.FLastFillColor) P.EmitFill(P.FBkColor);
}

// Clips the text to its rectangle, filled in the background colour first when `fill`. The
// clip nests inside a clip already open, as the system intersects the two.
bool TEmfTextOut::OpenTextClip(const TRectL& rect, bool fill) {
    FPage.GStateSave();
    FPage.NewPath();
    if (fill) EmitFillFromBk();
    P.BoxPath(rect);
    FPage.Clip();
    if (fill)
        FPage.Fill();
    else
        FPage.NewPath();
    return true;
}

// The record's rectangle: filled in the background colour with ETO_OPAQUE or in the opaque
// background mode, and the text's clip with ETO_CLIPPED. True when a graphics state was
// saved for the clip.
bool TEmfTextOut::BackgroundAndClip(const TRectL& rect, std::uint32_t options, bool hasText) {
    const bool opaque = (options & ETO_OPAQUE) != 0;
    const bool clipped = (options & ETO_CLIPPED) != 0 && hasText && HasRect(rect);
    if (!clipped && !opaque && !P.FBkOpaque) return false;
    const bool fill = (opaque || P.FBkOpaque) && rect.Right > rect.Left && rect.Bottom > rect.Top;
    if (clipped) return OpenTextClip(rect, fill);
    if (fill) {
        EmitFillFromBk();
        FPage.NewPath();
        P.BoxPath(rect);
        FPage.Fill();
    }
    return false;
}

// The restore brings the fill colour of the save back, and the font must be selected again.
void TEmfTextOut::CloseTextClip(bool opened, TColorRef lastFill) {
    if (!opened) return;
    FPage.GStateRestore();
    P.FStateDirty = true;
    P.FLastFillColor = lastFill;
}

// --- placement ---------------------------------------------------------------------------------

// How much the world transform lengthens a logical vertical: the factor of the font's
// height and of its advances. A turned world keeps the length, where its M22 alone would
// shrink the font to nothing at a quarter turn.
double TEmfTextOut::WorldHeightScale() const {
    return std::hypot(P.FWorldM21, P.FWorldM22);
}

double TEmfTextOut::WorldTurn() const {
    if (!P.WorldTurns()) return 0;
    return std::atan2(-P.FWorldM12, P.FWorldM11) * 180 / std::numbers::pi;
}

double TEmfTextOut::AdvanceScale() const {
    return P.XSizeScale() * WorldHeightScale() * P.FXScale;
}

double TEmfTextOut::HeightScale() const {
    return P.YSizeScale() * WorldHeightScale() * P.FYScale;
}

double TEmfTextOut::Orientation() const {
    return P.FFont.Escapement / 10.0 + WorldTurn();
}

// The text's length in page units when the record gives no advances: as the font sets it.
double TEmfTextOut::NaturalWidth(const TText& text) {
    if (!text.GlyphMode) return FPage.GetWideTextWidth(text.Chars.data(), text.Count());
    const TEMWParser::TTextState& state = State();
    const TTTFData& data =
        *FPage.Document().Fonts().GetFont(state.Face, state.Style, true).FTTFData;
    double em = 0;
    for (std::uint16_t glyph : text.Glyphs)
        em += data.FindByGlyph(glyph).Width / 1000.0;
    return em * state.Size * state.WidthScale * FPage.Factor();
}

// The text's last character or glyph alone.
TEmfTextOut::TText TEmfTextOut::LastOf(const TText& text) {
    TText last;
    last.GlyphMode = text.GlyphMode;
    if (text.GlyphMode)
        last.Glyphs.push_back(text.Glyphs.back());
    else
        last.Chars.push_back(text.Chars.back());
    return last;
}

// The point the text starts from: the reference point, or with TA_UPDATECP the current
// position, which then moves by the text's length along its direction (back for right
// alignment, not at all for centred text).
TPointL TEmfTextOut::StartPoint(TPointL reference, double width, double turn) {
    if (!P.FUpdateCP) return reference;
    const TPointL start = P.FCurrentPos;
    if (P.FTextHAlign == 1) return start;
    const double sign = P.FTextHAlign == 2 ? -1 : 1;
    const double a = Radians(turn);
    const double dx = sign * width * std::cos(a), dy = -sign * width * std::sin(a);
    // The move in logical units: the page move through the inverse of the mapping.
    const double x0 = P.MapX(0, 0), y0 = P.MapY(0, 0);
    const double ax = P.MapX(1, 0) - x0, ay = P.MapY(1, 0) - y0;
    const double bx = P.MapX(0, 1) - x0, by = P.MapY(0, 1) - y0;
    const double det = ax * by - bx * ay;
    if (det == 0 || !std::isfinite(det)) return start;
    P.FCurrentPos.X = RoundToLogical(start.X + (dx * by - bx * dy) / det);
    P.FCurrentPos.Y = RoundToLogical(start.Y + (ax * dy - dx * ay) / det);
    return start;
}

TEmfTextOut::TPlacement TEmfTextOut::Place(TExtPoint at, double width, int hAlign, int vAlign,
                                           double turn) const {
    const double g = hAlign == 1 ? width / 2 : hAlign == 2 ? width : 0;
    const double e = vAlign == 2 ? P.FDC.TextMetrics().Height * HeightScale() : 0;
    const double a = Radians(turn), c = std::cos(a), s = std::sin(a);
    return {at.X - g * c - e * s, at.Y + g * s - e * c, vAlign == 1};
}

void TEmfTextOut::Output(const TPlacement& at, double turn, const TText& text,
                         const std::vector<float>& advances) {
    FPage.SetBaselineMode(at.Baseline);
    const float* spacing = advances.empty() ? nullptr : advances.data();
    if (text.GlyphMode)
        FPage.GlyphTextOut(at.X, at.Y, turn, text.Glyphs.data(), text.Count(), spacing);
    else
        FPage.SpacedWideTextOut(at.X, at.Y, turn, text.Chars.data(), text.Count(), spacing);
}

// --- the records -------------------------------------------------------------------------------

void TEmfTextOut::ExtTextOut(const TEmfRecord& r, bool wide) {
    FPage.SetBaselineMode(false);
    const TPointL reference = r.Point(TextReference);
    const std::uint32_t count = r.U32(TextCount), options = r.U32(TextOptions);
    const TRectL rect = r.Rect(TextRect);

    // Every field is read and checked against the record before anything is drawn.
    TText text;
    std::span<const std::uint8_t> bytes;
    if (count > 0) {
        const std::uint32_t at = r.U32(TextString);
        bytes = TextBytes(r, at, count, wide ? 2 : 1);
        if (const std::uint32_t dx = r.U32(TextDx); dx != 0) {
            // With ETO_PDY each character has an x and a y advance; the text runs along x.
            const std::uint32_t stride = (options & ETO_PDY) ? 8 : 4;
            r.Require(dx, std::uint64_t(count) * stride);
            text.Dx.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                text.Dx[i] = r.I32(dx + i * stride);
        }
    }
    const bool dirty = P.FStateDirty;
    if (count > 0) {
        SelectFont();
        if (!wide) {
            text.Chars = DecodeAnsi(bytes, text.Dx);
        } else if (options & ETO_GLYPH_INDEX) {
            text.GlyphMode = true;
            for (std::uint32_t i = 0; i < count; ++i)
                text.Glyphs.push_back(std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        } else {
            for (std::uint32_t i = 0; i < count; ++i)
                text.Chars += char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        CoverText(text);
    }

    const TColorRef lastFill = P.FLastFillColor;
    const bool clip = BackgroundAndClip(rect, options, text.Count() > 0);
    try {
        if (text.Count() > 0) {
            EmitFillFromText(dirty);
            if (wide) ReorderText(text);
            std::vector<float> advances;
            double width;
            if (text.Dx.empty()) {
                // Without advances the text is set as the font sets it, with no spacing left
                // over from an earlier text.
                FPage.SetCharacterSpacing(0);
                width = NaturalWidth(text);
            } else {
                const double scale = AdvanceScale();
                double sum = 0;
                for (double dx : text.Dx) {
                    advances.push_back(float(std::clamp(dx * scale, -PageLimit, PageLimit)));
                    sum += dx;
                }
                width = std::clamp(sum * scale, -PageLimit, PageLimit);
                // The last advance places no glyph, only the position after the text, and
                // producers often state it short (the last glyph's ink rather than its
                // advance). The page spreads the difference between the advances and the
                // glyphs' own widths evenly over each run: a short last advance would pull
                // every glyph before it together. The last glyph keeps its own width
                // there; the text's width stays the record's.
                advances.back() =
                    float(std::clamp(NaturalWidth(LastOf(text)), -PageLimit, PageLimit));
            }
            const double turn = Orientation();
            const TPointL start = StartPoint(reference, width, turn);
            Output(Place(P.Map(start), width, P.FTextHAlign, P.FTextVAlign, turn), turn, text,
                   advances);
        }
    } catch (...) {
        CloseTextClip(clip, lastFill);
        throw;
    }
    CloseTextClip(clip, lastFill);
}

// The small record has neither advances nor horizontal alignment; its rectangle, when it
// has one, clips the text.
void TEmfTextOut::SmallTextOut(const TEmfRecord& r) {
    const TPointL reference{r.I32(SmallX), r.I32(SmallY)};
    const std::uint32_t count = r.U32(SmallCount), options = r.U32(SmallOptions);
    if (count == 0) return;
    const bool hasRect = (options & ETO_NO_RECT) == 0;
    const TRectL rect = hasRect ? r.Rect(SmallRect) : TRectL{0, 0, -1, -1};
    const std::uint32_t at = SmallRect + (hasRect ? 16 : 0);
    const bool small = (options & ETO_SMALL_CHARS) != 0;
    const std::span<const std::uint8_t> bytes = TextBytes(r, at, count, small ? 1 : 2);
    const auto unit = [&](std::uint32_t i) {
        return std::uint16_t(small ? bytes[i] : bytes[2 * i] | bytes[2 * i + 1] << 8);
    };
    TText text;
    text.GlyphMode = (options & ETO_GLYPH_INDEX) != 0;
    // 8-bit characters are the first 256 of Unicode, whatever the font's character set.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (text.GlyphMode)
            text.Glyphs.push_back(unit(i));
        else
            text.Chars.push_back(char16_t(unit(i)));
    }

    FPage.SetBaselineMode(false);
    FPage.SetCharacterSpacing(0);
    const bool dirty = P.FStateDirty;
    SelectFont();
    CoverText(text);
    const TColorRef lastFill = P.FLastFillColor;
    const bool clip = !text.GlyphMode && HasRect(rect) && OpenTextClip(rect, false);
    try {
        EmitFillFromText(dirty);
        const double turn = Orientation();
        Output(Place(P.Map(reference), 0, 0, P.FTextVAlign, turn), turn, text, {});
    } catch (...) {
        CloseTextClip(clip, lastFill);
        throw;
    }
    CloseTextClip(clip, lastFill);
}

} // namespace folianth
