#pragma once
// One page of a document being generated: its geometry, the conversion from page units
// (origin top left, y down, 1/Resolution inch) to PDF units (points, origin bottom left),
// its content stream as operator lines, the little graphics and text state the writer
// needs, the resources the content uses, and the writing of the page's objects.

#include "pdf/fonts/PDFFont.h"
#include "pdf/fonts/TextCodes.h"
#include "pdf/pdfUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace folianth {

class TPDFDocument;
class TPDFImage;
class TPDFAction;
class TPDFCustomAnnotation;
class TPDFActionAnnotation;
class TMetafile;
class TMetafileCanvas;
namespace emf {
class TEmfReader;
}

enum TPDFPageSize {
    psCustom,
    psLetter,
    psA4,
    psA3,
    psLegal,
    psB5,
    psC5,
    ps8x11,
    psB4,
    psA5,
    psFolio,
    psExecutive,
    psB4Envelope,
    psB5Envelope,
    psC6Envelope,
    psDLEnvelope,
    psMonarchEnvelope,
    psEnvelope9,
    psEnvelope10,
    psEnvelope11
};

enum TPDFPageOrientation { poPortrait, poLandscape };

class TPDFPage {
public:
    TPDFPage(TPDFDocument& document, bool isWatermark = false);
    ~TPDFPage();
    TPDFPage(const TPDFPage&) = delete;
    TPDFPage& operator=(const TPDFPage&) = delete;

    // --- geometry ---------------------------------------------------------------------
    // Portrait width and height in points of a predefined size (1..19); {0, 0} otherwise.
    static std::pair<int, int> PaperSizePoints(int size);
    void SetSize(int size); // a TPDFPageSize; values above 19 are only stored
    void SetWidth(int value);
    void SetHeight(int value);
    void SetOrientation(int orientation); // a TPDFPageOrientation; others are only stored
    void SetRotate(std::uint8_t rotation) { FRotate = rotation; }
    int Width() const;
    int Height() const;
    int Size() const { return FSize; }
    int Orientation() const { return FOrientation; }
    std::uint8_t Rotate() const { return FRotate; }
    int WidthPt() const { return FWidthPt; }
    int HeightPt() const { return FHeightPt; }
    double Factor() const { return FFactor; }

    double ToPdfX(double x);
    double ToPdfY(double y);
    double FromPdfX(double x);
    double FromPdfY(double y);

    // --- content ----------------------------------------------------------------------
    void AppendLine(std::string_view line);
    // For a writer that must put "q" in front of a path it has already built: the content's
    // length as a mark, the content written since a mark taken out of the page, and path
    // construction lines put back (the path then counts as begun). Content that turns out
    // to be more than a path goes back as it was taken, with the text state it left.
    std::size_t ContentSize() const { return FContent.size(); }
    std::string TakeContentFrom(std::size_t mark);
    void AppendPathLines(std::string_view lines);
    void PutBackContent(std::string_view taken);
    void BeginText();
    void EndText();
    void GStateSave();
    void GStateRestore();
    // Places image `imageIndex` of the document with its top-left corner at (x, y).
    void ShowImage(int imageIndex, double x, double y, double w, double h, double angle);
    // The same in PDF units, (x, y) being the lower-left corner.
    void RawShowImage(int imageIndex, double x, double y, double w, double h, double angle);
    // Places the image's unit square through the matrix [a b c d e f] (PDF units): for
    // pictures turned or mirrored as they are shown.
    void RawShowImageMatrix(int imageIndex, const std::array<double, 6>& matrix);

    // The content stream's lines so far (each without its line end).
    std::vector<std::string> ContentLines() const;
    // The content stream so far, as it will be written (lines ended by CR LF); emptied
    // when the page is saved.
    std::string_view Content() const { return FContent; }
    int GStateDepth() const { return FGStateDepth; }
    bool InText() const { return FInText; }
    bool InProgress() const { return FInProgress; }

