#pragma once
// The fax-coded images our library writes (/CCITTFaxDecode), decoded with libtiff: the
// data is framed as a one-strip TIFF in memory and read back row by row.

#include <cstdint>
#include <span>
#include <vector>

namespace folianth {

enum class TFaxCoding { Group3TwoD, Group4 };

// The rows of a width x height picture, (width + 7) / 8 bytes each, most significant bit
// first, a set bit where the code says black. Raises ERenderError when the data does not
// decode to the full picture.
std::vector<std::uint8_t> DecodeFax(std::span<const std::uint8_t> data, int width, int height,
                                    TFaxCoding coding);

} // namespace folianth
