/*
 * Maps logical coordinates to device pixels the way a Windows device context does, and collects
 * device-pixel bounding boxes. TDeviceMapping keeps the map mode, origins, extents and world
 * transform; each setter checks its input before touching a field, so a call that throws leaves
 * the state unchanged. ToDevice applies the world transform, subtracts the window origin, scales
 * by the viewport-to-window ratio and adds the viewport origin. TDeviceBox keeps the minimum and
 * maximum of the points added and rounds them only when read.
 */
#include "platform/EmfMapping.h"

#include "platform/EmfFormat.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folianth::emf {

namespace {

// Window and viewport extents of a fixed map mode on a 96 pixels-per-inch device: one
// logical unit is `unitsPerInch`-th of an inch, and y grows upwards.
struct TFixedExtents {
    std::int32_t Window, Viewport;
};

TFixedExtents FixedExtents(std::uint32_t mode) {
    switch (mode) {
    case MM_LOMETRIC:
    case MM_ISOTROPIC: // starts as MM_LOMETRIC, as the system sets it up
        return {254, 96};
    case MM_HIMETRIC:
        return {2540, 96};
    case MM_LOENGLISH:
        return {100, 96};
    case MM_HIENGLISH:
        return {1000, 96};
    case MM_TWIPS:
        return {1440, 96};
    default:
        return {1, 1};
    }
}

// Multiplies in 64 bits so extent × num cannot overflow before the division, which truncates
// toward zero. A zero result is refused like a zero extent in SetExtents: extent 3 scaled by 1/4
// gives 0 and throws.
std::int32_t ScaledExtent(std::int32_t extent, std::int32_t num, std::int32_t denom) {
    const std::int64_t scaled = std::int64_t(extent) * num / denom;
    if (scaled == 0 || scaled > std::numeric_limits<std::int32_t>::max() ||
        scaled < std::numeric_limits<std::int32_t>::min())
        throw Exception("Scaled extent out of range");
    return std::int32_t(scaled);
}

// Clamps to the int32 range before rounding, so a huge device coordinate becomes ±2147483647
// instead of overflowing the conversion.
std::int32_t Rounded(double value) {
    const double limit = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::lround(std::clamp(value, -limit, limit)));
}

} // namespace

// Row-vector order: a point goes through `a`, then `b`; the result's translation is a's
// translation carried through b's linear part, plus b's own.
TXForm Combine(const TXForm& a, const TXForm& b) {
    return {a.M11 * b.M11 + a.M12 * b.M21,      a.M11 * b.M12 + a.M12 * b.M22,
            a.M21 * b.M11 + a.M22 * b.M21,      a.M21 * b.M12 + a.M22 * b.M22,
            a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, a.Dx * b.M12 + a.Dy * b.M22 + b.Dy};
}

void TDeviceMapping::SetMapMode(std::uint32_t mode) {
    // Checked before FMapMode changes, so an unknown mode leaves the whole state as it was.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        throw Exception("Unknown map mode " + std::to_string(mode));
    FMapMode = mode;
    // The anisotropic mode keeps the extents in force; every other mode sets its own.
    if (mode == MM_ANISOTROPIC) return;
    const TFixedExtents fixed = FixedExtents(mode);
    FWindowExtX = FWindowExtY = fixed.Window;
    FViewportExtX = fixed.Viewport;
    // A negative y viewport extent flips the axis, so in the fixed modes y grows upwards on the
    // device; MM_TEXT keeps y growing downwards.
    FViewportExtY = mode == MM_TEXT ? fixed.Viewport : -fixed.Viewport;
}

void TDeviceMapping::SetWindowOrg(std::int32_t x, std::int32_t y) {
    FWindowOrgX = x;
    FWindowOrgY = y;
}

void TDeviceMapping::SetViewportOrg(std::int32_t x, std::int32_t y) {
    FViewportOrgX = x;
    FViewportOrgY = y;
}

bool TDeviceMapping::ExtentsChangeable() const {
    return FMapMode == MM_ISOTROPIC || FMapMode == MM_ANISOTROPIC;
}

void TDeviceMapping::SetExtents(std::int32_t& extentX, std::int32_t& extentY, std::int32_t x,
                                std::int32_t y) {
    // The zero check comes before the mode check, so zero extents throw even where the call would
    // otherwise do nothing.
    if (x == 0 || y == 0) throw Exception("Extents must not be zero");
    if (!ExtentsChangeable()) return;
    extentX = x;
    extentY = y;
}

void TDeviceMapping::ScaleExtents(std::int32_t& extentX, std::int32_t& extentY, std::int32_t xNum,
                                  std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) {
    if (xNum == 0 || xDenom == 0 || yNum == 0 || yDenom == 0)
        throw Exception("Extents cannot be scaled by zero or by a zero denominator");
    if (!ExtentsChangeable()) return;
    // Both results are computed before either is stored, so a y that throws leaves x unscaled as
    // well.
    const std::int32_t x = ScaledExtent(extentX, xNum, xDenom);
    const std::int32_t y = ScaledExtent(extentY, yNum, yDenom);
    extentX = x;
    extentY = y;
}

