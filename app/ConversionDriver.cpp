#include "app/ConversionDriver.h"

#include "app/FileNames.h"
#include "app/PictureErrors.h"
#include "app/PictureRender.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFOutlines.h"
#include "pdf/images/PDFImage.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/WmfTranslator.h"
#include "platform/Exception.h"
#include "platform/JpegEnd.h"
#include "platform/JpegImage.h"
#include "platform/PictureProbe.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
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
    TPictureRef Ref;
    TPictureLook Look; // the size as seen, the turn, the stated resolution
    TPictureInfo Info;
    bool Landscape = false;
    int BoxWidth = 0, BoxHeight = 0;
    bool Original = false; // placed from its own file, scaled by the page
    std::vector<std::uint8_t> Jpeg;
    std::string Warning; // the decoder's, when it read past damage
    std::vector<std::uint8_t> Emf;
    // A JPEG copied as it is: the file as it was found whole.
    std::optional<TFileReference> Whole;
};

// Prepares the pictures of a run on worker threads, one a worker ahead of the page being
// written (so that memory stays bounded), and hands them out in list order. The workers
// live as long as the run, so that each keeps its decoding buffers from one picture to the
// next. Work not taken when the run stops is waited for and dropped.
class TConversionDriver::Prefetcher {
public:
    Prefetcher(const std::vector<TPictureRef>& files,
               std::function<Prepared(const TPictureRef&)> prepare, unsigned workers)
        : FFiles(files), FPrepare(std::move(prepare)), FAhead(std::max(1u, workers) + 1) {
        for (unsigned i = 0; i < std::max(1u, workers); ++i)
            FWorkers.emplace_back([this] { Work(); });
    }
    ~Prefetcher() {
        {
            const std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        for (std::thread& worker : FWorkers)
            worker.join();
    }
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    Prepared Take(std::size_t index) {
        {
            const std::lock_guard lock(FMutex);
            while (FNext < FFiles.size() && FNext < index + FAhead) {
                FQueue.emplace_back([this, file = FFiles[FNext]] { return FPrepare(file); });
                FPending.push_back(FQueue.back().get_future());
                ++FNext;
            }
        }
        FWake.notify_all();
        // Taken off the queue first: a picture whose preparation failed must not stay
        // at its head when the run goes on past it.
        std::future<Prepared> next = std::move(FPending.front());
        FPending.pop_front();
        return next.get();
    }

private:
    void Work() {
        for (;;) {
            std::packaged_task<Prepared()> task;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
                if (FQueue.empty()) return;
                task = std::move(FQueue.front());
                FQueue.pop_front();
            }
            task();
        }
    }

    const std::vector<TPictureRef>& FFiles;
    std::function<Prepared(const TPictureRef&)> FPrepare;
    std::size_t FAhead;
    std::size_t FNext = 0;
    std::deque<std::future<Prepared>> FPending;
    std::deque<std::packaged_task<Prepared()>> FQueue;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStopping = false;
    std::vector<std::thread> FWorkers;
};

// One run: refused while another goes on; the progress is started with it and finished
// however the run ends.
class TConversionDriver::Run {
public:
    Run(TConversionDriver& driver, int count) : FProgress(driver.FProgress) {
        if (RunInProgress.exchange(true)) throw Exception("A conversion is already running");
        driver.FCancelled = false;
        driver.FCurrent = {};
        driver.FWritten = 0;
        driver.FSkipped.clear();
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
        // The same bytes whichever folder the file is written to.
        doc.SetIdentifierName(GetBareFileName(fileName));
    }
    TPDFDocInfo& info = doc.DocumentInfo();
    const TDocumentTexts& texts = FOptions.Texts;
    if (texts.Title) info.Title = *texts.Title;
    if (texts.Author) info.Author = *texts.Author;
    if (texts.Subject) info.Subject = *texts.Subject;
    if (texts.Keywords) info.Keywords = *texts.Keywords;
    doc.BeginDoc();
}

namespace {
// Pixels for `points` page units at `dpi` dots per inch (a unit is a point, 1/72 inch).
int PixelsAt(int points, int dpi) {
    return std::max(1, int(std::lround(double(points) * dpi / 72.0)));
}
} // namespace

