/*
 * Runs the built command-line program on pictures written into scratch folders and checks its exit
 * statuses, messages and the PDFs it leaves. Most runs go through a shell; the signal tests start
 * it with posix_spawn on a pseudo-terminal. Results are read back through qpdf's JSON outline,
 * pdfimages, and the support helpers ValidPdf and PdfInfoField. Some checks scan the raw file
 * bytes with regular expressions, which relies on content streams being stored uncompressed. Where
 * cases share an output path, the loop removes it before each case, so a file left by an earlier
 * case cannot make a later one pass.
 */
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folianth::test;

namespace {

// The path of the program under test, fixed at build time.
const std::string Cli = FOLIANTH_CLI;

// Each pixel byte depends only on its index (i * 7 % 251), giving varied values without
// randomness. Parent folders are created, so names with a subfolder work.
std::string Picture(const ScratchDir& dir, const std::string& name, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7 % 251);
    const std::string path = dir.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, MakeJpeg(w, h, JpegKind::RGB, rgb));
    return path;
}

// Runs folianth-cli with the arguments (each already quoted where needed).
CommandResult Cli_(const std::string& args) {
    // The arguments reach the shell as written, so callers quote paths with Q.
    return RunCommand("'" + Cli + "' " + args);
}

// Single quotes keep paths with spaces or non-ASCII characters together as one shell word.
std::string Q(const std::string& s) {
    return "'" + s + "'";
}

struct OutlineEntry {
    int page = 0;
    std::string title;
    // The defaulted comparison and the stream operator let EXPECT_EQ compare and print whole
    // outlines.
    bool operator==(const OutlineEntry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const OutlineEntry& e) {
    return out << e.page << " " << e.title;
}

// The document's outline as qpdf reads it: each entry's page and title (UTF-8).
std::vector<OutlineEntry> Outline(const std::string& pdf) {
    // Only the outlines key is requested, so the JSON holds just the outline entries.
    const std::string json = RunCommand("qpdf --json=2 --json-key=outlines " + Q(pdf)).output;
    // Captures the page number and title of each entry. It needs the page field before the title
    // with no closing brace between them, and it keeps the title's escape sequences as written,
    // undecoded.
    static const std::regex entry(
        R"re("destpageposfrom1": (\d+),[^}]*?"title": "((?:[^"\\]|\\.)*)")re");
    std::vector<OutlineEntry> entries;
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it)
        entries.push_back({std::stoi((*it)[1]), (*it)[2]});
    return entries;
}

// The content streams of the pages, in page order (they are written uncompressed).
std::vector<std::string> PageContents(const std::string& pdf) {
    const std::string bytes = ReadFile(pdf);
    // Matches only pages whose contents are an array holding a single reference.
    static const std::regex contents(R"(/Contents \[(\d+) 0 R\])");
    std::vector<std::string> pages;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), contents), end; it != end; ++it) {
        // The leading line end stops a search for "2 0 obj" from matching inside "12 0 obj".
        const std::size_t object = bytes.find("\n" + (*it)[1].str() + " 0 obj");
        // The 8 skips "stream" and the CR LF after it, which this relies on.
        const std::size_t start = bytes.find("stream\r\n", object) + 8;
        pages.push_back(bytes.substr(start, bytes.find("endstream", start) - start));
    }
    return pages;
}

// How often `text` is shown on all the pages together.
int Shown(const std::string& pdf, const std::string& text) {
    int count = 0;
    for (const std::string& page : PageContents(pdf))
        for (std::size_t at = page.find("(" + text); at != std::string::npos;
             at = page.find("(" + text, at + 1))
            ++count;
    return count;
}

// Three Group 4 pages of 200 x 120 (tools/make-picture-kind-fixtures.sh).
const char* const ScanFixture = "tests/fixtures/kinds/g4-3pages.tif";

// An 8 x 6 BMP of distinct colours.
std::string BmpPicture(const ScratchDir& dir, const std::string& name) {
    // Every channel stays below 256 (at most 210, 200 and 240, for x 7, y 5 and x + y 12), so none
    // carries into the next byte.
    folianth::TBitmap picture(8, 6, folianth::TPixelFormat::pf24bit);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            picture.SetPixel(x, y, folianth::TColor(x * 30 + (y * 40 << 8) + ((x + y) * 20 << 16)));
    WriteFile(dir.Path(name), BuildBmp(picture, {"24", 24}));
    return dir.Path(name);
}

} // namespace