    // --- paths, painting, style and colour (page units unless Raw) -----------------------
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rectangle(double x1, double y1, double x2, double y2);
    void RoundRect(int x1, int y1, int x2, int y2, int w, int h);
    void Ellipse(double x1, double y1, double x2, double y2);
    TExtPoint Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
    TExtPoint ArcByAngles(double x1, double y1, double x2, double y2, double beginAngle,
                          double endAngle);
    void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
             double y4);
    void ClosePath();
    void NewPath();
    void Fill();
    void EoFill();
    void Stroke();
    void FillAndStroke();
    void EoFillAndStroke();
    void Clip();
    void SetLineWidth(double width);
    void SetLineCap(std::uint8_t cap);
    void SetLineJoin(std::uint8_t join);
    void SetDash(const std::string& dash);
    void NoDash();
    void SetRGBFillColor(double r, double g, double b);
    void SetRGBStrokeColor(double r, double g, double b);
    void SetRGBColor(double r, double g, double b);
    void RawConcat(double a, double b, double c, double d, double e, double f);
    void RawTranslate(double tx, double ty);
    void RawRotate(double angle);
    void RawMoveTo(double x, double y);
    void RawLineTo(double x, double y);
    void RawCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RawRectangle(double x, double y, double w, double h);
    void RawRotatedRectangle(double x, double y, double w, double h, double angle);
    void RawEllipse(double x1, double y1, double x2, double y2);
    TExtPoint RawArc(double x1, double y1, double x2, double y2, double sx, double sy, double ex,
                     double ey);
    TExtPoint RawArcByAngles(double x1, double y1, double x2, double y2, double startAngle,
                             double endAngle);
    void RawArcSegment(bool moveFirst, double cx, double cy, double rx, double ry, double start,
                       double sweep);
    void RawArcSegments(double cx, double cy, double rx, double ry, double start, double sweep);
    void RawPie(double x1, double y1, double x2, double y2, double sx, double sy, double ex,
                double ey);
    bool PathBegun() const { return FPathBegun; }

    // --- text (single-byte, code page 1252) ---------------------------------------------
    void SetActiveFont(const std::string& fontName, TFontStyles fontStyle, double fontSize,
                       std::uint8_t fontCharset);
    void SetCharacterSpacing(double spacing);
    void RawSetCharacterSpacing(double spacing);
    void SetWordSpacing(double spacing);
    void SetHorizontalScaling(double percent);
    void SetTextRenderingMode(int mode);
    void SetBaselineMode(bool value) { FBaselineMode = value; }
    // Text with its top-left corner (or, in baseline mode, its baseline start) at (x, y),
    // turned by orientation degrees.
    void TextOut(double x, double y, double orientation, const std::string& text);
    // One advance (page units) per byte; without advances, TextOut.
    void SpacedTextOut(double x, double y, double orientation, const std::string& text,
                       const float* advances);
    // UTF-16 text: code page 1252 characters in the single-byte font, the others in its
    // Unicode (Type0) variant, switching run by run.
    void WideTextOut(double x, double y, double orientation, const char16_t* text, int len);
    // One advance (page units) per UTF-16 unit; without advances, WideTextOut.
    void SpacedWideTextOut(double x, double y, double orientation, const char16_t* text, int len,
                           const float* advances);
    // Glyph indices of the Unicode variant; no links.
    void GlyphTextOut(double x, double y, double orientation, const std::uint16_t* glyphs,
                      int count, const float* advances);
    // Width of a single-byte text in page units; does not lock the page.
    double GetTextWidth(const std::string& text);
    // Width of a UTF-16 text in page units; locks the page.
    double GetWideTextWidth(const char16_t* text, int len);
    double TextTopOffset();

    // --- links --------------------------------------------------------------------------
    TPDFActionAnnotation& SetURL(int left, int top, int right, int bottom, const std::string& url);
    TPDFActionAnnotation& SetAction(int left, int top, int right, int bottom, TPDFAction* action);
    void AddAnnotation(std::unique_ptr<TPDFCustomAnnotation> annotation);
    void DeleteAnnotations();
    int AnnotationCount() const { return int(FAnnotations.size()); }
    TPDFCustomAnnotation& Annotation(int index) const {
        return *FAnnotations.at(std::size_t(index));
    }
    TPDFDocument& Document() const { return FDoc; }

    // The page's drawing canvas: a recorded metafile of the page's size on the reference
    // device (96 pixels per inch), resized with the page. CloseCanvas converts what was
    // drawn into page content underneath everything drawn on the page directly; pages
    // without a canvas are valid and convert nothing.
    void CreateCanvas();
    void CloseCanvas();
    void FreeCanvas();
    TMetafileCanvas* Canvas() const { return FCanvas.get(); }
    TMetafile* Metafile() const { return FMetafile.get(); }
    // Converts an enhanced metafile's picture (its frame) stretched into the box with its
    // top-left corner at (x, y) and the size w x h (page units), clipped to the box, as
    // vector content in a graphics state of its own. Nothing is drawn for a metafile with
    // no usable frame.
    void DrawMetafile(const emf::TEmfReader& metafile, double x, double y, double w, double h);

    // --- writing ----------------------------------------------------------------------
    int ObjectNumber() const { return FObjectNumber; }
    bool IsWatermark() const { return FIsWatermark; }
    std::array<double, 6>& Matrix() { return FMatrix; }
    void AssignObjectNumbers();
    void Save();

