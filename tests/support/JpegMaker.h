#pragma once
// Encodes test JPEGs of any colour space straight through libjpeg.

#include <cstdint>
#include <string>
#include <vector>

namespace folianth::test {

enum class JpegKind { Gray, RGB, AdobeCMYK };

// samples: rows top-down, 1 (grey), 3 (RGB) or 4 (CMYK as stored) bytes per pixel.
std::string MakeJpeg(int width, int height, JpegKind kind, const std::vector<std::uint8_t>& samples,
                     int quality = 90);

} // namespace folianth::test
