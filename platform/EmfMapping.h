#pragma once
// How a device context of the Windows graphics interface places logical coordinates on
// the device: the world transform first (page space), then the window-to-viewport mapping
// of the map mode. The device is the metafile's reference device, 96 pixels per inch, so
// the fixed map modes (0.1 mm, 0.01 mm, 0.01 in, 0.001 in, twips) have exact ratios.
// The recorder needs this only for bounds: every drawing record and the header carry the
// device-unit box of what was drawn.

#include <cstdint>

namespace folianth::emf {

// An XFORM: x' = x * M11 + y * M21 + Dx, y' = x * M12 + y * M22 + Dy.
struct TXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    bool operator==(const TXForm&) const = default;
};
// The transform that applies `first`, then `second`.
TXForm Combine(const TXForm& first, const TXForm& second);

struct TDevicePoint {
    double X = 0, Y = 0;
};

// The mapping state that SaveDC keeps; a value type. Calls the system would refuse (an
// unknown map mode, a zero extent or denominator, a singular world transform) raise
// Exception and leave the state as it was.
class TDeviceMapping {
public:
    std::uint32_t MapMode() const { return FMapMode; }
    void SetMapMode(std::uint32_t mode);
    void SetWindowOrg(std::int32_t x, std::int32_t y);
    void SetViewportOrg(std::int32_t x, std::int32_t y);
    // Extents change only in the isotropic and anisotropic modes; elsewhere they are fixed.
    void SetWindowExt(std::int32_t x, std::int32_t y);
    void SetViewportExt(std::int32_t x, std::int32_t y);
    void ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                        std::int32_t yDenom);
    void ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                          std::int32_t yDenom);
    void SetWorldTransform(const TXForm& xform);
    // MWT_IDENTITY, MWT_LEFTMULTIPLY (xform applied first), MWT_RIGHTMULTIPLY, MWT_SET.
    void ModifyWorldTransform(const TXForm& xform, std::uint32_t mode);

    // The values in force, the extents as they were set (ScaleX and ScaleY apply the
    // isotropic rule).
    std::int32_t WindowOrgX() const { return FWindowOrgX; }
    std::int32_t WindowOrgY() const { return FWindowOrgY; }
    std::int32_t ViewportOrgX() const { return FViewportOrgX; }
    std::int32_t ViewportOrgY() const { return FViewportOrgY; }
    std::int32_t WindowExtX() const { return FWindowExtX; }
    std::int32_t WindowExtY() const { return FWindowExtY; }
    std::int32_t ViewportExtX() const { return FViewportExtX; }
    std::int32_t ViewportExtY() const { return FViewportExtY; }
    const TXForm& World() const { return FWorld; }

    TDevicePoint ToDevice(double x, double y) const;
    // Device pixels per page unit along each axis, sign included (isotropic adjustment
    // applied).
    double ScaleX() const;
    double ScaleY() const;

private:
    bool ExtentsChangeable() const;
    void SetExtents(std::int32_t& extentX, std::int32_t& extentY, std::int32_t x, std::int32_t y);
    void ScaleExtents(std::int32_t& extentX, std::int32_t& extentY, std::int32_t xNum,
                      std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom);
    std::uint32_t FMapMode = 1; // MM_TEXT
    std::int32_t FWindowOrgX = 0, FWindowOrgY = 0, FViewportOrgX = 0, FViewportOrgY = 0;
    std::int32_t FWindowExtX = 1, FWindowExtY = 1, FViewportExtX = 1, FViewportExtY = 1;
    TXForm FWorld;
};

// An inclusive bounding box in device pixels, empty until the first point.
class TDeviceBox {
public:
    void Add(TDevicePoint point);
    void Add(const TDeviceBox& other);
    bool Empty() const { return FEmpty; }
    // Rounded to whole pixels; (0, 0, -1, -1) when empty, as the format writes no box.
    std::int32_t Left() const;
    std::int32_t Top() const;
    std::int32_t Right() const;
    std::int32_t Bottom() const;

private:
    bool FEmpty = true;
    double FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

} // namespace folianth::emf
