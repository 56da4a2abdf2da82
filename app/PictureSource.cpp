/*
 * Turns a list of picture files into one reference per page and tells, for each, how it looks as
 * seen and how it is decoded or put into a PDF. Raster kinds (those RasterKindOf maps to a content
 * kind) go through the raster reader, which applies the EXIF turn itself. JPEG and BMP take their
 * resolution and orientation from MetadataOf instead. LookOf supplies the size and orientation
 * that AddPictureImage and ShowPictureImage use, so an image added unturned is turned on the page
 * by a matrix, while LoadPictureBitmap returns pixels already turned.
 */
#include "app/PictureSource.h"

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/images/RasterImage.h"
#include "pdf/page/PDFPage.h"
#include "platform/BmpReader.h"
#include "platform/JpegImage.h"
#include "platform/OrientBitmap.h"
#include "platform/PictureMetadata.h"
#include "platform/RasterBitmap.h"
#include "platform/RasterFiles.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace folianth {

namespace {

// The largest DCT reduction (1/8, 1/4, 1/2) that still decodes at least the wanted size.
unsigned ScaleDenominator(int fromW, int fromH, int toW, int toH) {
    // Tried from the strongest reduction down, so the first that fits wins: for 4000x3000 wanted
    // at 900x600, 1/8 gives 500x375 (too small) and 1/4 gives 1000x750, so 4 is returned.
    for (unsigned d : {8u, 4u, 2u}) {
        // Sizes round up, so a 1001-pixel side counts as 126 at 1/8.
        const int w = int((unsigned(fromW) + d - 1) / d), h = int((unsigned(fromH) + d - 1) / d);
        if (w >= toW && h >= toH) return d;
    }
    // No reduction fits, so the picture is decoded at full size, even when that is below the
    // wanted size.
    return 1;
}

// Only JPEG and BMP metadata is read; every other kind gets a default TPictureMetadata.
TPictureMetadata MetadataOf(const TPictureRef& picture, TPictureKind kind) {
    if (kind == TPictureKind::pkJpeg) return ReadJpegMetadataOfFile(picture.File);
    if (kind == TPictureKind::pkBitmap) return ReadBmpMetadataOfFile(picture.File);
    return {};
}

} // namespace

// A file that cannot be read counts one picture here: its error comes when it is converted,
// in its place in the run.
int PageCountOf(const std::string& file) {
    try {
        // Only a TIFF is probed for pages; a probe that reports 0 pages still counts as 1 through
        // std::max.
        if (ContentKindOfFile(file) == TContentKind::Tiff)
            return std::max(1, ProbeRasterFile(file, TContentKind::Tiff).Pages);
    } catch (const std::exception&) {
    }
    return 1;
}

std::vector<TPictureRef> ExpandPages(const std::vector<std::string>& files) {
    std::vector<TPictureRef> pictures;
    // One slot per file; multi-page files grow the vector beyond this.
    pictures.reserve(files.size());
    for (const std::string& file : files) {
        // PageCountOf never returns less than 1, so every file yields at least one reference.
        const int pages = PageCountOf(file);
        for (int page = 0; page < pages; ++page)
            pictures.push_back({file, page, pages});
    }
    return pictures;
}

std::string PictureTitle(const TPictureRef& picture) {
    const std::string name = std::filesystem::path(picture.File).filename().string();
    if (picture.PageCount <= 1) return name;
    // Page counts from 0, so the title shows it plus one.
    return name + ", page " + std::to_string(picture.Page + 1);
}

TPictureLook LookOf(const TPictureRef& picture, const TPictureView& view) {
    TPictureLook look;
    look.Kind = PictureKindOf(picture.File);
    // For raster kinds the reader probes the requested page and applies the turn itself when
    // AutoOrient is set, so nothing is swapped here and Orientation stays 1.
    if (const TContentKind raster = RasterKindOf(look.Kind); raster != TContentKind::Unknown) {
        const TRasterInfo info =
            ProbeRasterFile(picture.File, raster, picture.Page, view.AutoOrient);
        look.Width = info.Width;
        look.Height = info.Height;
        look.DpiX = PlausibleDpi(info.DpiX);
        look.DpiY = PlausibleDpi(info.DpiY);
        return look;
    }
    const TPictureInfo info = ProbePicture(picture.File, look.Kind);
    // The probe's kind replaces the first guess and chooses the metadata reader below.
    look.Kind = info.Kind;
    look.Width = info.Width;
    look.Height = info.Height;
    const TPictureMetadata meta = MetadataOf(picture, look.Kind);
    look.DpiX = PlausibleDpi(meta.DpiX);
    look.DpiY = PlausibleDpi(meta.DpiY);
    if (view.AutoOrient) look.Orientation = meta.Orientation;
    // When the turn swaps sides, both the sizes and the two resolutions are swapped, so that they
    // describe the picture as seen.
    if (OrientationSwapsSides(look.Orientation)) {
        std::swap(look.Width, look.Height);
        std::swap(look.DpiX, look.DpiY);
    }
    return look;
}

int AddPictureImage(TPDFDocument& doc, const TPictureRef& picture, const TPictureLook& look) {
    if (const TContentKind raster = RasterKindOf(look.Kind); raster != TContentKind::Unknown)
        return AddRasterImage(doc, ReadRasterFile(picture.File, raster, picture.Page, true));
    // Every other kind is added from its file with icJpeg.
    return doc.AddImage(picture.File, icJpeg);
}

void ShowPictureImage(TPDFPage& page, int index, double x, double y, double w, double h,
                      int orientation) {
    // Orientation 1 needs no matrix, only the plain call with rotation 0.
    if (orientation == 1) {
        page.ShowImage(index, x, y, w, h, 0);
        return;
    }
    // The matrix is built in PDF units: page sizes are divided by the page factor, and y is moved
    // from the box's top to its bottom edge.
    const double f = page.Factor();
    page.RawShowImageMatrix(index, OrientedImageMatrix(orientation, page.ToPdfX(x),
                                                       page.ToPdfY(y) - h / f, w / f, h / f));
}

TBitmap LoadPictureBitmap(const TPictureRef& picture, const TPictureView& view, int minWidth,
                          int minHeight, std::string* warning) {
    const TPictureKind kind = PictureKindOf(picture.File);
    if (const TContentKind raster = RasterKindOf(kind); raster != TContentKind::Unknown)
        return RasterToBitmap(
            ReadRasterFile(picture.File, raster, picture.Page, false, view.AutoOrient), true);
    const int orientation = view.AutoOrient ? MetadataOf(picture, kind).Orientation : 1;
    // minWidth and minHeight are given as seen, but the decoder works on the unturned picture: a
    // 600x900 box on a quarter-turned photo asks the decoder for 900x600.
    if (OrientationSwapsSides(orientation)) std::swap(minWidth, minHeight);
    TBitmap bitmap;
    if (kind == TPictureKind::pkBitmap) {
        bitmap = ReadBmp(ReadWholeFile(picture.File));
        bitmap.ConvertTo(TPixelFormat::pf24bit);
    } else {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(picture.File);
        bitmap = jpeg.ToBitmap(ScaleDenominator(jpeg.Width(), jpeg.Height(), minWidth, minHeight),
                               warning);
    }
    // The turn is applied last, to the already reduced bitmap.
    return OrientBitmap(std::move(bitmap), orientation);
}

} // namespace folianth
