/*
 * Loads and converts pictures to one-byte grey, scales them by area averaging, makes mirrored and
 * shifted copies, and scores how much ink two grey images differ by. ReadGreyPicture has
 * ImageMagick write a PGM into the scratch folder and reads it back through ReadNetpbm and ToGrey.
 * Compare first brings our image to the reference's size with Resized. Resized builds one list of
 * Spans per axis and applies them in two passes, rows then columns. The passes are kept in doubles
 * so rounding happens once, at the end.
 */
#include "tests/support/ImageSimilarity.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace folianth::test {

// Each pixel is the weighted sum rounded to the nearest byte; the weights add to 1, so white
// (255,255,255) stays 255, and equal channels, as ReadNetpbm gives for PGM, come back unchanged.
GreyImage ToGrey(const Raster& rgb) {
    GreyImage grey{rgb.width, rgb.height, {}};
    grey.pixels.resize(std::size_t(rgb.width) * std::size_t(rgb.height));
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
        const std::uint8_t* p = &rgb.rgb[i * 3];
        grey.pixels[i] = std::uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
    return grey;
}

// The PGM always goes to the same scratch name, so each call overwrites the last one's file; a
// failing convert throws with the tool's combined output.
GreyImage ReadGreyPicture(const std::string& path, const ScratchDir& scratch) {
    const std::string pgm = scratch.Path("picture.pgm");
    const CommandResult r = RunCommand("convert '" + path +
                                       "' -background white -alpha remove -alpha off "
                                       "-grayscale Rec601Luma -depth 8 'pgm:" +
                                       pgm + "'");
    if (r.exitCode != 0) throw std::runtime_error("convert failed on " + path + ": " + r.output);
    return ToGrey(ReadNetpbm(pgm));
}

namespace {

// One axis of the area-weighted scaling: for each of `to` cells, the source cells it
// covers and how much of each.
struct Span {
    int first = 0, last = 0; // inclusive
    std::vector<double> weights;
};

// Cell i covers source range [i*step, (i+1)*step), and each source cell is weighted by its overlap
// over step, so the weights sum to 1; e.g. 5 to 2 gives step 2.5, cell 0 covering 0..2 with 0.4,
// 0.4, 0.2 and cell 1 covering 2..4 with 0.2, 0.4, 0.4, while 2 to 4 gives step 0.5 and each new
// cell one source cell at weight 1.
std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step, b = (i + 1) * step;
        Span& s = spans[std::size_t(i)];
        s.first = int(a);
        // The min keeps the last source cell inside the image when (i + 1) * step lands a hair
        // above `from` through floating-point error.
        s.last = std::min(from - 1, int(std::ceil(b)) - 1);
        for (int k = s.first; k <= s.last; ++k)
            s.weights.push_back((std::min(b, k + 1.0) - std::max(a, double(k))) / step);
    }
    return spans;
}

} // namespace

GreyImage Resized(const GreyImage& image, int width, int height) {
    const std::vector<Span> xs = Spans(image.width, width), ys = Spans(image.height, height);
    // Rows first, into doubles, then columns.
    std::vector<double> rows(std::size_t(width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x) {
            const Span& s = xs[std::size_t(x)];
            double v = 0;
            for (int k = s.first; k <= s.last; ++k)
                v += s.weights[std::size_t(k - s.first)] * image.At(k, y);
            rows[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
        }
    GreyImage out{width, height,
                  std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Span& s = ys[std::size_t(y)];
            double v = 0;
            for (int k = s.first; k <= s.last; ++k)
                v += s.weights[std::size_t(k - s.first)] *
                     rows[std::size_t(k) * std::size_t(width) + std::size_t(x)];
            // Rounded and clamped because the summed weights can leave a value a little outside
            // 0..255.
            out.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return out;
}

// The copy carries width and height over; every pixel is then overwritten from its horizontal
// opposite.
GreyImage Mirrored(const GreyImage& image) {
    GreyImage out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                image.At(image.width - 1 - x, y);
    return out;
}

// The pixel at x takes the source pixel at x - dx, so positive dx and dy move the drawing right
// and down; with dx = 2, columns 0 and 1 have no source and become white 255.
GreyImage Shifted(const GreyImage& image, int dx, int dy) {
    GreyImage out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool inside = sx >= 0 && sy >= 0 && sx < image.width && sy < image.height;
            out.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                inside ? image.At(sx, sy) : 255;
        }
    return out;
}

// Per pixel, the difference is |a - b| and the ink is the darkness of the darker one; black over
// white adds 255 to both and scores 100, while a pixel grey 100 in one and 110 in the other adds
// 10 against 155.
Similarity Compare(const GreyImage& ours, const GreyImage& reference) {
    const GreyImage scaled = Resized(ours, reference.width, reference.height);
    double difference = 0, ink = 0;
    for (std::size_t i = 0; i < reference.pixels.size(); ++i) {
        const int a = scaled.pixels[i], b = reference.pixels[i];
        difference += std::abs(a - b);
        ink += 255 - std::min(a, b);
    }
    Similarity s;
    s.meanDifference = difference / double(reference.pixels.size());
    // No ink at all means both pictures are white throughout, counted as identical.
    s.inkDifference = ink > 0 ? 100 * difference / ink : 0;
    return s;
}

} // namespace folianth::test
