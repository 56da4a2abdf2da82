/*
 * Reads a picture file whole and hands it to the PNG, TIFF, GIF, WebP or HEIF decoder, either only
 * probing its size and resolution or decoding it. Both entry points raise EInvalidGraphic for any
 * other kind, and IsRasterKind tells which kinds they accept.
 */
#include "platform/RasterFiles.h"

#include "platform/Exception.h"
#include "platform/GifPicture.h"
#include "platform/HeifPicture.h"
#include "platform/PictureProbe.h"
#include "platform/PngPicture.h"
#include "platform/TiffPicture.h"
#include "platform/WebpPicture.h"

namespace folianth {

bool IsRasterKind(TContentKind kind) {
    return kind == TContentKind::Png || kind == TContentKind::Tiff || kind == TContentKind::Gif ||
           kind == TContentKind::Webp || kind == TContentKind::Heif;
}

TRasterInfo ProbeRasterFile(const std::string& fileName, TContentKind kind, int page,
                            bool applyOrientation) {
    // The whole file is read into memory even for a probe.
    const std::vector<std::uint8_t> file = ReadWholeFile(fileName);
    TRasterSize size;
    TRasterInfo info;
    switch (kind) {
    case TContentKind::Png:
        size = ProbePng(file, fileName);
        break;
    case TContentKind::Tiff:
        // Only TIFF sets Pages and uses `page`; the other kinds keep the default of 1 and ignore
        // it.
        info.Pages = TiffPageCount(file, fileName);
        size = ProbeTiffPage(file, fileName, page);
        break;
    case TContentKind::Gif:
        size = ProbeGif(file, fileName);
        break;
    case TContentKind::Webp:
        size = ProbeWebp(file, fileName);
        break;
    case TContentKind::Heif:
        size = ProbeHeif(file, fileName, applyOrientation);
        break;
    default:
        throw EInvalidGraphic("The file \"" + fileName + "\" is not a picture of a decoded kind");
    }
    info.Width = size.Width;
    info.Height = size.Height;
    info.DpiX = size.DpiX;
    info.DpiY = size.DpiY;
    return info;
}

TRasterPicture ReadRasterFile(const std::string& fileName, TContentKind kind, int page,
                              bool keepCompressed, bool applyOrientation) {
    const std::vector<std::uint8_t> file = ReadWholeFile(fileName);
    switch (kind) {
    case TContentKind::Png:
        // keepCompressed is passed only to PNG and TIFF; the GIF, WebP and HEIF readers are not
        // given it.
        return ReadPng(file, fileName, keepCompressed);
    case TContentKind::Tiff:
        return ReadTiffPage(file, fileName, page, keepCompressed);
    case TContentKind::Gif:
        return ReadGif(file, fileName);
    case TContentKind::Webp:
        return ReadWebp(file, fileName);
    case TContentKind::Heif:
        // applyOrientation reaches only the HEIF reader, here as in the probe.
        return ReadHeif(file, fileName, applyOrientation);
    default:
        throw EInvalidGraphic("The file \"" + fileName + "\" is not a picture of a decoded kind");
    }
}

} // namespace folianth
