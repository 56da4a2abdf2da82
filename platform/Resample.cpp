#include "platform/Resample.h"

#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace folianth {

namespace {

using TTaps = TRowResampler::TTaps;

// Rows resized across are kept with this many fraction bits: 255 << 7 still fits 16 bits,
// and a sum down of them times weights of 1 << 14 fits 32.
constexpr int AcrossBits = 7;
constexpr int AcrossShift = TRowResampler::WeightBits - AcrossBits;
constexpr int DownShift = TRowResampler::WeightBits + AcrossBits;
constexpr int One = 1 << TRowResampler::WeightBits;

// The exact weights of one output sample: the input samples from `first` on.
struct TExactTaps {
    int first = 0;
    std::vector<double> weights;
};

// The input samples that make output sample i along an axis of `in` samples resized to
// `out`, with their weights (summing to 1).
TExactTaps ExactTaps(int in, int out, int i) {
    TExactTaps c;
    const double scale = double(in) / out;
    if (scale >= 1) {
        // Area averaging: the output sample covers [i*scale, (i+1)*scale) of the input.
        const double from = i * scale, to = (i + 1) * scale;
        c.first = int(std::floor(from));
        const int last = std::min(in - 1, int(std::ceil(to)) - 1);
        for (int k = c.first; k <= last; ++k)
            c.weights.push_back((std::min(to, k + 1.0) - std::max(from, double(k))) / scale);
    } else {
        // Bilinear: the two input samples around the output sample's centre.
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(in - 1));
        c.first = std::min(int(centre), std::max(0, in - 2));
        const double t = centre - c.first;
        c.weights = in == 1 ? std::vector<double>{1.0} : std::vector<double>{1 - t, t};
    }
    return c;
}

// Weights rounded to fixed point through their running sum, so that they sum to exactly
// One and the rounding errors do not pile up on a wide window: each partial sum is within
// half a unit of the exact one.
std::vector<int> FixedWeights(const std::vector<double>& exact) {
    std::vector<int> fixed;
    double sum = 0;
    long previous = 0;
    for (double w : exact) {
        sum += w;
        const long next = std::lround(std::min(sum, 1.0) * One);
        fixed.push_back(int(next - previous));
        previous = next;
    }
    fixed.back() += int(One - previous);
    return fixed;
}

TTaps MakeTaps(int in, int out) {
    std::vector<TExactTaps> exact;
    exact.reserve(std::size_t(out));
    TTaps taps;
    for (int i = 0; i < out; ++i) {
        exact.push_back(ExactTaps(in, out, i));
        taps.Count = std::max(taps.Count, int(exact.back().weights.size()));
    }
    taps.First.resize(std::size_t(out));
    taps.Weights.assign(std::size_t(out) * std::size_t(taps.Count), 0);
    for (int i = 0; i < out; ++i) {
        const TExactTaps& e = exact[std::size_t(i)];
        // Near the far edge a window of Count samples starts early enough to stay inside
        // the input; the weights move along it, the samples before them weighing zero.
        const int first = std::min(e.first, in - taps.Count);
        taps.First[std::size_t(i)] = first;
        const std::vector<int> fixed = FixedWeights(e.weights);
        std::int16_t* w = &taps.Weights[std::size_t(i) * std::size_t(taps.Count)];
        std::copy(fixed.begin(), fixed.end(), w + (e.first - first));
    }
    return taps;
}

// Resizes one row across: N taps known when compiling (the usual shrinks and every
// enlargement), or taps.Count when N is 0.
template <int N> void ResizeAcross(const std::uint8_t* src, const TTaps& taps, std::int16_t* dst) {
    const int count = N ? N : taps.Count;
    const std::int16_t* w = taps.Weights.data();
    for (std::size_t x = 0; x < taps.First.size(); ++x, w += count, dst += 3) {
        const std::uint8_t* p = src + std::size_t(taps.First[x]) * 3;
        std::int32_t b = 0, g = 0, r = 0;
        for (int k = 0; k < count; ++k, p += 3) {
            b += w[k] * p[0];
            g += w[k] * p[1];
            r += w[k] * p[2];
        }
        constexpr std::int32_t half = 1 << (AcrossShift - 1);
        dst[0] = std::int16_t((b + half) >> AcrossShift);
        dst[1] = std::int16_t((g + half) >> AcrossShift);
        dst[2] = std::int16_t((r + half) >> AcrossShift);
    }
}

