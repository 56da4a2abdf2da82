#pragma once
// The samples of an image XObject the document holds, decoded from the stream bytes the
// file will carry (Flate, JPEG or fax coding), as a reader gets them from the filter and
// the colour space: one byte a component, 0..255.

#include <cstdint>
#include <vector>

namespace folianth {

class TPDFImage;

struct TImageSamples {
    int Width = 0, Height = 0;
    int Components = 1;               // 1 grey, 3 RGB
    std::vector<std::uint8_t> Values; // rows top-down, components interleaved
    std::uint8_t At(int x, int y, int component = 0) const {
        return Values[(std::size_t(y) * std::size_t(Width) + std::size_t(x)) *
                          std::size_t(Components) +
                      std::size_t(component)];
    }
};

// Raises ERenderError when the bytes do not decode to the image's size, or when the
// image is coded in a way the rasteriser does not read (one-dimensional fax coding).
TImageSamples DecodeSamples(const TPDFImage& image);

} // namespace folianth
