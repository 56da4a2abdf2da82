#pragma once
// PNG pictures over libpng: every colour type and bit depth, interlaced or not.
//
// For a PDF a picture without an alpha channel, not interlaced, of at most 8 bits a sample,
// keeps its compressed data: the IDAT chunks' zlib stream, whose rows carry the PNG filter
// bytes that a PDF Flate filter with the PNG predictors undoes. A palette stays a palette.
// Any other picture is decoded: 16-bit samples are reduced to 8 bits (a page shows no
// more), the alpha channel (or the tRNS colour key or palette opacities) becomes Alpha.
// Malformed data raises EInvalidGraphic naming the file.

#include "platform/RasterPicture.h"

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

struct TRasterSize {
    int Width = 0;
    int Height = 0;
    double DpiX = 0, DpiY = 0; // 0 when the file states none
};

TRasterSize ProbePng(std::span<const std::uint8_t> file, const std::string& fileName);

// keepCompressed: hand over the zlib stream where it can be (see above); otherwise, and
// always when false, decoded samples.
TRasterPicture ReadPng(std::span<const std::uint8_t> file, const std::string& fileName,
                       bool keepCompressed);

// The concatenated data of the IDAT chunks, after checking the chunk structure (signature,
// lengths, CRCs, IHDR first, IEND last). Raises EInvalidGraphic.
std::vector<std::uint8_t> PngImageData(std::span<const std::uint8_t> file,
                                       const std::string& fileName);

} // namespace folianth
