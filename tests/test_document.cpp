/*
 * Tests for TPDFDocument: the exact bytes of a minimal file, escaping of information texts, which
 * calls are refused in which state, how version and key length depend on each other, one-pass
 * output, the file's life from creation through abort, failure, discarding and replacement, and
 * launching the finished file. FixedTime and Prepare fix both the clock and the creation date, so
 * output can be compared byte for byte. XrefFor builds the expected cross-reference from the
 * expected text itself. Every test follows the same order: set the file name and settings, call
 * BeginDoc, draw, then call EndDoc or Abort.
 */
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfMD5.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace folianth;
using namespace folianth::test;

namespace {

// Each call returns the same instant. The document reads it both for its creation date and for the
// text hashed into the /ID, so those parts of the file never change between runs.
TDateTime FixedTime() {
    TDateTime t;
    t.Year = 2026, t.Month = 12, t.Day = 13, t.Hour = 9, t.Minute = 5, t.Second = 7;
    t.Millisecond = 42, t.DayOfWeek = 0;
    return t;
}

// A document with a fixed clock and creation date, writing to `path`.
void Prepare(TPDFDocument& doc, const std::string& path) {
    doc.SetFileName(path);
    // The clock is passed as a function rather than a value, because the document reads it when it
    // needs the time.
    doc.SetClock(FixedTime);
    doc.DocumentInfo().CreationDate = FixedTime();
}

// The cross-reference section for `body` (everything before "xref"), computed from the
// positions of the "n 0 obj" lines in the expected text itself.
std::string XrefFor(const std::string& body, int objects) {
    // The subsection starts at object 0, which is the free entry with generation 65535, so it
    // holds objects + 1 entries.
    std::string xref = "xref\r\n0 " + std::to_string(objects + 1) + "\r\n0000000000 65535 f\r\n";
    for (int n = 1; n <= objects; ++n) {
        // The search includes the preceding CRLF so that looking for "3 0 obj" cannot match inside
        // "13 0 obj". The +2 then skips that CRLF to reach the object's first digit. Example:
        // object 3 follows the 10-byte "%PDF-1.3\r\n" and the 7-byte second header line, so its
        // entry is 0000000017.
        const std::size_t at = body.find("\r\n" + std::to_string(n) + " 0 obj\r\n") + 2;
        char entry[32];
        // Each entry is a 10-digit offset, a 5-digit generation, "n" and CRLF, which makes 20
        // bytes.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", at);
        xref += entry;
    }
    return xref;
}

} // namespace

TEST(Document, OneEmptyPageByteForByte) {
    ScratchDir scratch;
    const std::string path = scratch.Path("empty.pdf");
    {
        TPDFDocument doc;
        Prepare(doc, path);
        doc.BeginDoc();
        doc.EndDoc();
    }
    // The ID is the MD5 of the file name followed by the formatted clock reading, including the
    // weekday. The trailer repeats it in both places.
    const std::string id = MD5Hex(path + "Sun 13-12-2026 09:05:07.042");
    // Objects are written in the order 3, 1, 4, 5, 2, 6, not by number, so offsets cannot be
    // assumed to rise with the object number. The empty page's content is "q\r\nQ\r\n", which is 6
    // bytes and matches /Length 6.
    const std::string body =
        "%PDF-1.3\r\n"
        "%\xD2\xE5\xD1\xF2\r\n"
        "3 0 obj\r\n"
        "<</Creator (Tarnwick program)\r\n"
        "/CreationDate (D:20261213090507)\r\n"
        "/Producer (Tarnwick 3.x)\r\n"
        "/Author (Windows 9x/NT/2000/XP User)\r\n"
        "/Title (No Title)\r\n"
        "/Subject (None)\r\n"
        "/Keywords (Tarnwick)\r\n"
        ">>\r\nendobj\r\n"
        "1 0 obj\r\n"
        "<</Type /Pages\r\n/Kids [\r\n2 0 R\r\n]\r\n/Count 1\r\n>>\r\nendobj\r\n"
        "4 0 obj\r\n"
        "<< /ProcSet [/PDF ]\r\n>>\r\nendobj\r\n"
        "5 0 obj\r\n"
        "<</Length 6\r\n>>\r\nstream\r\nq\r\nQ\r\n\r\nendstream\r\nendobj\r\n"
        "2 0 obj\r\n"
        "<</Type /Page\r\n/Parent 1 0 R\r\n/Resources 4 0 R\r\n/Contents [5 0 R]\r\n"
        "/MediaBox [0 0 595 842]\r\n>>\r\nendobj\r\n"
        "6 0 obj\r\n"
        "<</Type /Catalog\r\n /Pages 1 0 R\r\n/PageLayout /SinglePage\r\n/PageMode /UseNone\r\n"
        ">>\r\nendobj\r\n";
    // The xref starts right after the body, so startxref equals body.size(). /Size 7 is the six
    // objects plus the free entry 0.
    const std::string expected = body + XrefFor(body, 6) +
                                 "trailer\r\n<<\r\n/Size 7\r\n/Root 6 0 R\r\n/Info 3 0 R\r\n"
                                 "/ID [<" +
                                 id + "><" + id +
                                 ">]\r\n>>\r\n"
                                 "startxref\r\n" +
                                 std::to_string(body.size()) + "\r\n%%EOF\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(ValidPdf(path));
    EXPECT_EQ(PdfInfoField(path, "Pages"), "1");
    EXPECT_EQ(PdfInfoField(path, "Producer"), "Tarnwick 3.x");
}

