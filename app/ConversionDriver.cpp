#include "app/ConversionDriver.h"

#include "app/FileNames.h"
#include "app/PictureRender.h"
#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/PictureProbe.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <thread>

namespace folianth {

namespace {
const char* const ProgressCaption = "正在导出Pdf";
std::atomic<bool> RunInProgress{false};
} // namespace

// One picture made ready for its page: its size, and on A4/A3 sheets the orientation, the
// box it fills and its re-encoded JPEG.
struct TConversionDriver::Prepared {
    TPictureRef Ref;
    TPictureLook Look; // the size as seen, the turn, the stated resolution
    TPictureInfo Info;
    bool Landscape = false;
    int BoxWidth = 0, BoxHeight = 0;
    std::vector<std::uint8_t> Jpeg;
};

// Prepares the pictures of a run on worker threads, one a worker ahead of the page being
// written (so that memory stays bounded),
// and hands them out in list order. Work not taken when the run stops is waited for and
// dropped.
class TConversionDriver::Prefetcher {
public:
    Prefetcher(const std::vector<TPictureRef>& files,
               std::function<Prepared(const TPictureRef&)> prepare, unsigned workers)
        : FFiles(files), FPrepare(std::move(prepare)), FAhead(std::max(1u, workers) + 1) {}

    Prepared Take(std::size_t index) {
        while (FNext < FFiles.size() && FNext < index + FAhead) {
            const TPictureRef& file = FFiles[FNext++];
            FPending.push_back(std::async(std::launch::async, FPrepare, file));
        }
        Prepared result = FPending.front().get();
        FPending.pop_front();
        return result;
    }

private:
    const std::vector<TPictureRef>& FFiles;
    std::function<Prepared(const TPictureRef&)> FPrepare;
    std::size_t FAhead;
    std::size_t FNext = 0;
    std::deque<std::future<Prepared>> FPending;
};

// One run: refused while another goes on; the progress is started with it and finished
// however the run ends.
class TConversionDriver::Run {
public:
    Run(TConversionDriver& driver, int count) : FProgress(driver.FProgress) {
        if (RunInProgress.exchange(true)) throw Exception("A conversion is already running");
        driver.FCancelled = false;
        driver.FCurrentPicture.clear();
        FProgress.Start(count, ProgressCaption, true);
    }
    ~Run() {
        FProgress.Finish(false);
        RunInProgress = false;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    TProgress& FProgress;
};

TConversionDriver::TConversionDriver(TProgress& progress, TDriverOptions options)
    : FProgress(progress), FOptions(std::move(options)),
      FColours(std::make_unique<TStampColours>(FOptions.StampSeed)) {}

unsigned TConversionDriver::Workers() const {
    if (FOptions.Workers) return FOptions.Workers;
    return std::max(1u, std::thread::hardware_concurrency());
}

void FitBox(int& width, int& height, int pageWidth, int pageHeight) {
    const double a = double(width) / pageWidth;
    const double b = double(height) / pageHeight;
    const double scale = b >= a ? double(pageHeight) / height : double(pageWidth) / width;
    // The scale is a 64-bit value, so 842/1000 lies just below 0.842; the products are
    // taken in extended precision, which keeps that shortfall (1000 x 500 on landscape A4
    // gives 841 x 420, not 842 x 421).
    width = int(static_cast<long double>(width) * scale);
    height = int(static_cast<long double>(height) * scale);
}

void FitToPage(const std::string& source, const std::string& target, int& pictureWidth,
               int& pictureHeight, int pageWidth, int pageHeight) {
    FitBox(pictureWidth, pictureHeight, pageWidth, pageHeight);
    RenderPictureToJpeg(source, target, pictureWidth, pictureHeight);
}

void TConversionDriver::PrepareDocument(TPDFDocument& doc, const std::string& fileName) {
    doc.SetFileName(fileName);
    doc.SetCompression(FOptions.Compression);
    doc.SetProtectionEnabled(false);
    if (const auto& p = FOptions.Protection) {
        doc.SetProtectionEnabled(true);
        doc.SetUserPassword(p->UserPassword);
        doc.SetOwnerPassword(p->OwnerPassword);
        doc.SetProtectionOptions(p->Permissions);
        doc.SetProtectionKeyLength(p->KeyLength);
    }
    doc.SetPageMode(pmUseOutlines);
    doc.SetPageLayout(plSinglePage);
    doc.SetAutoLaunch(FOptions.AutoLaunch);
    if (FOptions.Launcher) doc.SetLauncher(FOptions.Launcher);
    if (FOptions.FixedTime) {
        const TDateTime t = *FOptions.FixedTime;
        doc.DocumentInfo().CreationDate = t;
        doc.SetClock([t] { return t; });
    }
    doc.BeginDoc();
}

// On a sheet: landscape for wide pictures (square ones get portrait), and the picture
// re-encoded at the exact pixel size of its box, stretched to the sheet or fitted into it.
TConversionDriver::Prepared TConversionDriver::PreparePicture(const TPictureRef& file,
                                                              TPDFPageSize paperSize,
                                                              int stretch) const {
    Prepared p;
    p.Ref = file;
    p.Look = LookOf(file, TPictureView{FOptions.AutoOrient});
    p.Info.Kind = p.Look.Kind;
    p.Info.Width = p.Look.Width;
    p.Info.Height = p.Look.Height;
    p.BoxWidth = p.Info.Width;
    p.BoxHeight = p.Info.Height;
    if (paperSize == psCustom) return p;
    p.Landscape = p.Info.Width > p.Info.Height;
    auto [pageWidth, pageHeight] = TPDFPage::PaperSizePoints(paperSize);
    if (p.Landscape) std::swap(pageWidth, pageHeight);
    if (stretch != 0) {
        p.BoxWidth = pageWidth;
        p.BoxHeight = pageHeight;
    } else {
        FitBox(p.BoxWidth, p.BoxHeight, pageWidth, pageHeight);
    }
    p.Jpeg = RenderPictureJpegBytes(file, TPictureView{FOptions.AutoOrient},
                                    std::max(1, p.BoxWidth), std::max(1, p.BoxHeight));
    return p;
}

// Sizes the current page and shows the picture at (10, 10), 20 units smaller than its box.
void TConversionDriver::PlacePicture(TPDFDocument& doc, Prepared& picture, TPDFPageSize paperSize) {
    TPDFPage& page = *doc.CurrentPage();
    if (paperSize == psCustom) {
        const int index = AddPictureImage(doc, picture.Ref, picture.Look);
        picture.BoxWidth = PageSide(picture.Info.Width, picture.Look.DpiX, doc.Resolution());
        picture.BoxHeight = PageSide(picture.Info.Height, picture.Look.DpiY, doc.Resolution());
        page.SetWidth(picture.BoxWidth);
        page.SetHeight(picture.BoxHeight);
        ShowPictureImage(page, index, 10, 10, picture.BoxWidth - 20, picture.BoxHeight - 20,
                         picture.Look.Orientation);
        return;
    }
    page.SetSize(paperSize);
    page.SetOrientation(picture.Landscape ? poLandscape : poPortrait);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::move(picture.Jpeg));
    const int index = doc.AddImageFromBitmap(jpeg, icJpeg);
    page.ShowImage(index, 10, 10, picture.BoxWidth - 20, picture.BoxHeight - 20, 0);
}

// At picture size, the page's side in page units: one a pixel, or the picture's size at the
// resolution asked for.
int TConversionDriver::PageSide(int pixels, double statedDpi, int resolution) const {
    const double dpi = FOptions.PictureDpi == PictureDpiFromFile ? statedDpi : FOptions.PictureDpi;
    if (dpi <= 0) return pixels;
    return std::max(1, int(std::lround(pixels * double(resolution) / dpi)));
}

void TConversionDriver::WriteMerged(const std::vector<std::string>& pictures,
                                    const std::string& fileName, TPDFPageSize paperSize,
                                    int stretch) {
    // Each page of a multi-page file is a picture of its own.
    const std::vector<TPictureRef> refs = ExpandPages(pictures);
    const Run run(*this, int(refs.size()));
    {
        // An error leaves the block through the document's destructor, which abandons the
        // unfinished file.
        TPDFDocument doc;
        PrepareDocument(doc, fileName);
        Prefetcher prefetch(
            refs, [&](const TPictureRef& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        for (std::size_t i = 0; i < refs.size(); ++i) {
            FCurrentPicture = refs[i].File;
            Prepared picture = prefetch.Take(i);
            PlacePicture(doc, picture, paperSize);
            DrawStamp(doc, int(i) + 1, *FColours);
            if (FProgress.StepIt(1)) {
                FCancelled = true;
                break;
            }
            if (i + 1 < refs.size()) doc.NewPage();
        }
        FCurrentPicture.clear();
        DrawFooters(doc);
        doc.EndDoc();
    }
}

void TConversionDriver::WriteSeparate(const std::vector<std::string>& pictures,
                                      const std::string& folder, TPDFPageSize paperSize,
                                      int stretch) {
    // Each page of a multi-page file is a picture of its own.
    const std::vector<TPictureRef> refs = ExpandPages(pictures);
    const Run run(*this, int(refs.size()));
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    {
        Prefetcher prefetch(
            refs, [&](const TPictureRef& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        for (std::size_t i = 0; i < refs.size(); ++i) {
            FCurrentPicture = refs[i].File;
            Prepared picture = prefetch.Take(i);
            TPDFDocument doc;
            // The pages of a multi-page file become "name-1.pdf", "name-2.pdf", ...
            const std::string page =
                refs[i].PageCount > 1 ? "-" + std::to_string(refs[i].Page + 1) : std::string();
            PrepareDocument(doc, prefix + GetBareFileName(refs[i].File) + page + ".pdf");
            PlacePicture(doc, picture, paperSize);
            DrawStamp(doc, int(i) + 1, *FColours);
            if (FProgress.StepIt(1)) {
                // The file of the picture at which the run stopped is dropped with its
                // document; the files before it stay.
                FCancelled = true;
                break;
            }
            DrawFooters(doc);
            doc.EndDoc();
        }
        FCurrentPicture.clear();
    }
}

void TConversionDriver::WriteMergedPdf(const std::vector<std::string>& pictures,
                                       const std::string& fileName) {
    WriteMerged(pictures, fileName, psCustom, 0);
}

void TConversionDriver::WriteSeparatePdfs(const std::vector<std::string>& pictures,
                                          const std::string& folder) {
    WriteSeparate(pictures, folder, psCustom, 0);
}

void TConversionDriver::WriteMergedPdfOnPaper(const std::vector<std::string>& pictures,
                                              const std::string& fileName, TPDFPageSize paperSize,
                                              int stretch) {
    WriteMerged(pictures, fileName, paperSize, stretch);
}

void TConversionDriver::WriteSeparatePdfsOnPaper(const std::vector<std::string>& pictures,
                                                 TPDFPageSize paperSize, int stretch,
                                                 const std::string& folder) {
    WriteSeparate(pictures, folder, paperSize, stretch);
}

} // namespace folianth
