// The page's drawing canvas: created with the page, resized with it, and converted into
// the page's content when the page ends.

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/MetafileFrame.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfResources.h"
#include "platform/Metafile.h"

#include <algorithm>
#include <cmath>

namespace folianth {

namespace {

// Page points to pixels of the reference device, multiplied before dividing and rounded
// to the nearest pixel (an A4 page is 793 x 1123 pixels).
int PointsToReferencePixels(int points) {
    const long long product = (long long)points * TMetafile::ReferencePixelsPerInch;
    return int(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

} // namespace

void TPDFPage::CreateCanvas() {
    if (FMetafile) throw TPDFException(pdfResources::SCanvasAlreadyCreated);
    FMetafile = std::make_unique<TMetafile>(PointsToReferencePixels(FWidthPt),
                                            PointsToReferencePixels(FHeightPt));
    FCanvas = std::make_unique<TMetafileCanvas>(*FMetafile);
}

void TPDFPage::ResizeCanvas() {
    if (!FMetafile) return;
    FCanvas.reset();
    FMetafile->SetWidth(PointsToReferencePixels(FWidthPt));
    FMetafile->SetHeight(PointsToReferencePixels(FHeightPt));
    FCanvas = std::make_unique<TMetafileCanvas>(*FMetafile);
}

void TPDFPage::FreeCanvas() {
    FCanvas.reset();
    FMetafile.reset();
}

void TPDFPage::CloseCanvas() {
    if (!FMetafile) return;
    FCanvas.reset(); // ends the recording
    // Nothing recorded, nothing to convert: the converter would find an empty drawing.
    if (!FMetafile->Empty()) ConvertCanvas();
    FMetafile.reset();
}

// The drawing goes underneath everything drawn on the page directly, the page's first
// "q" included: the converted lines, an empty line, then the page's own lines.
void TPDFPage::ConvertCanvas() {
    TEMWParser parser(*this);
    parser.LoadMetafile(FMetafile->Bytes());
    const emf::TPointL size = parser.GetMetafileSize();
    if (size.X < 1 || size.Y < 1) return;
    EndText();
    std::string own;
    own.swap(FContent);
    FFontChanged = true;
    try {
        parser.Execute();
    } catch (...) {
        // The page keeps its own drawing when the conversion fails.
        FContent = std::move(own);
        throw;
    }
    EndText();
    FContent += "\r\n";
    FContent += own;
}

// The box is clipped first, so that a drawing reaching past its frame stays inside the
// box as a bitmap of the box would; the transform then takes the frame onto the box.
void TPDFPage::DrawMetafile(const emf::TEmfReader& metafile, double x, double y, double w,
                            double h) {
    const TMetafileFrame frame = MetafileFrame(metafile);
    if (!frame.Valid() || w == 0 || h == 0) return;
    const double f = FFactor;
    const std::array<double, 6> m = FrameToBox(frame, FHeightPt, x / f, y / f, w / f, h / f);
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) return;
    const int depth = FGStateDepth;
    GStateSave();
    AppendOperator({x / f, FHeightPt - (y + h) / f, w / f, h / f}, "re");
    AppendLine("W");
    AppendLine("n");
    RawConcat(m[0], m[1], m[2], m[3], m[4], m[5]);
    TEMWParser parser(*this);
    parser.LoadMetafile(metafile);
    const auto leave = [&] {
        EndText();
        while (FGStateDepth > depth && FGStateDepth > 1)
            GStateRestore();
    };
    try {
        parser.Execute();
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

} // namespace folianth
