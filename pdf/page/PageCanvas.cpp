// The page's drawing canvas: created with the page, resized with it, and converted into
// the page's content when the page ends.

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfResources.h"
#include "platform/Metafile.h"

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

} // namespace folianth
