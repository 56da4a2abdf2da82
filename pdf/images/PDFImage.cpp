/*
 * Encodes pictures into the final bytes of PDF image XObject streams and keeps them in a registry
 * until they are written. The TPDFImage constructor checks the mask arguments and then picks one
 * encoder: a mask becomes 1-bit G4 fax, JPEG keeps or re-compresses the picture, Flate stores RGB
 * rows, and the fax kinds compress a 1-bit bitmap. TPDFImages::Append names each image after its
 * index and parks its bytes, in memory while the budget allows and in a temporary file beyond it.
 * Save writes the image's mask and soft mask first, then its own dictionary and stream, and
 * releases the bytes through TakeData or by dropping the file reference.
 */
#include "pdf/images/PDFImage.h"

#include "pdf/FlateEncoder.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFException.h"
#include "pdf/images/RasterImage.h"
#include "pdf/images/pdfCCITT.h"
#include "pdf/pdfRC4.h"
#include "pdf/pdfResources.h"
#include "platform/BmpReader.h"
#include "platform/JpegImage.h"
#include "platform/PictureProbe.h"

namespace folianth {

using namespace pdfResources;

namespace {

// Returns a 24-bit copy of the picture. A JPEG is decoded, and any other graphic must be a
// TBitmap, because the reference dynamic_cast throws std::bad_cast otherwise. The copy leaves the
// caller's bitmap in its own format.
TBitmap ToBitmap24(const TGraphic& graphic) {
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic)) return jpeg->ToBitmap();
    TBitmap copy = dynamic_cast<const TBitmap&>(graphic);
    copy.ConvertTo(TPixelFormat::pf24bit);
    return copy;
}

// True when a stored 1 bit shows black: compares the top-left pixel's bit with the colour
// the palette gives it.
bool StoredOneIsBlack(const TBitmap& bmp) {
    if (bmp.Width() == 0 || bmp.Height() == 0) return false;
    // In a 1-bit scan line, the high bit of the first byte is pixel (0,0).
    const int bit = bmp.ScanLine(0)[0] >> 7;
    const TColor colour = bmp.Pixel(0, 0);
    // Example: a stored bit of 1 with colour 0 gives true; a bit of 1 with a non-zero colour gives
    // false.
    return bit != (colour > 0 ? 1 : 0);
}

} // namespace

// --- TPDFImage ---------------------------------------------------------------------------

TPDFImage::TPDFImage(TGraphic& graphic, TImageCompression compression, TPDFDocument& doc,
                     int maskIndex, bool isMask, TColor transparentColor)
    : FDoc(doc) {
    auto* bitmap = dynamic_cast<TBitmap*>(&graphic);
    auto* jpeg = dynamic_cast<TJPEGImage*>(&graphic);
    FObjectNumber = -1;
    // Worked out from the bitmap as given, before any encoder runs, and only for 1-bit data that
    // is not re-encoded as JPEG.
    FBlackIs1 = bitmap && bitmap->PixelFormat() == TPixelFormat::pf1bit && compression != icJpeg &&
                StoredOneIsBlack(*bitmap);
    // A mask index must name an existing registry image that is already marked as a mask, and a
    // mask may not carry a mask itself.
    CheckMask(maskIndex, isMask);
    if (isMask && !bitmap) throw TPDFException(SCreateMaskAvailableOnlyForBitmapImages);
    FMaskIndex = maskIndex;
    FIsMask = isMask;
    FSaved = false;
    FGrayscale = false;
    FCompression = compression;
    FWidth = graphic.Width();
    FHeight = graphic.Height();
    if (!bitmap && !jpeg) throw TPDFException(SNotValidImage);

    // isMask overrides the requested compression: a mask is always encoded as G4 fax.
    if (isMask)
        EncodeMask(graphic, transparentColor);
    else if (compression == icJpeg)
        EncodeJpeg(graphic);
    else if (compression == icFlate)
        EncodeFlate(graphic);
    else
        EncodeFax(graphic);
    // A JPEG still held in its file leaves FData empty, so its size comes from the file reference.
    FDataSize = FSourceFile ? FSourceFile->Size : FData.size();
}

