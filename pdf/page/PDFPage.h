#pragma once
// One page of a document being generated: its geometry, the conversion from page units
// (origin top left, y down, 1/Resolution inch) to PDF units (points, origin bottom left),
// its content stream as operator lines, the little graphics and text state the writer
// needs, the resources the content uses, and the writing of the page's objects.

#include "pdf/pdfUtils.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folianth {

class TPDFDocument;
class TPDFImage;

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
    void BeginText();
    void EndText();
    void GStateSave();
    void GStateRestore();
    // Places image `imageIndex` of the document with its top-left corner at (x, y).
    void ShowImage(int imageIndex, double x, double y, double w, double h, double angle);
    // The same in PDF units, (x, y) being the lower-left corner.
    void RawShowImage(int imageIndex, double x, double y, double w, double h, double angle);

    // The content stream's lines so far (each without its line end).
    std::vector<std::string> ContentLines() const;
    int GStateDepth() const { return FGStateDepth; }
    bool InText() const { return FInText; }
    bool InProgress() const { return FInProgress; }

    // The page's drawing canvas; pages without one are valid and convert nothing.
    void CreateCanvas() {}
    void CloseCanvas() {}

    // --- writing ----------------------------------------------------------------------
    int ObjectNumber() const { return FObjectNumber; }
    bool IsWatermark() const { return FIsWatermark; }
    std::array<double, 6>& Matrix() { return FMatrix; }
    void AssignObjectNumbers();
    void Save();

private:
    void RequireNotInProgress() const;
    void SaveResources();
    void SaveContents(int objectNumber, bool asForm);
    void SavePageObject();

    TPDFDocument& FDoc;
    std::string FContent; // operator lines, each followed by CR LF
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
    bool FIsWatermark = false;
    std::array<double, 6> FMatrix = {1, 0, 0, 1, 0, 0};
};

} // namespace folianth
