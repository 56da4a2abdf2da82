#pragma once
// What a JPEG or BMP file says about showing its picture, read from its first bytes: the
// EXIF orientation (JPEG) and the stated resolution (JFIF density or EXIF resolution for
// JPEG, pixels per metre for BMP).

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

// EXIF orientations: how the stored rows are to be turned to be seen upright. 1 upright,
// 2 mirrored left to right, 3 half turn, 4 mirrored top to bottom, 5 mirrored along the
// main diagonal, 6 a quarter turn clockwise, 7 mirrored along the other diagonal, 8 a
// quarter turn counter-clockwise.
struct TPictureMetadata {
    int Orientation = 1;
    double DpiX = 0, DpiY = 0; // 0 when the file states none
};

// The bytes of a JPEG file's head that hold its APP markers.
inline constexpr std::size_t JpegMetadataBytes = 256 * 1024;

// From the head of a JPEG file: the JFIF density when it states a unit, else the EXIF
// resolution; the EXIF orientation from the first image directory (1 when missing or not
// 1..8). Malformed metadata is ignored.
TPictureMetadata ReadJpegMetadata(std::span<const std::uint8_t> head);

// How much of a JPEG's head ReadJpegMetadata looks at: the marker segments up to the first
// scan, followed by their lengths (libexif stops at the first segment that is not an APPn,
// so no later). Complete when `head` holds them and the scan's marker: its first Needed
// bytes then give what it gives. Else Needed is how far a head must be read to tell,
// JpegMetadataBytes when the segments cannot be followed (fill bytes, a stray marker).
struct TJpegHeadExtent {
    bool Complete = false;
    std::size_t Needed = 0;
};
TJpegHeadExtent JpegMetadataExtent(std::span<const std::uint8_t> head);

// From a BMP file: its header's pixels per metre (INFO headers and later).
TPictureMetadata ReadBmpMetadata(std::span<const std::uint8_t> head);

// Reads the head of the file as the kind needs it; EFileError when it cannot be opened.
TPictureMetadata ReadJpegMetadataOfFile(const std::string& fileName);
TPictureMetadata ReadBmpMetadataOfFile(const std::string& fileName);

// Whether an orientation turns the picture by a quarter (width and height swap).
inline bool OrientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// A stated resolution that is usable: 10 to 10000 dots per inch; otherwise 0.
double PlausibleDpi(double dpi);

} // namespace folianth
