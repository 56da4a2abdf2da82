#pragma once
// Measures a picture file without decoding it: its kind and its size in pixels.

#include "platform/PictureKinds.h"

#include <cstdint>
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

// The kind of a picture file without reading more than its first bytes: a name ending in
// ".emf"/".wmf" is refused (metafiles cannot be converted yet), the others go by their
// content (ContentKindOfFile: a content that disagrees with the extension is refused),
// anything not recognised is taken for JPEG.
TPictureKind PictureKindOf(const std::string& fileName);

// Whether the file starts with "BM" (raises EFileError when it cannot be opened).
bool IsBitmapFile(const std::string& fileName);

// A file starting with "BM" is a bitmap, a name ending in ".emf"/".wmf" a metafile, PNG,
// TIFF, GIF, WebP and HEIF files go by their content; any other file is read as JPEG (whose
// reader then refuses what is not one: "JPEG error #N").
TPictureInfo ProbePicture(const std::string& fileName);

// The whole file; raises EFileError when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName);

} // namespace folianth
