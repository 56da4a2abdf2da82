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

struct TDriverOptions {
    bool AutoLaunch = true;                 // open every finished PDF
    TCompressionType Compression = ctNone;  // of page content streams
    std::optional<TDateTime> FixedTime;     // creation date and identifier time
    std::optional<std::uint32_t> StampSeed; // seeds the stamp colours (reproducible runs)
    TLauncher Launcher;                     // empty: the desktop's
    unsigned Workers = 0;                   // threads preparing A4/A3 pictures; 0: one a core
    std::optional<TProtection> Protection;  // none: the files are not encrypted
    bool AutoOrient = true;                 // turn pictures upright as their EXIF says
    double PictureDpi = 0; // picture size: 0 one unit a pixel, PictureDpiFromFile, or N dpi
};

// TDriverOptions::PictureDpi: pages as large as the pictures at the resolution their files
// state (one unit a pixel where they state none, or below 10 or above 10000 dpi).
inline constexpr double PictureDpiFromFile = -1;

class TConversionDriver {
public:
    explicit TConversionDriver(TProgress& progress, TDriverOptions options = {});

    void WriteMergedPdf(const std::vector<std::string>& pictures, const std::string& fileName);
    void WriteSeparatePdfs(const std::vector<std::string>& pictures, const std::string& folder);
    void WriteMergedPdfOnPaper(const std::vector<std::string>& pictures,
                               const std::string& fileName, TPDFPageSize paperSize, int stretch);
    void WriteSeparatePdfsOnPaper(const std::vector<std::string>& pictures, TPDFPageSize paperSize,
                                  int stretch, const std::string& folder);

    // The picture being worked on when the run stopped (for error reports).
    const std::string& CurrentPicture() const { return FCurrentPicture; }
    // The last run was stopped by a cancel.
    bool Cancelled() const { return FCancelled; }

private:
    struct Prepared;
    class Prefetcher;
    class Run;

    void PrepareDocument(TPDFDocument& doc, const std::string& fileName);
    Prepared PreparePicture(const TPictureRef& picture, TPDFPageSize paperSize, int stretch) const;
    int PageSide(int pixels, double statedDpi, int resolution) const;
    void PlacePicture(TPDFDocument& doc, Prepared& picture, TPDFPageSize paperSize);
    void WriteMerged(const std::vector<std::string>& pictures, const std::string& fileName,
                     TPDFPageSize paperSize, int stretch);
    void WriteSeparate(const std::vector<std::string>& pictures, const std::string& folder,
                       TPDFPageSize paperSize, int stretch);
    unsigned Workers() const;

    TProgress& FProgress;
    TDriverOptions FOptions;
    std::string FCurrentPicture;
    std::unique_ptr<TStampColours> FColours;
    bool FCancelled = false;
};

// Scales a picture of width x height into a page of pageWidth x pageHeight keeping its
// proportions (enlarging small pictures too); the scale is a 64-bit double and the sizes
// are truncated, as the worked examples require (1000 x 500 on landscape A4 gives 841 x 420).
void FitBox(int& width, int& height, int pageWidth, int pageHeight);

// FitBox, then the picture re-encoded at the fitted size into the JPEG file `target`.
void FitToPage(const std::string& source, const std::string& target, int& pictureWidth,
               int& pictureHeight, int pageWidth, int pageHeight);

} // namespace folianth
