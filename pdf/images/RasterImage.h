#pragma once
// Image XObjects made from decoded or still-compressed pictures (platform/RasterPicture.h):
// grey, RGB, CMYK and palette colour spaces at 1 to 8 bits, Flate with the PNG predictors,
// fax data passed through, a colour key for a palette's transparent entry, and a soft mask
// for opacities.

#include "platform/RasterPicture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folianth {

class TPDFDocument;

// How an image stream made from a picture is described in its dictionary.
struct TRasterStreamInfo {
    TColourModel Model = TColourModel::RGB;
    int BitsPerComponent = 8;
    std::vector<std::uint8_t> Palette; // Indexed: red, green, blue per entry
    int ColourKey = -1;                // Indexed: the transparent entry
    bool Predicted = false;            // Flate data of rows led by PNG filter bytes
    bool Fax = false;                  // CCITT fax data
    TFaxParameters FaxParameters;
};

// The entries /ColorSpace, /BitsPerComponent, /Mask (a colour key), /Filter and
// /DecodeParms of such an image. `encrypt` encrypts a string of the image's object (the
// palette) as the document encrypts its strings; the string is written in hexadecimal.
std::vector<std::string>
RasterStreamEntries(const TRasterStreamInfo& info, int width, int height,
                    const std::function<void(std::vector<std::uint8_t>&)>& encrypt);

// The quality of pictures from lossy sources (HEIF, lossy WebP, JPEG-in-TIFF) that are
// stored as JPEG again: high, since they were coded once already.
inline constexpr int RasterJpegQuality = 92;

// Adds the picture to the document's images and returns the index of its image; a soft
// mask is added before it when its opacities are not all 255. Decoded samples are stored
// losslessly (Flate with the PNG predictors; 1-bit grey as CCITT Group 4) unless the
// picture came from a lossy coding, which is stored as JPEG at RasterJpegQuality;
// compressed data goes out as it came.
int AddRasterImage(TPDFDocument& doc, TRasterPicture picture);

} // namespace folianth
