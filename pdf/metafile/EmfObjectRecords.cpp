// The object table: pens, brushes and fonts created, deleted and selected. A selection
// turns the object into page state (stroke colour, dash, line width, fill colour, the
// null-brush flag, the font to select before the next text), emitting only what changes.

#include "pdf/metafile/EMWParser.h"

#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace folianth {

using namespace emf;

namespace {

// Offsets of the logical objects inside their records.
constexpr std::uint32_t CreatePenLogPen = 12;
constexpr std::uint32_t ExtCreatePenLogPen = 28;
constexpr std::uint32_t CreateBrushLogBrush = 12;
constexpr std::uint32_t CreateFontLogFont = 12;
constexpr std::uint32_t LogFontFace = 28; // the face inside the logical font

std::int32_t ClampedWidth(std::uint32_t width) {
    return std::int32_t(std::min<std::uint32_t>(width, std::numeric_limits<std::int32_t>::max()));
}

// The dash and gap lengths of the fixed pen styles; empty for the styles without one.
std::vector<double> PatternOf(std::uint32_t style) {
    switch (style) {
    case PS_DASH:
        return {4, 4};
    case PS_DOT:
        return {1, 1};
    case PS_DASHDOT:
        return {4, 1, 1, 1};
    case PS_DASHDOTDOT:
        return {4, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

// The operands of the dash operator for lengths times `scale`.
std::string DashText(const std::vector<double>& lengths, double scale) {
    std::string dash = "[";
    for (double length : lengths)
        dash += FormatReal(Bounded(scale * length)) + " ";
    dash.back() = ']';
    return dash + " 0";
}

TLogFont ReadLogFont(const TEmfRecord& r, std::uint32_t at) {
    TLogFont font;
    font.Height = r.I32(at);
    font.Width = r.I32(at + 4);
    font.Escapement = r.I32(at + 8);
    font.Orientation = r.I32(at + 12);
    font.Weight = r.I32(at + 16);
    font.Italic = r.U8(at + 20);
    font.Underline = r.U8(at + 21);
    font.StrikeOut = r.U8(at + 22);
    font.CharSet = r.U8(at + 23);
    font.OutPrecision = r.U8(at + 24);
    font.ClipPrecision = r.U8(at + 25);
    font.Quality = r.U8(at + 26);
    font.PitchAndFamily = r.U8(at + 27);
    // The face ends at its first NUL or after 32 characters; a record cut short inside the
    // face keeps what it holds.
    font.FaceName.clear();
    for (std::uint32_t i = 0; i < LogFontFaceChars; ++i) {
        const std::uint32_t offset = at + LogFontFace + 2 * i;
        if (offset + 2 > r.Size()) break;
        const char16_t c = char16_t(r.U16(offset));
        if (c == 0) break;
        font.FaceName += c;
    }
    return font;
}

} // namespace

void TEMWParser::CreatePen(const TEmfRecord& r) {
    const TLogPen pen{r.U32(CreatePenLogPen) & PS_STYLE_MASK, r.I32(CreatePenLogPen + 4),
                      r.U32(CreatePenLogPen + 12)};
    FDC.CreatePen(r.U32(8), pen);
}

// Pens drawn with a brush keep only the brush's colour. Geometric pens keep their end caps,
// joins and their own dash lengths: without them square-ended, mitred or user-dashed
// lines come out round and solid.
void TEMWParser::ExtCreatePen(const TEmfRecord& r) {
    const std::uint32_t style = r.U32(ExtCreatePenLogPen);
    TLogPen pen{style & PS_STYLE_MASK, ClampedWidth(r.U32(ExtCreatePenLogPen + 4)),
                r.U32(ExtCreatePenLogPen + 12)};
    pen.Geometric = (style & PS_GEOMETRIC) != 0;
    if (pen.Geometric) {
        pen.EndCap = style & PS_ENDCAP_MASK;
        pen.Join = style & PS_JOIN_MASK;
    }
    if (pen.Style == PS_USERSTYLE) {
        // A pattern longer than this says nothing more on a page.
        const std::uint32_t count = std::min<std::uint32_t>(r.U32(ExtCreatePenLogPen + 20), 16);
        for (std::uint32_t i = 0; i < count; ++i)
            pen.UserDashes.push_back(r.U32(ExtCreatePenLogPen + 24 + 4 * i));
    }
    FDC.CreatePen(r.U32(8), pen);
}

void TEMWParser::CreateBrushIndirect(const TEmfRecord& r) {
    const std::uint32_t style = r.U32(CreateBrushLogBrush);
    const TColorRef colour = r.U32(CreateBrushLogBrush + 4);
    const TLogBrush brush = style == BS_SOLID
                                ? TLogBrush{BS_SOLID, colour, 0}
                                : TLogBrush{style, colour, r.U32(CreateBrushLogBrush + 8)};
    FDC.CreateBrush(r.U32(8), brush);
}

void TEMWParser::ExtCreateFontIndirectW(const TEmfRecord& r) {
    FDC.CreateFont(r.U32(8), ReadLogFont(r, CreateFontLogFont));
}

void TEMWParser::DeleteObject(const TEmfRecord& r) {
    FDC.DeleteObject(r.U32(8));
}

void TEMWParser::SelectObject(const TEmfRecord& r) {
    const std::uint32_t index = r.U32(8);
    if (index & StockObjectFlag) return SelectStockObject(index & ~StockObjectFlag);
    const auto kind = FDC.SelectObject(index);
    if (!kind) return;
    switch (*kind) {
    case TObjectKind::Pen:
        return TakePen(FDC.State().Pen);
    case TObjectKind::Brush:
        return TakeBrush(FDC.State().Brush);
    case TObjectKind::Font:
        return TakeFont(FDC.State().Font);
    }
}

void TEMWParser::SelectStockObject(std::uint32_t stock) {
    FDC.SelectStockObject(stock);
    if (const auto brush = StockBrush(stock)) {
        FBrushColor = brush->Colour;
        FNullBrush = brush->Style == BS_NULL;
        if (!FInText) EmitFillFromBrush(false);
    } else if (stock == WHITE_PEN || stock == BLACK_PEN) {
        // Colour and width only: a null pen selected before stays null, and the dash stays.
        FPenColor = StockPen(stock)->Colour;
        EmitStrokeFromPen();
        FPenWidth = XSizeScale() * WorldLineScale();
        EmitLineWidth();
    } else if (stock == NULL_PEN) {
        FPenStyle = PS_NULL;
    } else if (stock >= OEM_FIXED_FONT && stock <= SYSTEM_FONT) {
        FFont.FaceName = u"Arial";
        FStateDirty = true;
    }
}

void TEMWParser::TakePen(const TLogPen& pen) {
    if (pen.Colour != FPenColor) {
        FPenColor = pen.Colour;
        EmitStrokeFromPen();
    }
    // The system draws wide cosmetic pens solid whatever their dash style; geometric pens
    // keep their dashes at any width; a wide null pen still draws nothing.
    const bool solidWhenWide = !pen.Geometric && pen.Style != PS_NULL;
    const std::uint32_t style = pen.Width > 1 && solidWhenWide ? PS_SOLID : pen.Style;
    const double logicalWidth = pen.Width == 0 ? 1 : std::fabs(double(pen.Width));
    const double width = XSizeScale() * logicalWidth * WorldLineScale();
    const std::string dash = PenDash(pen, style, width);
    if (style != FPenStyle || dash != FPenDash) {
        FPenStyle = style;
        FPenDash = dash;
        if (style == PS_SOLID || style == PS_INSIDEFRAME)
            FPage.NoDash();
        else if (!dash.empty())
            FPage.SetDash(dash);
    }
    if (width != FPenWidth) {
        FPenWidth = width;
        EmitLineWidth();
    }
    TakeCapAndJoin(pen);
}

// The dash of a pen in page units. Cosmetic pens use fixed patterns; a geometric pen's
// dashes are as long as its width makes them (user dash lengths are logical units).
std::string TEMWParser::PenDash(const TLogPen& pen, std::uint32_t style, double width) const {
    if (style == PS_USERSTYLE && !pen.UserDashes.empty())
        return DashText(std::vector<double>(pen.UserDashes.begin(), pen.UserDashes.end()),
                        FXScale * XSizeScale() * WorldLineScale());
    const std::vector<double> pattern = PatternOf(style);
    if (pattern.empty()) return {};
    const bool scaled = pen.Geometric && width > 1;
    return DashText(pattern, scaled ? FXScale * width : 1);
}

// Caps and joins: round caps unless a geometric pen asks for others, and the page's
// current join unless a geometric pen asks for one.
void TEMWParser::TakeCapAndJoin(const TLogPen& pen) {
    int cap = 1, join = FLineJoin;
    if (pen.Geometric) {
        cap = pen.EndCap == PS_ENDCAP_FLAT ? 0 : pen.EndCap == PS_ENDCAP_SQUARE ? 2 : 1;
        join = pen.Join == PS_JOIN_MITER ? 0 : pen.Join == PS_JOIN_BEVEL ? 2 : 1;
    }
    if (cap != FLineCap) {
        FLineCap = cap;
        FPage.SetLineCap(std::uint8_t(cap));
    }
    if (join != FLineJoin) {
        FLineJoin = join;
        FPage.SetLineJoin(std::uint8_t(join));
    }
}

void TEMWParser::TakeBrush(const TLogBrush& brush) {
    FNullBrush = false;
    if (brush.Colour != FBrushColor) {
        FBrushColor = brush.Colour;
        if (!FInText) EmitFillFromBrush(false);
    }
    // Hatched and pattern brushes fill with their colour.
    if (brush.Style == BS_NULL) FNullBrush = true;
}

void TEMWParser::TakeFont(const TLogFont& selected) {
    TLogFont font = selected;
    // A face that came through a code page that lacks its characters is named by the face
    // that actually shows it.
    if (font.FaceName.find(u'?') != std::u16string::npos)
        font.FaceName = FaceNameUTF16(FDC.TextFace());
    if (FontLooksDifferent(font)) {
        FFont = font;
        FStateDirty = true;
    } else if (font.Escapement != FFont.Escapement || font.Orientation != FFont.Orientation) {
        FFont = font; // a turn alone needs no new font on the page
    }
}

bool TEMWParser::FontLooksDifferent(const TLogFont& font) const {
    return font.FaceName != FFont.FaceName || font.Weight != FFont.Weight ||
           font.Italic != FFont.Italic || font.Underline != FFont.Underline ||
           font.StrikeOut != FFont.StrikeOut || font.CharSet != FFont.CharSet ||
           font.Height != FFont.Height;
}

} // namespace folianth
