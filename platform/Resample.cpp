#include "platform/Resample.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace folianth {

namespace {

using Contribution = TRowResampler::Contribution;

// The input samples that make one output sample along one axis, with their weights
// (summing to 1).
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

// Resizes one row across into floats.
void ResizeAcross(const std::uint8_t* src, const std::vector<Contribution>& across, float* dst) {
    for (std::size_t x = 0; x < across.size(); ++x) {
        const Contribution& c = across[x];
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

} // namespace

void TRowResampler::Start(int inWidth, int inHeight, int outWidth, int outHeight) {
    if (outWidth <= 0 || outHeight <= 0 || inWidth <= 0 || inHeight <= 0)
        throw EInvalidGraphic("Cannot resample to or from an empty picture");
    if (inWidth != FInWidth || outWidth != FOutWidth) FAcross = Contributions(inWidth, outWidth);
    if (inHeight != FInHeight || outHeight != FOutHeight)
        FDown = Contributions(inHeight, outHeight);
    FInWidth = inWidth, FInHeight = inHeight, FOutWidth = outWidth, FOutHeight = outHeight;
    FInputRow = FNextOut = FOpenEnd = 0;
    while (!FOpen.empty()) {
        FSpare.push_back(std::move(FOpen.front()));
        FOpen.pop_front();
    }
    FWide.resize(std::size_t(outWidth) * 3);
    FOutRow.resize(std::size_t(outWidth) * 3);
}

void TRowResampler::PushRow(const std::uint8_t* row, const TRowSink& sink) {
    if (FInputRow >= FInHeight) return;
    const int y = FInputRow++;
    ResizeAcross(row, FAcross, FWide.data());
    // Output rows whose first input row this is begin, from zero.
    while (FOpenEnd < FOutHeight && FDown[std::size_t(FOpenEnd)].first <= y) {
        std::vector<float> sum;
        if (!FSpare.empty()) {
            sum = std::move(FSpare.back());
            FSpare.pop_back();
        }
        sum.assign(FWide.size(), 0.0f);
        FOpen.push_back(std::move(sum));
        ++FOpenEnd;
    }
    // The row adds to every begun row it is under, in the order the rows arrive: the sums
    // are the same, to the bit, as a whole-picture pass makes them.
    for (int out = FNextOut; out < FOpenEnd; ++out) {
        const Contribution& c = FDown[std::size_t(out)];
        const std::size_t k = std::size_t(y - c.first);
        if (k >= c.weights.size()) continue;
        const float w = c.weights[k];
        float* acc = FOpen[std::size_t(out - FNextOut)].data();
        for (std::size_t i = 0; i < FWide.size(); ++i)
            acc[i] += w * FWide[i];
    }
    // Rows whose last input row this is are complete.
    while (FNextOut < FOpenEnd) {
        const Contribution& c = FDown[std::size_t(FNextOut)];
        if (c.first + int(c.weights.size()) - 1 > y) break;
        const std::vector<float>& acc = FOpen.front();
        for (std::size_t i = 0; i < acc.size(); ++i)
            FOutRow[i] = ToByte(acc[i]);
        sink(FOutRow.data());
        FSpare.push_back(std::move(FOpen.front()));
        FOpen.pop_front();
        ++FNextOut;
    }
}

TBitmap ResampleBitmap(const TBitmap& source, int width, int height) {
    if (source.PixelFormat() != TPixelFormat::pf24bit)
        throw Exception("ResampleBitmap needs a 24-bit bitmap");
    if (width <= 0 || height <= 0 || source.Width() == 0 || source.Height() == 0)
        throw EInvalidGraphic("Cannot resample to or from an empty picture");
    TBitmap result(width, height, TPixelFormat::pf24bit);
    TRowResampler resampler;
    resampler.Start(source.Width(), source.Height(), width, height);
    int out = 0;
    const auto sink = [&](const std::uint8_t* row) {
        std::copy(row, row + result.RowBytes(), result.ScanLine(out++));
    };
    for (int y = 0; y < source.Height(); ++y)
        resampler.PushRow(source.ScanLine(y), sink);
    return result;
}

} // namespace folianth
