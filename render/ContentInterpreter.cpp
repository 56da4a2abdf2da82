#include "render/ContentInterpreter.h"

#include "render/RenderError.h"
#include "render/RenderFonts.h"
#include "render/RenderImages.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace folianth {

namespace {

// An operator of up to three characters as one number, for a switch.
constexpr std::uint32_t Code(std::string_view op) {
    std::uint32_t code = 0;
    for (char c : op)
        code = code << 8 | std::uint8_t(c);
    return op.size() <= 3 ? code : 0;
}

cairo_matrix_t ToCairo(const TMatrix& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.A, m.B, m.C, m.D, m.E, m.F);
    return c;
}

// A matrix that squeezes a unit square below a thousandth of a square pixel shows
// nothing; Cairo would refuse it outright when it is singular.
bool Visible(const TMatrix& toDevice) {
    const double det = toDevice.Determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(toDevice.E) &&
           std::isfinite(toDevice.F);
}

} // namespace

TContentInterpreter::TContentInterpreter(cairo_t* cr, const TMatrix& pageToDevice,
                                         TRenderFonts& fonts, TRenderImages& images)
    : FCr(cr), FPageToDevice(pageToDevice), FFonts(fonts), FImages(images) {
    UseMatrix();
}

void TContentInterpreter::Run(std::string_view content) {
    TContentTokenizer tokenizer(content);
    while (tokenizer.Next(FOperands, FOperator))
        Execute(FOperator);
    if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS)
        throw ERenderError(std::string("Cairo failed: ") +
                           cairo_status_to_string(cairo_status(FCr)));
}

void TContentInterpreter::Execute(std::string_view op) {
    if (ExecutePath(op) || ExecutePaint(op) || ExecuteState(op) || ExecuteText(op)) return;
    throw ERenderError("unsupported operator \"" + std::string(op) + "\"");
}

// --- operands --------------------------------------------------------------------------------

void TContentInterpreter::Require(std::size_t count) const {
    if (FOperands.size() != count)
        throw ERenderError("operator \"" + std::string(FOperator) + "\" with " +
                           std::to_string(FOperands.size()) + " operands, " +
                           std::to_string(count) + " expected");
}

double TContentInterpreter::Number(std::size_t index) const {
    const TOperand& operand = FOperands.at(index);
    if (operand.Kind != TOperandKind::Number)
        throw ERenderError("operator \"" + std::string(FOperator) +
                           "\" needs a number as operand " + std::to_string(index + 1));
    return operand.Number;
}

TMatrix TContentInterpreter::MatrixOperands() const {
    Require(6);
    return {Number(0), Number(1), Number(2), Number(3), Number(4), Number(5)};
}

TRgb TContentInterpreter::GreyOperand() const {
    Require(1);
    return {Number(0), Number(0), Number(0)};
}

TRgb TContentInterpreter::RgbOperands() const {
    Require(3);
    return {Number(0), Number(1), Number(2)};
}

TRgb TContentInterpreter::CmykOperands() const {
    Require(4);
    const double k = 1 - Number(3);
    return {(1 - Number(0)) * k, (1 - Number(1)) * k, (1 - Number(2)) * k};
}

// --- graphics state ----------------------------------------------------------------------------

bool TContentInterpreter::UseMatrix(const TMatrix& inner) {
    const TMatrix toDevice = inner.Then(FState.Ctm).Then(FPageToDevice);
    if (!Visible(toDevice)) return false;
    const cairo_matrix_t m = ToCairo(toDevice);
    cairo_set_matrix(FCr, &m);
    return true;
}

void TContentInterpreter::Concat(const TMatrix& m) {
    FState.Ctm = m.Then(FState.Ctm);
    FSingular = !UseMatrix();
}

void TContentInterpreter::SaveState() {
    FStack.push_back(FState);
    cairo_save(FCr);
}

void TContentInterpreter::RestoreState() {
    if (FStack.empty()) throw ERenderError("\"Q\" without a matching \"q\"");
    FState = std::move(FStack.back());
    FStack.pop_back();
    cairo_restore(FCr);
    FSingular = !UseMatrix();
}

