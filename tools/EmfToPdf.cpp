/*
 * Runs one metafile through the converter onto a single PDF page. PlaceEmf's placement sizes the
 * page. When fitting is asked for and the placement needs it, a transform is added first. The
 * parser then replays the records onto that page. If anything throws, a document still generating
 * is aborted and the exception is rethrown.
 */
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

} // namespace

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
        // The matrix is concatenated before the parser writes anything, so it is the page's first
        // operation and applies to every record that follows.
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
