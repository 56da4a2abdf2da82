// Draws a deterministic picture corpus for the command-line benchmark: photo-like JPEGs
// (smooth light, shapes and sensor-like grain, so that they compress like camera
// pictures) and scan-like grey pages of text lines.
//   make_corpus FOLDER COUNT [WIDTH HEIGHT]

#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace folianth;

namespace {

std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void Photo(TBitmap& bmp, std::uint32_t seed) {
    std::uint32_t rng = seed * 2654435761u + 1;
    const int w = bmp.Width(), h = bmp.Height();
    const double cx = w * (0.3 + 0.4 * (seed % 7) / 7.0), cy = h * 0.4;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double d = std::hypot(x - cx, y - cy) / w;
            const double wave = std::sin(x * 0.004 + seed) * std::cos(y * 0.006);
            const int grain = int(Next(rng) % 25) - 12;
            const bool ground = y > h * (0.6 + 0.05 * wave);
            int r = int(ground ? 70 + 40 * wave : 200 - 120 * d) + grain;
            int g = int(ground ? 110 + 30 * wave : 170 - 60 * d) + grain;
            int b = int(ground ? 50 : 230 - 40 * d + 20 * wave) + grain;
            p[0] = std::uint8_t(std::clamp(b, 0, 255));
            p[1] = std::uint8_t(std::clamp(g, 0, 255));
            p[2] = std::uint8_t(std::clamp(r, 0, 255));
        }
    }
}

void Scan(TBitmap& bmp, std::uint32_t seed) {
    std::uint32_t rng = seed * 40503u + 7;
    const int w = bmp.Width(), h = bmp.Height();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        const int line = y / (h / 60);
        const bool text = (y % (h / 60)) > (h / 200) && line > 3 && line < 56;
        for (int x = 0; x < w; ++x, p += 3) {
            int v = 235 + int(Next(rng) % 12);
            if (text && x > w / 10 && x < w * 9 / 10 && (Next(rng) % 100) < 18) v = 30;
            p[0] = p[1] = p[2] = std::uint8_t(v);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_corpus FOLDER COUNT [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = argc > 4 ? std::atoi(argv[3]) : 4000;
    const int height = argc > 4 ? std::atoi(argv[4]) : 3000;
    TBitmap bmp(width, height, TPixelFormat::pf24bit);
    for (int i = 0; i < count; ++i) {
        const bool scan = i % 6 == 5; // one scan in six pictures
        if (scan)
            Scan(bmp, std::uint32_t(i + 1));
        else
            Photo(bmp, std::uint32_t(i + 1));
        TJPEGImage jpeg;
        jpeg.CompressionQuality = 92;
        jpeg.Assign(bmp);
        char name[64];
        std::snprintf(name, sizeof name, "/%s-%03d.jpg", scan ? "scan" : "photo", i);
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.Data().data()),
                  std::streamsize(jpeg.Data().size()));
    }
    return 0;
}