void TPDFImage::CheckMask(int maskIndex, bool isMask) const {
    if (maskIndex < 0) return;
    if (isMask) throw TPDFException(SMaskImageCannotHaveMask);
    TPDFImages& images = FDoc.Images();
    if (maskIndex >= images.Count()) throw TPDFException(SUnknowMaskImageOutOfBound);
    if (!images.Items(maskIndex).IsMask()) throw TPDFException(SMaskImageNotMarkedAsMaskImage);
}

void TPDFImage::EncodeMask(const TGraphic& graphic, TColor transparentColor) {
    TBitmap mask = ToBitmap24(graphic);
    // -1 asks for the bitmap's own transparent colour.
    if (transparentColor == -1) transparentColor = mask.TransparentColor();
    mask.MakeMask(transparentColor);
    FGrayscale = true;
    FCompression = icFaxG4;
    FBitsPerComponent = 1;
    mask.ConvertTo(TPixelFormat::pf1bit);
    // Save writes this 1-bit stream as DeviceGray with /ImageMask true.
    CCITTCompressBitmap(mask, &FData, cmG4);
}

void TPDFImage::EncodeJpeg(const TGraphic& graphic) {
    TJPEGImage jpeg;
    if (const auto* source = dynamic_cast<const TJPEGImage*>(&graphic)) {
        jpeg.Assign(*source); // the compressed bytes go out as they came
    } else {
        // Only the low byte of the document's quality setting is used.
        jpeg.CompressionQuality = FDoc.JPEGQuality() & 0xFF;
        jpeg.ProgressiveEncoding = false;
        jpeg.Assign(dynamic_cast<const TBitmap&>(graphic));
    }
    // A JPEG loaded from a file keeps a reference to that file instead of its bytes, and FData
    // stays empty.
    if (const TFileReference* file = jpeg.SourceFile()) {
        FSourceFile = std::make_unique<TFileReference>(*file);
    } else {
        const auto data = jpeg.Data();
        FData.assign(data.begin(), data.end());
    }
    FGrayscale = jpeg.Grayscale();
    const TJpegColorSpace cs = jpeg.Header().ColorSpace;
    FCMYK = cs == TJpegColorSpace::jcsCMYK || cs == TJpegColorSpace::jcsYCCK;
    // Save answers this flag with a /Decode array that flips each of the four components.
    FInvertedCMYK = FCMYK && jpeg.Header().SawAdobeMarker;
    FBitsPerComponent = 8;
}

void TPDFImage::EncodeFlate(const TGraphic& graphic) {
    const TBitmap bmp = ToBitmap24(graphic);
    TFlateEncoder z(FData);
    // One output row holds FWidth pixels of 3 bytes. Each pixel's first and third source bytes
    // trade places, and only these bytes are written, so scan-line padding never reaches the
    // stream.
    std::vector<std::uint8_t> rgb(std::size_t(FWidth) * 3);
    for (int y = 0; y < bmp.Height(); ++y) {
        const std::uint8_t* src = bmp.ScanLine(y);
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = src[i + 2];
            rgb[i + 1] = src[i + 1];
            rgb[i + 2] = src[i];
        }
        z.Write(rgb.data(), rgb.size());
    }
    z.Finish();
    FBitsPerComponent = 8;
}

void TPDFImage::EncodeFax(TGraphic& graphic) {
    auto* bitmap = dynamic_cast<TBitmap*>(&graphic);
    if (!bitmap) throw TPDFException(SCCITTCompressionWorkOnlyForBitmap);
    if (bitmap->PixelFormat() != TPixelFormat::pf1bit)
        throw Exception(SCannotCompressNotMonochromeImageViaCCITT);
    FBitsPerComponent = 1;
    // Indexed by the distance from icFaxG3OneD, so the last three enum members must keep this
    // order; Save's K table relies on the same order.
    static const TCCITTMode modes[] = {cmG3OneD, cmG3TwoD, cmG4};
    CCITTCompressBitmap(*bitmap, &FData, modes[FCompression - icFaxG3OneD]);
}

