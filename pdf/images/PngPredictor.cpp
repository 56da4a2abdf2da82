/*
 * Filters rows of samples with the PNG predictors and deflates them, and also undoes the
 * filtering. DeflatePredictedRows runs all five filters on each row through FilterRow and scores
 * each result with Cost. It writes the cheapest as a type byte plus bytes to a TFlateEncoder that
 * fills the returned vector. UnfilterPngRows reads rows of 1 + rowBytes bytes and adds Predict's
 * guess to each byte, drawing on bytes it has already restored. Both functions treat bytesPerPixel
 * below 1 as 1.
 */
#include "pdf/images/PngPredictor.h"

#include "pdf/FlateEncoder.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace folianth {

namespace {

// The values 0 to 4 are the PNG filter type bytes: they are written out as the type byte and cast
// back from it.
enum Filter : std::uint8_t { fNone, fSub, fUp, fAverage, fPaeth };

// Returns whichever of a, b, c lies nearest to a + b - c, ties going to a, then b; e.g. a=10,
// b=20, c=15 gives p=15, distances 5, 5, 0, so c.
std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// The prediction of byte i from the byte `bpp` to the left (a), above (b) and above-left (c).
std::uint8_t Predict(Filter filter, const std::uint8_t* row, const std::uint8_t* above,
                     std::size_t i, std::size_t bpp) {
    // Bytes left of the first pixel, and the whole row above the first row (null here), count as
    // zero.
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above ? above[i] : 0;
    const int c = above && i >= bpp ? above[i - bpp] : 0;
    switch (filter) {
    case fSub:
        return std::uint8_t(a);
    case fUp:
        return std::uint8_t(b);
    case fAverage:
        return std::uint8_t((a + b) / 2);
    case fPaeth:
        return PaethPredictor(a, b, c);
    default:
        // fNone predicts 0, so the stored byte is the sample itself.
        return 0;
    }
}

} // namespace

namespace {

// One row filtered by one filter into out (without the type byte); `above` is the row
// above, zeros for the first. Each filter its own loop, so that the compiler vectorises
// the simple ones.
void FilterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
               std::size_t bpp, std::uint8_t* out) {
    // The first bpp bytes have no left neighbour; min keeps rows narrower than one pixel in
    // bounds, and the loops from bpp then do nothing.
    const std::size_t lead = std::min(bpp, n);
    switch (filter) {
    case fNone:
        std::copy_n(row, n, out);
        break;
    case fSub:
        std::copy_n(row, lead, out);
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - row[i - bpp]);
        break;
    case fUp:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(row[i] - above[i]);
        break;
    case fAverage:
        // With a = 0 Average reduces to above/2, and Paeth with a = c = 0 always yields b, hence
        // the Up form in its lead loop.
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = std::uint8_t(row[i] - above[i] / 2);
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - (row[i - bpp] + above[i]) / 2);
        break;
    case fPaeth:
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = std::uint8_t(row[i] - above[i]);
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - PaethPredictor(row[i - bpp], above[i], above[i - bpp]));
        break;
    }
}

// The filtered bytes read as signed: the smaller the sum of magnitudes, the better deflate
// does, in the usual rule of thumb.
std::uint64_t Cost(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < n; ++i)
        cost += std::uint64_t(std::abs(int(std::int8_t(bytes[i]))));
    return cost;
}

} // namespace

std::vector<std::uint8_t> DeflatePredictedRows(std::span<const std::uint8_t> samples,
                                               std::size_t rowBytes, int bytesPerPixel) {
    const std::size_t bpp = std::size_t(std::max(1, bytesPerPixel));
    std::vector<std::uint8_t> out;
    TFlateEncoder z(out);
    // One buffer per filter, type byte at [0], so the winning row is written without filtering it
    // again.
    std::array<std::vector<std::uint8_t>, 5> candidates;
    for (auto& c : candidates)
        c.resize(rowBytes + 1);
    // FilterRow always reads `above`, so the first row gets this zero row instead of a null
    // pointer.
    const std::vector<std::uint8_t> zeros(rowBytes);
    // A trailing partial row is dropped by the division; rowBytes 0 gives no rows.
    const std::size_t rows = rowBytes ? samples.size() / rowBytes : 0;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = samples.data() + y * rowBytes;
        const std::uint8_t* above = y ? row - rowBytes : zeros.data();
        std::size_t best = 0;
        std::uint64_t bestCost = UINT64_MAX;
        for (std::size_t f = 0; f < candidates.size(); ++f) {
            std::uint8_t* filtered = candidates[f].data();
            filtered[0] = std::uint8_t(f);
            FilterRow(Filter(f), row, above, rowBytes, bpp, filtered + 1);
            const std::uint64_t cost = Cost(filtered + 1, rowBytes);
            // Strict < lets ties go to the lower filter number.
            if (cost < bestCost) bestCost = cost, best = f;
        }
        z.Write(candidates[best].data(), candidates[best].size());
    }
    // Finish completes the deflate stream in out before it is returned.
    z.Finish();
    return out;
}

std::vector<std::uint8_t> UnfilterPngRows(std::span<const std::uint8_t> filtered,
                                          std::size_t rowBytes, int bytesPerPixel) {
    const std::size_t bpp = std::size_t(std::max(1, bytesPerPixel));
    const std::size_t stride = rowBytes + 1;
    // Empty input passes and yields an empty result.
    if (filtered.size() % stride != 0) throw Exception("PNG rows: the last row is short");
    std::vector<std::uint8_t> samples(filtered.size() / stride * rowBytes);
    for (std::size_t y = 0; y * stride < filtered.size(); ++y) {
        const std::uint8_t type = filtered[y * stride];
        if (type > fPaeth) throw Exception("PNG rows: unknown filter type");
        std::uint8_t* row = samples.data() + y * rowBytes;
        // `above` points into samples, so predictions use restored values, as decoding requires.
        const std::uint8_t* above = y ? row - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = std::uint8_t(filtered[y * stride + 1 + i] +
                                  Predict(Filter(type), row, above, i, bpp));
    }
    return samples;
}

} // namespace folianth
