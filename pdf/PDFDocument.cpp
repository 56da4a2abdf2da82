/*
 * Runs a document's generation cycle and supplies the writer that every object uses. BeginDoc
 * resets the numbering, derives the file identifier and the encryption values, opens the output
 * and writes the header. Pages then accumulate; in one-pass mode NewPage writes each page as it is
 * left. EndDoc's SaveDocument writes the remaining objects, then the cross-reference table and
 * trailer. GetNextObjectNumber hands out numbers, and StartObject records each object's offset for
 * SaveXRef. FGenerating decides which calls are allowed.
 */
#include "pdf/PDFDocument.h"

#include "pdf/BufferDeflater.h"
#include "pdf/PDFActions.h"
#include "pdf/PDFException.h"
#include "pdf/PDFOutlines.h"
#include "pdf/PDFOutput.h"
#include "pdf/PDFSecurity.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfMD5.h"
#include "pdf/pdfResources.h"
#include "pdf/pdfUtils.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace folianth {

using namespace pdfResources;

namespace {
// Spare content buffers kept for the next pages, and the most a fresh one reserves: a page
// far larger than the others gives them no room they would not use.
constexpr std::size_t SpareContentBuffers = 4;
// This cap also limits the reserve NewPage takes from a page. A 3 MiB page leaves a 1 MiB hint,
// and a returned buffer whose capacity is larger than the cap is dropped.
constexpr std::size_t MaxContentReserve = std::size_t(1) << 20;
} // namespace

// --- TPDFDocInfo -------------------------------------------------------------------------

void TPDFDocInfo::Assign(const TPDFDocInfo& other) {
    // Only these fields are copied; ObjectNumber and the producer text stay as they are.
    Creator = other.Creator;
    CreationDate = other.CreationDate;
    Author = other.Author;
    Title = other.Title;
    Subject = other.Subject;
    Keywords = other.Keywords;
}

// --- TPDFPages ---------------------------------------------------------------------------

TPDFPages::TPDFPages(TPDFDocument& owner, bool isWatermarks)
    : FOwner(owner), FIsWatermarks(isWatermarks) {}

TPDFPages::~TPDFPages() = default;

TPDFPage& TPDFPages::Add() {
    // Each page gets the document and this list's watermark flag. Pages are held by pointer, so a
    // returned reference stays valid while more pages are added.
    FPages.push_back(std::make_unique<TPDFPage>(FOwner, FIsWatermarks));
    return *FPages.back();
}

void TPDFPages::Clear() {
    FPages.clear();
}

// This searches by identity and returns -1 for a page that is not in this list.
int TPDFPages::IndexOf(const TPDFPage* page) const {
    for (std::size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i].get() == page) return int(i);
    return -1;
}

// --- TPDFDocument: properties ------------------------------------------------------------

TPDFDocument::TPDFDocument()
    : FPages(std::make_unique<TPDFPages>(*this, false)),
      FWatermarks(std::make_unique<TPDFPages>(*this, true)),
      FImages(std::make_unique<TPDFImages>(*this)), FFonts(std::make_unique<TPDFFonts>(*this)),
      FActions(std::make_unique<TPDFActions>(*this)),
      FOutlines(std::make_unique<TPDFOutlines>(*this)) {
    // The date is read once, at construction. A document reused for several generations keeps it
    // unless the caller sets another.
    FDocumentInfo.CreationDate = TDateTime::Now();
}

TPDFDocument::~TPDFDocument() {
    // An unfinished generation leaves no file behind.
    if (FGenerating) {
        // Whatever Abort raises is swallowed so that the destructor does not throw.
        try {
            Abort();
        } catch (...) {
        }
    }
}

// This guards the properties a running generation depends on: changing one of them mid-run raises.
void TPDFDocument::RequireIdle() const {
    if (FGenerating) throw TPDFException(SGenerationPDFFileInProgress);
}

void TPDFDocument::RequireGenerating() const {
    if (!FGenerating) throw TPDFException(SGenerationPDFFileNotActivated);
}

