#pragma once
// TPDFDocument drives the whole library: a caller sets its properties, calls BeginDoc,
// draws on the current page, calls NewPage for every further page and finally EndDoc,
// which writes the rest of the file front to back and closes it. The document owns the
// pages, images and the single output to which every object writer writes through the
// writer operations below; one document runs any number of such generations.

#include "pdf/PDFTypes.h"
#include "platform/DateTime.h"
#include "platform/Launcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace folianth {

class TPDFOutput;
struct TFileReference;
class TBufferDeflater;
class TRC4;
class TPDFPage;
class TPDFImages;
class TPDFFonts;
class TPDFActions;
class TPDFOutlines;
class TPDFAction;
class TGraphic;
enum TImageCompression : std::uint8_t;

class TPDFDocInfo {
public:
    std::string Creator = "Tarnwick program";
    TDateTime CreationDate;
    std::string Author = "Windows 9x/NT/2000/XP User";
    std::string Title = "No Title";
    std::string Subject = "None";
    std::string Keywords = "Tarnwick";

    const std::string& Producer() const { return FProducer; }
    int ObjectNumber = 0;

    // Copies the texts and the creation date, as assigning the document's property does.
    void Assign(const TPDFDocInfo& other);

private:
    std::string FProducer = "Tarnwick 3.x";
};

class TPDFDocument;

// An ordered list of pages that owns them; the watermark list marks its pages as form
// templates.
class TPDFPages {
public:
    TPDFPages(TPDFDocument& owner, bool isWatermarks);
    ~TPDFPages();
    TPDFPages(const TPDFPages&) = delete;
    TPDFPages& operator=(const TPDFPages&) = delete;

    TPDFPage& Add();
    void Clear();
    int Count() const { return int(FPages.size()); }
    TPDFPage& Items(int index) const { return *FPages.at(std::size_t(index)); }
    int IndexOf(const TPDFPage* page) const;
    bool IsWatermarks() const { return FIsWatermarks; }

private:
    TPDFDocument& FOwner;
    bool FIsWatermarks;
    std::vector<std::unique_ptr<TPDFPage>> FPages;
};

class TPDFDocument {
public:
    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // --- properties -------------------------------------------------------------------
    bool AutoLaunch() const { return FAutoLaunch; }
    void SetAutoLaunch(bool value) { FAutoLaunch = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value);
    TCompressionType Compression() const { return FCompression; }
    void SetCompression(TCompressionType value) { FCompression = value; }
    TPDFDocInfo& DocumentInfo() { return FDocumentInfo; }
    const TPDFDocInfo& DocumentInfo() const { return FDocumentInfo; }
    void SetDocumentInfo(const TPDFDocInfo& value) { FDocumentInfo.Assign(value); }
    TPageLayout PageLayout() const { return FPageLayout; }
    void SetPageLayout(TPageLayout value) { FPageLayout = value; }
    TPageMode PageMode() const { return FPageMode; }
    void SetPageMode(TPageMode value) { FPageMode = value; }
    bool ProtectionEnabled() const { return FProtectionEnabled; }
    void SetProtectionEnabled(bool value);
    TPDFCtiptoOptions ProtectionOptions() const { return FProtectionOptions; }
    void SetProtectionOptions(TPDFCtiptoOptions value);
    const std::string& OwnerPassword() const { return FOwnerPassword; }
    void SetOwnerPassword(const std::string& value);
    const std::string& UserPassword() const { return FUserPassword; }
    void SetUserPassword(const std::string& value);
    const std::vector<std::string>& NonEmbeddedFont() const { return FNonEmbeddedFont; }
    void SetNonEmbeddedFont(const std::vector<std::string>& value) { FNonEmbeddedFont = value; }
    int JPEGQuality() const { return FJPEGQuality; }
    void SetJPEGQuality(int value) { FJPEGQuality = value; }
    int Resolution() const { return FResolution; }
    void SetResolution(int value) { FResolution = value; }
    TViewerPreferences ViewerPreferences() const { return FViewerPreferences; }
    void SetViewerPreferences(TViewerPreferences value) { FViewerPreferences = value; }
    bool AutoCreateURL() const { return FAutoCreateURL; }
    void SetAutoCreateURL(bool value) { FAutoCreateURL = value; }
    bool OnePass() const { return FOnePass; }
    void SetOnePass(bool value);
    TPDFVersion Version() const { return FVersion; }
    void SetVersion(TPDFVersion value);
    bool EMFImageAsJpeg() const { return FEMFImageAsJpeg; }
    void SetEMFImageAsJpeg(bool value) { FEMFImageAsJpeg = value; }
    TPDFKeyLength ProtectionKeyLength() const { return FProtectionKeyLength; }
    void SetProtectionKeyLength(TPDFKeyLength value);
    bool EmulateStandardFont() const { return FEmulateStandardFont; }
    void SetEmulateStandardFont(bool value);
    bool ReDrawEMFFile() const { return FReDrawEMFFile; }
    void SetReDrawEMFFile(bool value) { FReDrawEMFFile = value; }