TEST(Cli, HelpAndVersion) {
    const CommandResult help = Cli_("--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind at position 0 checks that the output begins with the usage line.
    EXPECT_EQ(help.output.rfind("Usage: folianth-cli [OPTIONS] [PICTURE ...]", 0), 0u);
    EXPECT_NE(help.output.find("--separate"), std::string::npos);
    EXPECT_NE(help.output.find("--metafiles MODE"), std::string::npos);
    const CommandResult version = Cli_("--version");
    EXPECT_EQ(version.exitCode, 0);
    // An exact match, line end included.
    EXPECT_EQ(version.output, "folianth-cli 1.5.0.0\n");
}

// Every case gets the same valid picture, so each refusal comes from the options rather than from
// missing input.
TEST(Cli, UsageErrorsExitWithTwo) {
    ScratchDir dir;
    const std::string pic = Picture(dir, "a.jpg", 20, 20);
    const char* cases[] = {
        "",           // no output
        "-o out.txt", // merged output must end in .pdf
        "-o x.pdf --paper b5",
        "-o x.pdf --sort colour",
        "-o x.pdf --folder . --types tga",
        "-o x.pdf --metafiles bitmap",
        "-o x.pdf --recursive", // only with --folder
        "-o x.pdf --frobnicate",
        "-o",
    };
    for (const char* args : cases) {
        // Runs in the scratch folder, so a relative output such as x.pdf lands there.
        const CommandResult r =
            RunCommand("cd " + Q(dir.Dir().string()) + " && '" + Cli + "' " + args + " " + Q(pic));
        EXPECT_EQ(r.exitCode, 2) << args;
        // Every usage error begins with the program's name.
        EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << args << ": " << r.output;
        EXPECT_NE(r.output.find("Try 'folianth-cli --help'"), std::string::npos) << args;
    }
    // A non-numeric SOURCE_DATE_EPOCH is a usage error even with no pictures, and no output is
    // made.
    const CommandResult badEpoch = RunCommand("cd " + Q(dir.Dir().string()) +
                                              " && SOURCE_DATE_EPOCH=soon '" + Cli + "' -o x.pdf");
    EXPECT_EQ(badEpoch.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.pdf")));
}

// Every message names the file and says what is wrong with it, in the decoder's words
// and, for a file of another kind, which kind it is.
TEST(Cli, MessagesNameTheFileAndWhatIsWrong) {
    ScratchDir dir;
    const std::string good = Picture(dir, "good.jpg", 20, 20);
    WriteFile(dir.Path("text.jpg"), "not a picture at all\n");
    // A PNG signature and the start of its first chunk, under a JPEG name.
    WriteFile(dir.Path("png.jpg"), std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    WriteFile(dir.Path("doc.jpg"), "%PDF-1.4\n%\xE2\xE3\n");
    WriteFile(dir.Path("anim.jpg"), "GIF89a\x01\x00\x01\x00");
    // A little-endian TIFF header under a JPEG name.
    WriteFile(dir.Path("scan.jpg"), std::string("II*\0\x08\0\0\0", 8));
    WriteFile(dir.Path("empty.jpg"), "");
    const std::string big = ReadFile(Picture(dir, "big.jpg", 200, 150));
    // The first two thirds of a valid JPEG, so decoding runs out of data.
    WriteFile(dir.Path("short.jpg"), big.substr(0, big.size() * 2 / 3)); // cut short
    std::filesystem::create_directories(dir.Path("photos"));
    std::filesystem::create_directories(dir.Path("nothing here"));
    WriteFile(dir.Path("notes.txt"), "a file");
    const std::string out = dir.Path("out.pdf");
    const struct {
        std::string args;
        int status;
        // The parts are searched for in order, each search starting where the previous part was
        // found.
        std::vector<std::string> said; // each in the output, in this order
    } cases[] = {
        {Q(dir.Path("text.jpg")),
         1,
         {"folianth-cli: " + dir.Path("text.jpg") + ": JPEG error #",
          ": Not a JPEG file: starts with 0x6e 0x6f; the file is text, a kind that cannot be "
          "converted\n"}},
        // Pictures of the other kinds under a JPEG name are told by their content.
        {Q(dir.Path("png.jpg")),
         1,
         {"folianth-cli: The file \"" + dir.Path("png.jpg") +
          "\" is not a JPEG picture: its content is PNG\n"}},
        {Q(dir.Path("doc.jpg")), 1, {"doc.jpg: JPEG error #", "the file is a PDF document"}},
        {Q(dir.Path("anim.jpg")),
         1,
         {"folianth-cli: The file \"" + dir.Path("anim.jpg") +
          "\" is not a JPEG picture: its content is GIF\n"}},
        {Q(dir.Path("scan.jpg")),
         1,
         {"folianth-cli: The file \"" + dir.Path("scan.jpg") +
          "\" is not a JPEG picture: its content is TIFF\n"}},
        {Q(dir.Path("empty.jpg")), 1, {"empty.jpg: JPEG error #", "; the file is empty\n"}},
        {Q(dir.Path("missing.jpg")),
         1,
         {"folianth-cli: Cannot open file \"" + dir.Path("missing.jpg") +
          "\". No such file or directory\n"}},
        {Q(dir.Path("photos")),
         2,
         {"folianth-cli: '" + dir.Path("photos") +
              "' is a folder, not a picture; to convert the "
              "pictures in it, use --folder '" +
              dir.Path("photos") + "'\n",
          "Try 'folianth-cli --help'"}},
        {"--folder " + Q(dir.Path("photoz")),
         2,
         {"folianth-cli: --folder '" + dir.Path("photoz") + "': no such folder\n"}},
        {"--folder " + Q(dir.Path("notes.txt")),
         2,
         {"folianth-cli: --folder '" + dir.Path("notes.txt") + "' is not a folder\n"}},
        // Converted all the same, with a warning.
        {Q(dir.Path("short.jpg")),
         0,
         {"folianth-cli: warning: " + dir.Path("short.jpg") +
          ": Premature end of JPEG file (converted as far as its data goes)\n"}},
        {"--folder " + Q(dir.Path("nothing here")),
         0,
         {"folianth-cli: warning: no pictures of the chosen types in folder '" +
              dir.Path("nothing here") + "' (not counting its subfolders: --recursive)\n",
          "folianth-cli: warning: no pictures to convert: '" + out + "' gets one blank A4 page\n"}},
        {"--open " + Q(good),
         0,
         {"folianth-cli: warning: --open: no viewer could be started for '" + out +
          "': Cannot start xdg-open: No such file or directory\n"}},
        {"",
         0,
         {"folianth-cli: warning: no pictures to convert: '" + out + "' gets one blank A4 page\n"}},
    };
    for (const auto& c : cases) {
        // Removed first so that its existence reflects this case alone.
        std::filesystem::remove(out);
        // No xdg-open on this PATH: --open finds no viewer.
        const CommandResult r =
            RunCommand("PATH=/nonexistent '" + Cli + "' -q -o " + Q(out) + " " + c.args);
        // The PATH set above holds no xdg-open, so --open can find no viewer.
        EXPECT_EQ(r.exitCode, c.status) << c.args << ": " << r.output;
        std::size_t at = 0;
        for (const std::string& part : c.said) {
            at = r.output.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.args << ": '" << part << "' not in\n" << r.output;
        }
        // A PDF exists exactly when the run succeeded.
        EXPECT_EQ(std::filesystem::exists(out), c.status == 0) << c.args;
        if (c.status == 0) {
            ASSERT_TRUE(ValidPdf(out)) << c.args;
        }
    }
    // The blank page of an empty run is one A4 sheet.
    EXPECT_EQ(PdfInfoField(out, "Pages"), "1");
    // out still holds what the last case, with no pictures, wrote.
    EXPECT_EQ(PdfInfoField(out, "Page size"), "595 x 842 pts (A4)");
}

TEST(Cli, MergedOutputsOnSheetsAndAtPictureSize) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 400, 300), b = Picture(dir, "b.jpg", 300, 400);
    const std::string a4 = dir.Path("a4.pdf"), pic = dir.Path("pic.pdf");
    CommandResult r = Cli_("-o " + Q(a4) + " " + Q(a) + " " + Q(b));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The output is empty because standard error is not a terminal here.
    EXPECT_EQ(r.output, ""); // no progress bar when stderr is not a terminal
    ASSERT_TRUE(ValidPdf(a4));
    EXPECT_EQ(PdfInfoField(a4, "Pages"), "2");
    // The first picture is landscape (400 x 300), so the A4 sheet is turned.
    EXPECT_EQ(PdfInfoField(a4, "Page size"), "842 x 595 pts (A4)");

    // -p picture sizes each page to its picture, and --compress must produce Flate-compressed
    // streams.
    r = Cli_("-q -p picture --compress -o " + Q(pic) + " " + Q(a) + " " + Q(b));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(ValidPdf(pic));
    EXPECT_NE(ReadFile(pic).find("/Filter /FlateDecode"), std::string::npos);
    ASSERT_EQ(RunCommand("pdfimages -all " + Q(pic) + " " + Q(dir.Path("img"))).exitCode, 0);
    // pdfimages -all writes JPEG images as they are stored, so equal bytes show each picture was
    // embedded unchanged.
    EXPECT_EQ(ReadFile(dir.Path("img-000.jpg")), ReadFile(a));
    EXPECT_EQ(ReadFile(dir.Path("img-001.jpg")), ReadFile(b));

    // A3 stretched: the pictures fill the sheet.
    const std::string a3 = dir.Path("a3.pdf");
    EXPECT_EQ(Cli_("-p a3 --stretch -o " + Q(a3) + " " + Q(a)).exitCode, 0);
    // The stored image is 1190 x 842 pixels, the size of the landscape A3 sheet in units.
    EXPECT_NE(RunCommand("pdfimages -list " + Q(a3)).output.find(" 1190   842 "),
              std::string::npos);
}

// The options for batches, each checked on the PDF it makes with qpdf and poppler.
TEST(Cli, OptionsShapeTheDocument) {
    ScratchDir dir;
    const std::string wide = Picture(dir, "wide.jpg", 400, 300);
    const std::string bmp = BmpPicture(dir, "small.bmp");
    Picture(dir, "numbered/photo 10.jpg", 30, 20);
    Picture(dir, "numbered/Photo 2.jpg", 20, 30);
    Picture(dir, "numbered/photo 1.jpg", 20, 20);
    Picture(dir, "numbered/photo 02.jpg", 24, 24);
    Picture(dir, "kinds/a.jpeg", 20, 20);
    Picture(dir, "kinds/b.JPE", 20, 20);
    Picture(dir, "kinds/c.jfif", 20, 20);
    Picture(dir, "kinds/d.jpg", 20, 20);
    // Not a real picture; --types JPG keeps it out of the folder's pages.
    WriteFile(dir.Path("kinds/e.png"), "png");
    const std::string unicode = Picture(dir, "照片 ü.jpg", 20, 30);
    // Resolved against the test's working directory before any case runs.
    const std::string scans = std::filesystem::absolute(ScanFixture).string();
    const std::string numbered = dir.Path("numbered"), out = dir.Path("out.pdf");
    using Check = std::function<void(const std::string& pdf)>;
    const struct {
        std::string args;
        Check check;
    } cases[] = {
        {"-p A3 " + Q(wide),
         [](const std::string& pdf) {
             EXPECT_EQ(PdfInfoField(pdf, "Page size"), "1190 x 842 pts (A3)");
         }},
        {"-p PICTURE --folder " + Q(dir.Path("kinds")) + " --types JPG",
         [](const std::string& pdf) { EXPECT_EQ(PdfInfoField(pdf, "Pages"), "4"); }},
        // Counting order, case ignored, equal numbers in their given order ("02" after "2"
        // only because it is written longer).
        {"-p picture --bookmarks --sort natural --folder " + Q(numbered),
         [](const std::string& pdf) {
             EXPECT_EQ(Outline(pdf), (std::vector<OutlineEntry>{{1, "photo 1.jpg"},
                                                                {2, "Photo 2.jpg"},
                                                                {3, "photo 02.jpg"},
                                                                {4, "photo 10.jpg"}}));
             // The first page is the 20 x 20 picture, at one unit per pixel.
             EXPECT_EQ(PdfInfoField(pdf, "Page size"), "20 x 20 pts");
         }},
        {"--bookmarks " + Q(wide) + " " + Q(unicode),
         [](const std::string& pdf) {
             EXPECT_EQ(Outline(pdf),
                       (std::vector<OutlineEntry>{{1, "wide.jpg"}, {2, "照片 ü.jpg"}}));
         }},
        // Each page of a multi-page TIFF with a title of its own.
        {"-p picture --bookmarks " + Q(scans) + " " + Q(wide),
         [](const std::string& pdf) {
             // Each TIFF page gets a page and a bookmark of its own.
             EXPECT_EQ(Outline(pdf), (std::vector<OutlineEntry>{{1, "g4-3pages.tif, page 1"},
                                                                {2, "g4-3pages.tif, page 2"},
                                                                {3, "g4-3pages.tif, page 3"},
                                                                {4, "wide.jpg"}}));
         }},
        {"--title 'Ferien 2026 – Strand' --author 'Zoë' --subject '照片' --keywords 'sea, sand' " +
             Q(wide),
         [](const std::string& pdf) {
             EXPECT_EQ(PdfInfoField(pdf, "Title"), "Ferien 2026 – Strand");
             EXPECT_EQ(PdfInfoField(pdf, "Author"), "Zoë");
             EXPECT_EQ(PdfInfoField(pdf, "Subject"), "照片");
             EXPECT_EQ(PdfInfoField(pdf, "Keywords"), "sea, sand");
             // Without --bookmarks the outline is empty.
             EXPECT_EQ(Outline(pdf), std::vector<OutlineEntry>{});
         }},
        // The defaults: a stamp on every page, the footer from the second page on.
        {Q(wide) + " " + Q(wide) + " " + Q(wide),
         [](const std::string& pdf) {
             // The title used when none is given.
             EXPECT_EQ(PdfInfoField(pdf, "Title"), "No Title");
             EXPECT_EQ(Shown(pdf, "info@folianth.org)"), 3);
             EXPECT_EQ(Shown(pdf, "email:info@folianth.org"), 2);
         }},
        {"--no-stamp " + Q(wide) + " " + Q(wide) + " " + Q(wide),
         [](const std::string& pdf) {
             EXPECT_EQ(Shown(pdf, "info@folianth.org)"), 0);
             EXPECT_EQ(Shown(pdf, "email:info@folianth.org"), 2);
         }},
        {"--no-footer " + Q(wide) + " " + Q(wide) + " " + Q(wide),
         [](const std::string& pdf) {
             EXPECT_EQ(Shown(pdf, "info@folianth.org)"), 3);
             EXPECT_EQ(Shown(pdf, "email:info@folianth.org"), 0);
             // With the footer off, no /URI entry remains anywhere in the file.
             EXPECT_EQ(ReadFile(pdf).find("/URI"), std::string::npos);
         }},
        {"--no-stamp --no-footer " + Q(wide) + " " + Q(wide),
         [](const std::string& pdf) {
             // No Tj operator at all: no page shows any text.
             for (const std::string& page : PageContents(pdf))
                 EXPECT_EQ(page.find(" Tj"), std::string::npos) << page;
         }},
        // The box of a 400 x 300 picture on landscape A4 is 793 x 595 units: at 300 dpi
        // 3304 x 2479 pixels.
        {"--sheet-dpi 300 " + Q(wide),
         [](const std::string& pdf) {
             EXPECT_NE(RunCommand("pdfimages -list " + Q(pdf)).output.find(" 3304  2479 "),
                       std::string::npos);
         }},
        {"--sheet-dpi ORIGINAL " + Q(wide) + " " + Q(bmp),
         [&](const std::string& pdf) {
             ScratchDir images;
             // -j writes JPEG images as .jpg files and other images as PPM, so i-000 is the JPEG
             // passed through and i-001 the bitmap.
             ASSERT_EQ(RunCommand("pdfimages -j " + Q(pdf) + " " + Q(images.Path("i"))).exitCode,
                       0);
             // The lambda captures wide by reference to compare the extracted JPEG with the
             // original file.
             EXPECT_EQ(ReadFile(images.Path("i-000.jpg")), ReadFile(wide));
             // The bitmap losslessly: every pixel as in the file.
             const Raster stored = ReadNetpbm(images.Path("i-001.ppm"));
             ASSERT_EQ(stored.width, 8);
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 8; ++x)
                     EXPECT_EQ(stored.At(x, y),
                               folianth::TColor(x * 30 + (y * 40 << 8) + ((x + y) * 20 << 16)));
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        const CommandResult r = RunCommand("'" + Cli + "' -q -o " + Q(out) + " " + c.args);
        // ASSERT stops at a failed run, so check never reads a missing or broken file.
        ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.output;
        ASSERT_TRUE(ValidPdf(out)) << c.args;
        // Labels any failure inside check with the arguments of the case.
        SCOPED_TRACE(c.args);
        c.check(out);
    }
}

// A sheet resolution changes the pixels of a picture, never where the page shows it.
TEST(Cli, SheetResolutionKeepsThePlacement) {
    ScratchDir dir;
    const std::string wide = Picture(dir, "wide.jpg", 400, 300);
    const std::string at72 = dir.Path("72.pdf"), at150 = dir.Path("150.pdf"),
                      original = dir.Path("original.pdf");
    // Three runs that differ only in the sheet resolution, each with SOURCE_DATE_EPOCH=1 and
    // --no-stamp.
    for (const auto& [dpi, pdf] : {std::pair{"72", at72}, {"150", at150}, {"original", original}}) {
        ASSERT_EQ(RunCommand("SOURCE_DATE_EPOCH=1 '" + Cli + "' --no-stamp --sheet-dpi " + dpi +
                             " -o " + Q(pdf) + " " + Q(wide))
                      .exitCode,
                  0);
        ASSERT_TRUE(ValidPdf(pdf));
    }
    // The same page drawing: only the image objects differ.
    const std::vector<std::string> page = PageContents(at72);
    ASSERT_EQ(page.size(), 1u);
    // The exact cm matrix and image call of the page; the other resolutions must produce the same.
    EXPECT_NE(page[0].find("\r\n773 0 0 575 0 0 cm\r\n/Im0 Do"), std::string::npos) << page[0];
    // The content streams are identical byte for byte across resolutions.
    EXPECT_EQ(PageContents(at150), page);
    EXPECT_EQ(PageContents(original), page);
    // The default is 72 dpi: one pixel per unit of the box.
    EXPECT_NE(RunCommand("pdfimages -list " + Q(at72)).output.find(" 793   595 "),
              std::string::npos);
    // At 150 dpi the 793 x 595 units give 793 * 150 / 72 = 1652.1 and 595 * 150 / 72 = 1239.6
    // pixels, rounded to 1652 x 1240.
    EXPECT_NE(RunCommand("pdfimages -list " + Q(at150)).output.find(" 1652  1240 "),
              std::string::npos);
}

TEST(Cli, SeparateOutputsFromFoldersInOrder) {
    ScratchDir dir;
    Picture(dir, "in/z.jpg", 30, 20);
    Picture(dir, "in/sub/y.jpg", 20, 30);
    Picture(dir, "other/x.jpg", 20, 20);
    WriteFile(dir.Path("in/skip.png"), "png");
    // The output folder does not exist yet and sits two levels down, so separate output has to
    // create it.
    const std::string out = dir.Path("out/nested");
    // --recursive reaches in/sub, --types keeps skip.png out, and the picture named directly is
    // added to those from the folder.
    const CommandResult r =
        Cli_("-s -p picture -o " + Q(out) + " --folder " + Q(dir.Path("in")) +
             " --recursive --types jpg,bmp --sort name " + Q(dir.Path("other/x.jpg")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Each output is named after its picture and has one page.
    for (const char* name : {"x.pdf", "y.pdf", "z.pdf"}) {
        ASSERT_TRUE(ValidPdf(out + "/" + name)) << name;
        EXPECT_EQ(PdfInfoField(out + "/" + name, "Pages"), "1");
    }
    EXPECT_EQ(PdfInfoField(out + "/y.pdf", "Page size"), "20 x 30 pts");
}

TEST(Cli, ProgressBarOnATerminalOnly) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 32, 24), b = Picture(dir, "b.jpg", 24, 32);
    // `script` gives the program a terminal for its standard error.
    const std::string run = "'" + Cli + "' -o " + Q(dir.Path("t.pdf")) + " " + Q(a) + " " + Q(b);
    // script runs the command on a pseudo-terminal, which the program sees as its terminal.
    const CommandResult tty = RunCommand("script -qec \"" + run + "\" /dev/null");
    EXPECT_EQ(tty.exitCode, 0) << tty.output;
    // After the first of two pictures the bar is half full, with 20 of its 40 cells filled.
    EXPECT_NE(tty.output.find("[####################....................] 1/2"), std::string::npos)
        << tty.output;
    EXPECT_NE(tty.output.find("] 2/2"), std::string::npos);
    const CommandResult quiet = RunCommand("script -qec \"" + run + " -q\" /dev/null");
    // -q suppresses the bar even on a terminal.
    EXPECT_EQ(quiet.output.find("1/2"), std::string::npos) << quiet.output;
    EXPECT_TRUE(ValidPdf(dir.Path("t.pdf")));
}

// An earlier file of the output's name is replaced only by a complete new one: a failed
// run keeps it, merged or separate; a run that skips pictures but writes replaces it.
TEST(Cli, EarlierOutputsAreReplacedOnlyByCompleteOnes) {
    const struct {
        const char* mode; // merged into keep.pdf, or -s: separate into out/
        const char* pictures;
        int status;
        bool replaced; // merged: keep.pdf; separate: out/good.pdf (out/bad.pdf always stays)
    } cases[] = {
        {"", "good.jpg", 0, true},
        {"", "good.jpg bad.jpg", 1, false},
        {"--keep-going", "good.jpg bad.jpg", 3, true},
        {"--keep-going", "bad.jpg", 1, false},
        {"-s", "good.jpg", 0, true},
        {"-s", "good.jpg bad.jpg", 1, true}, // finished before the failure
        {"-s", "bad.jpg good.jpg", 1, false},
        {"-s --keep-going", "bad.jpg good.jpg", 3, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.mode) + " " + c.pictures;
        ScratchDir dir;
        Picture(dir, "good.jpg", 32, 24);
        WriteFile(dir.Path("bad.jpg"), "not a picture at all");
        std::filesystem::create_directory(dir.Path("out"));
        // A mode starting with -s means separate outputs into out/.
        const bool separate = std::string(c.mode).starts_with("-s");
        const std::string replaced = separate ? dir.Path("out/good.pdf") : dir.Path("keep.pdf");
        // The marker content shows the file was not replaced.
        WriteFile(replaced, "earlier");
        if (separate) WriteFile(dir.Path("out/bad.pdf"), "earlier");
        // Relative names inside the scratch folder, so messages and outputs use them.
        const CommandResult r =
            RunCommand("cd " + Q(dir.Dir().string()) + " && '" + Cli + "' -q " + c.mode + " -o " +
                       (separate ? "out " : "keep.pdf ") + c.pictures);
        EXPECT_EQ(r.exitCode, c.status) << what << ": " << r.output;
        // Replaced means the content is no longer the marker.
        EXPECT_EQ(ReadFile(replaced) != "earlier", c.replaced) << what;
        if (c.replaced) {
            EXPECT_TRUE(ValidPdf(replaced)) << what;
        }
        if (separate) {
            EXPECT_EQ(ReadFile(dir.Path("out/bad.pdf")), "earlier") << what;
        }
        // No temporary file is left beside the outputs.
        const std::filesystem::path folder = separate ? dir.Dir() / "out" : dir.Dir();
        // The merged listing includes the out folder created for every case.
        const std::vector<std::string> expected =
            separate ? std::vector<std::string>{"bad.pdf", "good.pdf"}
                     : std::vector<std::string>{"bad.jpg", "good.jpg", "keep.pdf", "out"};
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected) << what;
    }
}

// --keep-going: unreadable pictures are skipped and listed with their reasons at the end;
// 3 when a PDF was written with pictures skipped, 1 when nothing could be written.
TEST(Cli, KeepGoingSkipsAndListsWithItsOwnExitStatus) {
    ScratchDir dir;
    Picture(dir, "a.jpg", 32, 24);
    Picture(dir, "b.jpg", 24, 32);
    WriteFile(dir.Path("bad.jpg"), "not a picture at all");
    std::filesystem::create_directory(dir.Path("folder"));
    const std::string badReason = "bad.jpg: JPEG error #"; // named as given
    // Three pages, the second declaring 40000 x 40000 pixels: refused alone, and counted as
    // one picture of the run's five.
    std::filesystem::copy_file(ScanFixture, dir.Path("scan.tif"));
    // tiffset -d 1 edits the second directory, counted from 0: tags 256 and 257 (image width and
    // length) become 40000.
    ASSERT_EQ(RunCommand("cd " + Q(dir.Dir().string()) +
                         " && tiffset -d 1 -s 256 40000 scan.tif && tiffset -d 1 -s 257 40000 "
                         "scan.tif")
                  .exitCode,
              0);
    // The start of the refusal message; the page number follows it and is checked as a separate
    // part.
    const std::string hugePage = "The picture \"scan.tif\" is too large (40000 x 40000 pixels";
    const struct {
        std::string args;
        int status;
        int pages; // merged: pages of out.pdf; separate (-s): files in sep/
        std::vector<std::string> said;
    } cases[] = {
        {"a.jpg bad.jpg b.jpg", 1, 0, {"folianth-cli: " + badReason}},
        {"--keep-going a.jpg bad.jpg b.jpg",
         3,
         2,
         {"folianth-cli: skipped 1 of 3 pictures:\n  " + badReason}},
        {"--keep-going a.jpg missing.jpg folder b.jpg",
         3,
         2,
         {"folianth-cli: skipped 2 of 4 pictures:\n  Cannot open file \"missing.jpg\". No such "
          "file or directory\n  'folder' is a folder, not a picture"}},
        {"--keep-going bad.jpg missing.jpg",
         1,
         0,
         {"skipped 2 of 2 pictures:\n", "folianth-cli: No picture could be converted\n"}},
        {"--keep-going bad.jpg",
         1,
         0,
         {"skipped 1 of 1 picture:\n", "folianth-cli: No picture could be converted\n"}},
        {"-s --keep-going a.jpg bad.jpg b.jpg", 3, 2, {"skipped 1 of 3 pictures:\n  " + badReason}},
        {"-s --keep-going bad.jpg", 1, 0, {"folianth-cli: No picture could be converted\n"}},
        {"-s a.jpg bad.jpg b.jpg", 1, 1, {"folianth-cli: " + badReason}},
        {"--keep-going a.jpg scan.tif b.jpg",
         3,
         4,
         {"folianth-cli: skipped 1 of 5 pictures:\n  " + hugePage, " (page 2 of 3)\n"}},
        {"-s --keep-going scan.tif", 3, 2, {"skipped 1 of 3 pictures:\n  " + hugePage}},
        {"a.jpg scan.tif", 1, 0, {"folianth-cli: " + hugePage, " (page 2 of 3)\n"}},
    };
    for (const auto& c : cases) {
        // Clears the previous case's outputs.
        std::filesystem::remove_all(dir.Path("sep"));
        std::filesystem::remove(dir.Path("out.pdf"));
        // Cases starting with -s write separate files into sep/; the others merge into out.pdf.
        const bool separate = c.args.starts_with("-s");
        const CommandResult r = RunCommand("cd " + Q(dir.Dir().string()) + " && '" + Cli +
                                           "' -q -o " + (separate ? "sep " : "out.pdf ") + c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args << ": " << r.output;
        std::size_t at = 0;
        for (const std::string& part : c.said) {
            at = r.output.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.args << ": '" << part << "' not in\n" << r.output;
        }
        if (separate) {
            int files = 0;
            // sep exists only when something was written.
            if (std::filesystem::exists(dir.Path("sep")))
                for (const auto& e : std::filesystem::directory_iterator(dir.Path("sep"))) {
                    EXPECT_TRUE(ValidPdf(e.path().string()));
                    ++files;
                }
            // Every file in sep/ must be a valid PDF, and their number must match.
            EXPECT_EQ(files, c.pages) << c.args;
        } else if (c.pages == 0) {
            // When nothing could be converted, no out.pdf may remain.
            EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pdf"))) << c.args;
        } else {
            ASSERT_TRUE(ValidPdf(dir.Path("out.pdf"))) << c.args;
            // The merged page count, with skipped pictures left out.
            EXPECT_EQ(PdfInfoField(dir.Path("out.pdf"), "Pages"), std::to_string(c.pages));
        }
    }
}

TEST(Cli, SourceDateEpochMakesRunsIdentical) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 64, 48), b = Picture(dir, "b.jpg", 48, 64);
    const std::string out = dir.Path("r.pdf");
    const std::string cmd =
        "SOURCE_DATE_EPOCH=1700000000 '" + Cli + "' -o " + Q(out) + " " + Q(a) + " " + Q(b);
    ASSERT_EQ(RunCommand(cmd).exitCode, 0);
    const std::string first = ReadFile(out);
    ASSERT_EQ(RunCommand(cmd).exitCode, 0);
    // A second run with the same epoch gives the same bytes.
    EXPECT_EQ(ReadFile(out), first);
    // The creation date comes from SOURCE_DATE_EPOCH, not from the clock.
    EXPECT_NE(first.find("/CreationDate (D:20231114221320)"), std::string::npos);
    EXPECT_TRUE(ValidPdf(out));
    // Nor do they depend on the folder written to.
    const std::string elsewhere = dir.Path("elsewhere/r.pdf");
    std::filesystem::create_directories(dir.Path("elsewhere"));
    // Written from another folder under a relative name.
    ASSERT_EQ(RunCommand("cd " + Q(dir.Path("elsewhere")) + " && SOURCE_DATE_EPOCH=1700000000 '" +
                         Cli + "' -o r.pdf " + Q(a) + " " + Q(b))
                  .exitCode,
              0);
    // Equal bytes show the output folder leaves no trace in the file.
    EXPECT_EQ(ReadFile(elsewhere), first);
}

