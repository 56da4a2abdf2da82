#include "tools/EmfToPdf.h"

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"
#include "platform/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace folianth {

namespace {

constexpr double PointsPerInch = 72;
constexpr double HundredthsMmPerInch = 2540;
constexpr double MaxSidePt = 14400;
constexpr double ReferencePixelsPerMm = TMetafile::ReferencePixelsPerInch / 25.4;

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

TEmfPlacement PlaceEmf(const emf::TEmfReader& metafile) {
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
    TEmfPlacement p;
    if (!(width > 0 && height > 0)) return p;

    double widthPt = width * PointsPerInch / HundredthsMmPerInch;
    double heightPt = height * PointsPerInch / HundredthsMmPerInch;
    const double shrink = std::min(1.0, MaxSidePt / std::max(widthPt, heightPt));
    widthPt *= shrink;
    heightPt *= shrink;
    p.WidthPt = std::max(1, int(std::lround(widthPt)));
    p.HeightPt = std::max(1, int(std::lround(heightPt)));

    // Points per device pixel, and the frame's corner in device pixels.
    const double sx = widthPt / (width / 100.0 * dx), sy = heightPt / (height / 100.0 * dy);
    const double leftPx = left / 100.0 * dx, topPx = top / 100.0 * dy;
    // The converter writes a device pixel as 72/96 point at the document's 72 page units
    // per inch, y measured down from the page's top edge.
    const double toPixels = TMetafile::ReferencePixelsPerInch / PointsPerInch;
    const double a = sx * toPixels, d = sy * toPixels;
    const double e = -leftPx * sx, f = p.HeightPt * (1 - d) + topPx * sy;
    if (!std::isfinite(a) || !std::isfinite(d) || !std::isfinite(e) || !std::isfinite(f)) return p;
    p.Matrix = {a, 0, 0, d, e, f};
    // Left out when it would move no corner of the page by half a point: the rounding of
    // the header's millimetres, not a placement.
    p.Fitted = std::fabs(a - 1) * p.WidthPt + std::fabs(e) > 0.5 ||
               std::fabs(d - 1) * p.HeightPt + std::fabs(f) > 0.5;
    return p;
}

TEmfToPdfResult WriteEmfAsPdf(const emf::TEmfReader& metafile, const std::string& fileName,
                              const TEmfToPdfOptions& options) {
    TEmfToPdfResult result;
    result.Placement = PlaceEmf(metafile);
    const TEmfPlacement& p = result.Placement;
    TPDFDocument doc;
    doc.SetFileName(fileName);
    doc.SetResolution(int(PointsPerInch));
    doc.SetCompression(options.Compression);
    doc.BeginDoc();
    try {
        TPDFPage& page = *doc.CurrentPage();
        page.SetWidth(p.WidthPt);
        page.SetHeight(p.HeightPt);
        if (options.Fit && p.Fitted)
            page.RawConcat(p.Matrix[0], p.Matrix[1], p.Matrix[2], p.Matrix[3], p.Matrix[4],
                           p.Matrix[5]);
        TEMWParser parser(page);
        parser.LoadMetafile(metafile);
        parser.Execute();
        result.Records = parser.RecordCount();
        doc.EndDoc();
    } catch (...) {
        if (doc.Generating()) doc.Abort();
        throw;
    }
    return result;
}

} // namespace folianth
