/*
 * The page builds its PDF content stream as text in FContent, one "\r\n"-ended line at a time,
 * while tracking whether a text object (BT/ET) is open and how deep the q/Q graphics-state stack
 * is. Drawing calls take coordinates in the document's resolution with y pointing down;
 * ToPdfX/ToPdfY turn them into PDF points with y pointing up, using FFactor and FHeightPt. Once a
 * conversion has run, the page counts as in progress and its size can no longer change. Save
 * closes every open state, numbers the fonts, images, annotations, resources and contents, then
 * writes the resources, the content stream (deflated and/or encrypted as the document asks) and
 * the page object. A watermark writes its content as a form XObject under the page's own object
 * number instead of as a page.
 */
#include "pdf/page/PDFPage.h"
#include "platform/Metafile.h"

#include "pdf/BufferDeflater.h"
#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/PDFImage.h"
#include "pdf/pdfResources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folianth {

using namespace pdfResources;

namespace {

struct PaperSize {
    int width, height;
};

// Portrait sizes in points, indexed by TPDFPageSize (entry 0, the custom size, unused).
constexpr PaperSize PaperSizes[] = {{0, 0},     {612, 792}, {595, 842},  {842, 1190}, {612, 1008},
                                    {516, 728}, {459, 649}, {595, 792},  {728, 1031}, {419, 595},
                                    {612, 936}, {522, 756}, {728, 1031}, {499, 708},  {323, 459},
                                    {312, 623}, {279, 540}, {279, 639},  {297, 684},  {324, 747}};

// Rounds to the nearest integer, halves to even.
int RoundEven(double v) {
    // nearbyint follows the current floating-point rounding mode, so the halves-to-even result
    // holds under the default mode: 2.5 gives 2, 3.5 gives 4.
    return int(std::nearbyint(v));
}

} // namespace

// The order matters: the size and orientation are set first, and GStateSave comes last so that its
// "q" opens level 1, the base level that GStateRestore never closes before Save.
TPDFPage::TPDFPage(TPDFDocument& document, bool isWatermark)
    : FDoc(document), FContent(document.TakeContentBuffer()), FIsWatermark(isWatermark) {
    FObjectNumber = FDoc.GetNextObjectNumber();
    // With a document resolution of 96, FFactor is 96/72 = 1.333, so an A4 width of 595 points
    // reads back from Width() as RoundEven(793.3) = 793.
    FFactor = FDoc.Resolution() / 72.0;
    SetSize(psA4);
    SetRotate(0);
    GStateSave();
}

TPDFPage::~TPDFPage() = default;

// --- geometry ----------------------------------------------------------------------------

std::pair<int, int> TPDFPage::PaperSizePoints(int size) {
    // Any size outside the table's named range, a custom one among them, gives {0, 0}.
    if (size < psLetter || size > psEnvelope11) return {0, 0};
    return {PaperSizes[size].width, PaperSizes[size].height};
}

void TPDFPage::RequireNotInProgress() const {
    if (FInProgress) throw TPDFException(SPageInProgress);
}

void TPDFPage::SetSize(int size) {
    RequireNotInProgress();
    FSize = size;
    // A size outside the table keeps the current points but is still stored in FSize;
    // SetOrientation then swaps them if needed, and the canvas is resized.
    if (size >= psLetter && size <= psEnvelope11) {
        FWidthPt = PaperSizes[size].width;
        FHeightPt = PaperSizes[size].height;
    }
    SetOrientation(FOrientation);
    ResizeCanvas();
}

void TPDFPage::SetWidth(int value) {
    RequireNotInProgress();
    // The value is in device units: with FFactor 1.333, a value of 800 gives 600 points. An
    // unchanged width returns early and leaves FSize as it was, so a named size is not turned into
    // psCustom.
    const int points = RoundEven(value / FFactor);
    if (points == FWidthPt) return;
    FWidthPt = points;
    FSize = psCustom;
    ResizeCanvas();
}

void TPDFPage::SetHeight(int value) {
    RequireNotInProgress();
    const int points = RoundEven(value / FFactor);
    if (points == FHeightPt) return;
    FHeightPt = points;
    FSize = psCustom;
    ResizeCanvas();
}

void TPDFPage::SetOrientation(int orientation) {
    RequireNotInProgress();
    FOrientation = orientation;
    // Only a mismatch swaps the sides; an orientation that is neither portrait nor landscape
    // leaves them as they are.
    if ((orientation == poPortrait && FHeightPt < FWidthPt) ||
        (orientation == poLandscape && FWidthPt < FHeightPt))
        std::swap(FWidthPt, FHeightPt);
}