void TPDFDocument::SetFileName(const std::string& value) {
    RequireIdle();
    FFileName = value;
}

void TPDFDocument::SetDiscardOutput(bool value) {
    RequireIdle();
    FDiscardOutput = value;
}

void TPDFDocument::SetProtectionEnabled(bool value) {
    RequireIdle();
    FProtectionEnabled = value;
}

void TPDFDocument::SetProtectionOptions(TPDFCtiptoOptions value) {
    RequireIdle();
    FProtectionOptions = value;
}

void TPDFDocument::SetOwnerPassword(const std::string& value) {
    RequireIdle();
    FOwnerPassword = value;
}

void TPDFDocument::SetUserPassword(const std::string& value) {
    RequireIdle();
    FUserPassword = value;
}

void TPDFDocument::SetOnePass(bool value) {
    RequireIdle();
    FOnePass = value;
}

// This setter does not check for a running generation. Choosing v13 forces the 40-bit key, just as
// SetProtectionKeyLength moves v13 to v14 for a 128-bit key.
void TPDFDocument::SetVersion(TPDFVersion value) {
    FVersion = value;
    if (value == v13) FProtectionKeyLength = kl40;
}

void TPDFDocument::SetProtectionKeyLength(TPDFKeyLength value) {
    // Setting the same value again is allowed at any time; only a real change raises while
    // generating.
    if (value == FProtectionKeyLength) return;
    if (FGenerating) throw TPDFException(SCannotChangeThisValue);
    FProtectionKeyLength = value;
    if (value == kl128 && FVersion == v13) FVersion = v14;
}

void TPDFDocument::SetEmulateStandardFont(bool value) {
    if (value == FEmulateStandardFont) return;
    if (FGenerating) throw TPDFException(SCannotChangeThisValue);
    FEmulateStandardFont = value;
}

// Only content pages are counted; watermarks are not.
int TPDFDocument::PageCount() const {
    return FPages->Count();
}

// --- lifecycle ---------------------------------------------------------------------------

void TPDFDocument::ClearAll() {
    // Numbering restarts for every generation. The spare content buffers and the deflater are not
    // touched, so they carry over to the next run.
    FObjectCount = 0;
    FDocumentInfo.ObjectNumber = 0;
    FPagesObjectNumber = FCatalogObjectNumber = FEncryptObjectNumber = 0;
    FOutlinesObjectNumber = 0;
    FObjectOffsets.clear();
    FImages->Clear();
    FFonts->Clear();
    FPages->Clear();
    FWatermarks->Clear();
    FActions->Clear();
    FOutlines->Clear();
    FCurrentPage = nullptr;
    FStream.reset();
}

void TPDFDocument::CalcFileID() {
    // The identifier is the hex MD5 of the name followed by the clock's text. It fills both halves
    // of /ID, and as bytes it feeds CalcKey and /U, so it must exist before them.
    FFileID = MD5Hex((FIdentifierName.empty() ? FFileName : FIdentifierName) + FClock().LongText());
}

void TPDFDocument::BeginDoc() {
    RequireIdle();
    ClearAll();
    CalcFileID();
    // Permissions come first, because both the key and the /P entry use them.
    FPermissions = CalcPermissions(FProtectionKeyLength, FProtectionOptions);
    if (FProtectionEnabled) {
        // Without an owner password the /O entry would be keyed by the public pad alone,
        // and anyone could read the user password out of it: the user password stands in,
        // as the format recommends.
        const std::string& owner = FOwnerPassword.empty() ? FUserPassword : FOwnerPassword;
        FOwnerKeyValue = CalcOwnerPassword(owner, FUserPassword, FProtectionKeyLength);
        FKey = CalcKey(FUserPassword, FOwnerKeyValue, FPermissions, HexToBytes(FFileID),
                       FProtectionKeyLength);
    }
    // The output opens and the header is written before FGenerating is set, so a failure here
    // leaves the document idle.
    FStream = FDiscardOutput ? TPDFOutput::Discarding() : std::make_unique<TPDFOutput>(FFileName);
    static const char* const versionLines[] = {"%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6"};
    WriteText(versionLines[FVersion], true);
    // A comment of bytes above 127 tells transfer programs that the file is binary.
    WriteText("%\xD2\xE5\xD1\xF2", true);
    FGenerating = true;
    // Right after ClearAll this is always object 1. The page tree is numbered before any page
    // exists.
    FPagesObjectNumber = GetNextObjectNumber();
    FCurrentPage = &FPages->Add();
    FCurrentPage->CreateCanvas();
}