void TDeviceMapping::SetWindowExt(std::int32_t x, std::int32_t y) {
    SetExtents(FWindowExtX, FWindowExtY, x, y);
}

void TDeviceMapping::SetViewportExt(std::int32_t x, std::int32_t y) {
    SetExtents(FViewportExtX, FViewportExtY, x, y);
}

void TDeviceMapping::ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                                    std::int32_t yDenom) {
    ScaleExtents(FWindowExtX, FWindowExtY, xNum, xDenom, yNum, yDenom);
}

void TDeviceMapping::ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                                      std::int32_t yDenom) {
    ScaleExtents(FViewportExtX, FViewportExtY, xNum, xDenom, yNum, yDenom);
}

void TDeviceMapping::SetWorldTransform(const TXForm& xform) {
    // A finite, non-zero determinant means the linear part can be inverted; an infinite or NaN
    // coefficient makes the determinant non-finite.
    const double determinant = xform.M11 * xform.M22 - xform.M12 * xform.M21;
    if (!std::isfinite(determinant) || determinant == 0 || !std::isfinite(xform.Dx) ||
        !std::isfinite(xform.Dy))
        throw Exception("World transform cannot be inverted");
    FWorld = xform;
}

void TDeviceMapping::ModifyWorldTransform(const TXForm& xform, std::uint32_t mode) {
    switch (mode) {
    case MWT_IDENTITY:
        FWorld = TXForm();
        return;
    case MWT_LEFTMULTIPLY:
        // Each combined transform goes through SetWorldTransform, so a singular product throws and
        // FWorld keeps its old value.
        return SetWorldTransform(Combine(xform, FWorld));
    case MWT_RIGHTMULTIPLY:
        return SetWorldTransform(Combine(FWorld, xform));
    case MWT_SET:
        return SetWorldTransform(xform);
    default:
        throw Exception("Unknown world transform mode " + std::to_string(mode));
    }
}

double TDeviceMapping::ScaleX() const {
    const double x = double(FViewportExtX) / FWindowExtX;
    if (FMapMode != MM_ISOTROPIC) return x;
    // The isotropic mode shrinks the larger scale so that a unit is as long on both axes.
    const double y = double(FViewportExtY) / FWindowExtY;
    // Keeps each axis's sign: viewport 96 × −96 over window 254 × 127 gives 0.378 and −0.756, and
    // both axes become ±0.378.
    return std::copysign(std::min(std::fabs(x), std::fabs(y)), x);
}

double TDeviceMapping::ScaleY() const {
    const double y = double(FViewportExtY) / FWindowExtY;
    if (FMapMode != MM_ISOTROPIC) return y;
    const double x = double(FViewportExtX) / FWindowExtX;
    return std::copysign(std::min(std::fabs(x), std::fabs(y)), y);
}

// With MM_LOMETRIC, zero origins and an identity world, (254, 254) maps to (96, −96).
TDevicePoint TDeviceMapping::ToDevice(double x, double y) const {
    const double pageX = x * FWorld.M11 + y * FWorld.M21 + FWorld.Dx;
    const double pageY = x * FWorld.M12 + y * FWorld.M22 + FWorld.Dy;
    return {(pageX - FWindowOrgX) * ScaleX() + FViewportOrgX,
            (pageY - FWindowOrgY) * ScaleY() + FViewportOrgY};
}

void TDeviceBox::Add(TDevicePoint point) {
    // The first point sets all four edges; starting from the zero fields would pull the origin
    // into every box.
    if (FEmpty) {
        FLeft = FRight = point.X;
        FTop = FBottom = point.Y;
        FEmpty = false;
        return;
    }
    FLeft = std::min(FLeft, point.X);
    FRight = std::max(FRight, point.X);
    FTop = std::min(FTop, point.Y);
    FBottom = std::max(FBottom, point.Y);
}

void TDeviceBox::Add(const TDeviceBox& other) {
    // Adding the other box's two corners gives the union; an empty box adds nothing.
    if (other.FEmpty) return;
    Add({other.FLeft, other.FTop});
    Add({other.FRight, other.FBottom});
}

std::int32_t TDeviceBox::Left() const {
    return FEmpty ? 0 : Rounded(FLeft);
}
std::int32_t TDeviceBox::Top() const {
    return FEmpty ? 0 : Rounded(FTop);
}
std::int32_t TDeviceBox::Right() const {
    return FEmpty ? -1 : Rounded(FRight);
}
std::int32_t TDeviceBox::Bottom() const {
    return FEmpty ? -1 : Rounded(FBottom);
}

} // namespace folianth::emf
