/*
 * Decides what kind of picture a file holds from its first bytes and its file name.
 * SniffContentKind matches fixed magic bytes at known offsets, and finds HEIF by the brands in an
 * "ftyp" box. KindOfExtension looks up the lowercased extension in a table. ContentKindOf weighs
 * the two answers and throws when a named kind clashes with the content. ContentKindOfFile reads
 * up to SniffBytes of the file and hands them to ContentKindOf.
 */
#include "platform/PictureKinds.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace folianth {

namespace {

// True only when `head` holds all `length` bytes from `at`, so a short head never matches and
// memcmp never reads past the span.
bool StartsWith(std::span<const std::uint8_t> head, std::size_t at, const char* magic,
                std::size_t length) {
    return head.size() >= at + length && std::memcmp(head.data() + at, magic, length) == 0;
}

// An ISO media file whose "ftyp" box names a HEIF brand as its major brand or among the
// compatible brands that fit in `head`.
bool IsHeif(std::span<const std::uint8_t> head) {
    if (!StartsWith(head, 4, "ftyp", 4) || head.size() < 12) return false;
    // The box size is the big-endian first four bytes of the file.
    const std::size_t boxSize = std::size_t(head[0]) << 24 | std::size_t(head[1]) << 16 |
                                std::size_t(head[2]) << 8 | head[3];
    static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim",
                                         "heis", "mif1", "msf1", "avif", "avis"};
    // Brands are scanned up to the end of the box or of `head`, whichever comes first; a declared
    // size below 12 still lets the major brand at 8 be read. Example: size 24 checks offsets 8, 16
    // and 20.
    const std::size_t end = std::min(head.size(), std::max<std::size_t>(boxSize, 12));
    for (std::size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12) continue; // the minor version
        for (const char* brand : brands)
            if (std::memcmp(head.data() + at, brand, 4) == 0) return true;
    }
    return false;
}

std::string LowerExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory name, so "dir.d/file" has no extension
    // and gives an empty string.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = fileName.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

} // namespace

TContentKind SniffContentKind(std::span<const std::uint8_t> head) {
    if (StartsWith(head, 0, "\xFF\xD8\xFF", 3)) return TContentKind::Jpeg;
    if (StartsWith(head, 0, "BM", 2)) return TContentKind::Bmp;
    if (StartsWith(head, 0, "\x89PNG\r\n\x1A\n", 8)) return TContentKind::Png;
    if (StartsWith(head, 0, "II*\0", 4) || StartsWith(head, 0, "MM\0*", 4) ||
        StartsWith(head, 0, "II+\0", 4) || StartsWith(head, 0, "MM\0+", 4))
        return TContentKind::Tiff;
    if (StartsWith(head, 0, "GIF87a", 6) || StartsWith(head, 0, "GIF89a", 6))
        return TContentKind::Gif;
    if (StartsWith(head, 0, "RIFF", 4) && StartsWith(head, 8, "WEBP", 4)) return TContentKind::Webp;
    if (IsHeif(head)) return TContentKind::Heif;
    return TContentKind::Unknown;
}

TContentKind KindOfExtension(const std::string& fileName) {
    static const struct {
        const char* extension;
        TContentKind kind;
    } table[] = {
        {"jpg", TContentKind::Jpeg},  {"jpeg", TContentKind::Jpeg}, {"jpe", TContentKind::Jpeg},
        {"jfif", TContentKind::Jpeg}, {"bmp", TContentKind::Bmp},   {"png", TContentKind::Png},
        {"tif", TContentKind::Tiff},  {"tiff", TContentKind::Tiff}, {"gif", TContentKind::Gif},
        {"webp", TContentKind::Webp}, {"heic", TContentKind::Heif}, {"heif", TContentKind::Heif},
        {"hif", TContentKind::Heif},  {"avif", TContentKind::Heif}};
    const std::string ext = LowerExtension(fileName);
    for (const auto& entry : table)
        if (ext == entry.extension) return entry.kind;
    return TContentKind::Unknown;
}

const char* KindName(TContentKind kind) {
    static const char* const names[] = {"unknown", "JPEG", "BMP",  "PNG",
                                        "TIFF",    "GIF",  "WebP", "HEIF"};
    // The names are indexed by the kind's integer value.
    return names[static_cast<int>(kind)];
}

TContentKind ContentKindOfFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    // Zeroed first; gcount then limits the span to the bytes actually read, so a file shorter than
    // SniffBytes gives a shorter head.
    std::uint8_t head[SniffBytes] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return ContentKindOf(fileName, {head, std::size_t(in.gcount())});
}

TContentKind ContentKindOf(const std::string& fileName, std::span<const std::uint8_t> head) {
    // A longer head is cut to SniffBytes, so callers holding more bytes get the same answer as
    // ContentKindOfFile.
    const TContentKind content = SniffContentKind(head.first(std::min(head.size(), SniffBytes)));
    const TContentKind named = KindOfExtension(fileName);
    // Example: "a.bmp" with unrecognised content has two seed kinds and comes out as JPEG, while
    // "a.png" holding JPEG bytes passes every test below and throws "is not a PNG picture: its
    // content is JPEG".
    auto seedKind = [](TContentKind k) {
        return k == TContentKind::Jpeg || k == TContentKind::Bmp || k == TContentKind::Unknown;
    };
    // JPEG and BMP have always been told by content alone, whatever the name.
    if (seedKind(content) && seedKind(named))
        return content == TContentKind::Unknown ? TContentKind::Jpeg : content;
    if (content == named) return content;
    // An unrecognised extension accepts whatever the content is, Unknown included.
    if (named == TContentKind::Unknown) return content;
    if (content == TContentKind::Unknown)
        throw EInvalidGraphic("The file \"" + fileName + "\" is not a " + KindName(named) +
                              " picture: its content is of no picture kind this program reads");
    throw EInvalidGraphic("The file \"" + fileName + "\" is not a " + KindName(named) +
                          " picture: its content is " + KindName(content));
}

} // namespace folianth
