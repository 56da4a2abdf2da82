/*
 * Tests page text output: the built-in width tables, the font registry and its aliases,
 * Windows-1252 code conversion, the operators TextOut writes, width measurement, underline and
 * strike-out bars, and automatic and explicit links. Most tests drive a RunningDocument and read
 * the operators written so far through Drawn. They then finish the document so that ValidPdf and
 * the poppler tools can inspect the file. LinkUris scans the finished bytes for URI actions, to
 * compare them with what TextOut or SetURL created.
 */
#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/fonts/PDFFont.h"
#include "pdf/fonts/StandardFonts.h"
#include "pdf/fonts/TextCodes.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

using namespace folianth;
using namespace folianth::test;

namespace {

using Lines = std::vector<std::string>;

// Finds each literal "/S /URI /URI (" (14 characters) and takes everything up to the next ")\r\n".
// Escaped parentheses inside the string stay escaped, and the results come in file order.
std::vector<std::string> LinkUris(const std::string& pdf) {
    std::vector<std::string> uris;
    const std::string bytes = ReadFile(pdf);
    for (std::size_t at = 0; (at = bytes.find("/S /URI /URI (", at)) != std::string::npos;) {
        at += 14;
        uris.push_back(bytes.substr(at, bytes.find(")\r\n", at) - at));
    }
    return uris;
}

} // namespace

// Spot-checks StandardFontWidths, indexed by font number and byte code. The cases include control
// codes below 32, code 5 with width 0, codes in the 128..159 range, and fonts 12 and 13, whose
// values differ from the text fonts.
TEST(StandardFonts, WidthTablesFollowTheMetrics) {
    const struct {
        int font;
        int code;
        int width;
    } cases[] = {
        {0, 'A', 667},  {1, 'A', 722}, {4, 'A', 722}, {5, 'W', 1000}, {8, 'i', 600}, {11, 255, 600},
        {0, 0, 278},    {4, 0, 250},   {8, 0, 600},   {0, 5, 0},      {0, 127, 350}, {4, 141, 350},
        {8, 157, 600},  {0, 128, 558}, {6, 128, 500}, {0, ' ', 278},  {0, 160, 278}, {0, 0x95, 350},
        {12, 'a', 631}, {12, 0, 250},  {13, 0, 250},  {13, ' ', 278}, {13, 33, 974}, {13, 128, 390},
        {12, 160, 750}, {12, 128, 0},  {13, 255, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StandardFontWidths[c.font][c.code], c.width) << c.font << " code " << c.code;
}

TEST(StandardFonts, RegistryAliasesAndDictionaries) {
    RunningDocument r;
    TPDFFonts& fonts = r.doc.Fonts();
    // Family names match regardless of case, and underline does not change the registry entry, so
    // the later Times bold request returns this same object.
    TPDFFont& timesBold = fonts.GetFont("times", {fsBold, fsUnderline}, false);
    EXPECT_EQ(timesBold.FAlias, "F5");
    EXPECT_EQ(&fonts.GetFont("Times", {fsBold}, false), &timesBold);
    EXPECT_EQ(fonts.GetFont("Courier", {fsBold, fsItalic}, false).FAlias, "F11");
    EXPECT_EQ(fonts.GetFont("Symbol", {fsBold}, false).FAlias, "F12");
    EXPECT_EQ(fonts.GetFont("ZAPFDINGBATS", {}, false).FAlias, "F13");
    // A face that is not installed falls back to Helvetica for single-byte text.
    EXPECT_EQ(fonts.GetFont("No Such Face", {fsItalic}, false).FAlias, "F2");
    // The ascent 633 is in thousandths of the font size; the stamp test below places its text with
    // it.
    EXPECT_EQ(timesBold.GetAscent(), 633);
    r.page().SetActiveFont("Symbol", {}, 12, 0);
    r.page().TextOut(10, 10, 0, "abc");
    r.page().SetActiveFont("Helvetica", {}, 12, 0);
    r.page().TextOut(10, 40, 0, "abc");
    const std::string pdf = r.Finish();
    const std::string bytes = ReadFile(pdf);
    // Symbol is written without /Encoding, while Helvetica gets WinAnsiEncoding; both start at
    // code 32.
    EXPECT_NE(
        bytes.find("<</Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Symbol\r\n/FirstChar 32\r\n"
                   "/LastChar 255\r\n>>"),
        std::string::npos);
    EXPECT_NE(bytes.find("/BaseFont /Helvetica\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32"),
              std::string::npos);
    EXPECT_EQ(bytes.find("/BaseFont /Times-Bold"), std::string::npos); // measured, never shown
    EXPECT_TRUE(ValidPdf(pdf));
    const std::string fontsList = RunCommand("pdffonts '" + pdf + "'").output;
    EXPECT_NE(fontsList.find("Symbol"), std::string::npos);
    EXPECT_NE(fontsList.find("Helvetica"), std::string::npos);
}

// Checks the Windows-1252 mapping both ways: U+20AC maps to 128 and back, and 159 maps to U+0178.
// The undefined slot 141 maps to itself and counts as WinAnsi, while U+0080 does not. PosFrom
// returns a 1-based position searched from the given start, so "b" from 3 in "abcb" is 4, and 0
// means not found or an empty needle.
TEST(TextCodes, CodePage1252AndHelpers) {
    EXPECT_TRUE(IsWinAnsiChar(0x00FF));
    EXPECT_EQ(UnicodeToWinAnsi(0x00FF), 255);
    EXPECT_FALSE(IsWinAnsiChar(0x0100));
    EXPECT_EQ(UnicodeToWinAnsi(0x20AC), 128);
    EXPECT_EQ(WinAnsiToUnicode(128), 0x20AC);
    EXPECT_EQ(WinAnsiToUnicode(159), 0x0178);
    EXPECT_EQ(WinAnsiToUnicode(141), 141);
    EXPECT_TRUE(IsWinAnsiChar(141));
    EXPECT_FALSE(IsWinAnsiChar(0x0080));
    EXPECT_EQ(WordToHex(0x4E2D), "4E2D");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("", "abc", 1), 0);
}

