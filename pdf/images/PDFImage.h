#pragma once
// The document's image registry and its image XObjects. A picture is encoded once, when
// it is added, into the final bytes of its stream (Flate RGB, JPEG or CCITT fax); pages
// refer to it by its index and name ("Im" + index). The XObject is written once, by the
// first page that shows it or at the end of the document, and its bytes are then freed.
//
// An image may carry a soft mask: an 8-bit grey image of the registry whose samples are the
// image's opacity (written as "/SMask"), for pictures with an alpha channel.
//
// Encoded bytes wait from AddImage until written; beyond a memory budget they wait in a
// private temporary file instead, so that a document of many pictures stays small.

#include "platform/Bitmap.h"
#include "platform/FileReference.h"
#include "platform/TempFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace folianth {

class TPDFDocument;
class TGraphic;
struct TRasterStreamInfo;

enum TImageCompression : std::uint8_t { icFlate, icJpeg, icFaxG3OneD, icFaxG3TwoD, icFaxG4 };

class TPDFImage {
public:
    // Encodes `graphic` (a TBitmap or a TJPEGImage). A fax kind may switch a bitmap's
    // pixel format in place, hence the non-const reference.
    TPDFImage(TGraphic& graphic, TImageCompression compression, TPDFDocument& doc, int maskIndex,
              bool isMask, TColor transparentColor);
    static std::unique_ptr<TPDFImage> CreateFromFile(const std::string& fileName,
                                                     TImageCompression compression,
                                                     TPDFDocument& doc, int maskIndex, bool isMask,
                                                     TColor transparentColor);

    // Gives the image the soft mask at `softMaskIndex` in the registry, which must be an
    // image made by TPDFImages::AddSoftMask; -1 removes it. Raises TPDFException "Out of
    // range" or "Image is not a soft mask".
    void SetSoftMask(int softMaskIndex);

    // Writes the XObject unless it is written already.
    void Save();

    const std::string& Name() const { return FName; }
    int ObjectNumber() const { return FObjectNumber; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitsPerComponent() const { return FBitsPerComponent; }
    bool Grayscale() const { return FGrayscale; }
    bool IsMask() const { return FIsMask; }
    int MaskIndex() const { return FMaskIndex; }
    bool IsSoftMask() const { return FIsSoftMask; }
    int SoftMaskIndex() const { return FSoftMaskIndex; }
    bool BlackIs1() const { return FBlackIs1; }
    bool Saved() const { return FSaved; }
    TImageCompression Compression() const { return FCompression; }
    // A JPEG in CMYK (or YCCK), and whether its samples are stored inverted.
    bool CMYK() const { return FCMYK; }
    bool InvertedCMYK() const { return FInvertedCMYK; }
    // A copy of the encoded stream, for a reader of the page before it is written (the
    // page rasteriser). Raises TPDFException "Image already written" once Save has freed
    // the bytes.
    std::vector<std::uint8_t> EncodedData() const;
    // Size of the encoded stream in bytes.
    std::uint64_t DataSize() const { return FDataSize; }

private:
    friend class TPDFImages;
    explicit TPDFImage(TPDFDocument& doc) : FDoc(doc) {}
    void CheckMask(int maskIndex, bool isMask) const;
    void EncodeMask(const TGraphic& graphic, TColor transparentColor);
    void EncodeJpeg(const TGraphic& graphic);
    void EncodeFlate(const TGraphic& graphic);
    void EncodeFax(TGraphic& graphic);
    std::vector<std::uint8_t> TakeData();

    TPDFDocument& FDoc;
    TImageCompression FCompression = icFlate;
    std::string FName;
    int FObjectNumber = -1;
    int FHeight = 0;
    int FWidth = 0;
    std::vector<std::uint8_t> FData;
    std::unique_ptr<TFileReference> FSourceFile; // JPEG bytes still in their file
    int FBitsPerComponent = 8;
    bool FGrayscale = false;
    bool FCMYK = false;         // a CMYK or YCCK JPEG
    bool FInvertedCMYK = false; // its Adobe marker says the samples are inverted
    bool FSaved = false;
    bool FIsMask = false;
    int FMaskIndex = -1;
    bool FBlackIs1 = false;
    bool FIsSoftMask = false;
    int FSoftMaskIndex = -1;
    // An image added by AddRasterStream: its colour space and filter entries.
    std::shared_ptr<const TRasterStreamInfo> FRaster;
    // Where FData went when the registry parked it in its temporary file.
    bool FParked = false;
    std::uint64_t FParkedOffset = 0;
    std::uint64_t FDataSize = 0;
};

class TPDFImages {
public:
    static constexpr std::size_t DefaultMemoryBudget = std::size_t(16) << 20;

    explicit TPDFImages(TPDFDocument& doc);
    ~TPDFImages();
    TPDFImages(const TPDFImages&) = delete;
    TPDFImages& operator=(const TPDFImages&) = delete;

    TPDFImage& Add(TGraphic& graphic, TImageCompression compression, int maskIndex, bool isMask,
                   TColor transparentColor);
    TPDFImage& AddFromFile(const std::string& fileName, TImageCompression compression,
                           int maskIndex, bool isMask, TColor transparentColor);
    // A soft mask: `alpha` holds width x height opacities (0 transparent, 255 opaque), rows
    // top-down; stored as an 8-bit DeviceGray Flate image. Raises TPDFException "Soft mask
    // data does not match its size" when the sizes disagree.
    TPDFImage& AddSoftMask(std::span<const std::uint8_t> alpha, int width, int height);
    // An image whose stream bytes are ready (see RasterImage.h): `data` is written as it is.
    TPDFImage& AddRasterStream(TRasterStreamInfo info, std::vector<std::uint8_t> data, int width,
                               int height);
    void Clear();
    int Count() const { return int(FImages.size()); }
    TPDFImage& Items(int index) const { return *FImages.at(std::size_t(index)); }
    // Writes every image not written yet, in index order.
    void SaveAll();

    // Encoded bytes kept in memory before further images wait in the temporary file.
    void SetMemoryBudget(std::size_t bytes) { FMemoryBudget = bytes; }
    std::size_t ResidentBytes() const { return FResidentBytes; }
    std::uint64_t ParkedBytes() const { return FSpill ? FSpill->Size() : 0; }

private:
    friend class TPDFImage;
    TPDFImage& Append(std::unique_ptr<TPDFImage> image);
    void Park(TPDFImage& image);
    std::vector<std::uint8_t> Unpark(TPDFImage& image);

    TPDFDocument& FDoc;
    std::vector<std::unique_ptr<TPDFImage>> FImages;
    std::unique_ptr<TAnonymousFile> FSpill;
    std::size_t FMemoryBudget = DefaultMemoryBudget;
    std::size_t FResidentBytes = 0;
};

} // namespace folianth