TEST(Document, InformationTextsAreEscapedAndCatalogCarriesTheSettings) {
    ScratchDir scratch;
    const std::string path = scratch.Path("info.pdf");
    TPDFDocument doc;
    Prepare(doc, path);
    doc.DocumentInfo().Title = "a(b)c\\d\r\ne";
    doc.DocumentInfo().Keywords = "";
    doc.SetPageLayout(plTwoColumnRight);
    doc.SetPageMode(pmUseThumbs);
    doc.SetViewerPreferences({vpHideToolBar, vpCenterWindow, vpFitWindow});
    doc.BeginDoc();
    doc.EndDoc();
    const std::string pdf = ReadFile(path);
    // Parentheses and backslashes are escaped with a backslash, and CR and LF become the escapes
    // \r and \n, so the title stays on one line.
    EXPECT_NE(pdf.find("/Title (a\\(b\\)c\\\\d\\r\\ne)\r\n"), std::string::npos);
    // An empty keyword text is still written, as an empty string.
    EXPECT_NE(pdf.find("/Keywords ()\r\n"), std::string::npos);
    // The viewer preferences come out in a fixed order (toolbar, fit, centre), whatever order the
    // set was given in.
    EXPECT_NE(pdf.find(" /Pages 1 0 R\r\n/PageLayout /TwoColumnRight\r\n/ViewerPreferences <<\r\n"
                       "/HideToolbar true\r\n/FitWindow true\r\n/CenterWindow true\r\n>>\r\n"
                       "/PageMode /UseThumbs\r\n>>"),
              std::string::npos);
    EXPECT_TRUE(ValidPdf(path));
    // Only the first seven characters are compared, so how the reader renders the escaped CR LF is
    // not checked.
    EXPECT_EQ(PdfInfoField(path, "Title").substr(0, 7), "a(b)c\\d");
}