// On a sheet: landscape for wide pictures (square ones get portrait), and the picture
// re-encoded for its box, stretched to the sheet or fitted into it, at the sheet
// resolution's pixel size of the box (72 dpi: one pixel per unit), turned upright first.
// At resolution 0 pictures keep their own data and the page's matrix scales (and turns)
// them.
TConversionDriver::Prepared TConversionDriver::PreparePicture(const TPictureRef& file,
                                                              TPDFPageSize paperSize,
                                                              int stretch) const {
    Prepared p;
    p.Ref = file;
    p.Look = LookOf(file, TPictureView{FOptions.AutoOrient});
    p.Info.Kind = p.Look.Kind;
    p.Info.Width = p.Look.Width;
    p.Info.Height = p.Look.Height;
    const bool metafile = p.Info.Kind == TPictureKind::pkMetafile;
    if (metafile) LoadMetafile(file.File, p);
    p.BoxWidth = p.Info.Width;
    p.BoxHeight = p.Info.Height;
    // Vector metafiles need no pixels; JPEG and BMP files go into the PDF as they are.
    const bool pixels = metafile && !FOptions.VectorMetafiles;
    if (paperSize == psCustom) {
        if (pixels) p.Jpeg = RenderPictureJpegBytes(file.File, p.BoxWidth, p.BoxHeight);
        if (p.Info.Kind == TPictureKind::pkJpeg) p.Whole = CheckJpegComplete(file.File);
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
    if (metafile && !pixels) return p; // vector content needs no pixels
    const int dpi = FOptions.SheetDpi;
    p.Original = dpi <= 0 && !metafile;
    if (p.Original) {
        if (p.Info.Kind == TPictureKind::pkJpeg) p.Whole = CheckJpegComplete(file.File);
        return p;
    }
    const int renderDpi = dpi > 0 ? dpi : 72;
    // A JPEG found upright is not looked at for its turn a second time.
    const bool upright = p.Info.Kind == TPictureKind::pkJpeg && p.Look.Orientation == 1;
    const TPictureView view{FOptions.AutoOrient && !upright};
    p.Jpeg = RenderPictureJpegBytes(file, view, PixelsAt(p.BoxWidth, renderDpi),
                                    PixelsAt(p.BoxHeight, renderDpi), &p.Warning);
    p.Look.Orientation = 1; // drawn upright already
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

// Adds the picture's image to the document: its own data at picture size and at the
// picture's own resolution (JPEG bytes as they are, bitmaps then stored losslessly, PNG and
// TIFF data where a PDF carries it, the other kinds decoded), else its re-encoded JPEG.
// A vector metafile has no image (-1): ShowPicture draws it.
int TConversionDriver::AddPreparedImage(TPDFDocument& doc, Prepared& picture) {
    if (!picture.Emf.empty()) return -1;
    if (picture.Jpeg.empty()) {
        if (picture.Original && picture.Info.Kind == TPictureKind::pkBitmap)
            return doc.AddImage(FCurrent.File, icFlate);
        const int index = AddPictureImage(doc, picture.Ref, picture.Look);
        // The image refers to the file as it is now, and its copy checks that reference:
        // it must still be the file that was found whole.
        if (picture.Whole) picture.Whole->CheckUnchanged();
        return index;
    }
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::move(picture.Jpeg));
    return doc.AddImageFromBitmap(jpeg, icJpeg);
}

// Sizes the current page and shows the picture at (10, 10), 20 units smaller than its box.
void TConversionDriver::ShowPicture(TPDFDocument& doc, const Prepared& picture, int image,
                                    TPDFPageSize paperSize) {
    TPDFPage& page = *doc.CurrentPage();
    int boxWidth = picture.BoxWidth, boxHeight = picture.BoxHeight;
    if (paperSize == psCustom) {
        // Pixel pictures at their stated or asked resolution; a metafile's size is its own.
        if (picture.Info.Kind != TPictureKind::pkMetafile) {
            boxWidth = PageSide(picture.Info.Width, picture.Look.DpiX, doc.Resolution());
            boxHeight = PageSide(picture.Info.Height, picture.Look.DpiY, doc.Resolution());
        }
        page.SetWidth(boxWidth);
        page.SetHeight(boxHeight);
    } else {
        page.SetSize(paperSize);
        page.SetOrientation(picture.Landscape ? poLandscape : poPortrait);
    }
    if (!picture.Emf.empty()) {
        const emf::TEmfReader metafile(picture.Emf);
        page.DrawMetafile(metafile, 10, 10, boxWidth - 20, boxHeight - 20);
    } else {
        ShowPictureImage(page, image, 10, 10, boxWidth - 20, boxHeight - 20,
                         picture.Look.Orientation);
    }
    if (FOptions.Warn && !picture.Warning.empty()) FOptions.Warn(FCurrent.File, picture.Warning);
}

// The stamp (turned by the picture's position) and the bookmark of the current page.
void TConversionDriver::Decorate(TPDFDocument& doc, int position) {
    if (FOptions.Stamp) DrawStamp(doc, position, *FColours);
    if (FOptions.Bookmarks)
        doc.Outlines().Add(FOptions.BookmarkTitle ? FOptions.BookmarkTitle(FCurrent)
                                                  : PictureTitle(FCurrent),
                           *doc.CurrentPage());
}

void TConversionDriver::Skip(const TPictureRef& picture, const std::exception& error) {
    FSkipped.push_back(
        {picture.File, DescribePictureError(picture.File, error), picture.Page, picture.PageCount});
}

// Runs one step of the current picture's conversion. With KeepGoing an error skips the
// picture (false); without, it ends the run.
template <typename Step> bool TConversionDriver::Attempt(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        if (!FOptions.KeepGoing) throw;
        Skip(FCurrent, e);
        return false;
    }
}

