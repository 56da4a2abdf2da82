#include "platform/PictureProbe.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/RasterFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace folianth {

bool IsMetafileName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ext = fileName.substr(fileName.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".emf" || ext == ".wmf";
}

TPictureKind PictureKindOf(const std::string& fileName) {
    if (IsMetafileName(fileName))
        throw EInvalidGraphic("Metafile pictures (EMF, WMF) cannot be converted yet: " + fileName);
    switch (ContentKindOfFile(fileName)) {
    case TContentKind::Bmp:
        return TPictureKind::pkBitmap;
    case TContentKind::Png:
        return TPictureKind::pkPng;
    case TContentKind::Tiff:
        return TPictureKind::pkTiff;
    case TContentKind::Gif:
        return TPictureKind::pkGif;
    case TContentKind::Webp:
        return TPictureKind::pkWebp;
    case TContentKind::Heif:
        return TPictureKind::pkHeif;
    default:
        return TPictureKind::pkJpeg;
    }
}

TContentKind RasterKindOf(TPictureKind kind) {
    switch (kind) {
    case TPictureKind::pkPng:
        return TContentKind::Png;
    case TPictureKind::pkTiff:
        return TContentKind::Tiff;
    case TPictureKind::pkGif:
        return TContentKind::Gif;
    case TPictureKind::pkWebp:
        return TContentKind::Webp;
    case TPictureKind::pkHeif:
        return TContentKind::Heif;
    default:
        return TContentKind::Unknown;
    }
}

bool IsBitmapFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    char magic[2] = {};
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == 'B' && magic[1] == 'M';
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw EFileError("Cannot read file \"" + fileName + "\"");
    return bytes;
}

TPictureInfo ProbePicture(const std::string& fileName) {
    TPictureInfo info;
    info.Kind = PictureKindOf(fileName);
    if (info.Kind == TPictureKind::pkBitmap) {
        const TBmpSize size = ReadBmpSize(ReadWholeFile(fileName));
        info.Width = size.Width;
        info.Height = size.Height;
        return info;
    }
    if (const TContentKind raster = RasterKindOf(info.Kind); raster != TContentKind::Unknown) {
        const TRasterInfo size = ProbeRasterFile(fileName, raster);
        info.Width = size.Width;
        info.Height = size.Height;
        info.Pages = size.Pages;
        return info;
    }
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    info.Width = jpeg.Width();
    info.Height = jpeg.Height();
    return info;
}

} // namespace folianth