TEST(Document, StateRulesAndMessages) {
    ScratchDir scratch;
    TPDFDocument doc;
    Prepare(doc, scratch.Path("state.pdf"));
    const std::string notActive = "Generation PDF file not activated";
    // A refused EndDoc before BeginDoc creates no file.
    EXPECT_EQ(MessageOf([&] { doc.EndDoc(); }), notActive);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("state.pdf")));
    EXPECT_EQ(MessageOf([&] { doc.NewPage(); }), notActive);
    EXPECT_EQ(MessageOf([&] { doc.Abort(); }), notActive);
    EXPECT_EQ(MessageOf([&] { doc.GetPage(0); }), notActive);
    EXPECT_EQ(MessageOf([&] { doc.AddImage("x.jpg", icJpeg); }), notActive);
    TBitmap bmp(2, 2, TPixelFormat::pf24bit);
    EXPECT_EQ(MessageOf([&] { doc.AddImageFromBitmap(bmp, icFlate); }), notActive);

    // BeginDoc creates page 0 and NewPage adds page 1, so the only valid indexes are 0 and 1.
    doc.BeginDoc();
    doc.NewPage();
    const std::string inProgress = "Generation PDF file in progress";
    EXPECT_EQ(MessageOf([&] { doc.BeginDoc(); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetFileName("other.pdf"); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetOwnerPassword("o"); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetUserPassword("u"); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetProtectionEnabled(true); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetProtectionOptions({coPrint}); }), inProgress);
    EXPECT_EQ(MessageOf([&] { doc.SetOnePass(true); }), inProgress);
    // Key length and standard-font emulation are refused during generation only when the value
    // would change, and with a different message from the other setters.
    EXPECT_EQ(MessageOf([&] { doc.SetProtectionKeyLength(kl128); }), "Cannot change this value");
    EXPECT_EQ(MessageOf([&] { doc.SetEmulateStandardFont(true); }), "Cannot change this value");
    doc.SetProtectionKeyLength(kl40); // unchanged values pass
    doc.SetEmulateStandardFont(false);
    doc.SetCompression(ctFlate); // plain properties may change
    EXPECT_EQ(MessageOf([&] { doc.GetPage(2); }), "Out of range");
    EXPECT_EQ(MessageOf([&] { doc.GetPage(-1); }), "Out of range");
    EXPECT_EQ(&doc.GetPage(1), doc.CurrentPage());
    int tooHigh = 99;
    // Object number 99 is beyond those allocated so far in this generation.
    EXPECT_EQ(MessageOf([&] { doc.StartObject(tooHigh); }), "Out of range");
    // The refused second BeginDoc left the generation running.
    EXPECT_EQ(doc.PageCount(), 2);
    doc.EndDoc();
    EXPECT_TRUE(ValidPdf(scratch.Path("state.pdf")));
    EXPECT_EQ(doc.CurrentPage(), nullptr);
}

TEST(Document, VersionAndKeyLengthMoveTogether) {
    ScratchDir scratch;
    TPDFDocument doc;
    Prepare(doc, scratch.Path("v.pdf"));
    // Choosing the 128-bit key raises the version to 1.4. Lowering the version to 1.3 below drops
    // the key back to 40 bits.
    doc.SetProtectionKeyLength(kl128);
    EXPECT_EQ(doc.Version(), v14);
    doc.BeginDoc();
    doc.EndDoc();
    EXPECT_EQ(ReadFile(scratch.Path("v.pdf")).substr(0, 10), "%PDF-1.4\r\n");
    doc.SetVersion(v13);
    EXPECT_EQ(doc.ProtectionKeyLength(), kl40);
    doc.SetVersion(v16);
    // The second generation replaces v.pdf, and its header follows the newly set version.
    doc.BeginDoc();
    doc.EndDoc();
    EXPECT_EQ(ReadFile(scratch.Path("v.pdf")).substr(0, 10), "%PDF-1.6\r\n");
    EXPECT_TRUE(ValidPdf(scratch.Path("v.pdf")));
}

TEST(Document, GenerationsRestartNumberingWithNewIdentifiers) {
    ScratchDir scratch;
    TPDFDocument doc;
    doc.SetFileName(scratch.Path("a.pdf"));
    doc.BeginDoc();
    doc.NewPage();
    doc.EndDoc();
    doc.SetFileName(scratch.Path("b.pdf"));
    doc.BeginDoc();
    // Numbering restarts with each generation: the first page is again object 2, as in the
    // empty-page file.
    EXPECT_EQ(doc.CurrentPage()->ObjectNumber(), 2);
    doc.EndDoc();
    const std::string a = ReadFile(scratch.Path("a.pdf")), b = ReadFile(scratch.Path("b.pdf"));
    EXPECT_TRUE(ValidPdf(scratch.Path("a.pdf")));
    EXPECT_TRUE(ValidPdf(scratch.Path("b.pdf")));
    // The tails from "/ID [" differ, so each generation gets a new identifier. The file name is
    // part of the hashed text.
    EXPECT_NE(a.substr(a.find("/ID [")), b.substr(b.find("/ID [")));
    // The second file holds only the page BeginDoc created; nothing carries over from the first
    // run.
    EXPECT_NE(b.find("/Count 1\r\n"), std::string::npos);
}

