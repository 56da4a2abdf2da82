// Paths, painting, clipping, line style, colour and matrices of a page. Every operator is
// one content line: its operands through FormatReal, then the operator. All but the colour
// operators close an open text object first.

#include "pdf/page/PDFPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folianth {

namespace {
constexpr double K = 0.5522847498; // control distance of a quarter circle, in radii
constexpr double HalfPi = std::numbers::pi / 2;
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

// Only the operator is written here, so callers close any text object first. Each operand goes
// through AppendReal followed by a space, then the operator and CR LF: operands {1, 2} with "m"
// give the two formatted numbers and "m" on one line.
void TPDFPage::AppendOperator(std::initializer_list<double> operands, const char* op) {
    for (double v : operands) {
        AppendReal(FContent, v);
        FContent += ' ';
    }
    FContent += op;
    FContent += "\r\n";
}

// --- page units ----------------------------------------------------------------------------

void TPDFPage::MoveTo(double x, double y) {
    // Marking the path as begun is what lets a later Clip emit "W".
    SetPathBegun();
    RawMoveTo(ToPdfX(x), ToPdfY(y));
}

void TPDFPage::LineTo(double x, double y) {
    SetPathBegun();
    RawLineTo(ToPdfX(x), ToPdfY(y));
}

void TPDFPage::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    SetPathBegun();
    RawCurveTo(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), ToPdfX(x3), ToPdfY(y3));
}

// After normalising, (x1, y2) is the page-unit bottom-left corner, which becomes the lower-left
// corner once y points up. Width and height are divided by the factor: with a factor of 2, a width
// of 200 page units becomes 100 points.
void TPDFPage::Rectangle(double x1, double y1, double x2, double y2) {
    NormalizeRectExt(x1, y1, x2, y2);
    SetPathBegun();
    RawRectangle(ToPdfX(x1), ToPdfY(y2), (x2 - x1) / FFactor, (y2 - y1) / FFactor);
}

// w and h are the full corner widths and heights, so c and d are the corner radii. The path starts
// on the top edge just after the left corner, and each corner is a quarter ellipse with K-scaled
// control points.
void TPDFPage::RoundRect(int x1, int y1, int x2, int y2, int w, int h) {
    NormalizeRect(x1, y1, x2, y2);
    const double c = w / 2.0, d = h / 2.0;
    MoveTo(x1 + c, y1);
    LineTo(x2 - c, y1);
    CurveTo(x2 - c + K * c, y1, x2, y1 + d - K * d, x2, y1 + d);
    LineTo(x2, y2 - d);
    CurveTo(x2, y2 - d + K * d, x2 - c + K * c, y2, x2 - c, y2);
    LineTo(x1 + c, y2);
    CurveTo(x1 + c - K * c, y2, x1, y2 - d + K * d, x1, y2 - d);
    LineTo(x1, y1 + d);
    CurveTo(x1, y1 + d - K * d, x1 + c - K * c, y1, x1 + c, y1);
    ClosePath();
}

// Corners are converted one by one, so the y radius can turn negative; RawEllipse still traces the
// same ellipse, only in the other direction.
void TPDFPage::Ellipse(double x1, double y1, double x2, double y2) {
    SetPathBegun();
    RawEllipse(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2));
}

// Flipping y reverses the turning direction, so the fourth point is passed as RawArc's start and
// the third as its end. The returned start of the drawn path goes back to page units.
TExtPoint TPDFPage::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
    SetPathBegun();
    const TExtPoint r = RawArc(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), ToPdfX(x4),
                               ToPdfY(y4), ToPdfX(x3), ToPdfY(y3));
    return {FromPdfX(r.X), FromPdfY(r.Y)};
}

// Mirroring y negates angles, and swapping them keeps the sweep positive: begin 0 and end 90
// become -90 to 0, a quarter turn.
TExtPoint TPDFPage::ArcByAngles(double x1, double y1, double x2, double y2, double beginAngle,
                                double endAngle) {
    SetPathBegun();
    const TExtPoint r =
        RawArcByAngles(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), -endAngle, -beginAngle);
    return {FromPdfX(r.X), FromPdfY(r.Y)};
}

// The radial points are swapped for the same reason as in Arc.
void TPDFPage::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4) {
    RawPie(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), ToPdfX(x4), ToPdfY(y4), ToPdfX(x3),
           ToPdfY(y3));
}

// --- path ends, painting, clipping --------------------------------------------------------

void TPDFPage::Paint(const char* op) {
    // A painted path is finished, so a Clip after it emits no "W".
    EndText();
    AppendLine(op);
    FPathBegun = false;
}

void TPDFPage::ClosePath() {
    EndText();
    AppendLine("h");
}

void TPDFPage::NewPath() {
    EndText();
    AppendLine("n");
}

void TPDFPage::Fill() {
    Paint("f");
}
void TPDFPage::EoFill() {
    Paint("f*");
}
void TPDFPage::Stroke() {
    Paint("S");
}
void TPDFPage::FillAndStroke() {
    Paint("B");
}
void TPDFPage::EoFillAndStroke() {
    Paint("B*");
}