int TPDFPage::Width() const {
    return RoundEven(FWidthPt * FFactor);
}
int TPDFPage::Height() const {
    return RoundEven(FHeightPt * FFactor);
}

double TPDFPage::ToPdfX(double x) {
    // Marking the page in progress stops later size changes, which would leave coordinates already
    // converted with the old height wrong.
    FInProgress = true;
    return x / FFactor;
}

double TPDFPage::ToPdfY(double y) {
    FInProgress = true;
    // The y axis is flipped: on a page 842 points high with FFactor 1, y = 100 becomes 742.
    return FHeightPt - y / FFactor;
}

double TPDFPage::FromPdfX(double x) {
    FInProgress = true;
    return x * FFactor;
}

double TPDFPage::FromPdfY(double y) {
    FInProgress = true;
    return (FHeightPt - y) * FFactor;
}

// --- content -----------------------------------------------------------------------------

void TPDFPage::AppendLine(std::string_view line) {
    FContent += line;
    FContent += "\r\n";
}

std::string TPDFPage::TakeContentFrom(std::size_t mark) {
    // A mark at or past the end takes nothing and leaves the content as it is.
    if (mark >= FContent.size()) return {};
    std::string taken = FContent.substr(mark);
    FContent.resize(mark);
    return taken;
}

// No "ET" in front: the taken content may itself have opened the text object that the page
// counts as open, and an "ET" before it would leave that object unclosed.
void TPDFPage::PutBackContent(std::string_view taken) {
    FContent += taken;
}

void TPDFPage::AppendPathLines(std::string_view lines) {
    if (lines.empty()) return;
    // Path operators may not stand inside a text object, so any open BT is closed first.
    EndText();
    FContent += lines;
    FPathBegun = true;
}

