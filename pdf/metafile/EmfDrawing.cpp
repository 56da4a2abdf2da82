// Lines, polylines, polygons, Béziers, shapes, arcs and dots. Each handler reads the whole
// record first (a record that does not hold what it claims raises before anything is
// emitted), maps its points to page units and emits the path, then paints it with the
// current pen and brush unless a path bracket is open: inside a bracket the figures only
// accumulate until a path record paints, clips or discards them.

#include "pdf/metafile/EMWParser.h"

#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace folianth {

using namespace emf;

namespace {

constexpr std::uint32_t PolyCountOffset = 24, PolyPointsOffset = 28;
constexpr double DegreesToRadians = 3.1415926535897932385 / 180;

std::vector<TPointL> ReadPoints(const TEmfRecord& r, bool small) {
    return r.Points(PolyPointsOffset, r.U32(PolyCountOffset), small);
}

// The figures of a POLYPOLYLINE or POLYPOLYGON record: a count per figure, then all points.
std::vector<std::vector<TPointL>> ReadFigures(const TEmfRecord& r, bool small) {
    const std::uint32_t figures = r.U32(24), total = r.U32(28);
    r.Require(32, std::uint64_t(figures) * 4);
    const std::vector<TPointL> points = r.Points(32 + figures * 4, total, small);
    std::vector<std::vector<TPointL>> result;
    result.reserve(figures);
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < figures; ++i) {
        const std::uint32_t count = r.U32(32 + i * 4);
        if (count > points.size() - next)
            throw EEmfRecordError("Point counts exceed the points of the record");
        result.emplace_back(points.begin() + std::ptrdiff_t(next),
                            points.begin() + std::ptrdiff_t(next + count));
        next += count;
    }
    return result;
}

