// Draws the bundled sample pictures (samples/pictures): two JPEGs and a BMP made from
// simple formulas, so that the project ships no third-party pictures.
//   make-samples FOLDER

#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace folianth;

static void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

static void SaveJpeg(const TBitmap& bmp, const std::string& path) {
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 85;
    jpeg.Assign(bmp);
    WriteFile(path, jpeg.Data().data(), jpeg.Data().size());
}

// Appends v as four bytes, least significant first, as the BMP header fields are stored.
static void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

static void SaveBmp24(const TBitmap& bmp, const std::string& path) {
    // Rows are padded to a multiple of 4 bytes: a width of 13 gives 39 bytes, rounded to (39 + 3)
    // & ~3 = 40.
    const std::uint32_t stride = (std::uint32_t(bmp.Width()) * 3 + 3) & ~3u;
    std::string s = "BM";
    // The file size is the 54 header bytes plus the padded rows; for the 320 by 240 checker that
    // is 54 + 960 * 240 = 230454.
    Put32(s, 54 + stride * std::uint32_t(bmp.Height()));
    Put32(s, 0);
    // The pixel data starts at 54, after the 14-byte file header and the 40-byte info header
    // written next.
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, std::uint32_t(bmp.Width()));
    Put32(s, std::uint32_t(bmp.Height()));
    // One plane and 24 bits per pixel, each as a 16-bit field.
    s += char(1), s += char(0), s += char(24), s += char(0);
    for (int i = 0; i < 6; ++i)
        Put32(s, 0);
    // A positive height in the header means rows are stored bottom to top, so the last scan line
    // is written first.
    for (int y = bmp.Height() - 1; y >= 0; --y) {
        s.append(reinterpret_cast<const char*>(bmp.ScanLine(y)), std::size_t(bmp.Width()) * 3);
        s.append(stride - std::size_t(bmp.Width()) * 3, '\0');
    }
    WriteFile(path, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    // A sunset: sky gradient, a sun and hills.
    TBitmap sunset(960, 640, TPixelFormat::pf24bit);
    for (int y = 0; y < sunset.Height(); ++y)
        for (int x = 0; x < sunset.Width(); ++x) {
            const double t = double(y) / sunset.Height();
            int r = int(250 - 80 * t), g = int(120 + 60 * t), b = int(60 + 150 * t);
            const double dx = x - 620, dy = y - 360;
            // Points within 90 of (620, 360) form the sun. Below the wavy line at 430 ± 40, the
            // hills overwrite both sky and sun.
            if (dx * dx + dy * dy < 90 * 90) r = 255, g = 210, b = 80;
            if (y > 430 + 40 * std::sin(x / 90.0))
                r = 40, g = int(90 + 30 * std::sin(x / 30.0)), b = 50;
            sunset.SetPixel(x, y, RGBColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
        }
    SaveJpeg(sunset, dir + "/01-sunset.jpg");

    // A portrait page of coloured stripes.
    TBitmap stripes(600, 900, TPixelFormat::pf24bit);
    for (int y = 0; y < stripes.Height(); ++y)
        for (int x = 0; x < stripes.Width(); ++x) {
            // Bands are 60 wide and slanted by y/3: at x 0, y 180 the band is 60/60 % 4 = 1, the
            // second colour.
            const int band = (x + y / 3) / 60 % 4;
            static const TColor colours[] = {RGBColor(30, 90, 160), RGBColor(240, 240, 230),
                                             RGBColor(200, 60, 50), RGBColor(60, 150, 90)};
            stripes.SetPixel(x, y, colours[band]);
        }
    SaveJpeg(stripes, dir + "/02-stripes.jpg");

    // A checker board with a diagonal, as a BMP.
    TBitmap checker(320, 240, TPixelFormat::pf24bit);
    for (int y = 0; y < checker.Height(); ++y)
        for (int x = 0; x < checker.Width(); ++x) {
            const bool dark = ((x / 20) + (y / 20)) % 2 == 0;
            TColor c = dark ? RGBColor(50, 50, 70) : RGBColor(235, 225, 200);
            // |3x - 4y| < 6 marks the line y = 3x/4, which runs corner to corner across the 320 by
            // 240 picture.
            if (std::abs(x * 3 - y * 4) < 6) c = RGBColor(220, 30, 30);
            checker.SetPixel(x, y, c);
        }
    SaveBmp24(checker, dir + "/03-checker.bmp");
    std::printf("sample pictures written to %s\n", dir.c_str());
    return 0;
}
