/*
 * Encodes caller-supplied samples as an in-memory JPEG through libjpeg in grey, RGB or CMYK and
 * returns the bytes as a string. The calls follow libjpeg's order: create, set the destination and
 * the image fields, defaults, quality, start, write each row, finish, destroy.
 */
#include "tests/support/JpegMaker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace folianth::test {

std::string MakeJpeg(int width, int height, JpegKind kind, const std::vector<std::uint8_t>& samples,
                     int quality) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    // Gray gives 1 component and RGB 3; any other kind is CMYK with 4.
    c.input_components = kind == JpegKind::Gray ? 1 : kind == JpegKind::RGB ? 3 : 4;
    c.in_color_space = kind == JpegKind::Gray  ? JCS_GRAYSCALE
                       : kind == JpegKind::RGB ? JCS_RGB
                                               : JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so the image fields must be set before it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE); // CMYK gets an Adobe marker from libjpeg
    const std::size_t stride = std::size_t(width) * std::size_t(c.input_components);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes a non-const row pointer; each row starts stride bytes (width times
        // components) after the last.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + stride * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The output is copied before the buffer that jpeg_mem_dest allocated is freed.
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

} // namespace folianth::test
