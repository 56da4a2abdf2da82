#include "app/ConversionDriver.h"
#include "app/PageDecorations.h"
#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace folianth;
using namespace folianth::test;

namespace {

std::string Picture(const ScratchDir& dir, const std::string& name, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3, 230);
    WriteFile(dir.Path(name), MakeJpeg(w, h, JpegKind::RGB, rgb));
    return dir.Path(name);
}

std::string PageText(const std::string& pdf, int page) {
    const std::string p = std::to_string(page);
    // Raw order keeps the turned stamp's letters together; lines are joined.
    std::string text =
        RunCommand("pdftotext -raw -f " + p + " -l " + p + " '" + pdf + "' -").output;
    std::erase(text, '\n');
    return text;
}

TDriverOptions Seeded() {
    TDriverOptions o;
    o.AutoLaunch = false;
    o.StampSeed = 42;
    return o;
}

} // namespace

TEST(Decorations, TextsHaveTheirFixedForms) {
    EXPECT_EQ(std::string(StampText).size(), 17u);
    EXPECT_EQ(std::string(LinkText).size(), 30u);
    EXPECT_EQ(std::string(LinkText).rfind("http://", 0), 0u);
    EXPECT_EQ(std::string(ContactLine), std::string("email:") + StampText + " qq:100200300");
}

TEST(Decorations, EveryPageHasTheStampAndPagesAfterTheFirstTheFooter) {
    ScratchDir dir;
    const std::string pic = Picture(dir, "a.jpg", 300, 400);
    TSilentProgress progress;
    TConversionDriver driver(progress, Seeded());
    const std::string pdf = dir.Path("three.pdf");
    driver.WriteMergedPdfOnPaper({pic, pic, pic}, pdf, psA4, 0);
    ASSERT_TRUE(ValidPdf(pdf));
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PageText(pdf, page);
        EXPECT_NE(text.find(StampText), std::string::npos) << page;
        const bool footer = page > 1;
        EXPECT_EQ(text.find(LinkText) != std::string::npos, footer) << page << text;
        EXPECT_EQ(text.find(ContactLine) != std::string::npos, footer) << page;
        if (footer) {
            EXPECT_NE(text.find(std::to_string(page) + "http://"), std::string::npos) << text;
        }
    }
    const std::string bytes = ReadFile(pdf);
    // Page 2's footer: number at the right, link and contact line at x 5 and 200 with their
    // tops 15 units above the bottom, and the rule; the face is whatever "宋体" resolves to
    // here (its metrics place the baselines).
    const std::regex footer(
        "BT\r\n0 Tr\r\n12 0 0 12 ([0-9.]+) ([0-9.]+) Tm\r\n/(F|TT)\\d+ 1 Tf\r\n\\(2\\) Tj\r\n"
        "10 0 0 10 5 ([0-9.]+) Tm\r\n/(F|TT)\\d+ 1 Tf\r\n\\(http://www.folianth.org/about/\\) "
        "Tj\r\n"
        "10 0 0 10 200 ([0-9.]+) Tm\r\n\\(email:info@folianth.org qq:100200300\\) Tj\r\n"
        "ET\r\nn\r\n5 15 m\r\n590 15 l\r\nS\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m, footer));
    EXPECT_GT(std::stod(m[1]), 570); // the number ends 5 units from the right edge
    EXPECT_EQ(m[4], m[6]);           // link and contact share their baseline
    EXPECT_LT(std::stod(m[4]), 15);
    // The stamps turn by 10 degrees a picture.
    EXPECT_NE(bytes.find("24.6202 4.3412 -4.3412 24.6202 "), std::string::npos);
    EXPECT_NE(bytes.find("23.4923 8.5505 -8.5505 23.4923 "), std::string::npos);
    EXPECT_NE(bytes.find("21.6506 12.5 -12.5 21.6506 "), std::string::npos);
    // Links: one action for the footer's link area, one from the text's own address.
    EXPECT_NE(bytes.find("/S /URI /URI (http://www.folianth.org/about/)"), std::string::npos);
    EXPECT_NE(bytes.find("/Rect [5 0 "), std::string::npos);

    // The rule and the grey footer text where they are placed on the rendered page.
    const Raster page2 = RenderPage(pdf, 2, 72, dir);
    EXPECT_LE(GetRValue(page2.At(300, 826)), 140);
    EXPECT_GE(GetRValue(page2.At(300, 826)), 110);
    EXPECT_EQ(page2.At(300, 822), RGBColor(255, 255, 255));
    int ink = 0;
    for (int y = 828; y < 840; ++y)
        for (int x = 5; x < 140; ++x)
            ink += page2.At(x, y) != RGBColor(255, 255, 255);
    EXPECT_GT(ink, 50); // the link text under the rule
}

TEST(Decorations, SinglePageFilesGetNoFooterButTheAction) {
    ScratchDir dir;
    const std::string pic = Picture(dir, "a.jpg", 150, 100);
    TSilentProgress progress;
    TConversionDriver driver(progress, Seeded());
    driver.WriteSeparatePdfs({pic}, dir.Dir().string());
    const std::string pdf = dir.Path("a.pdf");
    ASSERT_TRUE(ValidPdf(pdf));
    const std::string bytes = ReadFile(pdf);
    EXPECT_EQ(bytes.find("/Annots"), std::string::npos);
    EXPECT_NE(bytes.find("/S /URI /URI (http://www.folianth.org/about/)"), std::string::npos);
    // The stamp starts at y 550, below the bottom of a page 100 units high: written, not seen.
    EXPECT_NE(bytes.find("(info@folianth.org) Tj"), std::string::npos);
    EXPECT_EQ(PageText(pdf, 1).find(StampText), std::string::npos);
}

TEST(Decorations, StampColoursAreSeededAndIndependent) {
    TStampColours a(7), b(7);
    std::vector<double> first;
    for (int i = 0; i < 6; ++i) {
        const double v = a.Next();
        EXPECT_EQ(v, b.Next());
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255.0 / 256);
        EXPECT_EQ(v * 256, std::floor(v * 256));
        first.push_back(v);
    }
    EXPECT_NE(std::vector<double>(first.begin(), first.begin() + 3),
              std::vector<double>(first.begin() + 3, first.end()));
}
