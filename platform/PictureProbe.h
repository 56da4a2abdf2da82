#pragma once
// Measures a picture file without decoding it: its kind and its size in pixels.

#include <string>

namespace folianth {

enum class TPictureKind { pkJpeg, pkBitmap, pkMetafile };

struct TPictureInfo {
    TPictureKind Kind = TPictureKind::pkJpeg;
    int Width = 0;
    int Height = 0;
};

// True for names ending in ".emf" or ".wmf", any letter case.
bool IsMetafileName(const std::string& fileName);

// A file starting with "BM" is a bitmap, a name ending in ".emf"/".wmf" a metafile, any
// other file is read as JPEG (whose reader then refuses what is not one: "JPEG error #N").
TPictureInfo ProbePicture(const std::string& fileName);

} // namespace folianth