void TPDFDocument::NewPage() {
    RequireGenerating();
    FCurrentPage->CloseCanvas();
    // The size of the page just closed, capped, becomes the reserve for fresh buffers of the
    // following pages.
    FContentSizeHint = std::min(FCurrentPage->ContentSize(), MaxContentReserve);
    // In one-pass mode the page is written at once, and GetPage refuses page access for the whole
    // run.
    if (FOnePass) FCurrentPage->Save();
    FCurrentPage = &FPages->Add();
    FCurrentPage->CreateCanvas();
}

void TPDFDocument::EndDoc() {
    try {
        SaveDocument();
        FStream->Close();
    } catch (...) {
        // Abort runs only while still generating, since Abort itself raises when idle. The
        // original exception is then passed on.
        if (FGenerating) Abort();
        throw;
    }
    // The document goes idle only after a successful close; FFileName stays for the launcher.
    ClearAll();
    FGenerating = false;
    // The launcher is not called when output is discarded, because no file was written.
    if (FAutoLaunch && FLauncher && !FDiscardOutput) {
        try {
            FLauncher(FFileName);
        } catch (...) {
            // Opening the file is a courtesy; the file itself is complete.
        }
    }
}

void TPDFDocument::Abort() {
    RequireGenerating();
    // Dropping the output removes the file in the making; a file that had the name before
    // the run stays as it was.
    ClearAll();
    FGenerating = false;
}

TPDFPage& TPDFDocument::GetPage(int index) {
    RequireGenerating();
    if (FOnePass) throw TPDFException(SCannotAccessToPageInOnePassMode);
    // Valid indices are 0 to PageCount()-1; watermarks cannot be reached here.
    if (index < 0 || index > PageCount() - 1) throw TPDFException(SOutOfRange);
    return FPages->Items(index);
}

// --- images ------------------------------------------------------------------------------

int TPDFDocument::AddImage(const std::string& fileName, TImageCompression compression,
                           int maskIndex, bool isMask, std::int32_t transparentColor) {
    RequireGenerating();
    FImages->AddFromFile(fileName, compression, maskIndex, isMask, transparentColor);
    // The image is appended last, so its index is Count()-1.
    return FImages->Count() - 1;
}

int TPDFDocument::AddImageFromBitmap(TGraphic& bitmap, TImageCompression compression, int maskIndex,
                                     bool isMask, std::int32_t transparentColor) {
    RequireGenerating();
    FImages->Add(bitmap, compression, maskIndex, isMask, transparentColor);
    return FImages->Count() - 1;
}

// --- actions -----------------------------------------------------------------------------

void TPDFDocument::AdoptAction(std::unique_ptr<TPDFAction> action) {
    // The pointer is taken before ownership moves into the registry, where RegisterAction then
    // finds and numbers it.
    TPDFAction* added = action.get();
    FActions->Add(std::move(action));
    RegisterAction(added);
}

void TPDFDocument::RegisterAction(TPDFAction* action) {
    RequireGenerating();
    // The registry owns every action; one that is not in it was never created here.
    if (FActions->IndexOf(action) < 0) throw TPDFException(SOutOfRange);
    // An action that already has a number keeps it, so registering it twice uses no second number.
    if (action->ObjectNumber < 1) action->ObjectNumber = GetNextObjectNumber();
}

