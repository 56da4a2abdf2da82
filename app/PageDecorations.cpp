/*
 * Draws the page decorations through the PDF page API: DrawStamp works on the document's current
 * page, so it is called as each picture's page is made, while DrawFooters walks every page already
 * in the document. TStampColours draws the stamp colours from a Mersenne Twister.
 */
#include "app/PageDecorations.h"

#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"

#include <cmath>

namespace folianth {

namespace {
// The Song typeface the footer asks for; where no such face is installed, the font
// registry answers with Helvetica.
const char* const FooterFont = "宋体";
} // namespace

TStampColours::TStampColours(std::optional<std::uint32_t> seed)
    : FRandom(seed ? *seed : std::random_device{}()) {}

void DrawStamp(TPDFDocument& doc, int pageNumber, TStampColours& colours) {
    TPDFPage& page = *doc.CurrentPage();
    page.SetActiveFont("Times", {fsBold}, 25, 0);
    page.SetTextRenderingMode(2);
    // Six draws per stamp, fill then stroke; reordering them changes a seeded run's colours.
    const double fr = colours.Next(), fg = colours.Next(), fb = colours.Next();
    page.SetRGBFillColor(fr, fg, fb);
    const double sr = colours.Next(), sg = colours.Next(), sb = colours.Next();
    page.SetRGBStrokeColor(sr, sg, sb);
    // The third argument turns the text 10 degrees per position: the third picture's stamp is
    // turned 30 degrees.
    page.TextOut(page.Width() / 2.0, 550, 10.0 * pageNumber, StampText);
}

void DrawFooters(TPDFDocument& doc) {
    TPDFURLAction& action = doc.CreateAction<TPDFURLAction>();
    action.SetURL(LinkText);
    for (int index = 1; index < doc.PageCount(); ++index) {
        TPDFPage& page = doc.GetPage(index);
        const int w = page.Width(), h = page.Height();
        page.SetLineWidth(2);
        page.SetRGBColor(0.5, 0.5, 0.5);
        page.SetTextRenderingMode(0);
        page.SetActiveFont(FooterFont, {fsBold}, 12, 0);
        // Index 1 is the second page, which shows "2".
        const std::string number = std::to_string(index + 1);
        page.TextOut(w - 5 - page.GetTextWidth(number), h - 17, 0, number);
        page.SetActiveFont(FooterFont, {fsBold, fsItalic}, 10, 0);
        page.TextOut(5, h - 15, 0, LinkText);
        page.SetAction(5, h - 15, int(std::nearbyint(page.GetTextWidth(LinkText))) + 5, h, &action);
        page.TextOut(200, h - 15, 0, ContactLine);
        page.NewPath();
        page.MoveTo(5, h - 15);
        page.LineTo(w - 5, h - 15);
        page.Stroke();
    }
}

} // namespace folianth