// Rendering mode 2 fills and strokes the text. The 25-point size goes into the Tm matrix as 25 cos
// 10 = 24.6202 and 25 sin 10 = 4.3412, so Tf selects the font at size 1.
TEST(Text, StampLinesAtTenDegrees) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetActiveFont("Times", {fsBold}, 25, 0);
    p.SetTextRenderingMode(2);
    p.TextOut(297, 550, 10, "a(b)");
    const Lines drawn = r.Drawn();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0], "BT");
    EXPECT_EQ(drawn[1], "2 Tr");
    // Origin: (297 + 15.825 sin 10, 292 - 15.825 cos 10), the ascent of Times-Bold being 633.
    EXPECT_EQ(drawn[2], "24.6202 4.3412 -4.3412 24.6202 299.748 276.4154 Tm");
    EXPECT_EQ(drawn[3], "/F5 1 Tf");
    // Parentheses in the string are escaped with backslashes.
    EXPECT_EQ(drawn[4], "(a\\(b\\)) Tj");
    // A second text shares the text object and the font selection.
    p.TextOut(10, 10, 0, "x\ty");
    const Lines more = r.Drawn();
    // Only a new Tm and Tj are added: the BT and the /F5 selection are reused, and the tab is
    // written as a space.
    EXPECT_EQ(more.size(), 7u);
    EXPECT_EQ(more[6], "(x y) Tj");
    EXPECT_TRUE(ValidPdf(r.Finish()));
}

// Setting a value equal to the current one writes nothing. So the second Tc of 2, Tw 0 and Tz 100
// are dropped, and only BT, 2 Tc and 50 Tz appear.
TEST(Text, StateOperatorsAreWrittenOnChange) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetCharacterSpacing(2);
    p.SetCharacterSpacing(2);
    p.SetWordSpacing(0);
    p.SetHorizontalScaling(100);
    p.SetHorizontalScaling(50);
    EXPECT_EQ(r.Drawn(), (Lines{"BT", "2 Tc", "50 Tz"}));
    p.GStateSave(); // a font chosen inside a saved state is chosen again after it
    p.SetActiveFont("Courier", {}, 10, 0);
    p.TextOut(0, 0, 0, "a");
    p.GStateRestore();
    p.TextOut(0, 20, 0, "b");
    Lines drawn = r.Drawn();
    // Courier is selected twice: inside the saved state, and again after the restore.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "/F8 1 Tf"), 2);
}

