#pragma once
// How close our rendering of a drawing comes to another program's rendering of it.
//
// Both pictures show the same rectangle of the drawing (for a metafile: its frame), at
// different sizes and through different rasterisers, so pixels never match exactly: edges
// are smoothed differently and land a fraction of a pixel apart. The comparison brings
// both to grey at one small size and then measures how much ink differs, where ink is
// darkness (255 - grey).

#include "tests/support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace folianth::test {

// One byte a pixel, 0 black to 255 white, rows top-down.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t At(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// Rec. 601 luma (0.299 R + 0.587 G + 0.114 B), the weights the reference pictures of
// tests/fixtures/metafiles were made grey with.
GreyImage ToGrey(const Raster& rgb);

// Any picture ImageMagick reads (PNG above all), transparent parts on white, as grey.
GreyImage ReadGreyPicture(const std::string& path, const ScratchDir& scratch);

// The picture scaled to width x height, each new pixel the mean of the old pixels it
// covers (weighted by the part of each it covers), which is how a smoothing rasteriser
// would have drawn it at that size.
GreyImage Resized(const GreyImage& image, int width, int height);

// The picture turned about its vertical axis, or moved by (dx, dy) pixels with white
// coming in: the plainly wrong drawings the tolerance is measured against.
GreyImage Mirrored(const GreyImage& image);
GreyImage Shifted(const GreyImage& image, int dx, int dy);

struct Similarity {
    // The share of ink that differs, in percent: the sum of |ours - reference| over the
    // sum of the darker of the two, pixel by pixel, after both are scaled to the
    // reference's size. 0 is the same picture, 100 is ink where the other has none.
    // Dividing by the ink rather than by the pixel count keeps a wrong thin-line drawing
    // from scoring well only because most of its page is white in both.
    double inkDifference = 100;
    // The plain mean |ours - reference| over all pixels (0..255), for reports.
    double meanDifference = 255;
};

// The pictures are compared as they stand, not trimmed of white margins: both show the
// same frame, and trimming would forgive a drawing moved inside it (moved by a twentieth
// of its width, the fixtures' drawings trim to the very pictures of the unmoved ones).
Similarity Compare(const GreyImage& ours, const GreyImage& reference);

// The largest ink difference at which our rendering still shows the reference's drawing.
// Measured on tests/fixtures/metafiles at the references' 200 pixels: each producer's EMF
// drawn by the producer itself into a PDF and rendered by pdftoppm, which is what a
// correct conversion gives up to the rasteriser, scores 0.5 to 2 on most fixtures and 5.5
// at most (the dashes, whose many short edges are each smoothed a little differently).
// Plainly wrong drawings of the same fixtures score more: every join round 10.9 (the
// subtlest fault measured), red and blue swapped 15.8, every cap round 15.8, the other
// fill rule 21, dashes drawn solid 38, the mirrored F unmirrored 48, the skew dropped 51,
// the clip dropped 58, the rotation dropped 63; the whole drawing mirrored 42 to 98, moved
// by a twentieth of its width or height 28 to 97.
constexpr double kSameDrawingTolerance = 7.0;

} // namespace folianth::test
