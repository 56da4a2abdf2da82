// Clipping and regions. A clip is always one saved graphics state of the page: opening one
// saves the state and clips, and a new clip first closes the open one, so the new clip
// replaces the old rather than narrowing it. Regions are lists of rectangles in device
// units.

#include "pdf/metafile/EMWParser.h"

#include "pdf/page/PDFPage.h"

namespace folianth {

using namespace emf;

namespace {

// A region's data: a 32-byte header whose third word is the rectangle count, then the
// rectangles.
std::vector<TRectL> ReadRegion(const TEmfRecord& r, std::uint32_t at) {
    const std::uint32_t count = r.U32(at + 8);
    r.Require(std::uint64_t(at) + 32, std::uint64_t(count) * 16);
    std::vector<TRectL> rects(count);
    for (std::uint32_t i = 0; i < count; ++i)
        rects[i] = r.Rect(at + 32 + i * 16);
    return rects;
}

// Whether every line is a path construction operator (m, l, c, v, y, re, h).
bool OnlyPathConstruction(std::string_view lines) {
    while (!lines.empty()) {
        const std::size_t end = lines.find("\r\n");
        if (end == std::string_view::npos) return false;
        const std::string_view line = lines.substr(0, end);
        const std::size_t space = line.rfind(' ');
        const std::string_view op = space == std::string_view::npos ? line : line.substr(space + 1);
        if (op != "m" && op != "l" && op != "c" && op != "v" && op != "y" && op != "re" &&
            op != "h")
            return false;
        lines.remove_prefix(end + 2);
    }
    return true;
}

} // namespace

// The clip's number goes into the device context's state, so that a RestoreDC can tell
// whether the clip it returns to is still the open one.
void TEMWParser::OpenClip() {
    FClipLineCap = FLineCap;
    FClipLineJoin = FLineJoin;
    FClipPenDash = FPenDash;
    FPage.GStateSave();
    FClipPushed = true;
    FDC.SetClip(++FClipCount);
}

// Restoring the page's state also resets line width and colours there: they are emitted
// again, and the font must be selected again before more text.
void TEMWParser::CloseClip(bool strokeColourFirst) {
    FPage.GStateRestore();
    if (strokeColourFirst) {
        EmitStrokeFromPen();
        EmitFillFromBrush(true);
        EmitLineWidth();
    } else {
        EmitLineWidth();
        EmitStrokeFromPen();
        EmitFillFromBrush(true);
    }
    // Cap, join and dash come back as they were at the "q": set again what the pen in
    // force asks for (the page itself knows its dash and writes it only when it differs).
    const int cap = FLineCap, join = FLineJoin;
    FLineCap = FClipLineCap;
    FLineJoin = FClipLineJoin;
    if (cap != FLineCap) FPage.SetLineCap(std::uint8_t(FLineCap = cap));
    if (join != FLineJoin) FPage.SetLineJoin(std::uint8_t(FLineJoin = join));
    if (FPenDash != FClipPenDash) {
        if (FPenDash.empty())
            FPage.NoDash();
        else
            FPage.SetDash(FPenDash);
    }
    FStateDirty = true;
    FClipPushed = false;
}

void TEMWParser::IntersectClipRect(const TEmfRecord& r) {
    const TRectL box = r.Rect(8);
    if (FClipPushed) CloseClip(true);
    OpenClip();
    FPage.NewPath();
    BoxPath(box);
    FClipRectValid = !WorldTurns();
    FClipRect = {MapX(box.Left, box.Top), MapY(box.Left, box.Top), MapX(box.Right, box.Bottom),
                 MapY(box.Right, box.Bottom)};
    FPage.Clip();
    FPage.NewPath();
}

// Clips to the path built since EMR_BEGINPATH, whatever the record's mode. The path's
// lines are already in the content, but "q" may not stand inside a path: they are taken
// out and written again after the "q" (and after the "Q" of a clip being replaced). When
// anything but path construction was written since the bracket began, the content stays
// as it is.
void TEMWParser::SelectClipPath() {
    std::string path = FPage.TakeContentFrom(FPathMark);
    if (!OnlyPathConstruction(path)) {
        FPage.PutBackContent(path);
        path.clear();
    }
    if (FClipPushed) CloseClip(false);
    OpenClip();
    FPage.AppendPathLines(path);
    FPage.Clip();
    FClipRectValid = false;
    FPage.NewPath();
    FInPath = false;
}

// Every mode sets the clip to the region; a record without region data only removes the
// clip. While a scaling record is in force the record is ignored.
void TEMWParser::ExtSelectClipRgn(const TEmfRecord& r) {
    if (FScaleWindow.Active || FScaleViewport.Active) return;
    const bool hasRegion = r.U32(8) != 0;
    const std::vector<TRectL> rects = hasRegion ? ReadRegion(r, 16) : std::vector<TRectL>{};
    if (FClipPushed) CloseClip(false);
    if (!hasRegion) {
        FDC.SetClip(0);
        return;
    }
    OpenClip();
    FPage.NewPath();
    FClipRectValid = false;
    RegionPath(rects);
    FPage.Clip();
    FPage.NewPath();
}

// Fills with the current fill colour; the record's brush is not used. A record without
// region data has nothing to fill.
void TEMWParser::FillRgn(const TEmfRecord& r) {
    if (r.U32(24) == 0) return;
    const std::vector<TRectL> rects = ReadRegion(r, 32);
    FPage.NewPath();
    RegionPath(rects);
    if (!FNullBrush) FPage.Fill();
    FPage.NewPath();
}

void TEMWParser::RegionPath(const std::vector<TRectL>& rects) {
    for (const TRectL& rect : rects)
        FPage.Rectangle(SizeX(rect.Left), SizeY(rect.Top), SizeX(rect.Right), SizeY(rect.Bottom));
}

} // namespace folianth