std::unique_ptr<TPDFImage> TPDFImage::CreateFromFile(const std::string& fileName,
                                                     TImageCompression compression,
                                                     TPDFDocument& doc, int maskIndex, bool isMask,
                                                     TColor transparentColor) {
    // Only the first two bytes decide: anything but a bitmap goes to the JPEG reader.
    if (IsBitmapFile(fileName)) {
        TBitmap bitmap = ReadBmp(ReadWholeFile(fileName));
        return std::make_unique<TPDFImage>(bitmap, compression, doc, maskIndex, isMask,
                                           transparentColor);
    }
    // A JPEG file is referred to, not loaded: its bytes are copied from the file when the
    // image is written, so that pictures of any size cost no memory while they wait.
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    return std::make_unique<TPDFImage>(jpeg, compression, doc, maskIndex, isMask, transparentColor);
}

void TPDFImage::SetSoftMask(int softMaskIndex) {
    // Any negative index clears the soft mask.
    if (softMaskIndex < 0) {
        FSoftMaskIndex = -1;
        return;
    }
    TPDFImages& images = FDoc.Images();
    if (softMaskIndex >= images.Count()) throw TPDFException(SOutOfRange);
    // A soft mask cannot carry a soft mask of its own.
    if (!images.Items(softMaskIndex).IsSoftMask() || FIsSoftMask)
        throw TPDFException(SNotSoftMaskImage);
    FSoftMaskIndex = softMaskIndex;
}

std::vector<std::uint8_t> TPDFImage::TakeData() {
    // Parked bytes come back from the temporary file. They were never added to FResidentBytes, so
    // the count drops only for resident data.
    if (FParked) return FDoc.Images().Unpark(*this);
    FDoc.Images().FResidentBytes -= FData.size();
    std::vector<std::uint8_t> data = std::move(FData);
    // A moved-from vector is valid but unspecified; this assignment makes it empty.
    FData = {};
    return data;
}

std::vector<std::uint8_t> TPDFImage::EncodedData() const {
    if (FSaved) throw TPDFException(SImageAlreadyWritten);
    std::vector<std::uint8_t> data;
    if (FSourceFile) {
        data.reserve(FSourceFile->Size);
        // Reads the whole referenced JPEG into memory, one piece at a time as the reference
        // delivers it.
        FSourceFile->CopyTo(
            [&](const std::uint8_t* p, std::size_t n) { data.insert(data.end(), p, p + n); });
    } else if (FParked) {
        // FDataSize was set to the parked buffer's length, so it tells how many bytes to read
        // back.
        data.resize(FDataSize);
        FDoc.Images().FSpill->ReadAt(FParkedOffset, data.data(), data.size());
    } else {
        data = FData;
    }
    return data;
}

