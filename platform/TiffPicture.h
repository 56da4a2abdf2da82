#pragma once
// TIFF pictures over libtiff: every page of a multi-page file, each read on its own.
//
// A bilevel page coded with CCITT fax (modified Huffman, Group 3 one- or two-dimensional,
// Group 4 in one strip) keeps its coded data for a PDF: its strips joined into one stream
// with the parameters of a /CCITTFaxDecode filter, without decoding a row. Other bilevel
// pages are decoded to 1-bit samples (the PDF side codes them as Group 4 again), CMYK and
// 8-bit grey pages keep their colour space, every other page (palette, RGB, YCbCr, 16-bit,
// JPEG-in-TIFF, alpha) goes through libtiff's RGBA reader. Malformed data raises
// EInvalidGraphic naming the file.

#include "platform/PngPicture.h"
#include "platform/RasterPicture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folianth {

int TiffPageCount(std::span<const std::uint8_t> file, const std::string& fileName);

// page counts from 0.
TRasterSize ProbeTiffPage(std::span<const std::uint8_t> file, const std::string& fileName,
                          int page);
TRasterPicture ReadTiffPage(std::span<const std::uint8_t> file, const std::string& fileName,
                            int page, bool keepCompressed);

// The strips of a fax-coded page and what the TIFF says about their coding.
struct TFaxStrips {
    int Compression = 0;                // TIFF's: 2 modified Huffman, 3 Group 3, 4 Group 4
    std::uint32_t Options = 0;          // T4Options (Group 3) or T6Options (Group 4)
    bool LeastSignificantFirst = false; // FillOrder 2: bits to be reversed in every byte
    bool MinIsBlack = false;            // PhotometricInterpretation 1
    int Height = 0;
    std::vector<std::vector<std::uint8_t>> Strips;
};

// Joins the strips into one coded stream for a /CCITTFaxDecode filter: sets `picture`'s
// Data, Fax and Encoding. False, leaving `picture` alone, when the coding cannot be joined
// without decoding: Group 4 in several strips (each strip codes its first row against a
// white line, a joined stream would refer to the previous strip's last row), the
// uncompressed mode, or a coding this does not know.
bool JoinFaxStrips(TFaxStrips strips, TRasterPicture& picture);

} // namespace folianth
