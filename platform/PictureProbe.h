#pragma once
// Measures a picture file without decoding it: its kind and its size in pixels.

#include "platform/PictureKinds.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folianth {

enum class TPictureKind { pkJpeg, pkBitmap, pkMetafile, pkPng, pkTiff, pkGif, pkWebp, pkHeif };

struct TPictureInfo {
    TPictureKind Kind = TPictureKind::pkJpeg;
    int Width = 0;
    int Height = 0;
    int Pages = 1; // a multi-page file's (TIFF) pages; the size is the first page's
};

// The decoder kind of PNG, TIFF, GIF, WebP and HEIF pictures; Unknown for the others.
TContentKind RasterKindOf(TPictureKind kind);

// True for names ending in ".emf" or ".wmf", any letter case.
bool IsMetafileName(const std::string& fileName);

// Whether the bytes start like an enhanced metafile (EMR_HEADER with the " EMF"
// signature) or a Windows metafile (placeable or plain header).
bool StartsLikeMetafile(std::span<const std::uint8_t> head);

// The kind of a picture file from its first bytes: a file starting with "BM" is a bitmap,
// one that starts like a metafile (or, whatever it holds, is named ".emf"/".wmf") a
// metafile; the others go by their content (ContentKindOfFile: a content that disagrees
// with the extension is refused), anything not recognised is taken for JPEG.
TPictureKind PictureKindOf(const std::string& fileName);

// Whether the file starts with "BM" (raises EFileError when it cannot be opened).
bool IsBitmapFile(const std::string& fileName);

// The largest side a metafile picture is given, in pixels (and so in page units on a
// page of its size): the largest page PDF viewers accept. A frame beyond it (damaged
// headers state millions) is scaled down whole.
inline constexpr int MaxMetafileSide = 14400;

// The size of a metafile picture in pixels at 96 pixels per inch, from its header:
// - an EMF: its frame (0.01 mm);
// - a placeable WMF: its bounding box at its logical units per inch;
// - a plain WMF: its first window extent, read as pixels up to 1536 on the long side and
//   as twips beyond, as the WMF translator places it.
// Rounded to whole pixels, at least 1, at most MaxMetafileSide a side (proportions kept).
// {0, 0} for a plain WMF that sets no usable window: only playing its records finds the
// size of its drawing (the WMF translator does). Raises EInvalidGraphic "Not a metafile"
// for data that starts like neither kind.
TPictureInfo MetafilePictureSize(std::span<const std::uint8_t> data);

// A file starting with "BM" is a bitmap, a metafile is measured by MetafilePictureSize
// (its errors name the file), PNG, TIFF, GIF, WebP and HEIF files go by their content; any
// other file is read as JPEG (whose reader then refuses what is not one: "JPEG error #N").
TPictureInfo ProbePicture(const std::string& fileName);
// The same for a file whose kind PictureKindOf has told already.
TPictureInfo ProbePicture(const std::string& fileName, TPictureKind kind);

// The whole file; raises EFileError when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName);
// The file's first `count` bytes, or all of it when it is shorter; EFileError naming the
// file when it cannot be opened.
std::vector<std::uint8_t> ReadFileHead(const std::string& fileName, std::size_t count);

} // namespace folianth