std::vector<std::string> TPDFPage::ContentLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < FContent.size()) {
        // Splits the buffer on the "\r\n" that AppendLine puts after each line.
        const std::size_t end = FContent.find("\r\n", start);
        lines.push_back(FContent.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void TPDFPage::BeginText() {
    if (FInText) return;
    AppendLine("BT");
    // BT resets the text matrix to the identity, so the tracked text position goes back to the
    // origin with it.
    FTextX = FTextY = 0;
    FInText = true;
}

void TPDFPage::EndText() {
    if (!FInText) return;
    AppendLine("ET");
    FInText = false;
}

void TPDFPage::GStateSave() {
    EndText();
    // Each "q" stores the current dash and text spacing so that the matching GStateRestore can
    // bring them back.
    ++FGStateDepth;
    FDashAtSave.push_back(FDash);
    FTextStateAtSave.push_back({FCharSpacing, FWordSpacing, FHorizScaling});
    AppendLine("q");
}

void TPDFPage::GStateRestore() {
    // Level 1 is the constructor's "q"; only Save closes it, by raising the depth to 2 first.
    if (FGStateDepth <= 1) return;
    EndText();
    AppendLine("Q");
    --FGStateDepth;
    // "Q" brings back the dash of the matching "q": remember that one, or a later SetDash
    // of the dash set inside would be skipped and the line drawn with the wrong pattern.
    if (!FDashAtSave.empty()) {
        FDash = std::move(FDashAtSave.back());
        FDashAtSave.pop_back();
    }
    // Character and word spacing and horizontal scaling come back with it too.
    if (!FTextStateAtSave.empty()) {
        std::tie(FCharSpacing, FWordSpacing, FHorizScaling) = FTextStateAtSave.back();
        FTextStateAtSave.pop_back();
    }
    // The font was selected inside the state just left: select it again before more text.
    if (FGStateDepth < FFontDepth) FFontChanged = true;
}

void TPDFPage::ShowImage(int imageIndex, double x, double y, double w, double h, double angle) {
    if (w == 0 || h == 0) return;
    const double f = FFactor;
    const double pdfX = ToPdfX(x);
    // The caller's y is the image's top edge, but PDF places an image by its lower-left corner, so
    // the height in points is subtracted.
    const double pdfY = ToPdfY(y) - h / f;
    RawShowImage(imageIndex, pdfX, pdfY, w / f, h / f, angle);
}

// The image at the index, recorded as a resource of the page.
TPDFImage& TPDFPage::UseImage(int imageIndex) {
    TPDFImages& images = FDoc.Images();
    // An index outside 0 to Count() - 1 throws before any content is written.
    if (imageIndex < 0 || imageIndex > images.Count() - 1) throw TPDFException(SOutOfRange);
    TPDFImage& image = images.Items(imageIndex);
    // 1-bit and grayscale images count as /ImageB in the ProcSet, all others as /ImageC.
    if (image.BitsPerComponent() == 1 || image.Grayscale())
        FUseImageB = true;
    else
        FUseImageC = true;
    // Each image is listed once among the page's XObjects, however often it is drawn.
    if (std::find(FUsedImages.begin(), FUsedImages.end(), &image) == FUsedImages.end())
        FUsedImages.push_back(&image);
    return image;
}

void TPDFPage::RawShowImageMatrix(int imageIndex, const std::array<double, 6>& m) {
    const TPDFImage& image = UseImage(imageIndex);
    GStateSave();
    AppendLine(FormatReal(m[0]) + " " + FormatReal(m[1]) + " " + FormatReal(m[2]) + " " +
               FormatReal(m[3]) + " " + FormatReal(m[4]) + " " + FormatReal(m[5]) + " cm");
    AppendLine("/" + image.Name() + " Do");
    GStateRestore();
}

void TPDFPage::RawShowImage(int imageIndex, double x, double y, double w, double h, double angle) {
    const TPDFImage& image = UseImage(imageIndex);
    GStateSave();
    // The three "cm" lines must come in this order: move to the lower-left corner, rotate about it
    // (counterclockwise for a positive angle), then scale the unit square in which "Do" paints an
    // image to w by h points.
    AppendLine("1 0 0 1 " + FormatReal(x) + " " + FormatReal(y) + " cm");
    // Angles within 0.001 degrees of zero write no rotation.
    if (std::fabs(angle) > 0.001) {
        const double a = angle * std::numbers::pi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        AppendLine(FormatReal(c) + " " + FormatReal(s) + " " + FormatReal(-s) + " " +
                   FormatReal(c) + " 0 0 cm");
    }
    AppendLine(FormatReal(w) + " 0 0 " + FormatReal(h) + " 0 0 cm");
    AppendLine("/" + image.Name() + " Do");
    GStateRestore();
}

// --- writing -----------------------------------------------------------------------------

void TPDFPage::AssignObjectNumbers() {
    for (TPDFFont* font : FUsedFonts)
        if (font->FObjectNumber == -1 && font->FUsed)
            font->FObjectNumber = FDoc.GetNextObjectNumber();
    // Images are written before the page so that its resources can name their objects.
    for (TPDFImage* image : FUsedImages)
        if (image->ObjectNumber() == -1) image->Save();
    for (auto& annotation : FAnnotations)
        if (annotation->ObjectNumber == -1) annotation->ObjectNumber = FDoc.GetNextObjectNumber();
}

// --- links -------------------------------------------------------------------------------

void TPDFPage::AddAnnotation(std::unique_ptr<TPDFCustomAnnotation> annotation) {
    FAnnotations.push_back(std::move(annotation));
}

void TPDFPage::DeleteAnnotations() {
    FAnnotations.clear();
}

TPDFActionAnnotation& TPDFPage::SetAction(int left, int top, int right, int bottom,
                                          TPDFAction* action) {
    // A watermark page takes no links; this check runs before any annotation is created.
    if (FIsWatermark) throw TPDFException(SCannotCreateURLToWatermark);
    TPDFActionAnnotation& link = TPDFActionAnnotation::Create(this);
    link.SetBox(left, top, right, bottom);
    link.SetAction(action);
    link.Border = "[]";
    return link;
}

TPDFActionAnnotation& TPDFPage::SetURL(int left, int top, int right, int bottom,
                                       const std::string& url) {
    if (FIsWatermark) throw TPDFException(SCannotCreateURLToWatermark);
    TPDFActionAnnotation& link = TPDFActionAnnotation::Create(this);
    link.SetBox(left, top, right, bottom);
    TPDFURLAction& action = FDoc.CreateAction<TPDFURLAction>();
    link.SetAction(&action);
    action.SetURL(url); // an empty URL is refused after the link and its action exist
    link.Border = "[]";
    return link;
}

void TPDFPage::Save() {
    // GStateRestore stops at depth 1, so this loop closes every state except the constructor's
    // base level.
    for (int depth = FGStateDepth; depth > 0; --depth)
        GStateRestore();
    AssignObjectNumbers();
    FResourcesNumber = FDoc.GetNextObjectNumber();
    // A watermark has no separate contents object; its stream is written under FObjectNumber.
    if (!FIsWatermark) FContentsNumber = FDoc.GetNextObjectNumber();
    // Raising the depth to 2 lets this one GStateRestore write the "Q" that closes the
    // constructor's "q".
    FGStateDepth = 2;
    GStateRestore();
    // The annotations are written before the resources, the contents and the page object.
    for (auto& annotation : FAnnotations)
        annotation->Save();
    SaveResources();
    if (FIsWatermark) {
        SaveContents(FObjectNumber, true);
        return;
    }
    SaveContents(FContentsNumber, false);
    SavePageObject();
}

void TPDFPage::SaveResources() {
    FDoc.StartObject(FResourcesNumber);
    FDoc.WriteText(" /ProcSet [/PDF ", false);
    if (FUseText) FDoc.WriteText("/Text ", false);
    if (FUseImageB) FDoc.WriteText("/ImageB ", false);
    if (FUseImageC) FDoc.WriteText("/ImageC ", false);
    FDoc.WriteText("]", true);
    if (!FUsedFonts.empty()) {
        FDoc.WriteText("/Font <<", true);
        for (const TPDFFont* font : FUsedFonts)
            FDoc.WriteText("/" + font->FAlias + " " + std::to_string(font->FObjectNumber) + " 0 R",
                           true);
        FDoc.WriteText(">>", true);
    }
    if (!FUsedImages.empty()) {
        FDoc.WriteText(" /XObject <<", true);
        for (const TPDFImage* image : FUsedImages)
            FDoc.WriteText(
                "/" + image->Name() + " " + std::to_string(image->ObjectNumber()) + " 0 R", true);
        FDoc.WriteText(">>", true);
    }
    FDoc.CloseDictionary();
    FDoc.EndObject();
}

// Writes the content stream as object `objectNumber`; a watermark writes it as a form
// XObject, whose dictionary comes first.
void TPDFPage::SaveContents(int objectNumber, bool asForm) {
    FDoc.StartObject(objectNumber);
    if (asForm) {
        FDoc.WriteText("/Type /XObject", true);
        FDoc.WriteText("/Subtype /Form", true);
        FDoc.WriteText("/Resources " + std::to_string(FResourcesNumber) + " 0 R", true);
        std::string matrix = "/Matrix [";
        for (std::size_t i = 0; i < FMatrix.size(); ++i)
            matrix += (i ? " " : "") + FormatReal(FMatrix[i]);
        FDoc.WriteText(matrix + " ]", true);
        FDoc.WriteText(
            "/BBox [0 0 " + std::to_string(FWidthPt) + " " + std::to_string(FHeightPt) + "]", true);
    }
    if (FDoc.Compression() == ctFlate) {
        const std::span<std::uint8_t> data = FDoc.ContentDeflater().Compress(
            {reinterpret_cast<const std::uint8_t*>(FContent.data()), FContent.size()});
        FDoc.WriteText("/Length " + std::to_string(data.size()), true);
        FDoc.WriteText("/Filter /FlateDecode", true);
        FDoc.CloseDictionary();
        FDoc.StartStream();
        FDoc.CryptBytes(objectNumber, data);
        FDoc.WriteBytes(data);
    } else {
        FDoc.WriteText("/Length " + std::to_string(FContent.size()), true);
        FDoc.CloseDictionary();
        FDoc.StartStream();
        if (FDoc.ProtectionEnabled())
            FDoc.WriteText(FDoc.CryptString(objectNumber, FContent), false);
        else
            FDoc.WriteText(FContent, false);
    }
    // The stream data ends with a line break before "endstream" is written.
    FDoc.WriteText("", true);
    FDoc.EndStream();
    FDoc.EndObject();
    // The buffer goes back to the document for reuse, and FContent starts empty again.
    FDoc.ReturnContentBuffer(std::move(FContent));
    FContent = {};
}

void TPDFPage::SavePageObject() {
    FDoc.StartObject(FObjectNumber);
    FDoc.WriteText("/Type /Page", true);
    FDoc.WriteText("/Parent " + std::to_string(FDoc.PagesObjectNumber()) + " 0 R", true);
    FDoc.WriteText("/Resources " + std::to_string(FResourcesNumber) + " 0 R", true);
    FDoc.WriteText("/Contents [" + std::to_string(FContentsNumber) + " 0 R]", true);
    FDoc.WriteText(
        "/MediaBox [0 0 " + std::to_string(FWidthPt) + " " + std::to_string(FHeightPt) + "]", true);
    static const char* const rotations[] = {"/Rotate 90", "/Rotate 180", "/Rotate 270"};
    // FRotate 1 to 3 writes 90, 180 or 270 degrees; any other value writes no /Rotate entry.
    if (FRotate >= 1 && FRotate <= 3) FDoc.WriteText(rotations[FRotate - 1], true);
    if (!FAnnotations.empty()) {
        FDoc.WriteText("/Annots [", true);
        for (const auto& annotation : FAnnotations)
            FDoc.WriteText(std::to_string(annotation->ObjectNumber) + " 0 R", true);
        FDoc.WriteText("]", true);
    }
    FDoc.CloseDictionary();
    FDoc.EndObject();
}

} // namespace folianth