// --- writer operations -------------------------------------------------------------------

std::string TPDFDocument::TakeContentBuffer() {
    std::string buffer;
    if (FSpareContent.empty()) {
        // A spare keeps the capacity of a written page's buffer. Only when no spare is left is a
        // fresh one reserved to the hint, which is 0 before the first NewPage.
        buffer.reserve(FContentSizeHint);
    } else {
        buffer = std::move(FSpareContent.back());
        FSpareContent.pop_back();
    }
    return buffer;
}

void TPDFDocument::ReturnContentBuffer(std::string buffer) {
    // At most four spares are kept, and a buffer that grew beyond 1 MiB goes back to the
    // allocator.
    if (FSpareContent.size() >= SpareContentBuffers || buffer.capacity() > MaxContentReserve)
        return;
    // clear empties the text but keeps its capacity for the next page.
    buffer.clear();
    FSpareContent.push_back(std::move(buffer));
}

TBufferDeflater& TPDFDocument::ContentDeflater() {
    // The deflater is created on first use and is not reset by ClearAll, so its setup happens once
    // per document.
    if (!FContentDeflater) FContentDeflater = std::make_unique<TBufferDeflater>();
    return *FContentDeflater;
}

int TPDFDocument::GetNextObjectNumber() {
    // Numbers start at 1. Each one gets an offset slot holding 0, meaning not yet written, which
    // SaveXRef rejects; no object can sit at offset 0 because the header comes first.
    ++FObjectCount;
    FObjectOffsets.push_back(0);
    return FObjectCount;
}

void TPDFDocument::WriteText(std::string_view text, bool newLine) {
    FStream->Write(text);
    if (newLine) FStream->Write("\r\n", 2);
}

void TPDFDocument::WriteBytes(std::span<const std::uint8_t> data) {
    FStream->Write(data.data(), data.size());
}

void TPDFDocument::WriteFileBytes(const TFileReference& file) {
    FStream->WriteFile(file);
}

void TPDFDocument::StartObject(int& objectNumber) {
    // A number of 0 or less is assigned here and written back through the reference.
    if (objectNumber < 1) objectNumber = GetNextObjectNumber();
    // A number above the count was never handed out by this document.
    if (objectNumber > FObjectCount) throw TPDFException(SOutOfRange);
    // The offset is taken before the "n 0 obj" line, where the cross-reference entry must point.
    FObjectOffsets[std::size_t(objectNumber - 1)] = FStream->Position();
    WriteText(std::to_string(objectNumber) + " 0 obj", true);
    // "<<" is written without a line break, so the object's first entry follows on the same line.
    WriteText("<<", false);
}

void TPDFDocument::CloseDictionary() {
    WriteText(">>", true);
}
void TPDFDocument::StartStream() {
    WriteText("stream", true);
}
void TPDFDocument::EndStream() {
    WriteText("endstream", true);
}
void TPDFDocument::EndObject() {
    WriteText("endobj", true);
}

std::string TPDFDocument::CryptString(int objectNumber, std::string text) const {
    // Each string is encrypted with the key derived for objectNumber; with protection off, the
    // text passes through as it is.
    return folianth::CryptString(FProtectionEnabled, FKey, FProtectionKeyLength, objectNumber,
                                 std::move(text));
}

void TPDFDocument::CryptBytes(int objectNumber, std::span<std::uint8_t> data) const {
    CryptStream(FProtectionEnabled, FKey, FProtectionKeyLength, data, objectNumber);
}

std::unique_ptr<TRC4> TPDFDocument::StreamCipher(int objectNumber) const {
    if (!FProtectionEnabled) return nullptr;
    // A stream written in pieces must use this one cipher for all of them, because RC4 is a
    // running keystream.
    return std::make_unique<TRC4>(ObjectKey(FKey, objectNumber, FProtectionKeyLength));
}

