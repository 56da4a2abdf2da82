#pragma once
// The image XObjects of a PDF as poppler's pdfimages lists them.

#include <ostream>
#include <string>
#include <vector>

namespace folianth::test {

// One row of `pdfimages -list`: type (image, smask, mask), size, colour space (gray, rgb,
// cmyk, index), bits and encoding (image for Flate, jpeg, ccitt).
struct ImageRow {
    std::string type;
    int width = 0, height = 0;
    std::string color;
    int bpc = 0;
    std::string encoding;
    bool operator==(const ImageRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ImageRow& r);

std::vector<ImageRow> ImageList(const std::string& pdf);

} // namespace folianth::test