namespace {

// folianth-cli run with its standard error on a terminal of the test's own, so that the
// progress bar says when the first of `count` pictures is done: `signal` is sent then,
// while the run is under way, whatever the machine's speed. Returns the wait status; the
// terminal's text goes to `said` when given.
int SignalAfterFirstPicture(const ScratchDir& dir, const std::string& output, int count, int signal,
                            std::string* said = nullptr) {
    // A large picture, so converting each one takes a while; the same file is passed count times.
    const std::string pic = Picture(dir, "big.jpg", 1600, 1200);
    std::vector<std::string> args = {Cli, "-o", output};
    for (int i = 0; i < count; ++i)
        args.push_back(pic);
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // O_NOCTTY on both ends keeps the pseudo-terminal from becoming the test's controlling
    // terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Only standard error goes to the terminal, since the bar is drawn there.
    posix_spawn_file_actions_adddup2(&files, terminal, STDERR_FILENO);
    pid_t pid = 0;
    // Started without a shell, with the test's environment.
    const int spawned = posix_spawn(&pid, Cli.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // Closing the parent's copy of the terminal end leaves the child as its only holder, so reads
    // on master end when the child exits instead of blocking.
    close(terminal);
    if (spawned != 0) {
        close(master);
        return -1;
    }
    // The marker of the first finished picture, such as "] 1/400".
    const std::string first = "] 1/" + std::to_string(count);
    std::string progress;
    char buffer[256];
    bool sent = false;
    // Read until the program has gone (EIO once the terminal's last user closed it).
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        progress.append(buffer, std::size_t(n));
        // Searches everything read so far, since the marker may be split across two reads.
        if (!sent && progress.find(first) != std::string::npos) {
            // Sent once only; later progress is still read until the end.
            kill(pid, signal);
            sent = true;
        }
    }
    close(master);
    int status = 0;
    // Reaps the child and collects its status.
    waitpid(pid, &status, 0);
    // Fails when the run ended before the first picture was reported.
    EXPECT_TRUE(sent) << progress;
    if (said) *said = progress;
    return status;
}

} // namespace