void TPDFDocument::SaveEncryption() {
    StartObject(FEncryptObjectNumber);
    WriteText("/Filter /Standard", true);
    // The /V and /R values follow the key length, and /Length is written only for 128 bits.
    if (FProtectionKeyLength == kl128) {
        WriteText("/V 2", true);
        WriteText("/R 3", true);
        WriteText("/Length 128", true);
    } else {
        WriteText("/V 1", true);
        WriteText("/R 2", true);
    }
    WriteText("/P " + std::to_string(FPermissions), true);
    // /U is computed now from the key and the file identifier; /O was computed at BeginDoc.
    const TBytes user =
        CalcUserPassword(FKey, HexToBytes(FFileID), FProtectionKeyLength, ArbitraryBytes());
    // The bytes are escaped but not encrypted, because the encryption dictionary's strings are
    // stored as they are.
    auto literal = [](const TBytes& bytes) {
        return "(" + EscapeString(std::string(bytes.begin(), bytes.end())) + ")";
    };
    WriteText("/O " + literal(FOwnerKeyValue), true);
    WriteText("/U " + literal(user), true);
    CloseDictionary();
    EndObject();
}

// --- the file's structure ----------------------------------------------------------------

void TPDFDocument::SaveDocument() {
    RequireGenerating();
    // NewPage closes only the page it leaves, so the last page is closed here.
    FCurrentPage->CloseCanvas();
    if (FOnePass) FCurrentPage->Save();
    // The info object is the first one written after the page tree's number was taken.
    SaveDocInfo();
    // Actions are numbered now so that pages can refer to them; they are written later.
    for (int i = 0; i < FActions->Count(); ++i)
        if (FActions->Items(i).ObjectNumber < 1)
            FActions->Items(i).ObjectNumber = GetNextObjectNumber();
    // All watermark canvases are closed before any watermark is saved.
    for (int i = 0; i < FWatermarks->Count(); ++i)
        FWatermarks->Items(i).CloseCanvas();
    for (int i = 0; i < FWatermarks->Count(); ++i)
        FWatermarks->Items(i).Save();
    // The page tree's number was fixed at BeginDoc; here it is written with the page numbers.
    SavePageTree();
    if (!FOnePass)
        for (int i = 0; i < FPages->Count(); ++i)
            FPages->Items(i).Save();
    for (int i = 0; i < FActions->Count(); ++i)
        FActions->Items(i).Save();
    // Save returns the outline root's number. SaveCatalog writes /Outlines only when that number
    // is above 0, so the catalog must follow.
    FOutlinesObjectNumber = FOutlines->Save();
    // The catalog's number is assigned here by StartObject, before the trailer needs it for /Root.
    SaveCatalog();
    if (FProtectionEnabled) SaveEncryption();
    FFonts->SaveAll();
    if (!FOnePass) FImages->SaveAll();
    // The table comes after every object, so every offset is known.
    SaveXRef();
    SaveTrailer();
    WriteText("startxref", true);
    // This is the byte offset of the "xref" line that SaveXRef recorded.
    WriteText(std::to_string(FXRefOffset), true);
    WriteText("%%EOF", true);
}

void TPDFDocument::SaveDocInfo() {
    TPDFDocInfo& info = FDocumentInfo;
    StartObject(info.ObjectNumber);
    // The number is read after StartObject assigns it, because every entry is encrypted with it.
    const int n = info.ObjectNumber;
    auto entry = [&](const char* key, const std::string& value) {
        WriteText(std::string(key) + " (" + EscapeString(CryptString(n, PdfTextString(value))) +
                      ")",
                  true);
    };
    entry("/Creator", info.Creator);
    // The date is written in the PDF date form, with the "D:" prefix.
    entry("/CreationDate", "D:" + info.CreationDate.Compact());
    entry("/Producer", info.Producer());
    entry("/Author", info.Author);
    entry("/Title", info.Title);
    entry("/Subject", info.Subject);
    entry("/Keywords", info.Keywords);
    CloseDictionary();
    EndObject();
}

