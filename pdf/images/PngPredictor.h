#pragma once
// Rows of samples compressed for a /FlateDecode filter with /Predictor 15: every row led by
// the PNG filter type that suits it (None, Sub, Up, Average or Paeth, the one whose output
// bytes, read as signed, have the smallest sum of magnitudes), then deflated. On
// screenshots and line art this is far smaller than deflating the samples alone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace folianth {

// `samples` holds `height` rows of `rowBytes` bytes; `bytesPerPixel` is the distance the
// Sub, Average and Paeth filters look back (the components of one pixel, at least 1).
std::vector<std::uint8_t> DeflatePredictedRows(std::span<const std::uint8_t> samples,
                                               std::size_t rowBytes, int bytesPerPixel);

// The inverse of the filtering (not of the deflating): rows of 1 + rowBytes bytes back to
// the samples. Raises Exception on an unknown filter type or a short last row.
std::vector<std::uint8_t> UnfilterPngRows(std::span<const std::uint8_t> filtered,
                                          std::size_t rowBytes, int bytesPerPixel);

} // namespace folianth
