/*
 * Adds a TRasterPicture to a document as an image. AddRasterImage first adds a soft mask when any
 * alpha value is below 255. It then stores lossy 8-bit RGB or grey samples as JPEG and 1-bit grey
 * samples through a 1-bit bitmap as fax. Everything else becomes a raw stream described by
 * TRasterStreamInfo, with decoded samples PNG-predicted and deflated. RasterStreamEntries turns
 * that same info into dictionary entries, so its /DecodeParms must agree with how the data was
 * predicted. The mask is linked to the image once the image's index is known.
 */
#include "pdf/images/RasterImage.h"

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/images/PngPredictor.h"
#include "platform/JpegImage.h"
#include "platform/RasterBitmap.h"

#include <algorithm>

namespace folianth {

namespace {

// Two upper-case digits per byte between angle brackets; {0x0A, 0xFF} gives "<0AFF>".
std::string HexString(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text + ">";
}

std::string ColourSpace(const TRasterStreamInfo& info,
                        const std::function<void(std::vector<std::uint8_t>&)>& encrypt) {
    switch (info.Model) {
    case TColourModel::Gray:
        return "/DeviceGray";
    case TColourModel::CMYK:
        return "/DeviceCMYK";
    case TColourModel::Indexed: {
        std::vector<std::uint8_t> lookup = info.Palette;
        // The palette is cut or zero-padded to whole RGB triples, at least one; 7 bytes give 2
        // entries, 6 bytes and high value 1.
        const std::size_t entries = std::max<std::size_t>(1, lookup.size() / 3);
        lookup.resize(entries * 3);
        // Encryption runs on the padded copy, after the entry count is fixed.
        encrypt(lookup);
        return "[/Indexed /DeviceRGB " + std::to_string(entries - 1) + " " + HexString(lookup) +
               "]";
    }
    default:
        return "/DeviceRGB";
    }
}

// Indexed and grey count as one component per pixel.
int Components(TColourModel model) {
    return model == TColourModel::RGB ? 3 : model == TColourModel::CMYK ? 4 : 1;
}

bool AllOpaque(const std::vector<std::uint8_t>& alpha) {
    return std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 255; });
}

int AddAsJpeg(TPDFDocument& doc, const TRasterPicture& picture) {
    TJPEGImage jpeg;
    jpeg.CompressionQuality = RasterJpegQuality;
    jpeg.Assign(RasterToBitmap(picture, false));
    return doc.AddImageFromBitmap(jpeg, icJpeg);
}

int AddAsFax(TPDFDocument& doc, const TRasterPicture& picture) {
    // Copies RowBytes bytes of packed bits into each scanline.
    TBitmap bitmap(picture.Width, picture.Height, TPixelFormat::pf1bit);
    const std::size_t rowBytes = picture.RowBytes();
    for (int y = 0; y < picture.Height; ++y)
        std::copy_n(&picture.Data[std::size_t(y) * rowBytes], rowBytes, bitmap.ScanLine(y));
    return doc.AddImageFromBitmap(bitmap, icFaxG4);
}

} // namespace

std::vector<std::string>
RasterStreamEntries(const TRasterStreamInfo& info, int width, int height,
                    const std::function<void(std::vector<std::uint8_t>&)>& encrypt) {
    std::vector<std::string> entries;
    entries.push_back("/ColorSpace " + ColourSpace(info, encrypt));
    entries.push_back("/BitsPerComponent " + std::to_string(info.BitsPerComponent));
    // The range [k k] masks exactly palette index k; no mask is written when the key is negative.
    if (info.Model == TColourModel::Indexed && info.ColourKey >= 0)
        entries.push_back("/Mask [" + std::to_string(info.ColourKey) + " " +
                          std::to_string(info.ColourKey) + "]");
    if (info.Fax) {
        const TFaxParameters& fax = info.FaxParameters;
        entries.push_back("/Filter /CCITTFaxDecode");
        entries.push_back("/DecodeParms <</K " + std::to_string(fax.K) + " /Columns " +
                          std::to_string(width) + " /Rows " + std::to_string(height) +
                          (fax.BlackIs1 ? " /BlackIs1 true" : "") +
                          (fax.EncodedByteAlign ? " /EncodedByteAlign true" : "") + ">>");
    } else {
        entries.push_back("/Filter /FlateDecode");
        // /Colors must match the bytes per pixel used in prediction below; 8-bit RGB gives Colors
        // 3 and a look-back of 3.
        if (info.Predicted)
            entries.push_back("/DecodeParms <</Predictor 15 /Colors " +
                              std::to_string(Components(info.Model)) + " /BitsPerComponent " +
                              std::to_string(info.BitsPerComponent) + " /Columns " +
                              std::to_string(width) + ">>");
    }
    return entries;
}

int AddRasterImage(TPDFDocument& doc, TRasterPicture picture) {
    TPDFImages& images = doc.Images();
    int softMask = -1;
    // The mask goes in first, so Count() - 1 is its index.
    if (!picture.Alpha.empty() && !AllOpaque(picture.Alpha)) {
        images.AddSoftMask(picture.Alpha, picture.Width, picture.Height);
        softMask = images.Count() - 1;
    }
    const bool samples = picture.Encoding == TRasterEncoding::Samples;
    int index;
    if (samples && picture.Lossy && picture.BitsPerComponent == 8 &&
        (picture.Model == TColourModel::RGB || picture.Model == TColourModel::Gray)) {
        index = AddAsJpeg(doc, picture);
    } else if (samples && picture.Model == TColourModel::Gray && picture.BitsPerComponent == 1) {
        index = AddAsFax(doc, picture);
    } else {
        TRasterStreamInfo info;
        info.Model = picture.Model;
        info.BitsPerComponent = picture.BitsPerComponent;
        info.Palette = std::move(picture.Palette);
        info.ColourKey = picture.ColourKey;
        info.Fax = picture.Encoding == TRasterEncoding::CcittFax;
        info.FaxParameters = picture.Fax;
        info.Predicted = !info.Fax;
        if (samples) {
            // 8-bit RGB gives 3; 4-bit grey gives 4/8 = 0, raised to 1.
            const int bytesPerPixel =
                std::max(1, Components(info.Model) * info.BitsPerComponent / 8);
            // Only decoded samples are filtered and deflated here; other data is stored unchanged.
            picture.Data = DeflatePredictedRows(picture.Data, picture.RowBytes(), bytesPerPixel);
        }
        images.AddRasterStream(std::move(info), std::move(picture.Data), picture.Width,
                               picture.Height);
        index = images.Count() - 1;
    }
    // The mask is linked only after the image exists and has an index.
    if (softMask >= 0) images.Items(index).SetSoftMask(softMask);
    return index;
}

} // namespace folianth