void TPDFImage::Save() {
    // Repeated calls return at once, for example when SaveAll meets an image a page has already
    // written.
    if (FSaved) return;
    // The mask and soft mask objects are written before this image's object.
    if (FMaskIndex >= 0) FDoc.Images().Items(FMaskIndex).Save();
    if (FSoftMaskIndex >= 0) FDoc.Images().Items(FSoftMaskIndex).Save();
    FDoc.StartObject(FObjectNumber);
    auto line = [this](const std::string& text) { FDoc.WriteText(text, true); };
    line("/Type /XObject");
    line("/Subtype /Image");
    // For an AddRasterStream image, colour space, bit depth and filter entries all come from
    // RasterStreamEntries; the callback encrypts byte strings under this object's number.
    if (FRaster) {
        const auto encrypt = [this](std::vector<std::uint8_t>& s) {
            FDoc.CryptBytes(FObjectNumber, s);
        };
        for (const std::string& entry : RasterStreamEntries(*FRaster, FWidth, FHeight, encrypt))
            line(entry);
    } else if (FBitsPerComponent == 1 || FGrayscale) {
        line("/ColorSpace /DeviceGray");
    } else if (FCMYK) {
        // RGB would show a CMYK picture in false colours.
        line("/ColorSpace /DeviceCMYK");
        // Each 1 0 pair maps sample 0 to 1 and sample 1 to 0 for one of the four components.
        if (FInvertedCMYK) line("/Decode [1 0 1 0 1 0 1 0]");
    } else {
        line("/ColorSpace /DeviceRGB");
    }
    if (!FRaster) line("/BitsPerComponent " + std::to_string(FBitsPerComponent));
    line("/Width " + std::to_string(FWidth));
    line("/Height " + std::to_string(FHeight));
    if (FIsMask) line("/ImageMask true");
    if (FMaskIndex >= 0)
        line("/Mask " + std::to_string(FDoc.Images().Items(FMaskIndex).ObjectNumber()) + " 0 R");
    if (FSoftMaskIndex >= 0)
        line("/SMask " + std::to_string(FDoc.Images().Items(FSoftMaskIndex).ObjectNumber()) +
             " 0 R");
    if (!FRaster) switch (FCompression) {
        case icFlate:
            line("/Filter /FlateDecode");
            break;
        case icJpeg:
            line("/Filter /DCTDecode");
            break;
        default:
            line("/Filter [/CCITTFaxDecode]");
        }
    // /Length is the stored byte count and is written before the stream, so the bytes that follow
    // must add up to it.
    line("/Length " + std::to_string(FDataSize));
    if (!FRaster && FCompression >= icFaxG3OneD) {
        // K is 0 for one-dimensional G3, 1 for two-dimensional G3 and -1 for G4; the table is
        // indexed like the modes in EncodeFax.
        static const char* const k[] = {"0", "1", "-1"};
        line(std::string("/DecodeParms [<</K ") + k[FCompression - icFaxG3OneD] + " /Columns " +
             std::to_string(FWidth) + " /Rows " + std::to_string(FHeight) +
             (FBlackIs1 ? "/BlackIs1 true" : "") + ">>]");
    }
    FDoc.CloseDictionary();
    FDoc.StartStream();
    if (FSourceFile) {
        // One cipher over the whole stream: RC4's keystream runs on across the pieces.
        std::unique_ptr<TRC4> cipher = FDoc.StreamCipher(FObjectNumber);
        if (!cipher) {
            // Unencrypted bytes go from the picture file to the output inside the kernel.
            FDoc.WriteFileBytes(*FSourceFile);
        } else {
            std::vector<std::uint8_t> piece;
            FSourceFile->CopyTo([&](const std::uint8_t* p, std::size_t n) {
                // Each piece is copied so that the cipher can work in place without touching the
                // reader's buffer.
                piece.assign(p, p + n);
                cipher->Process(piece);
                FDoc.WriteBytes(piece);
            });
        }
        // The file reference is released once its bytes are copied to the output.
        FSourceFile.reset();
    } else {
        // TakeData hands the bytes over, so the image holds none of them after it is written.
        std::vector<std::uint8_t> data = TakeData();
        FDoc.CryptBytes(FObjectNumber, data);
        FDoc.WriteBytes(data);
    }
    FDoc.EndStream();
    FDoc.EndObject();
    FSaved = true;
}

// --- TPDFImages --------------------------------------------------------------------------

TPDFImages::TPDFImages(TPDFDocument& doc) : FDoc(doc) {}
TPDFImages::~TPDFImages() = default;

TPDFImage& TPDFImages::Append(std::unique_ptr<TPDFImage> image) {
    // The name uses the index the image is about to take, so the first image is Im0.
    image->FName = "Im" + std::to_string(FImages.size());
    // Park runs before push_back, so if parking throws, the registry is left without the image.
    Park(*image);
    FImages.push_back(std::move(image));
    return *FImages.back();
}

TPDFImage& TPDFImages::Add(TGraphic& graphic, TImageCompression compression, int maskIndex,
                           bool isMask, TColor transparentColor) {
    return Append(std::make_unique<TPDFImage>(graphic, compression, FDoc, maskIndex, isMask,
                                              transparentColor));
}