TEST(Cli, InterruptFinishesTheMergedPdfWithThePagesMade) {
    ScratchDir dir;
    std::string said;
    const int status = SignalAfterFirstPicture(dir, dir.Path("int.pdf"), 400, SIGINT, &said);
    // The program must exit by itself rather than be killed by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    ASSERT_TRUE(ValidPdf(dir.Path("int.pdf")));
    const int pages = std::stoi(PdfInfoField(dir.Path("int.pdf"), "Pages"));
    // At least the first page, and fewer than all 400.
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 400);
    // The run says how far it got (the terminal turns line ends into CR LF).
    EXPECT_NE(said.find("folianth-cli: interrupted: " + std::to_string(pages) +
                        " of 400 pictures written to '" + dir.Path("int.pdf") + "'\r\n"),
              std::string::npos)
        << said;
}

// Termination and hang-up stop at once: the shell's status for the signal, and neither a
// partial PDF nor the file in the making is left; an earlier file of that name stays.
TEST(Cli, TerminationStopsAtOnceAndLeavesNothingPartial) {
    // 143 is 128 + 15 (SIGTERM) and 129 is 128 + 1 (SIGHUP).
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        ScratchDir dir;
        // An earlier output of the same name, which must survive.
        WriteFile(dir.Path("out.pdf"), "earlier");
        const int status = SignalAfterFirstPicture(dir, dir.Path("out.pdf"), 400, c.signal);
        ASSERT_TRUE(WIFEXITED(status)) << c.signal;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        // The earlier file keeps its marker content.
        EXPECT_EQ(ReadFile(dir.Path("out.pdf")), "earlier");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the input and the earlier output remain: no temporary file is left behind.
        EXPECT_EQ(names, (std::vector<std::string>{"big.jpg", "out.pdf"})) << c.signal;
    }
}
