#include "platform/PictureProbe.h"

#include "platform/BmpReader.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"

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
    return IsBitmapFile(fileName) ? TPictureKind::pkBitmap : TPictureKind::pkJpeg;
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
