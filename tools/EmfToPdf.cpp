#include "tools/EmfToPdf.h"

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/MetafileFrame.h"
#include "pdf/page/PDFPage.h"

#include <algorithm>
#include <cmath>

namespace folianth {

namespace {

constexpr double PointsPerInch = 72;
constexpr double HundredthsMmPerInch = 2540;
constexpr double MaxSidePt = 14400;

} // namespace

TEmfPlacement PlaceEmf(const emf::TEmfReader& metafile) {
    const TMetafileFrame frame = MetafileFrame(metafile);
    TEmfPlacement p;
    if (!frame.Valid()) return p;

    double widthPt = frame.WidthMm100 * PointsPerInch / HundredthsMmPerInch;
    double heightPt = frame.HeightMm100 * PointsPerInch / HundredthsMmPerInch;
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
