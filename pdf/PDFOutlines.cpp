/*
 * Collects outline entries in order and, at Save, writes them as a root object followed by one
 * object per entry, linked as a flat chain. Add stores the page's object number at the time of the
 * call. Save draws every object number from the owner before it writes anything, so each entry can
 * name neighbours that are not yet written.
 */
#include "pdf/PDFOutlines.h"

#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfUtils.h"

namespace folianth {

namespace {
std::string Reference(int objectNumber) {
    return std::to_string(objectNumber) + " 0 R";
}
} // namespace

void TPDFOutlines::Add(const std::string& title, const TPDFPage& page) {
    FEntries.push_back({title, page.ObjectNumber(), 0});
}

int TPDFOutlines::Save() {
    if (FEntries.empty()) return 0;
    // All numbers are taken before the first object is written, because entry i names entries i-1
    // and i+1 in /Prev and /Next.
    const int root = FOwner.GetNextObjectNumber();
    for (Entry& e : FEntries)
        e.ObjectNumber = FOwner.GetNextObjectNumber();
    // StartObject can fill in the number it is given (the font code passes 0 to receive one), so
    // it gets a copy, and root stays intact for every entry's /Parent.
    int number = root;
    FOwner.StartObject(number);
    FOwner.WriteText("/Type /Outlines", true);
    FOwner.WriteText("/First " + Reference(FEntries.front().ObjectNumber), true);
    FOwner.WriteText("/Last " + Reference(FEntries.back().ObjectNumber), true);
    FOwner.WriteText("/Count " + std::to_string(FEntries.size()), true);
    FOwner.CloseDictionary();
    FOwner.EndObject();
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        Entry& e = FEntries[i];
        FOwner.StartObject(e.ObjectNumber);
        // The title becomes a PDF text string and is enciphered with this entry's own object key.
        // It is escaped only afterwards, because the enciphered bytes may contain parentheses or
        // backslashes.
        const std::string title = FOwner.CryptString(e.ObjectNumber, PdfTextString(e.Title));
        FOwner.WriteText("/Title (" + EscapeString(title) + ")", true);
        FOwner.WriteText("/Parent " + Reference(root), true);
        if (i > 0) FOwner.WriteText("/Prev " + Reference(FEntries[i - 1].ObjectNumber), true);
        if (i + 1 < FEntries.size())
            FOwner.WriteText("/Next " + Reference(FEntries[i + 1].ObjectNumber), true);
        // /Fit shows the whole page in the window.
        FOwner.WriteText("/Dest [" + Reference(e.PageObject) + " /Fit]", true);
        FOwner.CloseDictionary();
        FOwner.EndObject();
    }
    return root;
}

} // namespace folianth
