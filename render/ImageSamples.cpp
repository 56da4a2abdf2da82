/*
 * Decodes an image's stored bytes into one byte per component, 0 to 255. It reads one component
 * (grey) for 1-bit or greyscale images and three (RGB) otherwise. Flate data is inflated to
 * exactly the size of its rows, and Unpack spreads its packed samples. JPEG data is decoded to a
 * bitmap that FromBitmap reorders. Two-dimensional and Group 4 fax data is decoded, inverted
 * unless BlackIs1, and unpacked as 1-bit samples.
 */
#include "render/ImageSamples.h"

#include "pdf/images/PDFImage.h"
#include "platform/JpegImage.h"
#include "render/CcittDecoder.h"
#include "render/RenderError.h"

#include <zlib.h>

namespace folianth {

namespace {

// The output is sized to the expected byte count and inflated in one call. A stream that ends
// early leaves output unfilled and raises. Data beyond the expected size stops inflation with
// Z_BUF_ERROR and is ignored.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& data, std::size_t expected) {
    std::vector<std::uint8_t> out(expected);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw ERenderError("zlib cannot be started");
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if ((result != Z_STREAM_END && result != Z_BUF_ERROR) || z.avail_out != 0)
        throw ERenderError("Flate image data does not inflate to its size");
    return out;
}

// Packed samples of `bits` bits, each row starting on a byte, spread to bytes 0..255.
void Unpack(const std::vector<std::uint8_t>& packed, int bits, std::size_t rowSamples,
            TImageSamples& samples) {
    // Each row is padded to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2 bytes.
    const std::size_t rowBytes = (rowSamples * std::size_t(bits) + 7) / 8;
    const unsigned maxValue = (1u << bits) - 1;
    samples.Values.resize(rowSamples * std::size_t(samples.Height));
    std::uint8_t* out = samples.Values.data();
    for (int y = 0; y < samples.Height; ++y) {
        const std::uint8_t* row = packed.data() + std::size_t(y) * rowBytes;
        for (std::size_t i = 0; i < rowSamples; ++i) {
            const std::size_t bit = i * std::size_t(bits);
            // Samples are read from the high bits down. With 2 bits, sample 5 starts at bit 10, in
            // byte 1, shifted right by 4, and the values 0..3 become 0, 85, 170 and 255.
            const unsigned value = (row[bit / 8] >> (8 - bits - bit % 8)) & maxValue;
            *out++ = std::uint8_t(value * 255 / maxValue);
        }
    }
}

TImageSamples FromBitmap(const TBitmap& bitmap, bool grey) {
    TImageSamples s;
    s.Width = bitmap.Width();
    s.Height = bitmap.Height();
    s.Components = grey ? 1 : 3;
    s.Values.reserve(std::size_t(s.Width) * std::size_t(s.Height) * std::size_t(s.Components));
    for (int y = 0; y < s.Height; ++y) {
        // Scan lines hold three bytes a pixel in blue, green, red order. Grey images keep the
        // green byte; colour ones are reordered to red, green, blue.
        const std::uint8_t* bgr = bitmap.ScanLine(y);
        for (int x = 0; x < s.Width; ++x, bgr += 3)
            if (grey)
                s.Values.push_back(bgr[1]);
            else
                s.Values.insert(s.Values.end(), {bgr[2], bgr[1], bgr[0]});
    }
    return s;
}

} // namespace

TImageSamples DecodeSamples(const TPDFImage& image) {
    // One-bit images are always read as one component, whatever their colour space.
    const bool grey = image.BitsPerComponent() == 1 || image.Grayscale();
    const std::vector<std::uint8_t> data = image.EncodedData();
    TImageSamples s;
    s.Width = image.Width();
    s.Height = image.Height();
    s.Components = grey ? 1 : 3;
    const std::size_t rowSamples = std::size_t(s.Width) * std::size_t(s.Components);
    switch (image.Compression()) {
    case icFlate: {
        const int bits = image.BitsPerComponent();
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
            throw ERenderError("Flate image of " + std::to_string(bits) + " bits a component");
        const std::size_t rowBytes = (rowSamples * std::size_t(bits) + 7) / 8;
        Unpack(Inflate(data, rowBytes * std::size_t(s.Height)), bits, rowSamples, s);
        return s;
    }
    case icJpeg: {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(data);
        const TBitmap bitmap = jpeg.ToBitmap();
        if (bitmap.Width() != s.Width || bitmap.Height() != s.Height)
            throw ERenderError("JPEG image of another size than its dictionary states");
        return FromBitmap(bitmap, grey);
    }
    case icFaxG3OneD:
        throw ERenderError("one-dimensional fax coding (/K 0) is not read");
    case icFaxG3TwoD:
    case icFaxG4: {
        const TFaxCoding coding =
            image.Compression() == icFaxG4 ? TFaxCoding::Group4 : TFaxCoding::Group3TwoD;
        // A coded black pixel comes out of the filter as 0, or as 1 with /BlackIs1.
        const std::vector<std::uint8_t> black = DecodeFax(data, s.Width, s.Height, coding);
        // Every byte is inverted unless BlackIs1, flipping each decoded bit before Unpack spreads
        // it to 0 or 255.
        std::vector<std::uint8_t> packed(black.size());
        for (std::size_t i = 0; i < black.size(); ++i)
            packed[i] = image.BlackIs1() ? black[i] : std::uint8_t(~black[i]);
        Unpack(packed, 1, rowSamples, s);
        return s;
    }
    }
    // Reached only for a compression value that no case handles.
    throw ERenderError("image of an unknown coding");
}

} // namespace folianth