bool TContentInterpreter::ExecuteState(std::string_view op) {
    switch (Code(op)) {
    case Code("q"):
        Require(0);
        SaveState();
        return true;
    case Code("Q"):
        Require(0);
        RestoreState();
        return true;
    case Code("cm"):
        Concat(MatrixOperands());
        return true;
    case Code("w"):
        Require(1);
        FState.LineWidth = std::fabs(Number(0));
        return true;
    case Code("J"):
        Require(1);
        FState.LineCap = int(Number(0));
        if (FState.LineCap < 0 || FState.LineCap > 2) throw ERenderError("line cap out of range");
        return true;
    case Code("j"):
        Require(1);
        FState.LineJoin = int(Number(0));
        if (FState.LineJoin < 0 || FState.LineJoin > 2)
            throw ERenderError("line join out of range");
        return true;
    case Code("M"):
        Require(1);
        FState.MiterLimit = Number(0);
        return true;
    case Code("d"): {
        Require(2);
        FState.Dash.clear();
        for (const TOperand& item : ReadArray(FOperands[0])) {
            if (item.Kind != TOperandKind::Number || item.Number < 0)
                throw ERenderError("dash array of other than non-negative numbers");
            FState.Dash.push_back(item.Number);
        }
        FState.DashPhase = Number(1);
        return true;
    }
    case Code("rg"):
        FState.Fill = RgbOperands();
        return true;
    case Code("RG"):
        FState.Stroke = RgbOperands();
        return true;
    case Code("g"):
        FState.Fill = GreyOperand();
        return true;
    case Code("G"):
        FState.Stroke = GreyOperand();
        return true;
    case Code("k"):
        FState.Fill = CmykOperands();
        return true;
    case Code("K"):
        FState.Stroke = CmykOperands();
        return true;
    case Code("Do"):
        Require(1);
        if (FOperands[0].Kind != TOperandKind::Name) throw ERenderError("\"Do\" without a name");
        DrawImage(FOperands[0].Text);
        return true;
    default:
        return false;
    }
}

// --- paths -------------------------------------------------------------------------------------

bool TContentInterpreter::ExecutePath(std::string_view op) {
    switch (Code(op)) {
    case Code("m"):
        Require(2);
        if (!FSingular) cairo_move_to(FCr, Number(0), Number(1));
        return true;
    case Code("l"):
        Require(2);
        if (!FSingular) cairo_line_to(FCr, Number(0), Number(1));
        return true;
    case Code("c"):
        Require(6);
        if (!FSingular)
            cairo_curve_to(FCr, Number(0), Number(1), Number(2), Number(3), Number(4), Number(5));
        return true;
    case Code("v"): // the first control point is the current point
    case Code("y"): // the second control point is the end point
        Require(4);
        if (!FSingular && cairo_has_current_point(FCr)) {
            double x = 0, y = 0;
            cairo_get_current_point(FCr, &x, &y);
            if (op == "v")
                cairo_curve_to(FCr, x, y, Number(0), Number(1), Number(2), Number(3));
            else
                cairo_curve_to(FCr, Number(0), Number(1), Number(2), Number(3), Number(2),
                               Number(3));
        }
        return true;
    case Code("re"):
        Require(4);
        if (!FSingular) cairo_rectangle(FCr, Number(0), Number(1), Number(2), Number(3));
        return true;
    case Code("h"):
        Require(0);
        if (!FSingular) cairo_close_path(FCr);
        return true;
    case Code("W"):
    case Code("W*"):
        Require(0);
        FPendingClip = op == "W" ? 1 : 2;
        return true;
    default:
        return false;
    }
}

// --- painting ------------------------------------------------------------------------------------