// The "W" only takes effect at the next painting operator or "n"; Clip writes neither.
void TPDFPage::Clip() {
    EndText();
    // "W" without a path since the last painting would clip to whatever came before.
    if (FPathBegun) AppendLine("W");
}

// --- style, colour, matrices ----------------------------------------------------------------

void TPDFPage::SetLineWidth(double width) {
    // Line width is given in page units and written in points.
    EndText();
    AppendOperator({width / FFactor}, "w");
}

void TPDFPage::SetLineCap(std::uint8_t cap) {
    EndText();
    AppendLine(std::to_string(cap) + " J");
}

void TPDFPage::SetLineJoin(std::uint8_t join) {
    EndText();
    AppendLine(std::to_string(join) + " j");
}

// The comparison relies on FDash matching the current graphics state, which is kept per open "q"
// in FDashAtSave.
void TPDFPage::SetDash(const std::string& dash) {
    EndText();
    if (dash == FDash) return;
    AppendLine(dash + " d");
    FDash = dash;
}

void TPDFPage::NoDash() {
    SetDash("[] 0");
}

// Colour operators are allowed inside a text object, so the colour setters leave it open.
void TPDFPage::SetRGBFillColor(double r, double g, double b) {
    AppendOperator({r, g, b}, "rg");
}
void TPDFPage::SetRGBStrokeColor(double r, double g, double b) {
    AppendOperator({r, g, b}, "RG");
}

void TPDFPage::SetRGBColor(double r, double g, double b) {
    SetRGBFillColor(r, g, b);
    SetRGBStrokeColor(r, g, b);
}

// "cm" is not allowed inside a text object, hence EndText.
void TPDFPage::RawConcat(double a, double b, double c, double d, double e, double f) {
    EndText();
    AppendOperator({a, b, c, d, e, f}, "cm");
}

void TPDFPage::RawTranslate(double tx, double ty) {
    RawConcat(1, 0, 0, 1, tx, ty);
}

// Turns counter-clockwise in PDF units: 90 degrees gives the matrix 0 1 -1 0 0 0.
void TPDFPage::RawRotate(double angle) {
    const double a = Radians(angle);
    RawConcat(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
}

// --- PDF units ------------------------------------------------------------------------------

void TPDFPage::RawMoveTo(double x, double y) {
    EndText();
    AppendOperator({x, y}, "m");
}

void TPDFPage::RawLineTo(double x, double y) {
    EndText();
    AppendOperator({x, y}, "l");
}

void TPDFPage::RawCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    EndText();
    AppendOperator({x1, y1, x2, y2, x3, y3}, "c");
}

void TPDFPage::RawRectangle(double x, double y, double w, double h) {
    EndText();
    AppendOperator({x, y, w, h}, "re");
}

// The corners (w, 0), (w, h) and (0, h) are turned about (x, y); with angle 90, w 10 and h 5 at
// the origin they land at (0, 10), (-5, 10) and (-5, 0). The outline returns to the start with a
// line rather than "h".
void TPDFPage::RawRotatedRectangle(double x, double y, double w, double h, double angle) {
    const double a = Radians(angle), c = std::cos(a), s = std::sin(a);
    auto rot = [&](double u, double v) { return std::pair{x + u * c - v * s, y + u * s + v * c}; };
    RawMoveTo(x, y);
    for (auto [u, v] : {std::pair{w, 0.0}, std::pair{w, h}, std::pair{0.0, h}}) {
        const auto [px, py] = rot(u, v);
        RawLineTo(px, py);
    }
    RawLineTo(x, y);
}

// Starts at the rightmost point and adds four quarter curves. Corners may come in any order, since
// a negative radius only mirrors the curves.
void TPDFPage::RawEllipse(double x1, double y1, double x2, double y2) {
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, cx = x1 + rx, cy = y1 + ry;
    RawMoveTo(cx + rx, cy);
    RawCurveTo(cx + rx, cy + K * ry, cx + K * rx, cy + ry, cx, cy + ry);
    RawCurveTo(cx - K * rx, cy + ry, cx - rx, cy + K * ry, cx - rx, cy);
    RawCurveTo(cx - rx, cy - K * ry, cx - K * rx, cy - ry, cx, cy - ry);
    RawCurveTo(cx + K * rx, cy - ry, cx + rx, cy - K * ry, cx + rx, cy);
}

// An elliptic arc as Bézier segments of at most a quarter turn each. The box is one unit
// smaller than given, as the metafile's device arcs are.
namespace {
struct ArcFrame {
    double cx, cy, rx, ry;
};
// The centre is the box's middle, and each radius is half the span less one, never below 0: a box
// from 0 to 101 gives a radius of 50.
ArcFrame FrameOf(double x1, double y1, double x2, double y2) {
    return {(x1 + x2) / 2, (y1 + y2) / 2, std::max(0.0, (std::fabs(x1 - x2) - 1) / 2),
            std::max(0.0, (std::fabs(y1 - y2) - 1) / 2)};
}
} // namespace