std::int32_t RoundToInt32(double value) {
    if (!std::isfinite(value)) return 0;
    return std::int32_t(std::clamp(std::nearbyint(value),
                                   double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

// --- painting rules ----------------------------------------------------------------------------

void TEMWParser::PaintStroke() {
    if (FInPath) return;
    if (FPenStyle == PS_NULL)
        FPage.NewPath();
    else
        FPage.Stroke();
}

void TEMWParser::PaintClosed() {
    if (FInPath) return;
    if (FNullBrush)
        PaintStroke();
    else if (FPenStyle == PS_NULL)
        FAlternateFill ? FPage.EoFill() : FPage.Fill();
    else
        FAlternateFill ? FPage.EoFillAndStroke() : FPage.FillAndStroke();
}

// Rectangles, ellipses and rounded rectangles: the fill rule plays no part, and a pen of
// width 0 (none selected yet) does not stroke.
void TEMWParser::PaintShape() {
    if (FInPath) return;
    if (FPenWidth != 0 && FPenStyle != PS_NULL)
        FNullBrush ? FPage.Stroke() : FPage.FillAndStroke();
    else
        FNullBrush ? FPage.NewPath() : FPage.Fill();
}

// --- lines and polylines ---------------------------------------------------------------------

// Outside a bracket nothing is emitted: the next line record starts from the position.
void TEMWParser::MoveToEx(const TEmfRecord& r) {
    FCurrentPos = r.Point(8);
    if (!FInPath) return;
    if (FInText) SetTextMode(false);
    const TExtPoint p = Map(FCurrentPos);
    FPage.MoveTo(p.X, p.Y);
}

void TEMWParser::LineTo(const TEmfRecord& r) {
    const TPointL to = r.Point(8);
    if (!FInPath) {
        const TExtPoint from = Map(FCurrentPos);
        FPage.MoveTo(from.X, from.Y);
    }
    const TExtPoint p = Map(to);
    FPage.LineTo(p.X, p.Y);
    FCurrentPos = to;
    PaintStroke();
}

void TEMWParser::MoveAndLines(const std::vector<TPointL>& points) {
    const TExtPoint first = Map(points.front());
    FPage.MoveTo(first.X, first.Y);
    Lines(points, 1);
}

void TEMWParser::Lines(const std::vector<TPointL>& points, std::size_t from) {
    for (std::size_t i = from; i < points.size(); ++i) {
        const TExtPoint p = Map(points[i]);
        FPage.LineTo(p.X, p.Y);
    }
}

// The current position stays where it was.
void TEMWParser::Polyline(const TEmfRecord& r, bool small) {
    const std::vector<TPointL> points = ReadPoints(r, small);
    if (points.empty()) return;
    if (!FInPath) FPage.NewPath();
    MoveAndLines(points);
    PaintStroke();
}

void TEMWParser::PolylineTo(const TEmfRecord& r, bool small) {
    const std::vector<TPointL> points = ReadPoints(r, small);
    if (points.empty()) return;
    if (!FInPath) {
        FPage.NewPath();
        const TExtPoint from = Map(FCurrentPos);
        FPage.MoveTo(from.X, from.Y);
    }
    Lines(points, 0);
    PaintStroke();
    FCurrentPos = points.back();
}

void TEMWParser::PolyPolyline(const TEmfRecord& r, bool small) {
    const auto figures = ReadFigures(r, small);
    if (!FInPath) FPage.NewPath();
    for (const auto& figure : figures)
        if (!figure.empty()) MoveAndLines(figure);
    PaintStroke();
}

// The figure is closed inside a path bracket too: a bracket stroked later would otherwise
// lack the polygon's last side.
void TEMWParser::Polygon(const TEmfRecord& r, bool small) {
    const std::vector<TPointL> points = ReadPoints(r, small);
    if (points.empty()) return;
    if (!FInPath) FPage.NewPath();
    MoveAndLines(points);
    FPage.ClosePath();
    PaintClosed();
}

// Each polygon runs back to its first point with a line of its own.
void TEMWParser::PolyPolygon(const TEmfRecord& r, bool small) {
    const auto figures = ReadFigures(r, small);
    if (!FInPath) FPage.NewPath();
    for (const auto& figure : figures) {
        if (figure.empty()) continue;
        MoveAndLines(figure);
        const TExtPoint first = Map(figure.front());
        FPage.LineTo(first.X, first.Y);
    }
    PaintClosed();
}

// --- curves ----------------------------------------------------------------------------------

void TEMWParser::Curve(const TPointL& c1, const TPointL& c2, const TPointL& to) {
    const TExtPoint p1 = Map(c1), p2 = Map(c2), p3 = Map(to);
    FPage.CurveTo(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
}

// Starts its own figure at the first point; the current position stays where it was.
void TEMWParser::PolyBezier(const TEmfRecord& r, bool small) {
    const std::vector<TPointL> points = ReadPoints(r, small);
    if (points.size() < 4) return;
    const TExtPoint first = Map(points[0]);
    FPage.MoveTo(first.X, first.Y);
    for (std::size_t k = 0; k < (points.size() - 1) / 3; ++k)
        Curve(points[3 * k + 1], points[3 * k + 2], points[3 * k + 3]);
    PaintStroke();
}

// Points after the last full group of three are ignored.
void TEMWParser::PolyBezierTo(const TEmfRecord& r, bool small) {
    const std::vector<TPointL> points = ReadPoints(r, small);
    if (points.size() < 3) return;
    if (!FInPath) {
        const TExtPoint from = Map(FCurrentPos);
        FPage.MoveTo(from.X, from.Y);
    }
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        Curve(points[i], points[i + 1], points[i + 2]);
        FCurrentPos = points[i + 2];
    }
    PaintStroke();
}

// A figure of mixed points: each point's type says whether it moves, draws a line or is
// the first of three Bézier points, and whether the figure closes after it.
void TEMWParser::PolyDraw(const TEmfRecord& r, bool small) {
    const std::uint32_t count = r.U32(PolyCountOffset);
    const std::vector<TPointL> points = r.Points(PolyPointsOffset, count, small);
    const auto types = r.Slice(PolyPointsOffset + count * (small ? 4 : 8), count);
    if (small) {
        FPage.SetLineCap(2);
        FPage.SetLineJoin(2);
        FLineCap = FLineJoin = 2;
    }
    if (!FInPath) FPage.NewPath();
    const TExtPoint from = Map(FCurrentPos);
    FPage.MoveTo(from.X, from.Y);
    TPointL start = FCurrentPos;
    const auto closeFigure = [&] {
        const TExtPoint s = Map(start);
        FPage.LineTo(s.X, s.Y);
        FCurrentPos = start;
    };
    bool afterMove = false;
    for (std::size_t i = 0; i < count;) {
        const std::uint8_t type = types[i];
        const TExtPoint p = Map(points[i]);
        if (type == PT_MOVETO) {
            start = FCurrentPos = points[i];
            if (small && afterMove)
                FPage.LineTo(p.X, p.Y);
            else
                FPage.MoveTo(p.X, p.Y);
            afterMove = true;
            i += 1;
        } else if (type & PT_LINETO) {
            FPage.LineTo(p.X, p.Y);
            FCurrentPos = points[i];
            if (type & PT_CLOSEFIGURE) closeFigure();
            afterMove = false;
            i += 1;
        } else if (type & PT_BEZIERTO) {
            if (i + 2 >= count) break; // a group cut short by the end of the points
            Curve(points[i], points[i + 1], points[i + 2]);
            FCurrentPos = points[i + 2];
            if (types[i + 2] & PT_CLOSEFIGURE) closeFigure();
            afterMove = false;
            i += 3;
        } else {
            i += 1; // a point of no known type is skipped
        }
    }
    PaintStroke();
    if (small) FPage.SetLineCap(std::uint8_t(FLineCap = 1));
}

// --- shapes ----------------------------------------------------------------------------------

bool TEMWParser::WorldTurns() const {
    return FWorldM12 != 0 || FWorldM21 != 0;
}

// A box as a path: a rectangle between its mapped corners, or, where the world transform
// turns or shears it, the four mapped corners as a closed figure.
void TEMWParser::BoxPath(const TRectL& box) {
    if (WorldTurns()) {
        MoveAndLines({{box.Left, box.Top},
                      {box.Right, box.Top},
                      {box.Right, box.Bottom},
                      {box.Left, box.Bottom}});
        FPage.ClosePath();
        return;
    }
    FPage.Rectangle(MapX(box.Left, box.Top), MapY(box.Left, box.Top), MapX(box.Right, box.Bottom),
                    MapY(box.Right, box.Bottom));
}

void TEMWParser::Rectangle(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    if (box.Left == box.Right || box.Top == box.Bottom) {
        if (!FInPath) FPage.NewPath();
        return;
    }
    BoxPath(box);
    PaintShape();
}

void TEMWParser::Ellipse(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    FPage.Ellipse(MapX(box.Left, box.Top), MapY(box.Left, box.Top), MapX(box.Right, box.Bottom),
                  MapY(box.Right, box.Bottom));
    PaintShape();
}

// The page draws rounded rectangles on whole page units; the corner size goes through the
// whole mapping like a point.
void TEMWParser::RoundRect(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    const TPointL corner = r.Point(24);
    FPage.RoundRect(RoundToInt32(MapX(box.Left, box.Top)), RoundToInt32(MapY(box.Left, box.Top)),
                    RoundToInt32(MapX(box.Right, box.Bottom)),
                    RoundToInt32(MapY(box.Right, box.Bottom)),
                    RoundToInt32(MapX(corner.X, corner.Y)), RoundToInt32(MapY(corner.X, corner.Y)));
    PaintShape();
}

// --- arcs ------------------------------------------------------------------------------------

// The page draws arcs counter-clockwise from the start to the end direction; a clockwise
// arc is the counter-clockwise one from its end to its start. Returns the first point of
// the arc drawn, in page units.
TExtPoint TEMWParser::ArcOf(const TRectL& box, TPointL start, TPointL end) {
    if (!FArcCCW) std::swap(start, end);
    const TExtPoint s = Map(start), e = Map(end);
    return FPage.Arc(MapX(box.Left, box.Top), MapY(box.Left, box.Top), MapX(box.Right, box.Bottom),
                     MapY(box.Right, box.Bottom), s.X, s.Y, e.X, e.Y);
}

void TEMWParser::Arc(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    const TPointL start = r.Point(24), end = r.Point(32);
    ArcOf(box, start, end);
    PaintStroke();
}

// The arc's first point is already in page units.
void TEMWParser::Chord(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    const TPointL start = r.Point(24), end = r.Point(32);
    const TExtPoint first = ArcOf(box, start, end);
    FPage.LineTo(first.X, first.Y);
    PaintClosed();
}

void TEMWParser::Pie(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    TPointL start = r.Point(24), end = r.Point(32);
    if (!FArcCCW) std::swap(start, end);
    const TExtPoint s = Map(start), e = Map(end);
    FPage.Pie(MapX(box.Left, box.Top), MapY(box.Left, box.Top), MapX(box.Right, box.Bottom),
              MapY(box.Right, box.Bottom), s.X, s.Y, e.X, e.Y);
    PaintClosed();
}

// A line from the current position to the arc's start, then the arc of `sweep` degrees
// (counter-clockwise when positive) around a circle.
void TEMWParser::AngleArc(const TEmfRecord& r) {
    const TPointL centre = r.Point(8);
    const double radius = r.U32(16);
    const double startAngle = r.F32(20), sweep = r.F32(24);
    const double cx = centre.X, cy = centre.Y;
    const double a = startAngle * DegreesToRadians, b = (startAngle + sweep) * DegreesToRadians;

    const TExtPoint from = Map(FCurrentPos);
    FPage.MoveTo(from.X, from.Y);
    const double sx = cx + radius * std::cos(a), sy = cy - radius * std::sin(a);
    FPage.LineTo(MapX(sx, sy), MapY(sx, sy));
    const double left = MapX(cx - radius, cy - radius), top = MapY(cx - radius, cy - radius);
    const double right = MapX(cx + radius, cy + radius), bottom = MapY(cx + radius, cy + radius);
    if (std::fabs(sweep) >= 360)
        FPage.Ellipse(left, top, right, bottom);
    else if (sweep >= 0)
        FPage.ArcByAngles(left, top, right, bottom, startAngle, startAngle + sweep);
    else // the same arc, named from its other end: the page's arcs run counter-clockwise
        FPage.ArcByAngles(left, top, right, bottom, startAngle + sweep, startAngle);
    FCurrentPos = {RoundToInt32(cx + radius * std::cos(b)),
                   RoundToInt32(cy - radius * std::sin(b))};
    PaintStroke();
}

// A line from the current position to the arc's start, the arc, and the current position
// at its end. In the clockwise direction the start is still the record's start point: only
// the arc itself is asked of the page the other way round.
void TEMWParser::ArcTo(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    const TPointL start = r.Point(24), end = r.Point(32);
    const double cx = (double(box.Left) + box.Right) / 2, cy = (double(box.Top) + box.Bottom) / 2;
    const double rx = std::fabs(double(box.Right) - box.Left) / 2;
    const double ry = std::fabs(double(box.Bottom) - box.Top) / 2;
    const auto angleOf = [&](const TPointL& p) {
        return std::atan2(rx * (cy - p.Y), ry * (p.X - cx));
    };
    const double tS = angleOf(start), tE = angleOf(end);

    const TExtPoint from = Map(FCurrentPos);
    FPage.MoveTo(from.X, from.Y);
    const double sx = cx + rx * std::cos(tS), sy = cy - ry * std::sin(tS);
    FPage.LineTo(MapX(sx, sy), MapY(sx, sy));
    ArcOf(box, start, end);
    FCurrentPos = {RoundToInt32(cx + rx * std::cos(tE)), RoundToInt32(cy - ry * std::sin(tE))};
    PaintStroke();
}

// --- a dot -----------------------------------------------------------------------------------

// A very short line in the pixel's colour, one page unit wide. It is painted even inside a
// path bracket.
void TEMWParser::SetPixelV(const TEmfRecord& r) {
    const TPointL point = r.Point(8);
    const TColorRef colour = r.U32(16);
    FPage.NewPath();
    const bool otherColour = colour != FPenColor;
    if (otherColour)
        FPage.SetRGBStrokeColor((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                ((colour >> 16) & 0xFF) / 255.0);
    const bool otherWidth = FPenWidth != 1;
    if (otherWidth) FPage.SetLineWidth(1);
    const TExtPoint p = Map(point);
    FPage.MoveTo(p.X, p.Y);
    FPage.LineTo(p.X + 0.01, p.Y + 0.01);
    if (FPenStyle == PS_NULL)
        FPage.NewPath();
    else
        FPage.Stroke();
    if (otherWidth) EmitLineWidth();
    if (otherColour) EmitStrokeFromPen();
}

} // namespace folianth
