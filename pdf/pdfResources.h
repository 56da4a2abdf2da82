/*
 * Holds the library's message texts as inline constexpr string pointers, so every file that
 * includes the header shares one definition and no source file is needed for them. They fall into
 * three groups: states of document and page generation, image and mask handling, and output
 * checks.
 */
#pragma once
// The library's fixed messages. Callers and tests compare against these texts.

namespace folianth::pdfResources {

inline constexpr const char* SGenerationPDFFileInProgress = "Generation PDF file in progress";
inline constexpr const char* SGenerationPDFFileNotActivated = "Generation PDF file not activated";
inline constexpr const char* SCannotAccessToPageInOnePassMode =
    "Cannot access to page in One Pass mode";
inline constexpr const char* SOutOfRange = "Out of range";
inline constexpr const char* SCannotChangeThisValue = "Cannot change this value";
inline constexpr const char* SPageInProgress = "Page in progress";
inline constexpr const char* SCanvasAlreadyCreated = "Canvas for this page already created";
inline constexpr const char* SCannotCreateURLToWatermark = "Cannot create URL to watermark";

// Texts raised while images, masks, CCITT compression and soft masks are prepared or written.
inline constexpr const char* SMaskImageCannotHaveMask = "Mask Image cannot have mask";
inline constexpr const char* SUnknowMaskImageOutOfBound = "Unknow Mask Image. Out of bound.";
inline constexpr const char* SMaskImageNotMarkedAsMaskImage =
    "Mask Image not marked as \"Mask Image\".";
inline constexpr const char* SCreateMaskAvailableOnlyForBitmapImages =
    "Create Mask available only for bitmap images";
inline constexpr const char* SNotValidImage = "Not valid image.";
inline constexpr const char* SCCITTCompressionWorkOnlyForBitmap =
    "CCITT compression work only for bitmap";
inline constexpr const char* SCannotCompressNotMonochromeImageViaCCITT =
    "Cannot compress not monochrome image via CCITT";
inline constexpr const char* SSoftMaskSizeMismatch = "Soft mask data does not match its size";
inline constexpr const char* SNotSoftMaskImage = "Image is not a soft mask";
inline constexpr const char* SImageAlreadyWritten = "Image already written";

// Texts for a missing output stream and for an image that must be black and white.
inline constexpr const char* SNotSetOutputStream = "Not set output stream.";
inline constexpr const char* SNotBWImage = "Not b/w image.";

} // namespace folianth::pdfResources