bool TContentInterpreter::ExecutePaint(std::string_view op) {
    bool fill = false, evenOdd = false, stroke = false, close = false;
    switch (Code(op)) {
    case Code("n"):
        break;
    case Code("f"):
    case Code("F"):
        fill = true;
        break;
    case Code("f*"):
        fill = evenOdd = true;
        break;
    case Code("S"):
        stroke = true;
        break;
    case Code("s"):
        stroke = close = true;
        break;
    case Code("B"):
        fill = stroke = true;
        break;
    case Code("B*"):
        fill = evenOdd = stroke = true;
        break;
    case Code("b"):
        fill = stroke = close = true;
        break;
    case Code("b*"):
        fill = evenOdd = stroke = close = true;
        break;
    default:
        return false;
    }
    Require(0);
    if (close && !FSingular) cairo_close_path(FCr);
    Paint(fill, evenOdd, stroke);
    return true;
}

void TContentInterpreter::FillWith(const TRgb& colour, bool evenOdd, bool preserve) {
    cairo_set_source_rgb(FCr, colour.R, colour.G, colour.B);
    cairo_set_fill_rule(FCr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    preserve ? cairo_fill_preserve(FCr) : cairo_fill(FCr);
}

// The length in user space of the current path's lines and of its curves' control
// polygons: no shorter than the path itself.
double TContentInterpreter::PathLength() const {
    const TCairoPath path(cairo_copy_path(FCr));
    double length = 0, x = 0, y = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* item = &path->data[i];
        const int points = item->header.type == CAIRO_PATH_CLOSE_PATH ? 0 : item->header.length - 1;
        for (int k = 1; k <= points; ++k) {
            const double px = item[k].point.x, py = item[k].point.y;
            if (item->header.type != CAIRO_PATH_MOVE_TO) length += std::hypot(px - x, py - y);
            x = px;
            y = py;
        }
    }
    return length;
}

// Width, caps, joins and dashes as user space sees them (Cairo's matrix is the CTM). A
// zero width is the thinnest line the device can show: one pixel.
void TContentInterpreter::ApplyStrokeStyle() {
    double width = FState.LineWidth;
    if (width == 0) {
        const double det = std::fabs(FState.Ctm.Then(FPageToDevice).Determinant());
        width = 1 / std::sqrt(det);
    }
    cairo_set_line_width(FCr, width);
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                            CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                              CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(FCr, caps[FState.LineCap]);
    cairo_set_line_join(FCr, joins[FState.LineJoin]);
    cairo_set_miter_limit(FCr, std::max(1.0, FState.MiterLimit));
    double total = 0;
    for (double d : FState.Dash)
        total += d;
    // An all-zero pattern has nothing to repeat: the line is drawn solid. So is a pattern
    // that would cut the path into more than 100,000 dashes (a one-unit dot pattern along
    // a path millions of units long): Cairo builds every dash, which takes minutes, and
    // dashes that many are a fraction of a pixel or lie far off the page.
    constexpr double MaxDashes = 100000;
    if (total > 0 && PathLength() / total <= MaxDashes)
        cairo_set_dash(FCr, FState.Dash.data(), int(FState.Dash.size()), FState.DashPhase);
    else
        cairo_set_dash(FCr, nullptr, 0, 0);
    cairo_set_source_rgb(FCr, FState.Stroke.R, FState.Stroke.G, FState.Stroke.B);
}

// Paints the current path, then makes it the clip when "W" or "W*" came before: the clip
// takes effect after the painting, as the format has it.
void TContentInterpreter::Paint(bool fill, bool evenOdd, bool stroke) {
    if (!FSingular) {
        if (fill) FillWith(FState.Fill, evenOdd, true);
        if (stroke) {
            ApplyStrokeStyle();
            cairo_stroke_preserve(FCr);
        }
        if (FPendingClip) {
            cairo_set_fill_rule(FCr, FPendingClip == 2 ? CAIRO_FILL_RULE_EVEN_ODD
                                                       : CAIRO_FILL_RULE_WINDING);
            cairo_clip(FCr);
        }
    } else if (FPendingClip) {
        // A clip to a path that covers nothing leaves nothing visible.
        cairo_reset_clip(FCr);
        cairo_identity_matrix(FCr);
        cairo_rectangle(FCr, 0, 0, 0, 0);
        cairo_clip(FCr);
    }
    cairo_new_path(FCr);
    FPendingClip = 0;
}

