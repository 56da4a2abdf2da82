#include "platform/PictureProbe.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/RasterFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace folianth {

namespace {

constexpr double PixelsPerInch = 96;
constexpr double HundredthsMmPerInch = 2540;
constexpr double TwipsPerInch = 1440;
// The WMF translator reads a plain file's window extent as pixels up to this many units
// on its long side and as twips beyond; the probe gives the size it will draw at.
constexpr int LargestPixelExtent = 1536;

// Enough of a file to tell the kinds apart: the EMF header up to its signature, which
// covers the bytes the other kinds are told by.
constexpr std::size_t KindBytes = 44;
static_assert(KindBytes >= SniffBytes);

constexpr std::uint32_t EmfHeaderType = 1;
constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t WmfPlaceableSize = 22, WmfHeaderSize = 18;
constexpr std::uint16_t MetaSetMapMode = 0x0103, MetaSetWindowExt = 0x020C, MetaEof = 0;
constexpr std::uint16_t MmIsotropic = 7, MmAnisotropic = 8;

std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint16_t(d[at] | d[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return U16(d, at) | std::uint32_t(U16(d, at + 2)) << 16;
}
std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::int32_t(U32(d, at));
}
std::int16_t I16(std::span<const std::uint8_t> d, std::size_t at) {
    return std::int16_t(U16(d, at));
}

bool IsEmf(std::span<const std::uint8_t> d) {
    return d.size() >= KindBytes && U32(d, 0) == EmfHeaderType && U32(d, 40) == EmfSignature;
}

bool IsPlaceableWmf(std::span<const std::uint8_t> d) {
    return d.size() >= WmfPlaceableSize && U32(d, 0) == WmfPlaceableKey;
}

// META_HEADER: type 1 (memory) or 2 (disk), nine words, version 1 or 3.
bool IsPlainWmfHeader(std::span<const std::uint8_t> d, std::size_t at) {
    if (d.size() < at + WmfHeaderSize) return false;
    const std::uint16_t type = U16(d, at), words = U16(d, at + 2), version = U16(d, at + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// Width and height in pixels (any sign, any size) made a picture size.
TPictureInfo Sized(double width, double height) {
    width = std::fabs(width);
    height = std::fabs(height);
    if (!std::isfinite(width) || !std::isfinite(height)) width = height = 1;
    const double shrink = std::min(1.0, MaxMetafileSide / std::max({width, height, 1.0}));
    TPictureInfo info;
    info.Kind = TPictureKind::pkMetafile;
    info.Width = std::max(1, int(std::lround(width * shrink)));
    info.Height = std::max(1, int(std::lround(height * shrink)));
    return info;
}

TPictureInfo EmfSize(std::span<const std::uint8_t> d) {
    // rclFrame: left, top, right, bottom in 0.01 mm at offset 24.
    const double width = double(I32(d, 32)) - I32(d, 24);
    const double height = double(I32(d, 36)) - I32(d, 28);
    return Sized(width * PixelsPerInch / HundredthsMmPerInch,
                 height * PixelsPerInch / HundredthsMmPerInch);
}

TPictureInfo PlaceableSize(std::span<const std::uint8_t> d) {
    const double width = double(I16(d, 10)) - I16(d, 6);
    const double height = double(I16(d, 12)) - I16(d, 8);
    const std::uint16_t unitsPerInch = U16(d, 14);
    if (unitsPerInch == 0 || width == 0 || height == 0) return Sized(1, 1);
    return Sized(width * PixelsPerInch / unitsPerInch, height * PixelsPerInch / unitsPerInch);
}

// The first window extent and map mode among the records; the header's counts are not
// used (they are often wrong), each record's size is checked against the data.
TPictureInfo PlainWmfSize(std::span<const std::uint8_t> d) {
    std::optional<std::uint16_t> mode;
    std::optional<std::pair<int, int>> extent;
    std::size_t at = WmfHeaderSize;
    while (d.size() - at >= 6 && !(mode && extent)) {
        const std::uint64_t bytes = std::uint64_t(U32(d, at)) * 2;
        const std::uint16_t function = U16(d, at + 4);
        if (bytes < 6 || bytes > d.size() - at || function == MetaEof) break;
        if (function == MetaSetMapMode && bytes >= 8 && !mode) mode = U16(d, at + 6);
        if (function == MetaSetWindowExt && bytes >= 10 && !extent)
            extent = {I16(d, at + 8), I16(d, at + 6)}; // the record holds y, then x
        at += std::size_t(bytes);
    }
    if (!extent || extent->first == 0 || extent->second == 0) return {TPictureKind::pkMetafile};
    if (mode && *mode != MmIsotropic && *mode != MmAnisotropic) return {TPictureKind::pkMetafile};
    const double x = std::abs(extent->first), y = std::abs(extent->second);
    const double scale = std::max(x, y) <= LargestPixelExtent ? 1.0 : PixelsPerInch / TwipsPerInch;
    return Sized(x * scale, y * scale);
}

// The decoded kinds: what a file's content shows, and the picture kind it is handled as.
constexpr std::pair<TContentKind, TPictureKind> RasterKinds[] = {
    {TContentKind::Png, TPictureKind::pkPng},
    {TContentKind::Tiff, TPictureKind::pkTiff},
    {TContentKind::Gif, TPictureKind::pkGif},
    {TContentKind::Webp, TPictureKind::pkWebp},
    {TContentKind::Heif, TPictureKind::pkHeif}};

} // namespace

bool IsMetafileName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ext = fileName.substr(fileName.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".emf" || ext == ".wmf";
}

bool StartsLikeMetafile(std::span<const std::uint8_t> head) {
    return IsEmf(head) || IsPlaceableWmf(head) || IsPlainWmfHeader(head, 0);
}

TPictureKind PictureKindOf(const std::string& fileName) {
    const std::vector<std::uint8_t> head = ReadFileHead(fileName, KindBytes);
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return TPictureKind::pkBitmap;
    if (StartsLikeMetafile(head) || IsMetafileName(fileName)) return TPictureKind::pkMetafile;
    const TContentKind content = ContentKindOf(fileName, head);
    if (content == TContentKind::Bmp) return TPictureKind::pkBitmap;
    for (const auto& [raster, picture] : RasterKinds)
        if (raster == content) return picture;
    return TPictureKind::pkJpeg;
}

TContentKind RasterKindOf(TPictureKind kind) {
    for (const auto& [raster, picture] : RasterKinds)
        if (picture == kind) return raster;
    return TContentKind::Unknown;
}

bool IsBitmapFile(const std::string& fileName) {
    const std::vector<std::uint8_t> head = ReadFileHead(fileName, 2);
    return head.size() == 2 && head[0] == 'B' && head[1] == 'M';
}

TPictureInfo MetafilePictureSize(std::span<const std::uint8_t> data) {
    if (IsEmf(data)) return EmfSize(data);
    if (IsPlaceableWmf(data) && IsPlainWmfHeader(data, WmfPlaceableSize))
        return PlaceableSize(data);
    if (IsPlainWmfHeader(data, 0)) return PlainWmfSize(data);
    throw EInvalidGraphic("Not a metafile");
}

std::vector<std::uint8_t> ReadFileHead(const std::string& fileName, std::size_t count) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::vector<std::uint8_t> head(count);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(count));
    head.resize(std::size_t(in.gcount()));
    return head;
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
    return ProbePicture(fileName, PictureKindOf(fileName));
}

TPictureInfo ProbePicture(const std::string& fileName, TPictureKind kind) {
    TPictureInfo info;
    info.Kind = kind;
    if (info.Kind == TPictureKind::pkMetafile) {
        try {
            // Only a plain WMF needs more than its first bytes: its window is in its records.
            const std::vector<std::uint8_t> head = ReadFileHead(fileName, KindBytes);
            return MetafilePictureSize(IsPlainWmfHeader(head, 0) ? ReadWholeFile(fileName) : head);
        } catch (const EInvalidGraphic& e) {
            throw EInvalidGraphic(std::string(e.what()) + ": " + fileName);
        }
    }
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
    // Even a JPEG that is only copied: a reader would have to decode it whole.
    if (std::int64_t(info.Width) * info.Height > TBitmap::MaxPixels)
        throw EInvalidGraphic("JPEG image is too large: " + std::to_string(info.Width) + " x " +
                              std::to_string(info.Height) + " pixels, more than " +
                              std::to_string(TBitmap::MaxPixels));
    return info;
}

} // namespace folianth