private:
    void RequireNotInProgress() const;
    void SetPathBegun() { FPathBegun = true; }
    void AppendOperator(std::initializer_list<double> operands, const char* op);
    void Paint(const char* op);
    void ApplyFont(bool unicode);
    void RawSetTextMatrix(double x, double y, double angle);
    void ShowText(std::string text);
    void ShowSpacedText(std::string text, const std::vector<double>& advances);
    double RawTextWidth(const std::string& text);
    double RawWideTextWidth(const std::u16string& text);
    std::u16string ToWide(const std::string& text) const;
    void ShowWideText(std::u16string text);
    void ShowSpacedWideText(std::u16string text, const std::vector<double>& advances);
    void ShowGlyphs(const std::uint16_t* glyphs, int count, const std::vector<double>* advances);
    std::vector<double> ToEm(const float* advances, int count) const;
    void DrawTextDecoration(double width);
    std::pair<double, double> TextOrigin(double x, double y, double orientation);
    void CreateLinks(double x, double y, const std::string& text, bool spaced,
                     const std::function<double(std::size_t, std::size_t)>& widthOf);
    void SaveResources();
    void SaveContents(int objectNumber, bool asForm);
    void SavePageObject();

    TPDFDocument& FDoc;
    std::string FContent; // operator lines, each followed by CR LF
    TPDFImage& UseImage(int imageIndex);
    std::vector<TPDFImage*> FUsedImages;
    int FObjectNumber = -1;
    int FResourcesNumber = 0;
    int FContentsNumber = 0;
    double FFactor = 1;
    int FWidthPt = 595;
    int FHeightPt = 842;
    int FSize = psA4;
    int FOrientation = poPortrait;
    std::uint8_t FRotate = 0;
    bool FInProgress = false;
    bool FInText = false;
    int FGStateDepth = 0;
    double FTextX = 0, FTextY = 0, FTextAngle = 0;
    bool FUseText = false, FUseImageB = false, FUseImageC = false;
    bool FPathBegun = false;
    std::string FDash = "[] 0";
    std::vector<std::string> FDashAtSave; // FDash at each open "q"
    // FCharSpacing, FWordSpacing and FHorizScaling at each open "q"
    std::vector<std::tuple<double, double, double>> FTextStateAtSave;
    std::string FFontName = "Helvetica";
    TFontStyles FFontStyle;
    double FFontSize = 8;
    std::uint8_t FFontCharset = 0;
    bool FFontChanged = true;
    bool FFontUnicode = false;
    int FFontDepth = 0;
    TPDFFont* FCurrentFont = nullptr;
    double FHorizScaling = 100;
    double FCharSpacing = 0, FWordSpacing = 0;
    int FRenderMode = 0;
    bool FBaselineMode = false;
    std::vector<TPDFFont*> FUsedFonts;
    std::vector<std::unique_ptr<TPDFCustomAnnotation>> FAnnotations;
    bool FIsWatermark = false;
    std::array<double, 6> FMatrix = {1, 0, 0, 1, 0, 0};
    // The canvas records into the metafile: declared after it, so it goes first.
    std::unique_ptr<TMetafile> FMetafile;
    std::unique_ptr<TMetafileCanvas> FCanvas;
    void ResizeCanvas();
    void ConvertCanvas();
};

} // namespace folianth
