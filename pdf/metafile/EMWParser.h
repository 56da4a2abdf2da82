#pragma once
// Plays an enhanced metafile onto a page: every record becomes page operations (paths,
// colours, line styles, clipping), so that what was drawn on the page's canvas ends up as
// vector content. The converter keeps a mirror of the device context's state (TMirrorDC)
// to ask for state back after a RestoreDC, and emits to the page only what changes.
//
// One converter serves one conversion: construct it for the page, LoadMetafile,
// GetMetafileSize, then Execute once. An error in one record costs only that record's
// output; the conversion goes on with the next record.

#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/MirrorDC.h"
#include "pdf/pdfUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace folianth {

class TPDFPage;
struct TDib;
namespace emf {
struct TDibRef;  // where a bitmap record keeps its DIB
struct TPicture; // a bitmap record's pixels on their way to the document
struct TPlaced;  // a bitmap record's picture, raster operation and place
} // namespace emf

// A page value held within what PDF readers can hold.
double Bounded(double value);

class TEMWParser {
public:
    explicit TEMWParser(TPDFPage& page);
    ~TEMWParser();
    TEMWParser(const TEMWParser&) = delete;
    TEMWParser& operator=(const TEMWParser&) = delete;

    // The metafile to convert; the reader (and the data under it) must outlive Execute.
    void LoadMetafile(const emf::TEmfReader& metafile);
    // The metafile's bytes, kept by the converter. Raises EInvalidGraphic when they are
    // not an enhanced metafile.
    void LoadMetafile(std::vector<std::uint8_t> bytes);

    // The drawing's extent in page units: the header's bounds (right, bottom) scaled to
    // the page, plus one. The page converts only when both are at least 1.
    emf::TPointL GetMetafileSize() const;

    // Converts every record into page operations.
    void Execute();

    // Records seen by the last Execute, the header and EMR_EOF included.
    std::size_t RecordCount() const { return FRecordCount; }

private:
    struct TScaling {
        bool Active = false;
        std::int32_t XNum = 1, XDenom = 1, YNum = 1, YDenom = 1;
    };

    // --- frame (EMWParser.cpp) ----------------------------------------------------------
    const emf::TEmfReader& Metafile() const;
    void ResetState();
    void PlayRecord(const emf::TEmfRecord& record);
    void Dispatch(const emf::TEmfRecord& record);
    void SetTextMode(bool on);

    // Coordinate mapping: logical units to page units.
    double ViewX(double x) const;
    double ViewY(double y) const;
    double MapX(double x, double y) const;
    double MapY(double x, double y) const;
    TExtPoint Map(const emf::TPointL& p) const;
    double SizeX(double v) const;
    double SizeY(double v) const;
    double XSizeScale() const;
    double YSizeScale() const;
    double WorldLineScale() const;

    // Colours.
    static TColorRef ResolvePalette(TColorRef colour);
    void EmitFill(TColorRef colour);
    void EmitFillFromBrush(bool force);
    void EmitStrokeFromPen();
    void EmitLineWidth();

    // --- state records (EmfStateRecords.cpp) --------------------------------------------
    void SetMapMode(const emf::TEmfRecord& r);
    void SetWindowExtEx(const emf::TEmfRecord& r);
    void SetWindowOrgEx(const emf::TEmfRecord& r);
    void SetViewportExtEx(const emf::TEmfRecord& r);
    void SetViewportOrgEx(const emf::TEmfRecord& r);
    void ScaleWindowExtEx(const emf::TEmfRecord& r);
    void ScaleViewportExtEx(const emf::TEmfRecord& r);
    void SetWorldTransform(const emf::TEmfRecord& r);
    void ModifyWorldTransform(const emf::TEmfRecord& r);
    void TakeWorldTransform();
    void SaveDC(const emf::TEmfRecord& r);
    void RestoreDC(const emf::TEmfRecord& r);
    void SetBkMode(const emf::TEmfRecord& r);
    void SetBkColor(const emf::TEmfRecord& r);
    void SetTextColor(const emf::TEmfRecord& r);
    void SetPolyFillMode(const emf::TEmfRecord& r);
    void SetStretchBltMode(const emf::TEmfRecord& r);
    void SetArcDirection(const emf::TEmfRecord& r);
    void SetTextAlign(const emf::TEmfRecord& r);
    void TakeTextAlign(std::uint32_t flags);

