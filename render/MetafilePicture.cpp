#include "render/MetafilePicture.h"

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/MetafileFrame.h"
#include "pdf/metafile/WmfTranslator.h"
#include "pdf/page/PDFPage.h"
#include "platform/Exception.h"
#include "platform/PictureProbe.h"
#include "render/PageRasteriser.h"

#include <memory>

namespace folianth {

namespace {

// The metafile's frame onto a page of its size (the placement that emf2pdf gives it), the
// page drawn onto the bitmap.
TBitmap RenderEmf(const emf::TEmfReader& metafile, int width, int height) {
    const TEmfPlacement p = PlaceEmf(metafile);
    TPDFDocument doc;
    // The converter draws onto a page of a document being generated; the document is
    // abandoned afterwards and writes nowhere.
    doc.SetDiscardOutput(true);
    doc.SetResolution(72);
    doc.SetAutoCreateURL(false);
    doc.BeginDoc();
    try {
        TPDFPage& page = *doc.CurrentPage();
        page.SetWidth(p.WidthPt);
        page.SetHeight(p.HeightPt);
        if (p.Fitted)
            page.RawConcat(p.Matrix[0], p.Matrix[1], p.Matrix[2], p.Matrix[3], p.Matrix[4],
                           p.Matrix[5]);
        TEMWParser parser(page);
        parser.LoadMetafile(metafile);
        parser.Execute();
        TBitmap bitmap = RenderPage(page, width, height);
        doc.Abort();
        return bitmap;
    } catch (...) {
        if (doc.Generating()) doc.Abort();
        throw;
    }
}

} // namespace

TBitmap RenderMetafileData(std::span<const std::uint8_t> data, int width, int height) {
    if (wmf::IsWmf(data)) {
        const wmf::TWmfTranslation translation = wmf::TranslateWmf(data);
        const emf::TEmfReader metafile(translation.Emf);
        return RenderEmf(metafile, width, height);
    }
    std::unique_ptr<emf::TEmfReader> metafile;
    try {
        metafile = std::make_unique<emf::TEmfReader>(data);
    } catch (const Exception& e) {
        throw EInvalidGraphic(e.what());
    }
    return RenderEmf(*metafile, width, height);
}

TBitmap RenderMetafileBitmap(const std::string& fileName, int width, int height) {
    const std::vector<std::uint8_t> data = ReadWholeFile(fileName);
    try {
        return RenderMetafileData(data, width, height);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(std::string(e.what()) + ": " + fileName);
    }
}

} // namespace folianth
