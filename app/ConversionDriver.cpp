#include "app/ConversionDriver.h"

#include "app/FileNames.h"
#include "app/PictureRender.h"
#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/WmfTranslator.h"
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
// box it fills and its re-encoded JPEG. A metafile comes as that JPEG (also at picture
// size) or, as vector content, as the enhanced metafile to convert (a WMF translated).
struct TConversionDriver::Prepared {
    TPictureInfo Info;
    bool Landscape = false;
    int BoxWidth = 0, BoxHeight = 0;
    std::vector<std::uint8_t> Jpeg;
    std::vector<std::uint8_t> Emf;
};

// Prepares the pictures of a run on worker threads, one a worker ahead of the page being
// written (so that memory stays bounded),
// and hands them out in list order. Work not taken when the run stops is waited for and
// dropped.
class TConversionDriver::Prefetcher {
public:
    Prefetcher(const std::vector<std::string>& files,
               std::function<Prepared(const std::string&)> prepare, unsigned workers)
        : FFiles(files), FPrepare(std::move(prepare)), FAhead(std::max(1u, workers) + 1) {}

    Prepared Take(std::size_t index) {
        while (FNext < FFiles.size() && FNext < index + FAhead) {
            const std::string& file = FFiles[FNext++];
            FPending.push_back(std::async(std::launch::async, FPrepare, file));
        }
        Prepared result = FPending.front().get();
        FPending.pop_front();
        return result;
    }

private:
    const std::vector<std::string>& FFiles;
    std::function<Prepared(const std::string&)> FPrepare;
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
TConversionDriver::Prepared TConversionDriver::PreparePicture(const std::string& file,
                                                              TPDFPageSize paperSize,
                                                              int stretch) const {
    Prepared p;
    p.Info = ProbePicture(file);
    const bool metafile = p.Info.Kind == TPictureKind::pkMetafile;
    if (metafile) LoadMetafile(file, p);
    p.BoxWidth = p.Info.Width;
    p.BoxHeight = p.Info.Height;
    // Vector metafiles need no pixels; JPEG and BMP files go into the PDF as they are.
    const bool pixels = metafile && !FOptions.VectorMetafiles;
    if (paperSize == psCustom) {
        if (pixels) p.Jpeg = RenderPictureJpegBytes(file, p.BoxWidth, p.BoxHeight);
        return p;
    }
    p.Landscape = p.Info.Width > p.Info.Height;
    auto [pageWidth, pageHeight] = TPDFPage::PaperSizePoints(paperSize);
    if (p.Landscape) std::swap(pageWidth, pageHeight);
    if (stretch != 0) {
        p.BoxWidth = pageWidth;
        p.BoxHeight = pageHeight;
    } else {
        FitBox(p.BoxWidth, p.BoxHeight, pageWidth, pageHeight);
    }
    if (metafile && !pixels) return p;
    p.Jpeg = RenderPictureJpegBytes(file, std::max(1, p.BoxWidth), std::max(1, p.BoxHeight));
    return p;
}

// A metafile's probe size, and for vector content its enhanced metafile. A plain WMF that
// states no window has the size of what it draws, which its translation finds.
void TConversionDriver::LoadMetafile(const std::string& file, Prepared& picture) const {
    const bool sized = picture.Info.Width > 0 && picture.Info.Height > 0;
    if (sized && !FOptions.VectorMetafiles) return;
    std::vector<std::uint8_t> bytes = ReadWholeFile(file);
    if (wmf::IsWmf(bytes)) {
        wmf::TWmfTranslation translation = wmf::TranslateWmf(bytes);
        if (!sized) {
            picture.Info.Width = std::max(1, translation.Width);
            picture.Info.Height = std::max(1, translation.Height);
        }
        bytes = std::move(translation.Emf);
    }
    // The converter's reader checks the header now, on the worker, naming the file.
    try {
        const emf::TEmfReader check(bytes);
    } catch (const Exception& e) {
        throw EInvalidGraphic(std::string(e.what()) + ": " + file);
    }
    if (FOptions.VectorMetafiles) picture.Emf = std::move(bytes);
}

// Sizes the current page and shows the picture at (10, 10), 20 units smaller than its box.
void TConversionDriver::PlacePicture(TPDFDocument& doc, Prepared& picture, TPDFPageSize paperSize) {
    TPDFPage& page = *doc.CurrentPage();
    int index = -1;
    if (paperSize == psCustom) {
        if (picture.Jpeg.empty() && picture.Emf.empty())
            index = doc.AddImage(FCurrentPicture, icJpeg);
        page.SetWidth(picture.Info.Width);
        page.SetHeight(picture.Info.Height);
    } else {
        page.SetSize(paperSize);
        page.SetOrientation(picture.Landscape ? poLandscape : poPortrait);
    }
    const int boxWidth = picture.BoxWidth - 20, boxHeight = picture.BoxHeight - 20;
    if (!picture.Emf.empty()) {
        const emf::TEmfReader metafile(picture.Emf);
        page.DrawMetafile(metafile, 10, 10, boxWidth, boxHeight);
        return;
    }
    if (index < 0) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(std::move(picture.Jpeg));
        index = doc.AddImageFromBitmap(jpeg, icJpeg);
    }
    page.ShowImage(index, 10, 10, boxWidth, boxHeight, 0);
}

void TConversionDriver::WriteMerged(const std::vector<std::string>& pictures,
                                    const std::string& fileName, TPDFPageSize paperSize,
                                    int stretch) {
    const Run run(*this, int(pictures.size()));
    {
        // An error leaves the block through the document's destructor, which abandons the
        // unfinished file.
        TPDFDocument doc;
        PrepareDocument(doc, fileName);
        Prefetcher prefetch(
            pictures, [&](const std::string& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            FCurrentPicture = pictures[i];
            Prepared picture = prefetch.Take(i);
            PlacePicture(doc, picture, paperSize);
            DrawStamp(doc, int(i) + 1, *FColours);
            if (FProgress.StepIt(1)) {
                FCancelled = true;
                break;
            }
            if (i + 1 < pictures.size()) doc.NewPage();
        }
        FCurrentPicture.clear();
        DrawFooters(doc);
        doc.EndDoc();
    }
}

void TConversionDriver::WriteSeparate(const std::vector<std::string>& pictures,
                                      const std::string& folder, TPDFPageSize paperSize,
                                      int stretch) {
    const Run run(*this, int(pictures.size()));
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    {
        Prefetcher prefetch(
            pictures, [&](const std::string& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            FCurrentPicture = pictures[i];
            Prepared picture = prefetch.Take(i);
            TPDFDocument doc;
            PrepareDocument(doc, prefix + GetBareFileName(pictures[i]) + ".pdf");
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