TExtPoint TPDFPage::RawArc(double x1, double y1, double x2, double y2, double sx, double sy,
                           double ex, double ey) {
    const ArcFrame f = FrameOf(x1, y1, x2, y2);
    // Dividing by the radii (here, multiplying crosswise) gives the parameter t whose point (cx +
    // rx cos t, cy - ry sin t) lies in the given point's direction. Only the direction matters: on
    // a circle of radius 10 centred at the origin, (0, -5) gives pi/2 and the arc point (0, -10).
    const double start = std::atan2(-(sy - f.cy) * f.rx, (sx - f.cx) * f.ry);
    const double end = std::atan2(-(ey - f.cy) * f.rx, (ex - f.cx) * f.ry);
    const TExtPoint first{f.cx + f.rx * std::cos(start), f.cy - f.ry * std::sin(start)};
    double sweep = end - start;
    if (sweep <= 0) sweep += 2 * std::numbers::pi; // equal directions: a full ellipse
    RawArcSegments(f.cx, f.cy, f.rx, f.ry, start, sweep);
    return first;
}

TExtPoint TPDFPage::RawArcByAngles(double x1, double y1, double x2, double y2, double startAngle,
                                   double endAngle) {
    const ArcFrame f = FrameOf(x1, y1, x2, y2);
    const double start = Radians(startAngle);
    const double end = Radians(endAngle);
    const TExtPoint first{f.cx + f.rx * std::cos(start), f.cy - f.ry * std::sin(start)};
    double sweep = end - start;
    if (sweep < 0) sweep += 2 * std::numbers::pi; // equal angles: a single point
    RawArcSegments(f.cx, f.cy, f.rx, f.ry, start, sweep);
    return first;
}

// Quarter turns, then the rest (which may be zero).
void TPDFPage::RawArcSegments(double cx, double cy, double rx, double ry, double start,
                              double sweep) {
    // A sweep of 200 degrees gives two quarter segments and then 20 degrees. A sweep of exactly 90
    // degrees is a single segment, 360 degrees gives four, and 0 gives one point.
    bool moveFirst = true;
    while (sweep > HalfPi) {
        RawArcSegment(moveFirst, cx, cy, rx, ry, start, HalfPi);
        moveFirst = false;
        sweep -= HalfPi;
        start += HalfPi;
    }
    if (sweep >= 0) RawArcSegment(moveFirst, cx, cy, rx, ry, start, sweep);
}

// One Bézier segment of the unit circle symmetric about its bisector, turned to the
// segment's middle angle and stretched to the ellipse; the path runs through
// (cx + rx cos t, cy - ry sin t) for t from start to start + sweep.
void TPDFPage::RawArcSegment(bool moveFirst, double cx, double cy, double rx, double ry,
                             double start, double sweep) {
    // A zero sweep still adds its point to the path as a zero-length line, so later lines join
    // there.
    if (sweep == 0) {
        const double px = cx + rx * std::cos(start), py = cy - ry * std::sin(start);
        if (moveFirst) RawMoveTo(px, py);
        RawLineTo(px, py);
        return;
    }
    // For the unit arc from -phi to phi, the inner control points are (cos phi + kk, plus or minus
    // m). At a quarter turn (phi of 45 degrees), kk is about 0.3905 and m about 0.3166, which puts
    // each control point 0.5523 from its end point, the same distance as K.
    const double phi = sweep / 2;
    const double kk = 4.0 / 3.0 * (1 - std::cos(phi));
    const double m = std::sin(phi) - kk * std::cos(phi) / std::sin(phi);
    const double mid = start + phi, cm = std::cos(mid), sm = std::sin(mid);
    auto map = [&](double u, double v) {
        return std::pair{cx + rx * (u * cm + v * sm) - 0.0001,
                         cy + ry * (-u * sm + v * cm) - 0.0001};
    };
    // The points run from the start angle (p0) to the end angle (p3). Only the first segment moves
    // there; later ones continue from the previous end.
    const auto p0 = map(std::cos(phi), std::sin(phi));
    const auto p1 = map(std::cos(phi) + kk, m);
    const auto p2 = map(std::cos(phi) + kk, -m);
    const auto p3 = map(std::cos(phi), -std::sin(phi));
    if (moveFirst) RawMoveTo(p0.first, p0.second);
    RawCurveTo(p1.first, p1.second, p2.first, p2.second, p3.first, p3.second);
}

// Both radii are drawn from the arc ends to the box centre, the second as a subpath of its own
// starting at the point RawArc returned.
void TPDFPage::RawPie(double x1, double y1, double x2, double y2, double sx, double sy, double ex,
                      double ey) {
    const TExtPoint first = RawArc(x1, y1, x2, y2, sx, sy, ex, ey);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    RawLineTo(cx, cy);
    RawMoveTo(first.X, first.Y);
    RawLineTo(cx, cy);
}

} // namespace folianth
