#include "platform/OrientBitmap.h"

#include "platform/PictureMetadata.h"

#include <cstring>

namespace folianth {

namespace {

// Where stored pixel (sx, sy) of a w x h picture is seen, for orientations 1..8 as EXIF
// defines them (row 0 and column 0 of the stored picture go to the named sides): seen
// x = c[0] sx + c[1] sy + c[2] (w - 1) + c[3] (h - 1), and seen y likewise from the second
// row of coefficients.
constexpr int kSeenAt[9][2][4] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}},   {{1, 0, 0, 0}, {0, 1, 0, 0}},   {{-1, 0, 1, 0}, {0, 1, 0, 0}},
    {{-1, 0, 1, 0}, {0, -1, 0, 1}}, {{1, 0, 0, 0}, {0, -1, 0, 1}},  {{0, 1, 0, 0}, {1, 0, 0, 0}},
    {{0, -1, 0, 1}, {1, 0, 0, 0}},  {{0, -1, 0, 1}, {-1, 0, 1, 0}}, {{0, 1, 0, 0}, {-1, 0, 1, 0}}};

int SeenCoordinate(const int (&c)[4], int sx, int sy, int w, int h) {
    return c[0] * sx + c[1] * sy + c[2] * (w - 1) + c[3] * (h - 1);
}

} // namespace

TBitmap OrientBitmap(TBitmap bitmap, int orientation) {
    if (orientation < 2 || orientation > 8) return bitmap;
    bitmap.ConvertTo(TPixelFormat::pf24bit);
    const int w = bitmap.Width(), h = bitmap.Height();
    const bool swap = OrientationSwapsSides(orientation);
    TBitmap seen(swap ? h : w, swap ? w : h, TPixelFormat::pf24bit);
    const auto& at = kSeenAt[orientation];
    for (int sy = 0; sy < h; ++sy) {
        const std::uint8_t* row = bitmap.ScanLine(sy);
        // Along a stored row the seen position moves by a fixed step.
        int x = SeenCoordinate(at[0], 0, sy, w, h), y = SeenCoordinate(at[1], 0, sy, w, h);
        for (int sx = 0; sx < w; ++sx, x += at[0][0], y += at[1][0])
            std::memcpy(seen.ScanLine(y) + std::size_t(x) * 3, row + std::size_t(sx) * 3, 3);
    }
    return seen;
}

std::array<double, 6> OrientedImageMatrix(int orientation, double x, double y, double w, double h) {
    // The unit square's (u, v), v up with the stored top row at v = 1, to the seen box's
    // (X, Y) in units of the box: X = a u + c v + e, Y = b u + d v + f.
    static const double unit[9][6] = {
        {1, 0, 0, 1, 0, 0},   {1, 0, 0, 1, 0, 0},  {-1, 0, 0, 1, 1, 0},
        {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1}, {0, -1, -1, 0, 1, 1},
        {0, -1, 1, 0, 0, 1},  {0, 1, 1, 0, 0, 0},  {0, 1, -1, 0, 1, 0}};
    const double* m = unit[orientation >= 1 && orientation <= 8 ? orientation : 1];
    return {m[0] * w, m[1] * h, m[2] * w, m[3] * h, m[4] * w + x, m[5] * h + y};
}

} // namespace folianth
