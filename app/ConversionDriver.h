#pragma once
// The conversion driver: turns an ordered list of picture files into one merged PDF or one
// PDF per picture, with pages as large as the pictures or A4/A3 sheets. It reports through
// a TProgress, whose cancel stops the run after the current picture: a merged PDF is then
// completed with the pages made so far, a separate run keeps the files finished before.
// A run that fails leaves no partial PDF; files finished earlier stay.

#include "app/PageDecorations.h"
#include "app/PictureSource.h"
#include "app/Progress.h"
#include "pdf/PDFTypes.h"
#include "pdf/page/PDFPage.h"
#include "platform/DateTime.h"
#include "platform/Launcher.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folianth {

class TPDFDocument;

// Encryption of the output with the standard security handler.
struct TProtection {
    std::string UserPassword;
    std::string OwnerPassword;
    TPDFCtiptoOptions Permissions;
    TPDFKeyLength KeyLength = kl40;
};

// Texts of the document's information entries; those not given keep the library's
// defaults.
struct TDocumentTexts {
    std::optional<std::string> Title, Author, Subject, Keywords;
};

// A picture a run went past, and why. A page of a multi-page file says which.
struct TSkippedPicture {
    std::string File;
    std::string Reason;
    int Page = 0;      // from 0
    int PageCount = 1; // of the file
};

struct TDriverOptions {
    bool AutoLaunch = true;                 // open every finished PDF
    TCompressionType Compression = ctNone;  // of page content streams
    std::optional<TDateTime> FixedTime;     // creation date and identifier time
    std::optional<std::uint32_t> StampSeed; // seeds the stamp colours (reproducible runs)
    TLauncher Launcher;                     // empty: the desktop's
    unsigned Workers = 0;                   // threads preparing A4/A3 pictures; 0: one a core
    std::optional<TProtection> Protection;  // none: the files are not encrypted
    bool Stamp = true;                      // the stamp on every page
    bool Footers = true;                    // the footer on every page but the first
    bool KeepGoing = false; // skip pictures that cannot be read (Skipped() lists them)
    bool Bookmarks = false; // an outline entry per picture, titled with its file name
    // The outline entry's title of a picture; empty: PictureTitle ("scan.tif, page 2").
    std::function<std::string(const TPictureRef& picture)> BookmarkTitle;
    TDocumentTexts Texts; // the information entries
    int SheetDpi = 72;    // A4/A3: dots per inch of re-encoded pictures; 0 places the
                          // picture's own data (JPEG bytes unchanged, bitmaps lossless)
    // Told of pictures that convert with a warning (a JPEG cut short).
    std::function<void(const std::string& file, const std::string& warning)> Warn;
    // Metafile pictures (EMF, WMF) as vector content converted onto the page, in the box
    // that their JPEG would fill; false: drawn into a JPEG of the box's pixel size.
    bool VectorMetafiles = false;
    bool AutoOrient = true; // turn pictures upright as their EXIF says
    double PictureDpi = 0;  // picture size: 0 one unit a pixel, PictureDpiFromFile, or N dpi
};

// TDriverOptions::PictureDpi: pages as large as the pictures at the resolution their files
// state (one unit a pixel where they state none, or below 10 or above 10000 dpi).
inline constexpr double PictureDpiFromFile = -1;

class TConversionDriver {
public:
    explicit TConversionDriver(TProgress& progress, TDriverOptions options = {});

    // Runs over files: each page of a multi-page file is a picture of its own.
    void WriteMergedPdf(const std::vector<std::string>& pictures, const std::string& fileName);
    void WriteSeparatePdfs(const std::vector<std::string>& pictures, const std::string& folder);
    void WriteMergedPdfOnPaper(const std::vector<std::string>& pictures,
                               const std::string& fileName, TPDFPageSize paperSize, int stretch);
    void WriteSeparatePdfsOnPaper(const std::vector<std::string>& pictures, TPDFPageSize paperSize,
                                  int stretch, const std::string& folder);
    // Runs over pictures as a list holds them, exactly these pages in this order: on pages
    // of their size (psCustom) or on A4/A3 sheets, fitted (stretch 0) or stretched.
    void WriteMerged(const std::vector<TPictureRef>& pictures, const std::string& fileName,
                     TPDFPageSize paperSize, int stretch);
    void WriteSeparate(const std::vector<TPictureRef>& pictures, const std::string& folder,
                       TPDFPageSize paperSize, int stretch);

    // The picture being worked on when the run stopped (for error reports): its file, and
    // which page of it.
    const std::string& CurrentPicture() const { return FCurrent.File; }
    const TPictureRef& CurrentPage() const { return FCurrent; }
    // The last run was stopped by a cancel.
    bool Cancelled() const { return FCancelled; }
    // The pictures the last run put into its PDFs (a separate run's finished files).
    int PicturesWritten() const { return FWritten; }
    // With KeepGoing: the pictures the last run skipped, in list order.
    const std::vector<TSkippedPicture>& Skipped() const { return FSkipped; }

private:
    struct Prepared;
    class Prefetcher;
    class Run;

    void PrepareDocument(TPDFDocument& doc, const std::string& fileName);
    Prepared PreparePicture(const TPictureRef& picture, TPDFPageSize paperSize, int stretch) const;
    int PageSide(int pixels, double statedDpi, int resolution) const;
    int AddPreparedImage(TPDFDocument& doc, Prepared& picture);
    void ShowPicture(TPDFDocument& doc, const Prepared& picture, int image, TPDFPageSize paperSize);
    void Decorate(TPDFDocument& doc, int position);
    void Skip(const TPictureRef& picture, const std::exception& error);
    template <typename Step> bool Attempt(Step&& step);
    void LoadMetafile(const std::string& file, Prepared& picture) const;
    unsigned Workers() const;

    TProgress& FProgress;
    TDriverOptions FOptions;
    TPictureRef FCurrent;
    std::unique_ptr<TStampColours> FColours;
    bool FCancelled = false;
    int FWritten = 0;
    std::vector<TSkippedPicture> FSkipped;
};

// Scales a picture of width x height into a page of pageWidth x pageHeight keeping its
// proportions (enlarging small pictures too); the scale is a 64-bit double and the sizes
// are truncated, as the worked examples require (1000 x 500 on landscape A4 gives 841 x 420).
void FitBox(int& width, int& height, int pageWidth, int pageHeight);

// FitBox, then the picture re-encoded at the fitted size into the JPEG file `target`.
void FitToPage(const std::string& source, const std::string& target, int& pictureWidth,
               int& pictureHeight, int pageWidth, int pageHeight);

} // namespace folianth
