#include "platform/Resample.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace folianth {

namespace {

// The input samples that make one output sample along one axis, with their weights
// (summing to 1).
struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Contribution> Contributions(int in, int out) {
    std::vector<Contribution> result(static_cast<std::size_t>(out));
    const double scale = double(in) / out;
    for (int i = 0; i < out; ++i) {
        Contribution& c = result[std::size_t(i)];
        if (scale >= 1) {
            // Area averaging: the output sample covers [i*scale, (i+1)*scale) of the input.
            const double from = i * scale, to = (i + 1) * scale;
            c.first = int(std::floor(from));
            const int last = std::min(in - 1, int(std::ceil(to)) - 1);
            for (int k = c.first; k <= last; ++k)
                c.weights.push_back(
                    float((std::min(to, k + 1.0) - std::max(from, double(k))) / scale));
        } else {
            // Bilinear: the two input samples around the output sample's centre.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(in - 1));
            c.first = std::min(int(centre), std::max(0, in - 2));
            const float t = float(centre - c.first);
            c.weights = in == 1 ? std::vector<float>{1.0f} : std::vector<float>{1 - t, t};
        }
    }
    return result;
}

std::uint8_t ToByte(float v) {
    return std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

} // namespace

TBitmap ResampleBitmap(const TBitmap& source, int width, int height) {
    if (source.PixelFormat() != TPixelFormat::pf24bit)
        throw Exception("ResampleBitmap needs a 24-bit bitmap");
    if (width <= 0 || height <= 0 || source.Width() == 0 || source.Height() == 0)
        throw EInvalidGraphic("Cannot resample to or from an empty picture");
    const auto across = Contributions(source.Width(), width);
    const auto down = Contributions(source.Height(), height);

    // Horizontal pass into floats, one row of the input at a time.
    const std::size_t rowFloats = std::size_t(width) * 3;
    std::vector<float> wide(rowFloats * std::size_t(source.Height()));
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* src = source.ScanLine(y);
        float* dst = wide.data() + rowFloats * std::size_t(y);
        for (int x = 0; x < width; ++x) {
            const Contribution& c = across[std::size_t(x)];
            float b = 0, g = 0, r = 0;
            const std::uint8_t* p = src + std::size_t(c.first) * 3;
            for (float w : c.weights) {
                b += w * p[0];
                g += w * p[1];
                r += w * p[2];
                p += 3;
            }
            dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
        }
    }
    // Vertical pass into the result.
    TBitmap result(width, height, TPixelFormat::pf24bit);
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < height; ++y) {
        const Contribution& c = down[std::size_t(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < c.weights.size(); ++k) {
            const float w = c.weights[k];
            const float* row = wide.data() + rowFloats * std::size_t(c.first + int(k));
            for (std::size_t i = 0; i < rowFloats; ++i)
                acc[i] += w * row[i];
        }
        std::uint8_t* dst = result.ScanLine(y);
        for (std::size_t i = 0; i < rowFloats; ++i)
            dst[i] = ToByte(acc[i]);
    }
    return result;
}

} // namespace folianth