// --- text
// ------------------------------------------------------------------------------------------

bool TContentInterpreter::ExecuteText(std::string_view op) {
    TTextState& t = FState.Text;
    switch (Code(op)) {
    case Code("BT"):
        Require(0);
        if (FInText) throw ERenderError("\"BT\" inside a text object");
        FInText = true;
        FTextMatrix = FLineMatrix = TMatrix{};
        return true;
    case Code("ET"):
        Require(0);
        if (!FInText) throw ERenderError("\"ET\" without \"BT\"");
        FInText = false;
        return true;
    case Code("Tc"):
        Require(1);
        t.CharSpacing = Number(0);
        return true;
    case Code("Tw"):
        Require(1);
        t.WordSpacing = Number(0);
        return true;
    case Code("Tz"):
        Require(1);
        t.Scaling = Number(0) / 100;
        return true;
    case Code("TL"):
        Require(1);
        t.Leading = Number(0);
        return true;
    case Code("Ts"):
        Require(1);
        t.Rise = Number(0);
        return true;
    case Code("Tr"):
        Require(1);
        t.RenderMode = int(Number(0));
        // The clipping modes (4 to 7) are never written by our library.
        if (t.RenderMode < 0 || t.RenderMode > 3)
            throw ERenderError("text rendering mode " + std::to_string(t.RenderMode));
        return true;
    case Code("Tf"):
        Require(2);
        if (FOperands[0].Kind != TOperandKind::Name) throw ERenderError("\"Tf\" without a name");
        t.Font = &FFonts.Find(FOperands[0].Text);
        t.FontSize = Number(1);
        return true;
    default:
        break;
    }
    // The operators below position and show text: only inside a text object.
    switch (Code(op)) {
    case Code("Tm"):
    case Code("Td"):
    case Code("TD"):
    case Code("T*"):
    case Code("Tj"):
    case Code("TJ"):
    case Code("'"):
    case Code("\""):
        if (!FInText) throw ERenderError("\"" + std::string(op) + "\" outside a text object");
        break;
    default:
        return false;
    }
    switch (Code(op)) {
    case Code("Tm"):
        FTextMatrix = FLineMatrix = MatrixOperands();
        break;
    case Code("Td"):
        Require(2);
        MoveToNextLine(Number(0), Number(1));
        break;
    case Code("TD"):
        Require(2);
        t.Leading = -Number(1);
        MoveToNextLine(Number(0), Number(1));
        break;
    case Code("T*"):
        Require(0);
        MoveToNextLine(0, -t.Leading);
        break;
    case Code("Tj"):
        Require(1);
        ShowText(DecodeString(FOperands[0]));
        break;
    case Code("TJ"):
        Require(1);
        ShowArray(FOperands[0]);
        break;
    case Code("'"):
        Require(1);
        MoveToNextLine(0, -t.Leading);
        ShowText(DecodeString(FOperands[0]));
        break;
    case Code("\""):
        Require(3);
        t.WordSpacing = Number(0);
        t.CharSpacing = Number(1);
        MoveToNextLine(0, -t.Leading);
        ShowText(DecodeString(FOperands[2]));
        break;
    }
    return true;
}

void TContentInterpreter::MoveToNextLine(double tx, double ty) {
    FLineMatrix = TMatrix::Translation(tx, ty).Then(FLineMatrix);
    FTextMatrix = FLineMatrix;
}

void TContentInterpreter::ShowArray(const TOperand& array) {
    for (const TOperand& item : ReadArray(array)) {
        if (item.Kind == TOperandKind::Number) {
            // Thousandths of a text space unit, against the writing direction.
            const TTextState& t = FState.Text;
            FTextMatrix = TMatrix::Translation(-item.Number / 1000 * t.FontSize * t.Scaling, 0)
                              .Then(FTextMatrix);
        } else if (item.Kind == TOperandKind::LiteralString ||
                   item.Kind == TOperandKind::HexString) {
            ShowText(DecodeString(item));
        } else {
            throw ERenderError("\"TJ\" array with an element that is no string or number");
        }
    }
}

