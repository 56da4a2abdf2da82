#include "platform/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace folianth;

namespace {

// A picture with detail in every channel: ramps, a checkerboard and a few LCG-drawn bytes,
// so that every tap of the filter matters.
TBitmap Pattern(int width, int height) {
    TBitmap bmp(width, height, TPixelFormat::pf24bit);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(x * 255 / std::max(1, width - 1));
            p[1] = ((x / 3 + y / 2) % 2) ? 230 : 20;
            p[2] = std::uint8_t(seed >> 24);
        }
    return bmp;
}

// The weights of the filter along one axis, worked out on their own in doubles: the share
// of each input sample under an output sample when shrinking, the two nearest samples when
// enlarging.
std::vector<std::vector<double>> AxisWeights(int in, int out) {
    std::vector<std::vector<double>> weights(out, std::vector<double>(in, 0.0));
    const double scale = double(in) / out;
    for (int i = 0; i < out; ++i) {
        if (scale >= 1) {
            for (int k = 0; k < in; ++k) {
                const double overlap =
                    std::min((i + 1) * scale, k + 1.0) - std::max(i * scale, double(k));
                if (overlap > 0) weights[i][k] = overlap / scale;
            }
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(in - 1));
            const int left = std::min(int(centre), std::max(0, in - 2));
            const int right = std::min(left + 1, in - 1);
            weights[i][left] += 1 - (centre - left);
            weights[i][right] += centre - left;
        }
    }
    return weights;
}

// The exact filtered value of channel c at (x, y), before rounding.
double Exact(const TBitmap& src, const std::vector<std::vector<double>>& across,
             const std::vector<std::vector<double>>& down, int x, int y, int c) {
    double sum = 0;
    for (int j = 0; j < src.Height(); ++j) {
        if (down[y][j] == 0) continue;
        for (int i = 0; i < src.Width(); ++i)
            sum += down[y][j] * across[x][i] * src.ScanLine(j)[3 * i + c];
    }
    return sum;
}

struct Sizes {
    int inW, inH, outW, outH;
};

// Shrinks by awkward factors (the first the A4 case, 1000 x 750 to 793 x 595, at a tenth; the
// wide ones through the filter's general path), enlargements, one-pixel pictures and an
// unchanged size.
const Sizes Cases[] = {{100, 75, 79, 59}, {40, 30, 40, 30}, {90, 60, 7, 5},   {13, 9, 31, 20},
                       {1, 1, 5, 3},      {7, 1, 3, 1},     {1, 9, 1, 4},     {20, 20, 30, 11},
                       {300, 4, 3, 4},    {64, 48, 32, 24}, {100, 50, 40, 20}};

} // namespace

TEST(Resample, StaysWithinOneLevelOfTheExactFilter) {
    for (const Sizes& s : Cases) {
        const TBitmap src = Pattern(s.inW, s.inH);
        const TBitmap out = ResampleBitmap(src, s.outW, s.outH);
        ASSERT_EQ(out.Width(), s.outW);
        ASSERT_EQ(out.Height(), s.outH);
        const auto across = AxisWeights(s.inW, s.outW), down = AxisWeights(s.inH, s.outH);
        double worst = 0;
        for (int y = 0; y < s.outH; ++y)
            for (int x = 0; x < s.outW; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(out.ScanLine(y)[3 * x + c] -
                                                     Exact(src, across, down, x, y, c)));
        EXPECT_LE(worst, 0.51) << s.inW << "x" << s.inH << " -> " << s.outW << "x" << s.outH;
    }
}

TEST(Resample, HalvingIsTheRoundedMeanOfEachBlock) {
    // Weights of a half and a quarter are exact in fixed point, so the result is too.
    for (int factor : {2, 4}) {
        const TBitmap src = Pattern(8 * factor, 6 * factor);
        const TBitmap out = ResampleBitmap(src, 8, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < factor; ++j)
                        for (int i = 0; i < factor; ++i)
                            sum += src.ScanLine(y * factor + j)[3 * (x * factor + i) + c];
                    const int area = factor * factor;
                    ASSERT_EQ(out.ScanLine(y)[3 * x + c], (2 * sum + area) / (2 * area))
                        << factor << " at " << x << "," << y;
                }
    }
}

TEST(Resample, OneColourStaysExactlyThatColour) {
    for (const Sizes& s : Cases) {
        TBitmap src(s.inW, s.inH, TPixelFormat::pf24bit);
        for (int y = 0; y < s.inH; ++y)
            for (int x = 0; x < s.inW; ++x)
                src.SetPixel(x, y, RGBColor(255, 1, 128));
        const TBitmap out = ResampleBitmap(src, s.outW, s.outH);
        for (int y = 0; y < s.outH; ++y)
            for (int x = 0; x < s.outW; ++x)
                ASSERT_EQ(out.Pixel(x, y), RGBColor(255, 1, 128)) << s.outW << "x" << s.outH;
    }
}

TEST(Resample, OneResamplerCarriesNothingFromPictureToPicture) {
    // A worker's resizer goes through pictures of every size with the buffers of the last.
    TRowResampler resampler;
    for (const Sizes& s : Cases) {
        const TBitmap src = Pattern(s.inW, s.inH);
        std::vector<std::uint8_t> rows;
        resampler.Start(s.inW, s.inH, s.outW, s.outH);
        for (int y = 0; y < s.inH; ++y)
            resampler.PushRow(src.ScanLine(y), [&](const std::uint8_t* row) {
                rows.insert(rows.end(), row, row + 3 * s.outW);
            });
        const TBitmap alone = ResampleBitmap(src, s.outW, s.outH);
        const std::vector<std::uint8_t> expected(alone.ScanLine(0),
                                                 alone.ScanLine(0) + 3 * s.outW * s.outH);
        EXPECT_EQ(rows, expected) << s.outW << "x" << s.outH;
    }
}