void ResizeAcrossAny(const std::uint8_t* src, const TTaps& taps, std::int16_t* dst) {
    switch (taps.Count) {
    case 1:
        return ResizeAcross<1>(src, taps, dst);
    case 2:
        return ResizeAcross<2>(src, taps, dst);
    case 3:
        return ResizeAcross<3>(src, taps, dst);
    case 4:
        return ResizeAcross<4>(src, taps, dst);
    default:
        return ResizeAcross<0>(src, taps, dst);
    }
}

// Sums N rows down with their weights into bytes; each result is at most 255 << DownShift
// (the weights are not negative and sum to One), so it needs no clamping.
template <int N>
void SumDown(const std::array<const std::int16_t*, N>& rows, const std::int16_t* weights,
             std::size_t size, std::uint8_t* out) {
    for (std::size_t i = 0; i < size; ++i) {
        std::int32_t sum = 1 << (DownShift - 1);
        for (int k = 0; k < N; ++k)
            sum += std::int32_t(weights[k]) * rows[std::size_t(k)][i];
        out[i] = std::uint8_t(sum >> DownShift);
    }
}

} // namespace

void TRowResampler::Start(int inWidth, int inHeight, int outWidth, int outHeight) {
    if (outWidth <= 0 || outHeight <= 0 || inWidth <= 0 || inHeight <= 0)
        throw EInvalidGraphic("Cannot resample to or from an empty picture");
    if (inWidth != FInWidth || outWidth != FOutWidth) FAcross = MakeTaps(inWidth, outWidth);
    if (inHeight != FInHeight || outHeight != FOutHeight) FDown = MakeTaps(inHeight, outHeight);
    FInWidth = inWidth, FInHeight = inHeight, FOutWidth = outWidth, FOutHeight = outHeight;
    FInputRow = FNextOut = 0;
    const std::size_t rowSize = std::size_t(outWidth) * 3;
    FRing.resize(rowSize * std::size_t(FDown.Count));
    FOutRow.resize(rowSize);
}

void TRowResampler::PushRow(const std::uint8_t* row, const TRowSink& sink) {
    if (FInputRow >= FInHeight) return;
    const int y = FInputRow++;
    const std::size_t rowSize = FOutRow.size();
    ResizeAcrossAny(row, FAcross, &FRing[std::size_t(y % FDown.Count) * rowSize]);
    // Output rows whose last input row this is are complete; their rows are all in the ring.
    while (FNextOut < FOutHeight && FDown.First[std::size_t(FNextOut)] + FDown.Count - 1 <= y)
        EmitRow(FNextOut++, sink);
}

void TRowResampler::EmitRow(int out, const TRowSink& sink) {
    const std::size_t rowSize = FOutRow.size(), count = std::size_t(FDown.Count);
    const std::int16_t* weights = &FDown.Weights[std::size_t(out) * count];
    const auto ringRow = [&](std::size_t k) {
        return &FRing[std::size_t(FDown.First[std::size_t(out)] + int(k)) % count * rowSize];
    };
    switch (count) {
    case 1:
        SumDown<1>({ringRow(0)}, weights, rowSize, FOutRow.data());
        break;
    case 2:
        SumDown<2>({ringRow(0), ringRow(1)}, weights, rowSize, FOutRow.data());
        break;
    case 3:
        SumDown<3>({ringRow(0), ringRow(1), ringRow(2)}, weights, rowSize, FOutRow.data());
        break;
    default:
        // Large shrinks: the sum is built a row at a time.
        FSum.assign(rowSize, 1 << (DownShift - 1));
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t w = weights[k];
            if (w == 0) continue;
            const std::int16_t* src = ringRow(k);
            for (std::size_t i = 0; i < rowSize; ++i)
                FSum[i] += w * src[i];
        }
        for (std::size_t i = 0; i < rowSize; ++i)
            FOutRow[i] = std::uint8_t(FSum[i] >> DownShift);
    }
    sink(FOutRow.data());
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