// Each glyph's outline in text space at its pen position: the font's em scaled by the
// size and the horizontal scaling, raised by the rise; the pen advances by the width the
// file states plus the character spacing (and the word spacing after a single-byte
// space), all scaled horizontally.
//
// Filled glyphs stand on whole device pixels, a quarter pixel across (whole pixels too
// for glyphs of a face whose box is over 47 pixels tall): readers draw them from a glyph
// cache keyed that way, which keeps baselines crisp and every repetition of a glyph alike.
void TContentInterpreter::ShowText(const std::string& bytes) {
    const TTextState& t = FState.Text;
    if (!t.Font) throw ERenderError("text shown before \"Tf\"");
    TRenderFont& font = *t.Font;
    const int codeBytes = font.CodeBytes();
    const bool visible = t.RenderMode != 3 && !FSingular && UseMatrix(FTextMatrix);
    const TMatrix toDevice = FTextMatrix.Then(FState.Ctm).Then(FPageToDevice);
    const bool snap = t.RenderMode == 0;
    const double det = toDevice.Determinant();
    const double across = SnapSteps(font, toDevice);
    const double sx = t.FontSize * t.Scaling, sy = t.FontSize;
    double pen = 0;
    cairo_new_path(FCr);
    for (std::size_t i = 0; i + std::size_t(codeBytes) <= bytes.size();
         i += std::size_t(codeBytes)) {
        unsigned code = std::uint8_t(bytes[i]);
        if (codeBytes == 2) code = code << 8 | std::uint8_t(bytes[i + 1]);
        if (visible) {
            double x0 = pen, y0 = t.Rise;
            if (snap) {
                // The device shift to the snapped origin, taken back into text space.
                const double xd = toDevice.A * x0 + toDevice.C * y0 + toDevice.E;
                const double yd = toDevice.B * x0 + toDevice.D * y0 + toDevice.F;
                const double dx = std::floor(xd * across) / across - xd;
                const double dy = std::floor(yd) - yd;
                x0 += (toDevice.D * dx - toDevice.C * dy) / det;
                y0 += (toDevice.A * dy - toDevice.B * dx) / det;
            }
            AppendGlyph(font.Outline(code), x0, y0, sx, sy);
        }
        double advance = font.Width(code) / 1000 * t.FontSize + t.CharSpacing;
        if (codeBytes == 1 && code == 32) advance += t.WordSpacing;
        pen += advance * t.Scaling;
    }
    if (visible) {
        // The glyph paths are in place; strokes are measured in user space again.
        UseMatrix();
        const bool fill = t.RenderMode == 0 || t.RenderMode == 2;
        const bool stroke = t.RenderMode == 1 || t.RenderMode == 2;
        if (fill) FillWith(FState.Fill, false, true);
        if (stroke) {
            ApplyStrokeStyle();
            cairo_stroke_preserve(FCr);
        }
        cairo_new_path(FCr);
    }
    FTextMatrix = TMatrix::Translation(pen, 0).Then(FTextMatrix);
}

// Steps a device pixel across that a glyph origin may take: 4, or 1 for a face whose box,
// at the text's size and turn, is over 47 pixels tall.
double TContentInterpreter::SnapSteps(const TRenderFont& font, const TMatrix& toDevice) const {
    const TTextState& t = FState.Text;
    const std::array<double, 4> box = font.BBox();
    const TMatrix glyphToDevice =
        TMatrix{t.FontSize * t.Scaling, 0, 0, t.FontSize, 0, 0}.Then(toDevice);
    double low = 0, high = 0;
    bool first = true;
    for (const double x : {box[0], box[2]})
        for (const double y : {box[1], box[3]}) {
            const double yd = glyphToDevice.B * x + glyphToDevice.D * y;
            low = first ? yd : std::min(low, yd);
            high = first ? yd : std::max(high, yd);
            first = false;
        }
    // Truncated to whole pixels in doubles: a box can reach far beyond an int's range.
    return std::trunc(high) - std::trunc(low) + 3 > 50 ? 1 : 4;
}

