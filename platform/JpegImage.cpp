#include "platform/JpegImage.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace folianth {
namespace {

// libjpeg reports fatal errors through error_exit, which by default ends the process. Ours
// jumps back to the frame that called setjmp; that frame then throws. Only C frames lie
// between the two, so no destructor is skipped.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// Warnings such as "Premature end of JPEG file" are not errors: stay silent.
extern "C" void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
}

TJpegColorSpace MapColorSpace(J_COLOR_SPACE cs) {
    switch (cs) {
    case JCS_GRAYSCALE:
        return TJpegColorSpace::jcsGray;
    case JCS_RGB:
    case JCS_YCbCr:
        return TJpegColorSpace::jcsRGB;
    case JCS_CMYK:
        return TJpegColorSpace::jcsCMYK;
    case JCS_YCCK:
        return TJpegColorSpace::jcsYCCK;
    default:
        return TJpegColorSpace::jcsOther;
    }
}

// The decompressor with its error manager; destroyed on every path.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    Decompressor() {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
        jpeg_create_decompress(&cinfo);
        // A progressive or multi-scan picture is decoded through coefficient buffers of its
        // full size, whatever the output scale: a few hostile header bytes could ask for
        // gigabytes. Beyond the budget the decoder stops with an error instead.
        cinfo.mem->max_memory_to_use = JpegDecoderMemoryBudget;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    [[noreturn]] void Raise() const { throw EJPEG(err.code, err.text); }
};

TJpegHeader HeaderOf(const jpeg_decompress_struct& c) {
    TJpegHeader h;
    h.Width = int(c.image_width);
    h.Height = int(c.image_height);
    h.Components = c.num_components;
    h.ColorSpace = MapColorSpace(c.jpeg_color_space);
    h.SawAdobeMarker = c.saw_Adobe_marker;
    return h;
}

// Reads the header into d.cinfo; false when the decoder raised an error.
bool StartReading(Decompressor& d, std::span<const std::uint8_t> data) {
    if (setjmp(d.err.jump)) return false;
    jpeg_mem_src(&d.cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

// Reads the header from an open file into d.cinfo; false when the decoder raised an error.
bool StartReadingFile(Decompressor& d, std::FILE* file) {
    if (setjmp(d.err.jump)) return false;
    jpeg_stdio_src(&d.cinfo, file);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

// Chooses the output colour space and DCT scaling and computes the output size; false on
// decoder error.
bool SetOutput(Decompressor& d, unsigned scaleDenom, J_COLOR_SPACE out) {
    if (setjmp(d.err.jump)) return false;
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = scaleDenom;
    d.cinfo.out_color_space = out;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// CMYK samples to blue, green, red. Adobe writes CMYK inverted (255 = no ink); plain CMYK
// stores ink amounts.
void CmykToBgr(const std::uint8_t* src, std::uint8_t* dst, int width, bool inverted) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        unsigned c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        dst[2] = std::uint8_t(c * k / 255);
        dst[1] = std::uint8_t(m * k / 255);
        dst[0] = std::uint8_t(y * k / 255);
    }
}

// Decodes straight into the bitmap's rows; CMYK goes through `cmykRow` and is converted
// row by row. False on decoder error.
bool DecodeInto(Decompressor& d, TBitmap& bmp, std::uint8_t* cmykRow) {
    if (setjmp(d.err.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        JSAMPROW row = cmykRow ? cmykRow : bmp.ScanLine(y);
        jpeg_read_scanlines(&d.cinfo, &row, 1);
        if (cmykRow) CmykToBgr(cmykRow, bmp.ScanLine(y), bmp.Width(), d.cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Compressor() {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
        jpeg_create_compress(&cinfo);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

bool EncodeRows(Compressor& c, const TBitmap& bmp, int quality, bool progressive) {
    if (setjmp(c.err.jump)) return false;
    jpeg_mem_dest(&c.cinfo, &c.buffer, &c.size);
    c.cinfo.image_width = JDIMENSION(bmp.Width());
    c.cinfo.image_height = JDIMENSION(bmp.Height());
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_EXT_BGR; // our bitmaps store blue, green, red
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c.cinfo);
    jpeg_start_compress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(int(c.cinfo.next_scanline)));
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

} // namespace

TJpegHeader ReadJpegHeader(std::span<const std::uint8_t> data) {
    Decompressor d;
    if (!StartReading(d, data)) d.Raise();
    return HeaderOf(d.cinfo);
}

void TJPEGImage::LoadFromFile(const std::string& path) {
    auto source = std::make_shared<const TFileReference>(TFileReference::Of(path));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    Decompressor d;
    if (!StartReadingFile(d, file.get())) d.Raise();
    FHeader = HeaderOf(d.cinfo);
    FData.reset();
    FSource = std::move(source);
    FGrayscale = false;
}

void TJPEGImage::LoadFromBytes(Bytes data) {
    LoadFromBytes(std::make_shared<const Bytes>(std::move(data)));
}

void TJPEGImage::LoadFromBytes(std::shared_ptr<const Bytes> data) {
    FHeader = ReadJpegHeader(*data);
    FData = std::move(data);
    FSource.reset();
    FGrayscale = false;
}

std::span<const std::uint8_t> TJPEGImage::Data() const {
    if (!FData) return {};
    return *FData;
}

void TJPEGImage::Assign(const TBitmap& bitmap) {
    const TBitmap* source = &bitmap;
    TBitmap expanded;
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
        expanded = bitmap;
        expanded.ConvertTo(TPixelFormat::pf24bit);
        source = &expanded;
    }
    if (source->Width() == 0 || source->Height() == 0)
        throw EInvalidGraphic("Cannot encode an empty bitmap as JPEG");
    Compressor c;
    if (!EncodeRows(c, *source, std::clamp(CompressionQuality, 1, 100), ProgressiveEncoding))
        throw EJPEG(c.err.code, c.err.text);
    LoadFromBytes(Bytes(c.buffer, c.buffer + c.size));
}

TBitmap TJPEGImage::ToBitmap(unsigned scaleDenom) const {
    if (Empty()) throw EInvalidGraphic("JPEG image is empty");
    Decompressor d;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    if (FData) {
        if (!StartReading(d, *FData)) d.Raise();
    } else {
        // Decoded from the file itself: a large picture is never held whole in memory.
        file.reset(std::fopen(FSource->Path.c_str(), "rb"));
        if (!file)
            throw EFileError("Cannot open file \"" + FSource->Path + "\". " + std::strerror(errno));
        if (!StartReadingFile(d, file.get())) d.Raise();
    }
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    if (!SetOutput(d, scaleDenom, cmyk ? JCS_CMYK : JCS_EXT_BGR)) d.Raise();
    TBitmap bmp(int(d.cinfo.output_width), int(d.cinfo.output_height), TPixelFormat::pf24bit);
    std::vector<std::uint8_t> cmykRow(cmyk ? std::size_t(bmp.Width()) * 4 : 0);
    if (!DecodeInto(d, bmp, cmyk ? cmykRow.data() : nullptr)) d.Raise();
    return bmp;
}

} // namespace folianth