// At picture size, the page's side in page units: one a pixel, or the picture's size at the
// resolution asked for.
int TConversionDriver::PageSide(int pixels, double statedDpi, int resolution) const {
    const double dpi = FOptions.PictureDpi == PictureDpiFromFile ? statedDpi : FOptions.PictureDpi;
    if (dpi <= 0) return pixels;
    return std::max(1, int(std::lround(pixels * double(resolution) / dpi)));
}

void TConversionDriver::WriteMerged(const std::vector<TPictureRef>& refs,
                                    const std::string& fileName, TPDFPageSize paperSize,
                                    int stretch) {
    const Run run(*this, int(refs.size()));
    {
        // An error leaves the block through the document's destructor, which abandons the
        // unfinished file.
        TPDFDocument doc;
        PrepareDocument(doc, fileName);
        Prefetcher prefetch(
            refs, [&](const TPictureRef& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        int placed = 0;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            FCurrent = refs[i];
            std::optional<Prepared> picture;
            int image = -1;
            if (Attempt([&] {
                    picture = prefetch.Take(i);
                    image = AddPreparedImage(doc, *picture);
                })) {
                // Each further picture on a page of its own: a skipped picture leaves none.
                if (placed > 0) doc.NewPage();
                ShowPicture(doc, *picture, image, paperSize);
                Decorate(doc, ++placed);
            }
            if (FProgress.StepIt(1)) {
                FCancelled = true;
                break;
            }
        }
        FCurrent = {};
        if (placed == 0 && !FSkipped.empty()) throw Exception("No picture could be converted");
        if (FOptions.Footers) DrawFooters(doc);
        doc.EndDoc();
        FWritten = placed;
    }
}

void TConversionDriver::WriteSeparate(const std::vector<TPictureRef>& refs,
                                      const std::string& folder, TPDFPageSize paperSize,
                                      int stretch) {
    const Run run(*this, int(refs.size()));
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    {
        Prefetcher prefetch(
            refs, [&](const TPictureRef& f) { return PreparePicture(f, paperSize, stretch); },
            paperSize == psCustom ? 1 : Workers());
        for (std::size_t i = 0; i < refs.size(); ++i) {
            FCurrent = refs[i];
            std::optional<Prepared> picture;
            if (Attempt([&] { picture = prefetch.Take(i); })) {
                TPDFDocument doc;
                // The pages of a multi-page file become "name-1.pdf", "name-2.pdf", ...
                const std::string page =
                    refs[i].PageCount > 1 ? "-" + std::to_string(refs[i].Page + 1) : std::string();
                PrepareDocument(doc, prefix + GetBareFileName(refs[i].File) + page + ".pdf");
                int image = -1;
                if (Attempt([&] { image = AddPreparedImage(doc, *picture); })) {
                    ShowPicture(doc, *picture, image, paperSize);
                    Decorate(doc, FWritten + 1);
                    if (FProgress.StepIt(1)) {
                        // The file of the picture at which the run stopped is dropped with
                        // its document; the files before it stay.
                        FCancelled = true;
                        break;
                    }
                    if (FOptions.Footers) DrawFooters(doc);
                    doc.EndDoc();
                    ++FWritten;
                    continue;
                }
            }
            if (FProgress.StepIt(1)) {
                FCancelled = true;
                break;
            }
        }
        FCurrent = {};
    }
}

void TConversionDriver::WriteMergedPdf(const std::vector<std::string>& pictures,
                                       const std::string& fileName) {
    WriteMerged(ExpandPages(pictures), fileName, psCustom, 0);
}

void TConversionDriver::WriteSeparatePdfs(const std::vector<std::string>& pictures,
                                          const std::string& folder) {
    WriteSeparate(ExpandPages(pictures), folder, psCustom, 0);
}

void TConversionDriver::WriteMergedPdfOnPaper(const std::vector<std::string>& pictures,
                                              const std::string& fileName, TPDFPageSize paperSize,
                                              int stretch) {
    WriteMerged(ExpandPages(pictures), fileName, paperSize, stretch);
}

void TConversionDriver::WriteSeparatePdfsOnPaper(const std::vector<std::string>& pictures,
                                                 TPDFPageSize paperSize, int stretch,
                                                 const std::string& folder) {
    WriteSeparate(ExpandPages(pictures), folder, paperSize, stretch);
}

} // namespace folianth