    // --- object table (EmfObjectRecords.cpp) ----------------------------------------------
    void CreatePen(const emf::TEmfRecord& r);
    void ExtCreatePen(const emf::TEmfRecord& r);
    void CreateBrushIndirect(const emf::TEmfRecord& r);
    void ExtCreateFontIndirectW(const emf::TEmfRecord& r);
    void DeleteObject(const emf::TEmfRecord& r);
    void SelectObject(const emf::TEmfRecord& r);
    void SelectStockObject(std::uint32_t stock);
    void TakePen(const emf::TLogPen& pen);
    std::string PenDash(const emf::TLogPen& pen, std::uint32_t style, double width) const;
    void TakeCapAndJoin(const emf::TLogPen& pen);
    void TakeBrush(const emf::TLogBrush& brush);
    void TakeFont(const TLogFont& font);
    bool FontLooksDifferent(const TLogFont& font) const;

    // --- drawing records (EmfDrawing.cpp) -------------------------------------------------
    void PaintStroke();
    void PaintClosed();
    void PaintShape();
    void MoveToEx(const emf::TEmfRecord& r);
    void LineTo(const emf::TEmfRecord& r);
    void MoveAndLines(const std::vector<emf::TPointL>& points);
    void Lines(const std::vector<emf::TPointL>& points, std::size_t from);
    void Curve(const emf::TPointL& c1, const emf::TPointL& c2, const emf::TPointL& to);
    bool WorldTurns() const;
    void BoxPath(const emf::TRectL& box);
    void Polyline(const emf::TEmfRecord& r, bool small);
    void PolylineTo(const emf::TEmfRecord& r, bool small);
    void PolyPolyline(const emf::TEmfRecord& r, bool small);
    void Polygon(const emf::TEmfRecord& r, bool small);
    void PolyPolygon(const emf::TEmfRecord& r, bool small);
    void PolyBezier(const emf::TEmfRecord& r, bool small);
    void PolyBezierTo(const emf::TEmfRecord& r, bool small);
    void PolyDraw(const emf::TEmfRecord& r, bool small);
    void Rectangle(const emf::TEmfRecord& r);
    void Ellipse(const emf::TEmfRecord& r);
    void RoundRect(const emf::TEmfRecord& r);
    TExtPoint ArcOf(const emf::TRectL& box, emf::TPointL start, emf::TPointL end);
    void Arc(const emf::TEmfRecord& r);
    void Chord(const emf::TEmfRecord& r);
    void Pie(const emf::TEmfRecord& r);
    void AngleArc(const emf::TEmfRecord& r);
    void ArcTo(const emf::TEmfRecord& r);
    void SetPixelV(const emf::TEmfRecord& r);

    // --- path bracket (EmfPaths.cpp) ------------------------------------------------------
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokeAndFillPath();
    void StrokePath();

    // --- clipping and regions (EmfClipping.cpp) -----------------------------------------
    void OpenClip();
    void CloseClip(bool strokeColourFirst);
    void IntersectClipRect(const emf::TEmfRecord& r);
    void SelectClipPath();
    void ExtSelectClipRgn(const emf::TEmfRecord& r);
    void FillRgn(const emf::TEmfRecord& r);
    void RegionPath(const std::vector<emf::TRectL>& rects);