TEST(Document, OnePassWritesPagesAsTheyAreFinished) {
    ScratchDir scratch;
    const std::string path = scratch.Path("onepass.pdf");
    TPDFDocument doc;
    doc.SetFileName(path);
    doc.SetOnePass(true);
    doc.BeginDoc();
    // In one-pass mode, finished pages are written out, so earlier pages cannot be fetched by
    // index.
    EXPECT_EQ(MessageOf([&] { doc.GetPage(0); }), "Cannot access to page in One Pass mode");
    doc.NewPage();
    doc.NewPage();
    doc.EndDoc();
    const std::string pdf = ReadFile(path);
    // Every page, the last one included (saved as EndDoc starts), precedes the page tree.
    EXPECT_GT(pdf.find("/Type /Pages"), pdf.rfind("<</Type /Page\r\n"));
    EXPECT_TRUE(ValidPdf(path));
    // Three pages: the one from BeginDoc plus two from NewPage.
    EXPECT_EQ(PdfInfoField(path, "Pages"), "3");
}

TEST(Document, AbortAndFailuresLeaveNoFile) {
    ScratchDir scratch;
    const std::string path = scratch.Path("gone.pdf");
    TPDFDocument doc;
    doc.SetFileName(path);
    doc.BeginDoc();
    // The file in the making has a hidden name of its own until it is complete.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The partial file exists under another name in the same folder, which Abort removes.
    EXPECT_FALSE(std::filesystem::is_empty(scratch.Dir()));
    doc.Abort();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Dir()));
    EXPECT_FALSE(doc.Generating());

    // The output cannot be created: the platform's error, and the document stays idle.
    doc.SetFileName(scratch.Path("no/such/folder/x.pdf"));
    // An unwritable path fails in BeginDoc itself, and the document does not enter generation.
    EXPECT_THROW(doc.BeginDoc(), EFileError);
    EXPECT_FALSE(doc.Generating());

    // A write failure inside EndDoc: the file is removed and the error reaches the caller.
    doc.SetFileName(path);
    doc.BeginDoc();
    // Twenty thousand lines make the content far larger than the 4096-byte limit set below, so a
    // write inside EndDoc must fail.
    for (int i = 0; i < 20000; ++i)
        doc.CurrentPage()->AppendLine("0 0 m 100 100 l S");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    // SIGXFSZ is ignored because its default action ends the process. With it ignored, a write
    // past the limit fails with an error instead. The limit and the handler are restored before
    // the assertions run.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(doc.EndDoc(), EFileError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(doc.Generating());
    // After the failure, the same document can start and finish a new generation.
    doc.BeginDoc(); // usable again
    doc.EndDoc();
    EXPECT_TRUE(ValidPdf(path));

    // A document dropped in the middle of a generation takes its partial file with it.
    {
        TPDFDocument dropped;
        dropped.SetFileName(scratch.Path("dropped.pdf"));
        // The destructor runs mid-generation and removes the partial file.
        dropped.BeginDoc();
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("dropped.pdf")));
    std::filesystem::remove(path);
    // The directory is empty once the one finished file is removed, so no partial file was left
    // anywhere.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Dir()));
}