// A glyph's outline (em units) scaled by (sx, sy) with its origin at (x0, y0).
void TContentInterpreter::AppendGlyph(const TGlyphOutline& outline, double x0, double y0, double sx,
                                      double sy) {
    for (const TOutlineStep& s : outline) {
        switch (s.Step) {
        case TOutlineStep::Move:
            cairo_move_to(FCr, x0 + s.X3 * sx, y0 + s.Y3 * sy);
            break;
        case TOutlineStep::Line:
            cairo_line_to(FCr, x0 + s.X3 * sx, y0 + s.Y3 * sy);
            break;
        case TOutlineStep::Curve:
            cairo_curve_to(FCr, x0 + s.X1 * sx, y0 + s.Y1 * sy, x0 + s.X2 * sx, y0 + s.Y2 * sy,
                           x0 + s.X3 * sx, y0 + s.Y3 * sy);
            break;
        case TOutlineStep::Close:
            cairo_close_path(FCr);
            break;
        }
    }
}

// --- images
// ----------------------------------------------------------------------------------------

// Whether Cairo need and can draw the image, with the image's pixel space as the current
// matrix. It need not when no pixel falls inside the clip. It cannot when one device pixel
// spans more than 32,000 of the image's pixels, as for a picture squeezed into a hundredth
// of a pixel: the matrix no longer fits pixman's 16.16 fixed-point numbers, and Cairo fails
// the whole page ("out of memory"). Images have at most 16384 pixels a side here, so such
// an image covers less than a device pixel across, and is left out.
bool TContentInterpreter::Drawable(const TRenderImage& image) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(FCr, &x1, &y1, &x2, &y2);
    if (x2 <= 0 || y2 <= 0 || x1 >= image.Width || y1 >= image.Height) return false;
    cairo_matrix_t deviceToPixel;
    cairo_get_matrix(FCr, &deviceToPixel);
    if (cairo_matrix_invert(&deviceToPixel) != CAIRO_STATUS_SUCCESS) return false;
    constexpr double MaxPixelsPerDevicePixel = 32000;
    for (const double c : {deviceToPixel.xx, deviceToPixel.xy, deviceToPixel.yx, deviceToPixel.yy})
        if (std::fabs(c) > MaxPixelsPerDevicePixel) return false;
    return true;
}

// The image's pixels fill the unit square of user space, its first row at the top. An
// image drawn four times its size or more shows its pixels as squares, as readers do;
// below that it is smoothed.
void TContentInterpreter::DrawImage(std::string_view name) {
    const TRenderImage& image = FImages.Find(name);
    if (FSingular) return;
    const TMatrix pixelToUser{1.0 / image.Width, 0, 0, -1.0 / image.Height, 0, 1};
    cairo_save(FCr);
    if (UseMatrix(pixelToUser) && Drawable(image)) {
        const TMatrix toDevice = pixelToUser.Then(FState.Ctm).Then(FPageToDevice);
        const double scale = std::sqrt(std::fabs(toDevice.Determinant()));
        TCairoPattern pattern(cairo_pattern_create_for_surface(image.Surface.get()));
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), scale >= 4  ? CAIRO_FILTER_NEAREST
                                                : scale > 1 ? CAIRO_FILTER_BILINEAR
                                                            : CAIRO_FILTER_GOOD);
        cairo_rectangle(FCr, 0, 0, image.Width, image.Height);
        if (image.Stencil) {
            cairo_clip(FCr);
            cairo_set_source_rgb(FCr, FState.Fill.R, FState.Fill.G, FState.Fill.B);
            cairo_mask(FCr, pattern.get());
        } else {
            cairo_set_source(FCr, pattern.get());
            cairo_fill(FCr);
        }
    }
    cairo_restore(FCr);
}

} // namespace folianth