// Width is the sum of the glyph widths times size / 1000, scaled by the horizontal scaling
// percentage: Helvetica A and V are 667 each, so 13.34 at 10 points, 6.67 at 50% and 0 at 0%.
// Character spacing counts once per character and word spacing once per space: 16.12 + 3 + 2 =
// 21.12.
TEST(Text, WidthsMeasureWithoutLocking) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetActiveFont("Helvetica", {}, 10, 0);
    EXPECT_EQ(p.GetTextWidth(""), 0);
    EXPECT_DOUBLE_EQ(p.GetTextWidth("AV"), (667 + 667) * 10 / 1000.0);
    p.SetHorizontalScaling(50);
    EXPECT_DOUBLE_EQ(p.GetTextWidth("AV"), (667 + 667) * 10 / 1000.0 / 2);
    p.SetHorizontalScaling(0);
    EXPECT_EQ(p.GetTextWidth("AV"), 0);
    p.SetHorizontalScaling(100);
    p.SetCharacterSpacing(1);
    p.SetWordSpacing(2);
    // 3 characters counted for spacing, 1 inner space
    EXPECT_DOUBLE_EQ(p.GetTextWidth("A V"), (667 + 278 + 667) * 10 / 1000.0 + 3 + 2);
    // Measuring alone must not open a text object.
    EXPECT_FALSE(p.InProgress());
}

// In baseline mode y 100 is the baseline, at 842 - 100 = 742 in PDF space. The 20-point underline
// spans 1 to 2 points below it (0.05 S to 0.1 S). So re starts at 741 with height -1 and width
// 26.68, and mode 0 fills it.
TEST(Text, DecorationBarsFollowTheRenderingMode) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetActiveFont("Helvetica", {fsUnderline}, 20, 0);
    p.SetBaselineMode(true);
    p.TextOut(100, 100, 0, "AV");
    Lines drawn = r.Drawn();
    ASSERT_GE(drawn.size(), 3u);
    // Bar 0.05 S to 0.1 S below the baseline, as long as the text (26.68), filled.
    EXPECT_EQ(drawn[drawn.size() - 2], "100 741 26.68 -1 re");
    EXPECT_EQ(drawn.back(), "f");
    // In stroke mode 1 the strike-out bar for a single A (13.34 wide) starts at 647, 5 points
    // above the 642 baseline, with height 1. It is stroked with S.
    p.SetTextRenderingMode(1);
    p.SetActiveFont("Helvetica", {fsStrikeOut}, 20, 0);
    p.TextOut(100, 200, 0, "A");
    drawn = r.Drawn();
    EXPECT_EQ(drawn[drawn.size() - 2], "100 647 13.34 1 re");
    EXPECT_EQ(drawn.back(), "S");
    EXPECT_TRUE(ValidPdf(r.Finish()));
}

