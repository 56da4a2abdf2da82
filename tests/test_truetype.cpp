/*
 * Tests the TrueType side: face lookup through the platform font service, TrueType fonts in the
 * document registry, mixed simple and CID fonts for Unicode text, code-page helpers, TTTFData
 * widths, ToUnicode CMaps and subsets, and MakeAnsiFontSubset programs. Each test first requires
 * its faces through FacesInstalled. DirectoryConsistent checks the table directory of each
 * generated program. FontTools then has fontTools load the program and print what a short script
 * asks. Finished PDFs are inspected with ValidPdf, pdffonts, pdftotext and page rendering.
 */
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/page/PDFPage.h"
#include "pdf/truetype/AnsiFontSubset.h"
#include "pdf/truetype/TTFData.h"
#include "pdf/truetype/TrueTypeTables.h"
#include "platform/FontService.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <regex>

using namespace folianth;
using namespace folianth::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs fontTools (Debian's python3-fonttools) on a program and prints what `script` asks.
std::string FontTools(const ScratchDir& dir, const Bytes& program, const std::string& script) {
    // Every call writes program.ttf in the same dir, replacing any earlier program, and the script
    // sees it opened as f.
    WriteFile(dir.Path("program.ttf"), program);
    WriteFile(dir.Path("probe.py"), "from fontTools.ttLib import TTFont\n"
                                    "f = TTFont('" +
                                        dir.Path("program.ttf") + "')\n" + script + "\n");
    return RunCommand("/usr/bin/python3 '" + dir.Path("probe.py") + "'").output;
}

// Recomputes every directory checksum and checks offsets and lengths lie in the program.
::testing::AssertionResult DirectoryConsistent(const Bytes& p) {
    // numTables is the big-endian 16-bit value at offset 4. Each 16-byte directory entry after the
    // 12-byte header holds tag, checksum, offset and length.
    const std::uint16_t n = truetype::U16(p, 4);
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::size_t at = 12 + 16 * std::size_t(i);
        const std::uint32_t sum = truetype::U32(p, at + 4), offset = truetype::U32(p, at + 8),
                            length = truetype::U32(p, at + 12);
        if (offset + length > p.size())
            return ::testing::AssertionFailure() << "table " << i << " outside";
        if (truetype::Checksum({p.data() + offset, length}) != sum)
            return ::testing::AssertionFailure() << "checksum of table " << i;
    }
    return ::testing::AssertionSuccess();
}

// The faces these tests resolve and embed, with the packages that install them.
const TestFace kDejaVuSans{"DejaVu Sans", false, false, "fonts-dejavu-core"};
// The fields are the family, bold, italic and the package that installs the face.
const TestFace kDejaVuOblique{"DejaVu Sans", false, true, "fonts-dejavu-extra"};
const TestFace kLiberationSans{"Liberation Sans", false, false, "fonts-liberation2"};
const TestFace kLiberationSansBold{"Liberation Sans", true, false, "fonts-liberation2"};
const TestFace kLiberationSansBoldItalic{"Liberation Sans", true, true, "fonts-liberation2"};
const TestFace kLiberationSerif{"Liberation Serif", false, false, "fonts-liberation2"};
const TestFace kLiberationSerifItalic{"Liberation Serif", false, true, "fonts-liberation2"};
const TestFace kUMing{"AR PL UMing CN", false, false, "fonts-arphic-uming"};
const TestFace kMicroHei{"WenQuanYi Micro Hei", false, false, "fonts-wqy-microhei"};

} // namespace