// A document whose output is discarded is drawn as any other but creates, replaces and opens
// nothing, even where its file could not be written.
TEST(Document, DiscardedOutputTouchesNoFile) {
    ScratchDir scratch;
    const std::string kept = scratch.Path("kept.pdf");
    WriteFile(kept, std::string("earlier"));
    bool opened = false;
    // The second name's folder does not exist, yet the whole generation succeeds because nothing
    // is written.
    for (const std::string& name : {kept, scratch.Path("no/such/folder/x.pdf")}) {
        TPDFDocument doc;
        doc.SetDiscardOutput(true);
        doc.SetFileName(name);
        doc.SetAutoLaunch(true);
        doc.SetLauncher([&](const std::string&) { opened = true; });
        doc.BeginDoc();
        doc.CurrentPage()->AppendLine("0 0 m 100 100 l S");
        // A page's content begins with "q\r\n". The matching "Q" appears only once the page is
        // finished, as in the empty-page file.
        EXPECT_EQ(std::string(doc.CurrentPage()->Content()), "q\r\n0 0 m 100 100 l S\r\n");
        doc.NewPage();
        doc.EndDoc();
        EXPECT_FALSE(doc.Generating());
    }
    // The launcher is not called even though AutoLaunch is on.
    EXPECT_FALSE(opened);
    EXPECT_EQ(ReadFile(kept), "earlier");
    // Only kept.pdf remains: neither the missing path nor any partial file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Dir()),
                            std::filesystem::directory_iterator()),
              1);
}

// A file of the output's name is replaced only by a complete new one: a failed, abandoned
// or dropped run leaves it byte for byte, a finished run replaces it, keeping its
// permissions and a symbolic link to it.
TEST(Document, AnEarlierFileIsReplacedOnlyWhenTheNewOneIsComplete) {
    ScratchDir scratch;
    const std::string path = scratch.Path("keep.pdf");
    WriteFile(path, "earlier contents");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(path, scratch.Path("link.pdf"));
    {
        TPDFDocument dropped;
        dropped.SetFileName(path);
        dropped.BeginDoc();
        dropped.CurrentPage()->AppendLine("0 0 m 10 10 l S");
        // A dropped document leaves the earlier contents, even when it has drawn pages.
        dropped.NewPage();
    }
    TPDFDocument doc;
    doc.SetFileName(path);
    doc.BeginDoc();
    doc.Abort();
    EXPECT_EQ(ReadFile(path), "earlier contents");
    doc.SetFileName(scratch.Path("link.pdf"));
    doc.BeginDoc();
    // Writing through the link replaces the file it points to. The link stays a link, and the
    // target keeps its owner-only permissions.
    doc.EndDoc();
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.Path("link.pdf")));
    EXPECT_TRUE(ValidPdf(path));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Only the two names are left: no file in the making stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Dir()),
                            std::filesystem::directory_iterator()),
              2);
    // A folder of the output's name is refused at once, naming the file.
    std::filesystem::create_directory(scratch.Path("dir.pdf"));
    doc.SetFileName(scratch.Path("dir.pdf"));
    // The message names the file and ends with the platform's error text.
    EXPECT_EQ(ErrorOf([&] { doc.BeginDoc(); }),
              "Cannot create file \"" + scratch.Path("dir.pdf") + "\". Is a directory");
}

TEST(Document, AutoLaunchOpensTheFinishedFileAndIgnoresFailures) {
    ScratchDir scratch;
    const std::string path = scratch.Path("launch.pdf");
    TPDFDocument doc;
    doc.SetFileName(path);
    std::vector<std::string> opened;
    doc.SetLauncher([&](const std::string& p) {
        // Checking the cross-reference inside the launcher shows the file is launched only once it
        // is complete under its final name.
        EXPECT_TRUE(XrefConsistent(ReadFile(p))); // complete when opened
        opened.push_back(p);
    });
    doc.BeginDoc();
    doc.EndDoc();
    // Without AutoLaunch, the launcher is never called.
    EXPECT_TRUE(opened.empty());
    doc.SetAutoLaunch(true);
    doc.BeginDoc();
    doc.EndDoc();
    EXPECT_EQ(opened, std::vector<std::string>{path});
    doc.SetLauncher([](const std::string&) { throw Exception("no viewer"); });
    doc.BeginDoc();
    // EndDoc swallows an exception thrown by the launcher, and the file it wrote stays valid.
    EXPECT_NO_THROW(doc.EndDoc());
    EXPECT_TRUE(ValidPdf(path));
}
