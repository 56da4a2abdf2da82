#include "platform/OrientBitmap.h"

#include "platform/PictureMetadata.h"

#include <cstring>

namespace folianth {

namespace {

// Where stored pixel (sx, sy) of a w x h picture is seen: orientation 2..8 as EXIF defines
// them (row 0 and column 0 of the stored picture go to the named sides).
void SeenAt(int orientation, int sx, int sy, int w, int h, int& x, int& y) {
    switch (orientation) {
    case 2:
        x = w - 1 - sx, y = sy;
        break;
    case 3:
        x = w - 1 - sx, y = h - 1 - sy;
        break;
    case 4:
        x = sx, y = h - 1 - sy;
        break;
    case 5:
        x = sy, y = sx;
        break;
    case 6:
        x = h - 1 - sy, y = sx;
        break;
    case 7:
        x = h - 1 - sy, y = w - 1 - sx;
        break;
    case 8:
        x = sy, y = w - 1 - sx;
        break;
    default:
        x = sx, y = sy;
    }
}

} // namespace

TBitmap OrientBitmap(TBitmap bitmap, int orientation) {
    if (orientation < 2 || orientation > 8) return bitmap;
    bitmap.ConvertTo(TPixelFormat::pf24bit);
    const int w = bitmap.Width(), h = bitmap.Height();
    const bool swap = OrientationSwapsSides(orientation);
    TBitmap seen(swap ? h : w, swap ? w : h, TPixelFormat::pf24bit);
    for (int sy = 0; sy < h; ++sy) {
        const std::uint8_t* row = bitmap.ScanLine(sy);
        for (int sx = 0; sx < w; ++sx) {
            int x = 0, y = 0;
            SeenAt(orientation, sx, sy, w, h, x, y);
            std::memcpy(seen.ScanLine(y) + std::size_t(x) * 3, row + std::size_t(sx) * 3, 3);
        }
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