// ResolveFontFace rewrites name and style in place and returns whether a TrueType face was found.
// Style 1 is bold and 2 italic, and for a face with only a regular member any style resolves to 0.
TEST(FontService, NamesAliasesAndStyles) {
    ASSERT_TRUE(FacesInstalled({kLiberationSans, kLiberationSansBoldItalic, kLiberationSerifItalic,
                                kDejaVuOblique, kUMing, kMicroHei}));
    const struct {
        const char* request;
        std::uint8_t style;
        bool found;
        const char* name;
        std::uint8_t resolved;
    } cases[] = {
        {"Arial", 0, true, "Liberation Sans", 0}, // a strong metric alias
        {"arial", 3, true, "Liberation Sans", 3},
        {"Times New Roman", 1, true, "Liberation Serif", 1},
        {"DejaVu Sans", 2, true, "DejaVu Sans", 2},       // oblique counts as italic
        {"AR PL UMing CN", 3, true, "AR PL UMing CN", 0}, // only a regular face: relaxed
        {"宋体", 1, true, "AR PL UMing CN", 0},           // the program's own alias
        {"文泉驿微米黑", 0, true, "文泉驿微米黑", 0},     // a family name in Chinese
        {"Tahoma", 0, false, "", 0},                      // only a weak fallback
        {"Nimbus Sans", 0, false, "", 0},                 // CFF outlines are not TrueType
    };
    for (const auto& c : cases) {
        std::string name = c.request;
        std::uint8_t style = c.style;
        ASSERT_EQ(ResolveFontFace(name, style), c.found) << c.request;
        if (!c.found) continue;
        EXPECT_EQ(name, c.name) << c.request;
        EXPECT_EQ(style, c.resolved) << c.request;
    }
    // Character set 134 is GBK; UMing passes for it and DejaVu Sans does not, and an empty name
    // fails.
    EXPECT_TRUE(IsTrueTypeFace("AR PL UMing CN", 134));
    EXPECT_FALSE(IsTrueTypeFace("DejaVu Sans", 134));
    EXPECT_FALSE(IsTrueTypeFace("", 0));
    EXPECT_FALSE(FindFontForCharset(134).empty());
    // Opening an unknown face throws Exception.
    EXPECT_THROW(TFontFaceData::Open("No Such Face", 0), Exception);
}

