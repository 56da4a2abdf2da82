#pragma once
// What kind of picture a file holds, told by its first bytes, and whether that agrees
// with its name.

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

enum class TContentKind : std::uint8_t { Unknown, Jpeg, Bmp, Png, Tiff, Gif, Webp, Heif };

// The bytes a file needs to start with for SniffContentKind to tell every kind.
inline constexpr std::size_t SniffBytes = 32;

// By magic bytes: JPEG (FF D8 FF), BMP ("BM"), PNG (its 8-byte signature), TIFF ("II*\0",
// "MM\0*" and the BigTIFF forms), GIF ("GIF87a", "GIF89a"), WebP ("RIFF" size "WEBP"),
// HEIF ("ftyp" box naming a HEIC, HEIF or AVIF brand).
TContentKind SniffContentKind(std::span<const std::uint8_t> head);

// By the name's extension (any letter case): .jpg .jpeg .jpe .jfif, .bmp, .png, .tif .tiff,
// .gif, .webp, .heic .heif .hif .avif; Unknown for any other.
TContentKind KindOfExtension(const std::string& fileName);

// "JPEG", "BMP", "PNG", "TIFF", "GIF", "WebP", "HEIF", "unknown".
const char* KindName(TContentKind kind);

// The kind of the file's content. Raises EFileError when the file cannot be read and
// EInvalidGraphic, naming the file, when the content is not what its extension says, or is
// no picture this program reads while the extension names one of the kinds beyond JPEG and
// BMP. JPEG and BMP contents go by their content whatever the extension, and content of no
// known kind under any other name is taken for JPEG, whose reader then refuses what is not
// one.
TContentKind ContentKindOfFile(const std::string& fileName);
// The same from the file's first bytes when they have been read already (SniffBytes of
// them, fewer only when the file is shorter).
TContentKind ContentKindOf(const std::string& fileName, std::span<const std::uint8_t> head);

} // namespace folianth
