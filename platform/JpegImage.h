#pragma once
// A JPEG picture held as its compressed bytes, over libjpeg-turbo. Loading reads only the
// header; the bytes are kept unchanged so that they can be written out as they came.
// Decoder errors raise EJPEG ("JPEG error #N", N being the decoder's message number).

#include "platform/Bitmap.h"
#include "platform/FileReference.h"
#include "platform/Graphic.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace folianth {

enum class TJpegColorSpace { jcsGray, jcsRGB, jcsCMYK, jcsYCCK, jcsOther };

struct TJpegHeader {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    TJpegColorSpace ColorSpace = TJpegColorSpace::jcsOther;
    bool SawAdobeMarker = false; // Adobe APP14: CMYK samples are stored inverted
};

// The most working memory one decoding may take (besides the decoded rows, which TBitmap's
// MaxPixels bounds): progressive pictures of up to about 170 million pixels in the usual
// 4:2:0 sampling, 85 million in 4:4:4.
inline constexpr long JpegDecoderMemoryBudget = 512L << 20;

// Reads the header of JPEG data without decoding the picture.
TJpegHeader ReadJpegHeader(std::span<const std::uint8_t> data);

class TJPEGImage : public TGraphic {
public:
    using Bytes = std::vector<std::uint8_t>;

    TJPEGImage() = default;

    // Takes JPEG data and reads its header.
    void LoadFromBytes(Bytes data);
    void LoadFromBytes(std::shared_ptr<const Bytes> data);
    // Reads only the header of a JPEG file and refers to the file for its bytes, so that a
    // large picture is never held in memory; SourceFile() names it.
    void LoadFromFile(const std::string& path);
    // Encodes a bitmap as a baseline JPEG at `CompressionQuality` (limited to 1..100).
    void Assign(const TBitmap& bitmap);
    // Shares the compressed data of another JPEG image.
    void Assign(const TJPEGImage& other) { *this = other; }

    int Width() const override { return FHeader.Width; }
    int Height() const override { return FHeader.Height; }
    const TJpegHeader& Header() const { return FHeader; }
    bool Grayscale() const { return FHeader.ColorSpace == TJpegColorSpace::jcsGray || FGrayscale; }
    void SetGrayscale(bool value) { FGrayscale = value; }
    bool Empty() const { return (!FData || FData->empty()) && !FSource; }

    // The compressed bytes exactly as loaded or encoded (empty for a file reference).
    std::span<const std::uint8_t> Data() const;
    // For an image loaded with LoadFromFile: the file, its size and modification time as
    // they were when the header was read.
    const TFileReference* SourceFile() const { return FSource.get(); }

    // Decodes into a 24-bit bitmap; scaleDenom 1, 2, 4 or 8 decodes at that fraction of
    // the size through the decoder's DCT scaling. Damaged data the decoder can read past
    // (a file cut short) decodes with a warning, put in `warning` when given (else empty).
    TBitmap ToBitmap(unsigned scaleDenom = 1, std::string* warning = nullptr) const;

    int CompressionQuality = 80;
    bool ProgressiveEncoding = false;

private:
    std::shared_ptr<const Bytes> FData;
    std::shared_ptr<const TFileReference> FSource;
    TJpegHeader FHeader;
    bool FGrayscale = false;
};

} // namespace folianth