// TrueType fonts get the aliases TT1, TT2 and so on in registration order, and FName holds the
// resolved family. A name passed to SetNonEmbeddedFont is registered with FEmbed false.
TEST(TrueTypeFonts, RegistryKindsAndDictionaries) {
    ASSERT_TRUE(FacesInstalled({kLiberationSansBold, kLiberationSerif, kUMing}));
    RunningDocument r;
    r.doc.SetNonEmbeddedFont({"times new roman"});
    TPDFFonts& fonts = r.doc.Fonts();
    TPDFFont& arial = fonts.GetFont("Arial", {}, false);
    EXPECT_EQ(arial.FAlias, "TT1");
    EXPECT_EQ(arial.FName, "Liberation Sans");
    EXPECT_EQ(&fonts.GetFont("ARIAL", {fsUnderline}, false), &arial);
    EXPECT_FALSE(fonts.GetFont("Times New Roman", {}, false).FEmbed);
    // A missing bold italic of a regular-only face is the regular font again.
    TPDFFont& uming = fonts.GetFont("AR PL UMing CN", {}, false);
    EXPECT_EQ(&fonts.GetFont("AR PL UMing CN", {fsBold, fsItalic}, false), &uming);
    TPDFPage& p = r.page();
    p.SetActiveFont("Arial", {fsBold}, 12, 0);
    p.TextOut(20, 20, 0, "A");
    p.SetActiveFont("Times New Roman", {}, 12, 0);
    p.TextOut(20, 60, 0, "Hello");
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    // Only A was drawn in bold, so FirstChar and LastChar are both 65 and the widths array holds
    // 722; spaces in names are written as #20.
    EXPECT_NE(bytes.find("/BaseFont /Liberation#20Sans#20Bold\r\n/FirstChar 65\r\n/LastChar 65\r\n"
                         "/Encoding /WinAnsiEncoding\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("/Widths [722 ]"), std::string::npos);
    EXPECT_NE(bytes.find("/FontName /Liberation#20Serif\r\n"), std::string::npos);
    const std::string list = RunCommand("pdffonts '" + pdf + "'").output;
    // pdffonts must report the bold font as embedded and Liberation Serif as not embedded.
    EXPECT_NE(std::regex_search(list, std::regex("Liberation Sans Bold +TrueType +WinAnsi +yes")),
              false)
        << list;
    EXPECT_NE(std::regex_search(list, std::regex("Liberation Serif +TrueType +WinAnsi +no")), false)
        << list;
    EXPECT_NE(RunCommand("pdftotext '" + pdf + "' -").output.find("Hello"), std::string::npos);
}

// The UTF-16 string is split into runs. Characters that WinAnsi can encode go through TT1 as
// single bytes, with the euro as 0x80. The two CJK characters go through TT2 as four hex digits
// each. Then TT1 is selected again for " ok".
TEST(TrueTypeFonts, UnicodeTextSwitchesVariantsAndComesBack) {
    ASSERT_TRUE(FacesInstalled({kUMing}));
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetActiveFont("AR PL UMing CN", {}, 20, 0);
    const std::u16string text = u"A\u20AC\u4E2D\u6587 ok";
    p.WideTextOut(50, 50, 0, text.data(), int(text.size()));
    const std::vector<std::string> lines = p.ContentLines();
    const std::string content = [&] {
        std::string s;
        for (const auto& l : lines)
            s += l + "\n";
        return s;
    }();
    EXPECT_TRUE(std::regex_search(
        content,
        std::regex(
            "/TT1 1 Tf\n\\(A\x80\\) Tj\n/TT2 1 Tf\n<[0-9A-F]{8}> Tj\n/TT1 1 Tf\n\\( ok\\) Tj")))
        << content;
    // The same text through a double-byte code page (GBK, character set 134).
    p.SetActiveFont("AR PL UMing CN", {}, 20, 134);
    // Four GBK bytes for the same two CJK characters, as the extracted text check below shows.
    p.TextOut(50, 150, 0, "\xD6\xD0\xCE\xC4");
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string extracted = RunCommand("pdftotext '" + pdf + "' -").output;
    EXPECT_NE(extracted.find("A\u20AC\u4E2D\u6587 ok"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("\u4E2D\u6587"), std::string::npos);
    const std::string list = RunCommand("pdffonts '" + pdf + "'").output;
    // The CJK run uses a CID TrueType font with Identity-H, embedded, not a subset, and with a
    // Unicode mapping.
    EXPECT_TRUE(std::regex_search(list, std::regex("CID TrueType +Identity-H +yes +no +yes")))
        << list;
    // The glyphs are drawn: ink where the Chinese characters stand.
    const Raster page = RenderPage(pdf, 1, 72, r.scratch);
    int ink = 0;
    for (int y = 50; y < 72; ++y)
        for (int x = 50; x < 200; ++x)
            ink += page.At(x, y) != RGBColor(255, 255, 255);
    EXPECT_GT(ink, 100);
}

// A lone 0x81 under character set 134 cannot be converted, so TextOut throws. UnicodeHexString
// prefixes FEFF to the UTF-16 hex and returns empty for empty input. CharSetToCodePage maps 1, and
// also the unknown 99, to 1252.
TEST(TrueTypeFonts, ConversionFailureAndHexStrings) {
    RunningDocument r;
    r.page().SetActiveFont("Helvetica", {}, 10, 134);
    EXPECT_EQ(MessageOf([&] { r.page().TextOut(0, 0, 0, "\x81"); }),
              "Cannot convert text to unicode");
    EXPECT_EQ(UnicodeHexString("A", 0), "FEFF0041");
    EXPECT_EQ(UnicodeHexString("\xD6\xD0", 134), "FEFF4E2D");
    EXPECT_EQ(UnicodeHexString("", 0), "");
    EXPECT_EQ(CharSetToCodePage(1), 1252);
    EXPECT_EQ(CharSetToCodePage(77), 10000);
    EXPECT_EQ(CharSetToCodePage(130), 1361);
    EXPECT_EQ(CharSetToCodePage(99), 1252);
}

// GetCharWidth returns font units, and an unmapped character falls back to the width of the first
// Chars entry. With nothing used, the CMap still holds a codespace and an empty bfchar block.
TEST(TrueTypeData, WidthsCMapAndUnicodeProgram) {
    ASSERT_TRUE(FacesInstalled({kDejaVuSans}));
    ScratchDir dir;
    TTTFData data("DejaVu Sans", 0, true);
    EXPECT_EQ(data.GetCharWidth(u'A'), 684);
    EXPECT_EQ(data.GetCharWidth(0x4E2D), data.Chars().front().Width); // unmapped: first entry
    std::vector<std::uint8_t> empty;
    data.WriteToUnicodeCMap("TT9", empty);
    const std::string emptyText(empty.begin(), empty.end());
    EXPECT_NE(
        emptyText.find(
            "1 begincodespacerange <FFFF> <0000> endcodespacerange\r0 beginbfchar\rendbfchar\r"),
        std::string::npos);
    // 101 characters: a block of 100 and a block of 1.
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        data.UseChar(c);
    for (char16_t c = 0xA1; c <= 0xA7; ++c)
        data.UseChar(c);
    std::vector<std::uint8_t> cmap;
    // bfchar entries are written in blocks of at most 100, so 94 + 7 = 101 characters give blocks
    // of 100 and 1.
    data.WriteToUnicodeCMap("TT9", cmap);
    const std::string text(cmap.begin(), cmap.end());
    EXPECT_NE(text.find("/CMapName /TT9+0 def\r"), std::string::npos);
    EXPECT_NE(text.find("\r100 beginbfchar\r"), std::string::npos);
    EXPECT_NE(text.find("endbfchar\r1 beginbfchar\r"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "pop end end");
    EXPECT_NE(data.GetWidthsArray().find("[684]"), std::string::npos);

    // fontTools must see more than 3000 glyphs, because every slot of the face is kept. Only 95 to
    // 130 of them may have contours, close to the 101 characters used.
    Bytes program;
    data.WriteFontSubset(program);
    EXPECT_TRUE(DirectoryConsistent(program));
    const std::string report =
        FontTools(dir, program,
                  "print(f['maxp'].numGlyphs)\n"
                  "glyf = f['glyf']\n"
                  "print(sum(1 for n in f.getGlyphOrder() if glyf[n].numberOfContours != 0))");
    std::istringstream in(report);
    int glyphs = 0, drawn = 0;
    in >> glyphs >> drawn;
    EXPECT_GT(glyphs, 3000) << report; // every slot of the face is kept
    EXPECT_GE(drawn, 95);
    EXPECT_LT(drawn, 130);
}

// Subsetting A gives 5 glyphs. Leaving out .notdef entries, the Mac (1,0) cmap maps 32, 34 and 65
// to glyphs 2, 3 and 4.
TEST(AnsiSubset, MapsTablesAndComposites) {
    ASSERT_TRUE(FacesInstalled({kDejaVuSans}));
    ScratchDir dir;
    Bytes one;
    MakeAnsiFontSubset("DejaVu Sans", 0, one, {u'A'});
    EXPECT_TRUE(DirectoryConsistent(one));
    EXPECT_EQ(
        FontTools(dir, one,
                  "m = {c: g for c, g in f['cmap'].getcmap(1, 0).cmap.items() if g != '.notdef'}\n"
                  "order = f.getGlyphOrder()\n"
                  "print(f['maxp'].numGlyphs, sorted((c, order.index(g)) for c, g in m.items()))"),
        "5 [(32, 2), (34, 3), (65, 4)]\n");

    Bytes two;
    MakeAnsiFontSubset("DejaVu Sans", 0, two, {u'A', u'B'});
    // With A and B the Windows (3,1) cmap is format 4 and maps 32, 65 and 66, and the program has
    // 12 tables.
    EXPECT_EQ(FontTools(dir, two,
                        "t = f['cmap'].getcmap(3, 1)\n"
                        "print(t.format, sorted(t.cmap.keys()))"),
              "4 [32, 65, 66]\n");
    const std::uint16_t tables = truetype::U16(two, 4);
    EXPECT_EQ(tables, 12);

    // An accented capital built from components keeps them, renumbered.
    Bytes accented;
    // The subset for U+00C1 must hold exactly one composite glyph, and all its components must sit
    // at glyph index 3 or higher.
    MakeAnsiFontSubset("DejaVu Sans", 0, accented, {0x00C1});
    EXPECT_EQ(FontTools(dir, accented,
                        "glyf = f['glyf']\n"
                        "order = f.getGlyphOrder()\n"
                        "c = [g for g in order if glyf[g].isComposite()]\n"
                        "print(len(c), all(order.index(x.glyphName) >= 3 for g in c for x in "
                        "glyf[g].components))"),
              "1 True\n");
    Bytes none;
    // An empty character set produces no program at all.
    MakeAnsiFontSubset("DejaVu Sans", 0, none, {});
    EXPECT_TRUE(none.empty());
}
