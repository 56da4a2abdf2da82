// CCITT Group 4 encoding of an A4 page at 300 dpi (2480 x 3508, text-like strokes):
// our encoder against libtiff's, on the same bitmap, in one run. Prints the median of
// several runs for each and the ratio. With an argument it also times `tiffcp -c g4`
// on an uncompressed TIFF of the page (process start and file reading included).
//   bench_ccitt [--tiffcp]

#include "pdf/images/pdfCCITT.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

using namespace folianth;
using Clock = std::chrono::steady_clock;

namespace {

// White page with lines of "words": black rectangles of letter size with holes, margins,
// a few rules and a photo-like dithered block, drawn with a fixed seed.
TBitmap A4Page() {
    const int w = 2480, h = 3508;
    TBitmap bmp(w, h, TPixelFormat::pf1bit);
    for (int y = 0; y < h; ++y)
        std::fill(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.RowBytes(), 0xFF);
    auto black = [&](int x, int y) { bmp.ScanLine(y)[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7))); };
    std::mt19937 rng(7);
    for (int line = 0; line < 70; ++line) {
        const int top = 300 + line * 42;
        int x = 250;
        while (x < w - 300) {
            const int word = 3 + int(rng() % 8);
            for (int c = 0; c < word && x < w - 300; ++c, x += 24) {
                const int height = 18 + int(rng() % 12);
                for (int y = top + 30 - height; y < top + 30; ++y)
                    for (int dx = 2; dx < 20; ++dx)
                        if (dx < 5 || dx > 16 || y < top + 33 - height || rng() % 4 == 0)
                            black(x + dx, y);
            }
            x += 24;
        }
    }
    for (int y = 3200; y < 3204; ++y)
        for (int x = 250; x < w - 250; ++x)
            black(x, y);
    for (int y = 3250; y < 3450; ++y)
        for (int x = 1500; x < 2200; ++x)
            if ((x * 7 + y * 13) % 5 < 2) black(x, y);
    return bmp;
}

template <typename F> double MedianMs(F&& f, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// libtiff stores 1 as black with PHOTOMETRIC_MINISWHITE; our bitmap stores 1 as white, so
// it is written as MINISBLACK: the same bits, the same runs.
void WriteTiff(const TBitmap& bmp, const std::string& path, int compression) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, bmp.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, bmp.Height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bmp.Height());
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (int y = 0; y < bmp.Height(); ++y)
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(bmp.ScanLine(y)), std::uint32_t(y), 0);
    TIFFClose(tif);
}

std::size_t LibtiffEncode(const TBitmap& bmp, const std::string& path) {
    WriteTiff(bmp, path, COMPRESSION_CCITTFAX4);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return std::size_t(size);
}

} // namespace

int main(int argc, char** argv) {
    const bool withTiffcp = argc > 1 && std::string(argv[1]) == "--tiffcp";
    const TBitmap page = A4Page();
    const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string g4 = dir + "/bench-ccitt-" + std::to_string(getpid()) + ".tif";
    const int runs = 21;

    std::vector<std::uint8_t> ours;
    ours.reserve(1 << 20);
    const double oursMs = MedianMs(
        [&] {
            ours.clear();
            CCITTCompressBitmap(page, &ours, cmG4);
        },
        runs);
    std::size_t tiffSize = 0;
    const double tiffMs = MedianMs([&] { tiffSize = LibtiffEncode(page, g4); }, runs);

    std::printf("CCITT G4, A4 at 300 dpi (2480 x 3508), median of %d runs\n", runs);
    std::printf("  folianth encoder : %8.2f ms  %7zu bytes\n", oursMs, ours.size());
    std::printf("  libtiff encoder  : %8.2f ms  %7zu bytes (TIFF file)\n", tiffMs, tiffSize);
    std::printf("  ratio libtiff / folianth = %.2f (above 1: ours is faster)\n", tiffMs / oursMs);

    if (withTiffcp) {
        const std::string raw = dir + "/bench-ccitt-raw-" + std::to_string(getpid()) + ".tif";
        WriteTiff(page, raw, COMPRESSION_NONE);
        const std::string cmd = "tiffcp -c g4 '" + raw + "' '" + g4 + "'";
        const double tiffcpMs = MedianMs([&] { std::system(cmd.c_str()); }, 11);
        std::printf("  tiffcp -c g4     : %8.2f ms  (whole process)\n", tiffcpMs);
        std::printf("  ratio tiffcp / folianth = %.2f\n", tiffcpMs / oursMs);
        std::remove(raw.c_str());
    }
    std::remove(g4.c_str());
    return 0;
}