    // --- text records (EmfText.cpp) -------------------------------------------------------
    friend class TEmfTextOut;
    struct TTextState;
    struct TTextStateDeleter {
        void operator()(TTextState* state) const;
    };
    std::unique_ptr<TTextState, TTextStateDeleter> FText;
    // --- bitmap records (EmfBitmaps.cpp) ------------------------------------------------
    void BitBlt(const emf::TEmfRecord& r);
    void StretchBlt(const emf::TEmfRecord& r);
    void SetDIBitsToDevice(const emf::TEmfRecord& r);
    void StretchDIBits(const emf::TEmfRecord& r);
    void AlphaBlend(const emf::TEmfRecord& r);
    void TransparentBlt(const emf::TEmfRecord& r);
    TDib ReadRecordDib(const emf::TEmfRecord& r, const emf::TDibRef& dib, std::uint32_t usage,
                       bool keepAlpha, std::uint32_t firstRow = 0,
                       std::uint32_t rowCount = UINT32_MAX) const;
    std::optional<emf::TPlaced> ReadPlaced(const emf::TEmfRecord& r) const;
    void DrawPlaced(const emf::TEmfRecord& r, emf::TPlaced& placed);
    bool DrawMaskedPair(const emf::TEmfRecord& r, emf::TPlaced& mask);
    void Operate(emf::TPicture& picture, std::uint32_t rop) const;
    void MaskPicture(const emf::TEmfRecord& r, emf::TPicture& picture, std::uint32_t rop) const;
    int AddPicture(emf::TPicture& picture);
    void ShowPicture(emf::TPicture& picture, const emf::TRectL& bounds, bool inclusive,
                     const emf::TPointL& dest, const emf::TPointL& size);
    void ShowTurned(emf::TPicture& picture, const emf::TPointL& dest, const emf::TPointL& size);
    void PatternFill(const emf::TPointL& dest, const emf::TPointL& size, std::uint32_t rop);

    TPDFPage& FPage;
    const emf::TEmfReader* FEmf = nullptr;
    std::vector<std::uint8_t> FOwnedBytes;
    std::unique_ptr<emf::TEmfReader> FOwnedReader;
    emf::TMirrorDC FDC;

    // Page units per pixel of the reference device.
    double FXScale, FYScale;

    std::uint32_t FMapMode;
    emf::TOrigin FWindowOrg, FViewportOrg;
    emf::TExtent FWindowExt, FViewportExt;
    TScaling FScaleWindow, FScaleViewport;
    // The world transform; its translation already in page units.
    double FWorldM11, FWorldM12, FWorldM21, FWorldM22, FWorldDX, FWorldDY;
    emf::TPointL FCurrentPos;
    bool FAlternateFill, FBkOpaque;
    TColorRef FTextColor, FBkColor, FPenColor, FBrushColor;
    std::uint32_t FPenStyle;
    double FPenWidth;     // device units
    std::string FPenDash; // the pen's dash as written, empty for none
    // The page's line cap and join as this conversion last set them, and as they were when
    // the open clip's "q" was written (its "Q" brings those back).
    int FLineCap = 1, FLineJoin = 0;
    int FClipLineCap = 1, FClipLineJoin = 0;
    std::string FClipPenDash;
    TLogFont FFont;
    int FTextVAlign, FTextHAlign; // 0 top/left, 1 baseline/centre, 2 bottom/right
    bool FUpdateCP;
    bool FClipPushed, FClipRectValid;
    std::uint32_t FClipCount;        // clips opened so far; the number of the last
    std::array<double, 4> FClipRect; // page units
    bool FArcCCW;
    TColorRef FLastFillColor;
    bool FInText, FInPath, FNullBrush;
    // Where the page's content stood when the path bracket began: a clip to the path moves
    // the path's lines behind the "q" that opens the clip.
    std::size_t FPathMark = 0;
    std::size_t FRecordCount = 0;
    // The colour record of a mask and colour pair, drawn with its mask: it is not played.
    const std::uint8_t* FPairedRecord = nullptr;
    bool FStateDirty;
};

} // namespace folianth
