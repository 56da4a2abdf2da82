/*
 * Holds URI actions, the registry that owns every action of a document, and link annotations. Each
 * action points back to its document, which numbers it, and writes itself as one object. A link
 * annotation turns a box in page units into points through its page. When saved, it refers to its
 * action by object number, so actions must be numbered before pages are written.
 */
#include "pdf/PDFActions.h"

#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfUtils.h"

#include <cmath>

namespace folianth {

void TPDFURLAction::SetURL(const std::string& url) {
    if (url.empty()) throw TPDFException("URL cannot be empty");
    FURL = url;
}

void TPDFURLAction::Save() {
    Owner->StartObject(ObjectNumber);
    // The URL is encrypted with the action's own object number and then escaped as a literal
    // string.
    Owner->WriteText("/S /URI /URI (" + EscapeString(Owner->CryptString(ObjectNumber, FURL)) + ")",
                     true);
    Owner->CloseDictionary();
    Owner->EndObject();
}

int TPDFActions::Add(std::unique_ptr<TPDFAction> action) {
    // The document is set as the owner before the action is stored, so Save can write through it.
    action->Owner = &FOwner;
    FActions.push_back(std::move(action));
    // The returned index is the new action's position, the last one.
    return Count() - 1;
}

int TPDFActions::IndexOf(const TPDFAction* action) const {
    // This is a search by identity, and -1 means the action is not in the registry.
    for (std::size_t i = 0; i < FActions.size(); ++i)
        if (FActions[i].get() == action) return int(i);
    return -1;
}

TPDFCustomAnnotation::TPDFCustomAnnotation(TPDFPage* page) : Page(page) {}

void TPDFCustomAnnotation::SetBox(int left, int top, int right, int bottom) {
    // Once the corners are normalized, each one is converted through the page from page units to
    // points and rounded to the nearest integer.
    NormalizeRect(left, top, right, bottom);
    Left = int(std::nearbyint(Page->ToPdfX(left)));
    Top = int(std::nearbyint(Page->ToPdfY(top)));
    Bottom = int(std::nearbyint(Page->ToPdfY(bottom)));
    Right = int(std::nearbyint(Page->ToPdfX(right)));
}

TPDFActionAnnotation& TPDFActionAnnotation::Create(TPDFPage* page) {
    if (!page) throw TPDFException("Annotation must have TPDFPage as owner");
    auto annotation = std::make_unique<TPDFActionAnnotation>(page);
    // The object number is taken when the annotation is created, not when it is saved.
    annotation->ObjectNumber = page->Document().GetNextObjectNumber();
    TPDFActionAnnotation& result = *annotation;
    page->AddAnnotation(std::move(annotation));
    return result;
}

void TPDFActionAnnotation::SetAction(TPDFAction* action) {
    // Registering raises when the document is idle or the action is not in its registry; the link
    // is set only after it succeeds.
    Page->Document().RegisterAction(action);
    FAction = action;
}

void TPDFActionAnnotation::Save() {
    TPDFDocument& doc = Page->Document();
    doc.StartObject(ObjectNumber);
    doc.WriteText("/Type /Annot", true);
    doc.WriteText("/Subtype /Link", true);
    doc.WriteText("/Border " + Border, true);
    // Only the low seven flag bits are written.
    doc.WriteText("/F " + std::to_string(Flags & 0x7F), true);
    // Each colour channel is scaled from 0–255 to 0–1, so a channel of 255 gives 1.
    doc.WriteText("/C [" + FormatReal(GetRValue(Color) / 255.0) + " " +
                      FormatReal(GetGValue(Color) / 255.0) + " " +
                      FormatReal(GetBValue(Color) / 255.0) + " ]",
                  true);
    // A PDF rectangle lists left, bottom, right and top, in that order.
    doc.WriteText("/Rect [" + std::to_string(Left) + " " + std::to_string(Bottom) + " " +
                      std::to_string(Right) + " " + std::to_string(Top) + "]",
                  true);
    doc.WriteText("/A " + std::to_string(FAction ? FAction->ObjectNumber : 0) + " 0 R", true);
    doc.CloseDictionary();
    doc.EndObject();
}

} // namespace folianth
