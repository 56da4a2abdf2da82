#include "platform/JpegImage.h"
#include "platform/JpegRows.h"

#include "platform/Exception.h"
#include "platform/JpegFileSource.h"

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
    std::string warning; // the first warning, in the decoder's words
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// Warnings such as "Premature end of JPEG file" are not errors: the picture decodes as far
// as its data goes. The decoder hands over only its first warning; it is kept, not printed,
// for the caller to report.
extern "C" void OutputMessage(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    if (err->warning.empty()) err->warning = text;
}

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

TBitmap TJPEGImage::ToBitmap(unsigned scaleDenom, std::string* warning) const {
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
    if (warning) *warning = d.err.warning;
    return bmp;
}

// --- a row at a time ---------------------------------------------------------------------

namespace {

// Reads the header from the source already attached to d.cinfo; false on decoder error.
bool ReadHeader(Decompressor& d) {
    if (setjmp(d.err.jump)) return false;
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool StartRows(Decompressor& d, unsigned eighths, TJpegSpeed speed, J_COLOR_SPACE out) {
    if (setjmp(d.err.jump)) return false;
    d.cinfo.scale_num = eighths;
    d.cinfo.scale_denom = 8;
    d.cinfo.out_color_space = out;
    if (speed.FastDct) d.cinfo.dct_method = JDCT_IFAST;
    if (speed.FastUpsampling) d.cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

bool ReadOneRow(Decompressor& d, std::uint8_t* row) {
    if (setjmp(d.err.jump)) return false;
    JSAMPROW rows = row;
    jpeg_read_scanlines(&d.cinfo, &rows, 1);
    return true;
}

bool FinishRows(Decompressor& d) {
    if (setjmp(d.err.jump)) return false;
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

} // namespace

struct TJpegRowDecoder::TState {
    Decompressor d;
    TJpegFileSource source;
    std::string path;
    std::vector<std::uint8_t> row, cmykRow;
    bool cmyk = false;
    bool started = false;

    // Reports the error that stopped the decoder: the file's, when a read failed.
    [[noreturn]] void Raise() {
        source.Close();
        if (const int error = source.ReadError())
            throw EFileError("Cannot read file \"" + path + "\". " + std::strerror(error));
        d.Raise();
    }
};

TJpegRowDecoder::TJpegRowDecoder() : F(std::make_unique<TState>()) {}
TJpegRowDecoder::~TJpegRowDecoder() = default;

void TJpegRowDecoder::Open(const std::string& path) {
    // The decoder is reused: whatever the last picture left is dropped first.
    jpeg_abort_decompress(&F->d.cinfo);
    F->started = false;
    F->d.err.warning.clear();
    F->path = path;
    F->source.Open(path, F->d.cinfo);
    if (!ReadHeader(F->d)) F->Raise();
    F->cmyk = F->d.cinfo.jpeg_color_space == JCS_CMYK || F->d.cinfo.jpeg_color_space == JCS_YCCK;
}

int TJpegRowDecoder::Width() const {
    return int(F->d.cinfo.image_width);
}
int TJpegRowDecoder::Height() const {
    return int(F->d.cinfo.image_height);
}
int TJpegRowDecoder::OutputWidth() const {
    return int(F->d.cinfo.output_width);
}
int TJpegRowDecoder::OutputHeight() const {
    return int(F->d.cinfo.output_height);
}

void TJpegRowDecoder::Start(unsigned eighths, TJpegSpeed speed) {
    if (!StartRows(F->d, eighths, speed, F->cmyk ? JCS_CMYK : JCS_EXT_BGR)) F->Raise();
    F->started = true;
    // Rows are read into and overwritten: sized, never cleared again.
    F->row.resize(std::size_t(OutputWidth()) * 3);
    if (F->cmyk) F->cmykRow.resize(std::size_t(OutputWidth()) * 4);
}

const std::uint8_t* TJpegRowDecoder::ReadRow() {
    jpeg_decompress_struct& c = F->d.cinfo;
    if (!F->started) return nullptr;
    if (c.output_scanline >= c.output_height) {
        F->started = false;
        const bool finished = FinishRows(F->d);
        F->source.Close();
        if (!finished) F->Raise();
        return nullptr;
    }
    if (!ReadOneRow(F->d, F->cmyk ? F->cmykRow.data() : F->row.data())) F->Raise();
    if (F->cmyk) CmykToBgr(F->cmykRow.data(), F->row.data(), OutputWidth(), c.saw_Adobe_marker);
    return F->row.data();
}

const std::string& TJpegRowDecoder::Warning() const {
    return F->d.err.warning;
}

namespace {

// A destination that grows one buffer geometrically and keeps it for the next picture.
struct GrowingDestination {
    jpeg_destination_mgr pub{};
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t capacity = 0;

    void Reset() {
        if (capacity == 0) Grow();
        pub.next_output_byte = buffer.get();
        pub.free_in_buffer = capacity;
    }
    void Grow() {
        const std::size_t used = capacity - pub.free_in_buffer;
        const std::size_t bigger = std::max<std::size_t>(capacity * 2, 1 << 16);
        std::unique_ptr<std::uint8_t[]> next(new std::uint8_t[bigger]);
        if (used) std::memcpy(next.get(), buffer.get(), used);
        buffer = std::move(next);
        capacity = bigger;
        pub.next_output_byte = buffer.get() + used;
        pub.free_in_buffer = capacity - used;
    }
    std::size_t Used() const { return capacity - pub.free_in_buffer; }
};

extern "C" void InitDestination(j_compress_ptr) {}
extern "C" boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    // libjpeg calls this with the whole buffer used, whatever free_in_buffer says.
    dest->pub.free_in_buffer = 0;
    dest->Grow();
    return TRUE;
}
extern "C" void TermDestination(j_compress_ptr) {}

bool StartEncoding(Compressor& c, GrowingDestination& dest, int width, int height, int quality,
                   TJpegSpeed speed) {
    if (setjmp(c.err.jump)) return false;
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.Reset();
    c.cinfo.dest = &dest.pub;
    c.cinfo.image_width = JDIMENSION(width);
    c.cinfo.image_height = JDIMENSION(height);
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, quality, TRUE);
    if (speed.FastDct) c.cinfo.dct_method = JDCT_IFAST;
    jpeg_start_compress(&c.cinfo, TRUE);
    return true;
}

bool WriteOneRow(Compressor& c, const std::uint8_t* row) {
    if (setjmp(c.err.jump)) return false;
    JSAMPROW rows = const_cast<JSAMPROW>(row);
    jpeg_write_scanlines(&c.cinfo, &rows, 1);
    return true;
}

bool FinishEncoding(Compressor& c) {
    if (setjmp(c.err.jump)) return false;
    jpeg_finish_compress(&c.cinfo);
    return true;
}

} // namespace

struct TJpegRowEncoder::TState {
    Compressor c;
    GrowingDestination dest;
};

TJpegRowEncoder::TJpegRowEncoder() : F(std::make_unique<TState>()) {}
TJpegRowEncoder::~TJpegRowEncoder() = default;

void TJpegRowEncoder::Start(int width, int height, int quality, TJpegSpeed speed) {
    if (width <= 0 || height <= 0) throw EInvalidGraphic("Cannot encode an empty bitmap as JPEG");
    jpeg_abort_compress(&F->c.cinfo);
    if (!StartEncoding(F->c, F->dest, width, height, std::clamp(quality, 1, 100), speed))
        throw EJPEG(F->c.err.code, F->c.err.text);
}

void TJpegRowEncoder::WriteRow(const std::uint8_t* row) {
    if (!WriteOneRow(F->c, row)) throw EJPEG(F->c.err.code, F->c.err.text);
}

std::vector<std::uint8_t> TJpegRowEncoder::Finish() {
    if (!FinishEncoding(F->c)) throw EJPEG(F->c.err.code, F->c.err.text);
    return {F->dest.buffer.get(), F->dest.buffer.get() + F->dest.Used()};
}

} // namespace folianth