void TPDFDocument::SavePageTree() {
    StartObject(FPagesObjectNumber);
    WriteText("/Type /Pages", true);
    WriteText("/Kids [", true);
    // Kids are listed in page order, and /Count counts the same pages, without watermarks.
    for (int i = 0; i < FPages->Count(); ++i)
        WriteText(std::to_string(FPages->Items(i).ObjectNumber()) + " 0 R", true);
    WriteText("]", true);
    WriteText("/Count " + std::to_string(PageCount()), true);
    CloseDictionary();
    EndObject();
}

void TPDFDocument::SaveCatalog() {
    static const char* const layouts[] = {"/PageLayout /SinglePage", "/PageLayout /OneColumn",
                                          "/PageLayout /TwoColumnLeft",
                                          "/PageLayout /TwoColumnRight"};
    static const char* const modes[] = {"/PageMode /UseNone", "/PageMode /UseOutlines",
                                        "/PageMode /UseThumbs", "/PageMode /FullScreen"};
    static const char* const preferences[] = {"/HideToolbar true", "/HideMenubar true",
                                              "/HideWindowUI true", "/FitWindow true",
                                              "/CenterWindow true"};
    StartObject(FCatalogObjectNumber);
    WriteText("/Type /Catalog", true);
    WriteText(" /Pages " + std::to_string(FPagesObjectNumber) + " 0 R", true);
    // FPageLayout, like FPageMode below, indexes its table directly.
    WriteText(layouts[FPageLayout], true);
    if (!FViewerPreferences.Empty()) {
        WriteText("/ViewerPreferences <<", true);
        // Each preference in the set is written in table order; the dictionary is left out when
        // the set is empty.
        for (int v = vpHideToolBar; v <= vpCenterWindow; ++v)
            if (FViewerPreferences.Contains(TViewerPreference(v))) WriteText(preferences[v], true);
        WriteText(">>", true);
    }
    WriteText(modes[FPageMode], true);
    if (FOutlinesObjectNumber > 0)
        WriteText("/Outlines " + std::to_string(FOutlinesObjectNumber) + " 0 R", true);
    CloseDictionary();
    EndObject();
}

void TPDFDocument::SaveXRef() {
    // The offset is taken before the "xref" keyword, where startxref must point.
    FXRefOffset = FStream->Position();
    WriteText("xref", true);
    // There is one subsection from 0, so 12 objects give "0 13", which counts the free entry 0.
    WriteText("0 " + std::to_string(FObjectCount + 1), true);
    WriteText("0000000000 65535 f", true);
    for (int n = 1; n <= FObjectCount; ++n) {
        // A number handed out but never written would leave a reader a dangling entry.
        if (FObjectOffsets[std::size_t(n - 1)] == 0)
            throw TPDFException("Object " + std::to_string(n) + " was never written");
        // Each entry is a ten-digit offset, a five-digit generation and "n" plus CRLF, 20 bytes in
        // all. For example, offset 15 gives "0000000015 00000 n".
        WriteText(ZeroPad(static_cast<long long>(FObjectOffsets[std::size_t(n - 1)]), 10) +
                      " 00000 n",
                  true);
    }
}

void TPDFDocument::SaveTrailer() {
    WriteText("trailer", true);
    WriteText("<<", true);
    // /Size counts entry 0 too, so 12 objects give /Size 13.
    WriteText("/Size " + std::to_string(FObjectCount + 1), true);
    WriteText("/Root " + std::to_string(FCatalogObjectNumber) + " 0 R", true);
    WriteText("/Info " + std::to_string(FDocumentInfo.ObjectNumber) + " 0 R", true);
    if (FProtectionEnabled)
        WriteText("/Encrypt " + std::to_string(FEncryptObjectNumber) + " 0 R", true);
    // Both halves of /ID are the identifier computed at BeginDoc.
    WriteText("/ID [<" + FFileID + "><" + FFileID + ">]", true);
    WriteText(">>", true);
}

} // namespace folianth
