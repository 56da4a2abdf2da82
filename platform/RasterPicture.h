#pragma once
// A picture as a decoder of PNG, TIFF, GIF, WebP or HEIF hands it to the PDF library:
// either decoded samples, or compressed data a PDF image stream can carry unchanged (a
// PNG's zlib stream with its row filters, a TIFF page's fax strips), with the colour
// space, an optional opacity channel and the resolution the file states.

#include <cstdint>
#include <string>
#include <vector>

namespace folianth {

enum class TColourModel : std::uint8_t { Gray, RGB, CMYK, Indexed };

enum class TRasterEncoding : std::uint8_t {
    Samples,  // Data holds the rows, top-down, packed, each row starting on a byte
    FlatePng, // Data is a zlib stream of rows each led by a PNG filter-type byte
    CcittFax, // Data is CCITT fax coding (Fax holds its parameters)
};

struct TFaxParameters {
    int K = -1;                    // <0 Group 4, 0 Group 3 one-dimensional, >0 mixed
    bool BlackIs1 = false;         // a 1 bit (in the decoded sense) is black
    bool EncodedByteAlign = false; // every coded row starts on a byte
};

struct TRasterPicture {
    int Width = 0;
    int Height = 0;
    TColourModel Model = TColourModel::RGB;
    int BitsPerComponent = 8;          // 1, 2, 4, 8; Samples are 1 (gray) or 8
    std::vector<std::uint8_t> Palette; // Indexed: red, green, blue per entry
    TRasterEncoding Encoding = TRasterEncoding::Samples;
    TFaxParameters Fax;
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> Alpha; // empty, or Width x Height opacities (255 opaque)
    int ColourKey = -1;              // Indexed: the palette entry that is transparent
    bool Lossy = false;              // the source was coded lossily
    double DpiX = 0, DpiY = 0;       // as the file states them; 0 when it states none

    int Components() const;
    // Bytes of one row of samples.
    std::size_t RowBytes() const;
};

// Interleaved samples of `colours` components and one opacity each into the picture's
// Data and Alpha.
void SplitAlpha(const std::vector<std::uint8_t>& interleaved, int colours, TRasterPicture& picture);

// The largest picture any decoder accepts: a declared size above it is refused before
// anything is allocated (TBitmap::MaxPixels, 2^27 pixels: 512 MB of RGBA).
void CheckPixelBudget(std::int64_t width, std::int64_t height, const std::string& fileName);

} // namespace folianth