TPDFImage& TPDFImages::AddFromFile(const std::string& fileName, TImageCompression compression,
                                   int maskIndex, bool isMask, TColor transparentColor) {
    return Append(TPDFImage::CreateFromFile(fileName, compression, FDoc, maskIndex, isMask,
                                            transparentColor));
}

TPDFImage& TPDFImages::AddSoftMask(std::span<const std::uint8_t> alpha, int width, int height) {
    // Example: width 4 and height 3 need exactly 12 alpha bytes. The product is computed in
    // size_t, so it cannot overflow int.
    if (width <= 0 || height <= 0 || alpha.size() != std::size_t(width) * std::size_t(height))
        throw TPDFException(SSoftMaskSizeMismatch);
    std::unique_ptr<TPDFImage> mask(new TPDFImage(FDoc));
    mask->FIsSoftMask = true;
    mask->FGrayscale = true;
    mask->FBitsPerComponent = 8;
    mask->FCompression = icFlate;
    mask->FWidth = width;
    mask->FHeight = height;
    // The alpha bytes go into Flate unchanged: one byte per pixel, with no row predictor.
    TFlateEncoder z(mask->FData);
    z.Write(alpha.data(), alpha.size());
    z.Finish();
    mask->FDataSize = mask->FData.size();
    return Append(std::move(mask));
}

TPDFImage& TPDFImages::AddRasterStream(TRasterStreamInfo info, std::vector<std::uint8_t> data,
                                       int width, int height) {
    std::unique_ptr<TPDFImage> image(new TPDFImage(FDoc));
    image->FWidth = width;
    image->FHeight = height;
    image->FBitsPerComponent = info.BitsPerComponent;
    image->FGrayscale = info.Model == TColourModel::Gray;
    // The sign of K picks the kind: negative means G4, 0 means one-dimensional G3 and positive
    // means two-dimensional G3.
    image->FCompression = !info.Fax                   ? icFlate
                          : info.FaxParameters.K < 0  ? icFaxG4
                          : info.FaxParameters.K == 0 ? icFaxG3OneD
                                                      : icFaxG3TwoD;
    image->FBlackIs1 = info.Fax && info.FaxParameters.BlackIs1;
    // Once FRaster is set, Save takes the colour space and filter entries from it instead of from
    // the fields above.
    image->FRaster = std::make_shared<const TRasterStreamInfo>(std::move(info));
    image->FData = std::move(data);
    image->FDataSize = image->FData.size();
    return Append(std::move(image));
}

void TPDFImages::Clear() {
    FImages.clear();
    // Dropping the spill file discards the bytes of every parked image together with it.
    FSpill.reset();
    FResidentBytes = 0;
}

void TPDFImages::SaveAll() {
    for (auto& image : FImages)
        image->Save();
}

// Keeps the image's bytes in memory while the budget allows, else moves them to the
// temporary file.
void TPDFImages::Park(TPDFImage& image) {
    const std::size_t size = image.FData.size();
    // Images are placed greedily. Example: with a 16 MiB budget and 15 MiB resident, a 2 MiB image
    // is parked, but a later 1 MiB image still stays in memory.
    if (FResidentBytes + size <= FMemoryBudget) {
        FResidentBytes += size;
        return;
    }
    if (!FSpill) FSpill = std::make_unique<TAnonymousFile>();
    // Append returns the offset where the bytes begin; Unpark and EncodedData read them back from
    // there.
    image.FParkedOffset = FSpill->Append(image.FData.data(), size);
    image.FParked = true;
    // Frees the buffer: assigning `{}` would pick the initializer-list overload, which
    // empties the vector but keeps its capacity, and every parked image would still hold
    // its bytes in memory until the end of the document.
    std::vector<std::uint8_t>().swap(image.FData);
}

std::vector<std::uint8_t> TPDFImages::Unpark(TPDFImage& image) {
    // FDataSize equals the parked buffer's length, which FData no longer holds.
    std::vector<std::uint8_t> data(image.FDataSize);
    FSpill->ReadAt(image.FParkedOffset, data.data(), data.size());
    // Only the flag changes and the spill file keeps its copy, so the resident count is left as it
    // was.
    image.FParked = false;
    return data;
}

} // namespace folianth