    // The clock read at BeginDoc for the file identifier (local time by default). A caller
    // that wants reproducible files supplies a fixed one.
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }
    // The name hashed with the clock's time into the file identifier; the file name when
    // empty. A caller that wants the same bytes wherever the file is written gives a name
    // without the folder.
    void SetIdentifierName(std::string value) { FIdentifierName = std::move(value); }
    // The document is drawn but its bytes go nowhere: no file is created or replaced, and
    // EndDoc opens nothing. For pages drawn only to be rendered.
    bool DiscardOutput() const { return FDiscardOutput; }
    void SetDiscardOutput(bool value);
    // Opens the finished file when AutoLaunch is set; its failures are ignored.
    void SetLauncher(TLauncher launcher) { FLauncher = std::move(launcher); }

    // --- lifecycle --------------------------------------------------------------------
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    TPDFPage& GetPage(int index);
    TPDFPage* CurrentPage() const { return FCurrentPage; }
    int PageCount() const;
    bool Generating() const { return FGenerating; }
    const std::string& FileID() const { return FFileID; }

    // --- images -----------------------------------------------------------------------
    int AddImage(const std::string& fileName, TImageCompression compression, int maskIndex = -1,
                 bool isMask = false, std::int32_t transparentColor = -1);
    int AddImageFromBitmap(TGraphic& bitmap, TImageCompression compression, int maskIndex = -1,
                           bool isMask = false, std::int32_t transparentColor = -1);
    TPDFImages& Images() { return *FImages; }

    // --- fonts and actions ---------------------------------------------------------------
    TPDFFonts& Fonts() { return *FFonts; }
    TPDFActions& Actions() { return *FActions; }
    // The bookmarks, emptied at every BeginDoc.
    TPDFOutlines& Outlines() { return *FOutlines; }
    // Creates an action of type T, registered (and so numbered and owned) by the document.
    template <typename T> T& CreateAction() {
        RequireGenerating();
        auto action = std::make_unique<T>();
        T& result = *action;
        AdoptAction(std::move(action));
        return result;
    }
    // Numbers an action of the registry that has no number yet; raises when idle.
    void RegisterAction(TPDFAction* action);

    // Watermark templates, written as form XObjects.
    TPDFPages& Watermarks() { return *FWatermarks; }

    // --- writer operations used by every object writer ---------------------------------
    int GetNextObjectNumber();
    void WriteText(std::string_view text, bool newLine);
    void WriteBytes(std::span<const std::uint8_t> data);
    // A referenced file's bytes as they are, copied by the kernel (no cipher applies).
    void WriteFileBytes(const TFileReference& file);
    void StartObject(int& objectNumber);
    void CloseDictionary();
    void StartStream();
    void EndStream();
    void EndObject();
    int PagesObjectNumber() const { return FPagesObjectNumber; }

    // Content buffers of the pages: a new page takes an emptied buffer of a written page,
    // or a fresh one with room for as much as the page before it held, so that pages
    // neither regrow their buffers from nothing nor leave them to the allocator.
    std::string TakeContentBuffer();
    void ReturnContentBuffer(std::string buffer);
    // The one compressor of every Flate content stream.
    TBufferDeflater& ContentDeflater();

    // Encryption of strings and stream bodies with an object's key. The security handler
    // plugs in here; without protection both leave the data as it is.
    std::string CryptString(int objectNumber, std::string text) const;
    void CryptBytes(int objectNumber, std::span<std::uint8_t> data) const;
    // A cipher for a stream written in pieces; null without protection.
    std::unique_ptr<TRC4> StreamCipher(int objectNumber) const;

private:
    void ClearAll();
    void CalcFileID();
    void SaveDocument();
    void SaveDocInfo();
    void SavePageTree();
    void SaveCatalog();
    void SaveXRef();
    void SaveTrailer();
    void SaveEncryption();
    void RequireGenerating() const;
    void RequireIdle() const;
    void AdoptAction(std::unique_ptr<TPDFAction> action);

    bool FAutoLaunch = false;
    std::string FFileName;
    TCompressionType FCompression = ctNone;
    TPDFDocInfo FDocumentInfo;
    TPageLayout FPageLayout = plSinglePage;
    TPageMode FPageMode = pmUseNone;
    bool FProtectionEnabled = false;
    TPDFCtiptoOptions FProtectionOptions;
    std::string FOwnerPassword;
    std::string FUserPassword;
    std::vector<std::string> FNonEmbeddedFont;
    int FJPEGQuality = 80;
    int FResolution = 72;
    TViewerPreferences FViewerPreferences;
    bool FAutoCreateURL = true;
    bool FOnePass = false;
    TPDFVersion FVersion = v13;
    bool FEMFImageAsJpeg = false;
    TPDFKeyLength FProtectionKeyLength = kl40;
    bool FEmulateStandardFont = false;
    bool FReDrawEMFFile = true;

    std::function<TDateTime()> FClock = &TDateTime::Now;
    std::string FIdentifierName;
    TLauncher FLauncher = &OpenWithDesktop;

    bool FGenerating = false;
    std::unique_ptr<TPDFOutput> FStream;
    bool FDiscardOutput = false;
    int FObjectCount = 0;
    std::vector<std::uint64_t> FObjectOffsets;
    int FPagesObjectNumber = 0;
    int FCatalogObjectNumber = 0;
    int FEncryptObjectNumber = 0;
    int FOutlinesObjectNumber = 0;
    std::uint64_t FXRefOffset = 0;
    std::string FFileID;
    int FPermissions = 0;
    std::vector<std::uint8_t> FKey;           // the file key (5 or 16 bytes)
    std::vector<std::uint8_t> FOwnerKeyValue; // the /O entry

    std::unique_ptr<TPDFPages> FPages;
    std::unique_ptr<TPDFPages> FWatermarks;
    std::unique_ptr<TPDFImages> FImages;
    std::unique_ptr<TPDFFonts> FFonts;
    std::unique_ptr<TPDFActions> FActions;
    std::unique_ptr<TPDFOutlines> FOutlines;
    TPDFPage* FCurrentPage = nullptr;
    std::vector<std::string> FSpareContent;
    std::size_t FContentSizeHint = 0;
    std::unique_ptr<TBufferDeflater> FContentDeflater;
};

} // namespace folianth
