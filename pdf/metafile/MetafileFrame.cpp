#include "pdf/metafile/MetafileFrame.h"

#include "platform/EmfFormat.h"
#include "platform/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace folianth {

namespace {

constexpr double ReferencePixelsPerMm = TMetafile::ReferencePixelsPerInch / 25.4;
// The converter writes a device pixel as this many points.
constexpr double PointsPerReferencePixel = 72.0 / TMetafile::ReferencePixelsPerInch;

// Pixels per millimetre of the header's device on one axis: from its size in micrometres
// when the header has the second extension (millimetres are rounded to whole ones, too
// coarse for a small device), else from its size in millimetres; the reference device's
// density when neither is usable.
double Density(std::int32_t pixels, std::int32_t millimetres, std::int32_t micrometres) {
    double density = ReferencePixelsPerMm;
    if (pixels > 0 && micrometres > 0)
        density = pixels * 1000.0 / micrometres;
    else if (pixels > 0 && millimetres > 0)
        density = double(pixels) / millimetres;
    return std::clamp(density, 1e-3, 1e5);
}

// The second header extension holds the device's size in micrometres. The header's size
// tells whether it is there, unless a description string starts inside it (older
// producers put the description right after the basic header).
std::array<std::int32_t, 2> Micrometres(const emf::TEmfReader& metafile) {
    // The reader has checked the header's size against the data.
    const std::span<const std::uint8_t> data = metafile.Data();
    const emf::TEmfRecord header(emf::EMR_HEADER,
                                 data.first(emf::TEmfRecord(emf::EMR_HEADER, data).U32(4)));
    if (header.Size() < emf::HeaderExtension2Size ||
        (header.U32(emf::HeaderDescriptionCountOffset) != 0 &&
         header.U32(emf::HeaderDescriptionOffsetOffset) < emf::HeaderExtension2Size))
        return {0, 0};
    return {header.I32(emf::HeaderExtension1Size), header.I32(emf::HeaderExtension1Size + 4)};
}

} // namespace

TMetafileFrame MetafileFrame(const emf::TEmfReader& metafile) {
    const emf::TEmfHeader& h = metafile.Header();
    const std::array<std::int32_t, 2> um = Micrometres(metafile);
    const double dx = Density(h.DeviceWidth, h.DeviceWidthMm, um[0]);
    const double dy = Density(h.DeviceHeight, h.DeviceHeightMm, um[1]);

    // The frame, inclusive, in hundredths of a millimetre; from the bounds (device pixels)
    // when the frame is empty.
    double left = h.Frame.Left, top = h.Frame.Top;
    double width = double(h.Frame.Right) - h.Frame.Left + 1;
    double height = double(h.Frame.Bottom) - h.Frame.Top + 1;
    if (width <= 1 || height <= 1) {
        left = h.Bounds.Left * 100.0 / dx;
        top = h.Bounds.Top * 100.0 / dy;
        width = (double(h.Bounds.Right) - h.Bounds.Left + 1) * 100.0 / dx;
        height = (double(h.Bounds.Bottom) - h.Bounds.Top + 1) * 100.0 / dy;
    }
    TMetafileFrame frame;
    if (!(width > 0 && height > 0)) return frame;
    frame.Left = left / 100.0 * dx;
    frame.Top = top / 100.0 * dy;
    frame.Width = width / 100.0 * dx;
    frame.Height = height / 100.0 * dy;
    frame.WidthMm100 = width;
    frame.HeightMm100 = height;
    return frame;
}

std::array<double, 6> FrameToBox(const TMetafileFrame& frame, double pageHeight, double x, double y,
                                 double w, double h) {
    // Page units per device pixel. The converter puts the device pixel (px, py) at
    // (px, pageHeight - py) times PointsPerReferencePixel in PDF space; the box wants it
    // at (x + (px - Left) sx, pageHeight - y - (py - Top) sy).
    const double sx = w / frame.Width, sy = h / frame.Height;
    const double a = sx / PointsPerReferencePixel, d = sy / PointsPerReferencePixel;
    return {a, 0, 0, d, x - frame.Left * sx, pageHeight * (1 - d) - y + frame.Top * sy};
}

namespace {

constexpr double PagePointsPerInch = 72;
constexpr double HundredthsMmPerInch = 2540;
constexpr double MaxSidePt = 14400;

} // namespace

TEmfPlacement PlaceEmf(const emf::TEmfReader& metafile) {
    const TMetafileFrame frame = MetafileFrame(metafile);
    TEmfPlacement p;
    if (!frame.Valid()) return p;

    double widthPt = frame.WidthMm100 * PagePointsPerInch / HundredthsMmPerInch;
    double heightPt = frame.HeightMm100 * PagePointsPerInch / HundredthsMmPerInch;
    const double shrink = std::min(1.0, MaxSidePt / std::max(widthPt, heightPt));
    widthPt *= shrink;
    heightPt *= shrink;
    p.WidthPt = std::max(1, int(std::lround(widthPt)));
    p.HeightPt = std::max(1, int(std::lround(heightPt)));

    const std::array<double, 6> m = FrameToBox(frame, p.HeightPt, 0, 0, widthPt, heightPt);
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) return p;
    p.Matrix = m;
    const double a = m[0], d = m[3], e = m[4], f = m[5];
    // Left out when it would move no corner of the page by half a point: the rounding of
    // the header's millimetres, not a placement.
    p.Fitted = std::fabs(a - 1) * p.WidthPt + std::fabs(e) > 0.5 ||
               std::fabs(d - 1) * p.HeightPt + std::fabs(f) > 0.5;
    return p;
}

} // namespace folianth
