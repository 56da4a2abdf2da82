// Records that only change state: the mapping, the world transform, saved states, and the
// text, background and fill settings. Each goes to the mirror device context as well, so
// that a later RestoreDC can read the state back from there.

#include "pdf/metafile/EMWParser.h"

#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"

namespace folianth {

using namespace emf;

namespace {
TXForm ReadXForm(const TEmfRecord& r, std::uint32_t offset) {
    return {r.F32(offset),      r.F32(offset + 4),  r.F32(offset + 8),
            r.F32(offset + 12), r.F32(offset + 16), r.F32(offset + 20)};
}
} // namespace

void TEMWParser::SetMapMode(const TEmfRecord& r) {
    FMapMode = r.U32(8);
    FDC.SetMapMode(FMapMode);
    FStateDirty = true;
}

// An extent of 0 is refused, as the system refuses it: it would map every point to
// infinity.
void TEMWParser::SetWindowExtEx(const TEmfRecord& r) {
    const TExtent extent{r.I32(8), r.I32(12)};
    if (extent.X == 0 || extent.Y == 0) return;
    FWindowExt = extent;
    FDC.SetWindowExt(extent.X, extent.Y);
}

void TEMWParser::SetViewportExtEx(const TEmfRecord& r) {
    const TExtent extent{r.I32(8), r.I32(12)};
    if (extent.X == 0 || extent.Y == 0) return;
    FViewportExt = extent;
    FDC.SetViewportExt(extent.X, extent.Y);
}

void TEMWParser::SetWindowOrgEx(const TEmfRecord& r) {
    FWindowOrg = {r.I32(8), r.I32(12)};
    FDC.SetWindowOrg(FWindowOrg.X, FWindowOrg.Y);
}

void TEMWParser::SetViewportOrgEx(const TEmfRecord& r) {
    FViewportOrg = {r.I32(8), r.I32(12)};
    FDC.SetViewportOrg(FViewportOrg.X, FViewportOrg.Y);
}

namespace {
// The factors of a scaling record; nothing for a factor of 0, which the system refuses.
std::optional<std::array<std::int32_t, 4>> ScalingFactors(const TEmfRecord& r) {
    const std::array<std::int32_t, 4> f{r.I32(8), r.I32(12), r.I32(16), r.I32(20)};
    for (std::int32_t v : f)
        if (v == 0) return std::nullopt;
    return f;
}
} // namespace

// Each scaling record replaces the factors of the one before; they do not accumulate.
void TEMWParser::ScaleWindowExtEx(const TEmfRecord& r) {
    const auto f = ScalingFactors(r);
    if (!f) return;
    FScaleWindow = {true, (*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    FDC.ScaleWindowExt((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
}

void TEMWParser::ScaleViewportExtEx(const TEmfRecord& r) {
    const auto f = ScalingFactors(r);
    if (!f) return;
    FScaleViewport = {true, (*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    FDC.ScaleViewportExt((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
}

void TEMWParser::SetWorldTransform(const TEmfRecord& r) {
    FDC.SetWorldTransform(ReadXForm(r, 8));
    TakeWorldTransform();
}

void TEMWParser::ModifyWorldTransform(const TEmfRecord& r) {
    const TXForm xform = ReadXForm(r, 8);
    if (FDC.ModifyWorldTransform(xform, r.U32(32))) TakeWorldTransform();
}

void TEMWParser::TakeWorldTransform() {
    const TXForm& w = FDC.World();
    FWorldM11 = w.M11;
    FWorldM12 = w.M12;
    FWorldM21 = w.M21;
    FWorldM22 = w.M22;
    FWorldDX = w.Dx * FXScale;
    FWorldDY = w.Dy * FYScale;
}

void TEMWParser::SaveDC(const TEmfRecord&) {
    FDC.SaveDC();
}

void TEMWParser::RestoreDC(const TEmfRecord& r) {
    const std::uint32_t clipBefore = FDC.State().Clip;
    FDC.RestoreDC(r.I32(8));
    // A clip opened before the state was saved is still in force after the restore: only a
    // clip opened since is closed.
    if (FClipPushed && FDC.State().Clip != clipBefore) {
        if (FInText) SetTextMode(false);
        // The restore resets line width and colours in the page's graphics state too: they
        // are emitted again, so that what follows is compared against the page's real state.
        CloseClip(false);
    }
    TakeWorldTransform();

    const TDCState& s = FDC.State();
    FMapMode = FDC.MapMode();
    FBkOpaque = s.BkMode != TRANSPARENT;
    FTextColor = s.TextColor;
    if (FInText) EmitFill(FTextColor);
    FBkColor = s.BkColor;
    FAlternateFill = s.PolyFillMode == ALTERNATE;
    FViewportExt = FDC.ViewportExt();
    FWindowExt = FDC.WindowExt();
    FViewportOrg = FDC.ViewportOrg();
    FWindowOrg = FDC.WindowOrg();

    TakePen(s.Pen);
    TakeBrush(s.Brush);
    if (FontLooksDifferent(s.Font)) {
        FFont = s.Font;
        FStateDirty = true;
    }
    TakeTextAlign(s.TextAlign);
    FArcCCW = s.ArcDirection != AD_CLOCKWISE;
}

void TEMWParser::SetBkMode(const TEmfRecord& r) {
    const std::uint32_t mode = r.U32(8);
    FBkOpaque = mode != TRANSPARENT;
    FDC.SetBkMode(mode);
}

void TEMWParser::SetBkColor(const TEmfRecord& r) {
    FBkColor = r.U32(8);
    FDC.SetBkColor(FBkColor);
}

void TEMWParser::SetTextColor(const TEmfRecord& r) {
    FTextColor = r.U32(8);
    FDC.SetTextColor(FTextColor);
    if (FInText) EmitFill(FTextColor);
}

void TEMWParser::SetPolyFillMode(const TEmfRecord& r) {
    const std::uint32_t mode = r.U32(8);
    FAlternateFill = mode == ALTERNATE;
    FDC.SetPolyFillMode(mode);
}

void TEMWParser::SetStretchBltMode(const TEmfRecord& r) {
    FDC.SetStretchBltMode(r.U32(8));
}

void TEMWParser::SetArcDirection(const TEmfRecord& r) {
    const std::uint32_t direction = r.U32(8);
    FArcCCW = direction == AD_COUNTERCLOCKWISE;
    FDC.SetArcDirection(direction);
}

void TEMWParser::SetTextAlign(const TEmfRecord& r) {
    const std::uint32_t flags = r.U32(8);
    FDC.SetTextAlign(flags);
    TakeTextAlign(flags);
}

// Combinations of the bits that name no alignment leave the alignment as it was.
void TEMWParser::TakeTextAlign(std::uint32_t flags) {
    switch (flags & (TA_RIGHT | TA_CENTER)) {
    case TA_LEFT:
        FTextHAlign = 0;
        break;
    case TA_RIGHT:
        FTextHAlign = 2;
        break;
    case TA_CENTER:
        FTextHAlign = 1;
        break;
    }
    switch (flags & TA_BASELINE) {
    case TA_TOP:
        FTextVAlign = 0;
        break;
    case TA_BOTTOM:
        FTextVAlign = 2;
        break;
    case TA_BASELINE:
        FTextVAlign = 1;
        break;
    }
    FUpdateCP = (flags & TA_UPDATECP) != 0;
}

} // namespace folianth