// A scheme must start a word, and matching ignores case. mailto and ftp are recognised too, with
// parentheses escaped in the written URI. Rotated text and SetAutoCreateURL(false) create no
// links.
TEST(Text, AutomaticLinks) {
    const struct {
        const char* text;
        double orientation;
        bool autoCreate;
        std::vector<std::string> uris;
    } cases[] = {
        {"see http://a.example/x now", 0, true, {"http://a.example/x"}},
        {"HTTP://UPPER.example", 0, true, {"HTTP://UPPER.example"}},
        {"xhttp://inside.example", 0, true, {}},
        {"mail mailto:me@example.org or ftp://f.example/a(b)",
         0,
         true,
         {"ftp://f.example/a\\(b\\)", "mailto:me@example.org"}},
        {"see http://a.example/x", 10, true, {}},
        {"see http://a.example/x", 0, false, {}},
    };
    for (const auto& c : cases) {
        RunningDocument r;
        r.doc.SetAutoCreateURL(c.autoCreate);
        r.page().SetActiveFont("Helvetica", {}, 10, 0);
        r.page().TextOut(20, 30, c.orientation, c.text);
        EXPECT_EQ(r.page().AnnotationCount(), int(c.uris.size())) << c.text;
        const std::string pdf = r.Finish();
        EXPECT_EQ(LinkUris(pdf), c.uris) << c.text;
        EXPECT_TRUE(ValidPdf(pdf)) << c.text;
    }
    // The link covers its word: from the text's left plus the width before it.
    RunningDocument r;
    r.page().SetActiveFont("Helvetica", {}, 10, 0);
    r.page().TextOut(20, 30, 0, "see http://a.example/x");
    const auto& link = dynamic_cast<TPDFActionAnnotation&>(r.page().Annotation(0));
    // Both edges are truncated to int: left is 20 plus the width of "see ", top is 842 - 30 = 812,
    // and bottom is 842 - int(37.28) = 805.
    const int left = int(20 + r.page().GetTextWidth("see "));
    EXPECT_EQ(link.Left, left);
    EXPECT_EQ(link.Top, 842 - 30);
    EXPECT_EQ(link.Bottom, 842 - int(30 + 7.28)); // ascent of Helvetica at 10 points
}

// SetURL orders the corners, so both calls give the same rectangle. The empty URL throws only
// after its link has been added.
TEST(Links, AnnotationsActionsAndErrors) {
    RunningDocument r;
    TPDFPage& p = r.page();
    TPDFActionAnnotation& a = p.SetURL(50, 60, 10, 20, "http://x.example/(1)\\");
    TPDFActionAnnotation& b = p.SetURL(10, 20, 50, 60, "http://y.example/");
    EXPECT_EQ((std::array{a.Left, a.Top, a.Right, a.Bottom}),
              (std::array{b.Left, b.Top, b.Right, b.Bottom}));
    EXPECT_EQ(MessageOf([&] { p.SetURL(0, 0, 5, 5, ""); }), "URL cannot be empty");
    EXPECT_EQ(p.AnnotationCount(), 3); // the link stays, with an action of an empty URI
    // CreateAction numbers the action already, so RegisterAction keeps that number; the count of 4
    // is the three link actions plus this one.
    auto& action = r.doc.CreateAction<TPDFURLAction>();
    action.SetURL("http://z.example/");
    const int number = action.ObjectNumber;
    r.doc.RegisterAction(&action);
    EXPECT_EQ(action.ObjectNumber, number);
    EXPECT_EQ(r.doc.Actions().Count(), 4);
    p.SetAction(0, 0, 10, 10, &action);
    // Watermark pages refuse URL links.
    TPDFPage& mark = r.doc.Watermarks().Add();
    EXPECT_EQ(MessageOf([&] { mark.SetURL(0, 0, 1, 1, "http://w/"); }),
              "Cannot create URL to watermark");
    const std::string pdf = r.Finish();
    const std::string bytes = ReadFile(pdf);
    EXPECT_NE(bytes.find("/S /URI /URI (http://x.example/\\(1\\)\\\\)"), std::string::npos);
    EXPECT_NE(bytes.find("/S /URI /URI ()"), std::string::npos);
    // The link rectangle flips y: 20..60 from the top becomes 782..822 on the 842-point page.
    EXPECT_NE(bytes.find("<</Type /Annot\r\n/Subtype /Link\r\n/Border []\r\n/F 0\r\n/C [1 1 0 ]\r\n"
                         "/Rect [10 782 50 822]\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("/Annots [\r\n"), std::string::npos);
    EXPECT_TRUE(ValidPdf(pdf));
    // Creating an annotation without an owning page, or an action on a document that was never
    // begun, throws with these messages.
    EXPECT_EQ(MessageOf([&] { TPDFActionAnnotation::Create(nullptr); }),
              "Annotation must have TPDFPage as owner");
    TPDFDocument idle;
    EXPECT_EQ(MessageOf([&] { idle.CreateAction<TPDFURLAction>(); }),
              "Generation PDF file not activated");
}
