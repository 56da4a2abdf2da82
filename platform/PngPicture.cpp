/*
 * Reads PNG pictures held in memory through libpng. ProbePng gives the header's size and
 * resolution. ReadPng gives either a picture decoded to 8-bit samples or, when the stored samples
 * can go out unchanged, the joined IDAT stream with its palette. Each entry makes a PngReader,
 * which owns libpng's structures and feeds them from a MemoryReader. libpng errors are caught by
 * setjmp in small functions holding no C++ objects and raised as EInvalidGraphic by Fail.
 * StartReading runs first on each reader, since the size, colour type and pHYs are known only
 * after png_read_info.
 */
#include "platform/PngPicture.h"

#include "platform/Exception.h"

#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>
#include <zlib.h>

namespace folianth {

namespace {

// Position never passes Data.size(), so the remaining count in ReadPngFromMemory cannot wrap.
struct MemoryReader {
    std::span<const std::uint8_t> Data;
    std::size_t Position = 0;
};

extern "C" void ReadPngFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // A read past the end goes through png_error, which reaches OnPngError and jumps out; no short
    // copy is made.
    if (count > reader->Data.size() - reader->Position) png_error(png, "the file is truncated");
    std::memcpy(out, reader->Data.data() + reader->Position, count);
    reader->Position += count;
}

// libpng reports errors through this handler, which must not return: it keeps the text and
// jumps back to the setjmp of the C-only frame that made the call.
extern "C" void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // The message is stored in PngReader::FError, the error pointer given at creation, so Fail can
    // add it to its text.
    png_longjmp(png, 1);
}

// Warnings, including the oversized ancillary chunk lengths described below, are dropped.
extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// Metadata chunks whose bodies libpng reads whole, none of which a picture here needs. A
// length beyond libpng's limit is only a warning for such an ancillary chunk, after which
// libpng still makes and clears a buffer of that length: a text chunk of a few bytes that
// claims 1.6 GB costs that much memory and seconds. Chunks ignored are skipped unread.
constexpr png_byte IgnoredChunks[] = "tEXt\0zTXt\0iTXt\0eXIf\0iCCP\0sPLT\0pCAL\0sCAL";
// This count must match the names above: eight four-letter names, each followed by a NUL, five
// bytes each as libpng reads the list.
constexpr int IgnoredChunkCount = 8;

// The read structures of one file; destroyed on every path.
class PngReader {
public:
    PngReader(std::span<const std::uint8_t> file, const std::string& fileName)
        : FFileName(fileName) {
        FReader.Data = file;
        // &FError here and &FReader later point into this object, which is why copying, and with
        // it moving, is deleted.
        FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &FError, OnPngError, OnPngWarning);
        if (!FPng) Fail();
        FInfo = png_create_info_struct(FPng);
        // The constructor is about to throw, so the destructor will not run; the read struct is
        // freed here instead.
        if (!FInfo) {
            png_destroy_read_struct(&FPng, nullptr, nullptr);
            Fail();
        }
        png_set_read_fn(FPng, &FReader, ReadPngFromMemory);
        // Set before png_read_info, so the listed chunks are skipped when the header chunks are
        // read.
        png_set_keep_unknown_chunks(FPng, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
    }
    ~PngReader() { png_destroy_read_struct(&FPng, &FInfo, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }

    // Constructor failures come with an empty FError; failures after a libpng jump add its
    // message.
    [[noreturn]] void Fail() const {
        throw EInvalidGraphic("The PNG picture \"" + FFileName + "\" cannot be read" +
                              (FError.empty() ? std::string() : ": " + FError));
    }

private:
    MemoryReader FReader;
    std::string FFileName;
    std::string FError;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
};

// The C-only frames that may be jumped out of; false when libpng raised an error.
bool ReadInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

// 8-bit samples, palettes expanded, transparency as an alpha channel, interlacing undone.
bool SetDecodedLayout(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_scale_16(png);
    png_set_expand(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// png_read_end also reads the chunks after the image data, so a damaged trailing chunk fails the
// whole read; nullptr means those chunks are not stored.
bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void ReadResolution(const PngReader& r, double& dpiX, double& dpiY) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Only a metre unit gives dots per inch: 2835 px/m × 0.0254 ≈ 72.0 dpi. A pHYs that states
    // only the aspect leaves the zeros.
    if (png_get_pHYs(r.Png(), r.Info(), &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        dpiX = x * 0.0254;
        dpiY = y * 0.0254;
    }
}

void StartReading(PngReader& r, const std::string& fileName) {
    if (!ReadInfo(r.Png(), r.Info())) r.Fail();
    // The header's size is passed to CheckPixelBudget before any caller sizes buffers from it.
    CheckPixelBudget(png_get_image_width(r.Png(), r.Info()),
                     png_get_image_height(r.Png(), r.Info()), fileName);
}

TRasterSize SizeOf(PngReader& r) {
    TRasterSize size;
    size.Width = int(png_get_image_width(r.Png(), r.Info()));
    size.Height = int(png_get_image_height(r.Png(), r.Info()));
    ReadResolution(r, size.DpiX, size.DpiY);
    return size;
}

// Opens its own reader from the start of the file, so it works while ReadPng's reader is still
// open.
TRasterPicture Decode(std::span<const std::uint8_t> file, const std::string& fileName) {
    PngReader r(file, fileName);
    StartReading(r, fileName);
    TRasterPicture picture;
    const TRasterSize size = SizeOf(r);
    picture.Width = size.Width;
    picture.Height = size.Height;
    picture.DpiX = size.DpiX;
    picture.DpiY = size.DpiY;
    // The transforms must be set before png_read_update_info, so that png_get_channels reports the
    // expanded layout: 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA.
    if (!SetDecodedLayout(r.Png(), r.Info())) r.Fail();
    const int channels = png_get_channels(r.Png(), r.Info());
    const bool alpha = channels == 2 || channels == 4;
    picture.Model = channels >= 3 ? TColourModel::RGB : TColourModel::Gray;
    // Example: an image 100 pixels wide in RGBA has 400-byte rows; all row pointers point into one
    // buffer.
    const std::size_t stride = std::size_t(picture.Width) * std::size_t(channels);
    std::vector<std::uint8_t> pixels(stride * std::size_t(picture.Height));
    std::vector<png_bytep> rows(std::size_t(picture.Height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * stride;
    if (!ReadRows(r.Png(), rows.data())) r.Fail();
    if (!alpha) {
        picture.Data = std::move(pixels);
        return picture;
    }
    // channels - 1 is the number of colour samples before each alpha sample: 3 for RGBA, 1 for
    // gray and alpha.
    SplitAlpha(pixels, channels - 1, picture);
    return picture;
}

} // namespace

std::vector<std::uint8_t> PngImageData(std::span<const std::uint8_t> file,
                                       const std::string& fileName) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto fail = [&](const char* why) {
        return EInvalidGraphic("The PNG picture \"" + fileName + "\" is damaged: " + why);
    };
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0)
        throw fail("no PNG signature");
    std::vector<std::uint8_t> data;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. Example: IHDR at 8
    // with length 13 puts the next chunk at 8 + 12 + 13 = 33.
    std::size_t pos = 8;
    bool first = true;
    while (true) {
        // A file without IEND ends here once fewer than 12 bytes remain.
        if (file.size() - pos < 12) throw fail("a chunk is truncated");
        const std::uint32_t length = BigEndian32(&file[pos]);
        // At least 12 bytes are known to remain, so file.size() - pos - 12 cannot wrap; lengths
        // above 2^31 - 1 are refused.
        if (length > 0x7FFFFFFFu || length > file.size() - pos - 12)
            throw fail("a chunk is truncated");
        const std::uint8_t* type = &file[pos + 4];
        const std::uint32_t crc = BigEndian32(&file[pos + 8 + length]);
        // The CRC covers the type and the data, not the length.
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != crc)
            throw fail("a chunk's CRC is wrong");
        if (first && std::memcmp(type, "IHDR", 4) != 0) throw fail("the header chunk is missing");
        first = false;
        // IDAT chunks split one zlib stream, so their data are joined in order.
        if (std::memcmp(type, "IDAT", 4) == 0) data.insert(data.end(), type + 4, type + 4 + length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
        pos += 12 + std::size_t(length);
    }
    if (data.empty()) throw fail("there is no image data");
    return data;
}

// Only the chunks before the image data are read.
TRasterSize ProbePng(std::span<const std::uint8_t> file, const std::string& fileName) {
    PngReader r(file, fileName);
    StartReading(r, fileName);
    return SizeOf(r);
}

TRasterPicture ReadPng(std::span<const std::uint8_t> file, const std::string& fileName,
                       bool keepCompressed) {
    PngReader r(file, fileName);
    StartReading(r, fileName);
    const int colourType = png_get_color_type(r.Png(), r.Info());
    const int depth = png_get_bit_depth(r.Png(), r.Info());
    // The stored samples are kept only when they can be passed through: a colour type without an
    // alpha channel, at most 8 bits, and no interlacing; anything else is decoded.
    const bool keep = keepCompressed && (colourType & PNG_COLOR_MASK_ALPHA) == 0 && depth <= 8 &&
                      png_get_interlace_type(r.Png(), r.Info()) == PNG_INTERLACE_NONE;
    if (!keep) return Decode(file, fileName);

    TRasterPicture picture;
    picture.Width = int(png_get_image_width(r.Png(), r.Info()));
    picture.Height = int(png_get_image_height(r.Png(), r.Info()));
    ReadResolution(r, picture.DpiX, picture.DpiY);
    picture.BitsPerComponent = depth;
    picture.Encoding = TRasterEncoding::FlatePng;
    // Colour type 0 is the case left over and becomes Gray.
    picture.Model = colourType == PNG_COLOR_TYPE_PALETTE ? TColourModel::Indexed
                    : colourType == PNG_COLOR_TYPE_RGB   ? TColourModel::RGB
                                                         : TColourModel::Gray;
    if (picture.Model == TColourModel::Indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (!png_get_PLTE(r.Png(), r.Info(), &palette, &entries) || entries < 1)
            throw EInvalidGraphic("The PNG picture \"" + fileName + "\" has no palette");
        // The palette is flattened to red, green, blue triples, so 4 entries give 12 bytes.
        for (int i = 0; i < entries; ++i)
            picture.Palette.insert(picture.Palette.end(),
                                   {palette[i].red, palette[i].green, palette[i].blue});
    }
    // PngImageData walks the file on its own, checking each chunk's CRC, and may still refuse it
    // here.
    picture.Data = PngImageData(file, fileName);
    // A colour key or palette opacities: the colours stay compressed, the opacities are
    // decoded for a soft mask.
    if (png_get_valid(r.Png(), r.Info(), PNG_INFO_tRNS))
        picture.Alpha = Decode(file, fileName).Alpha;
    return picture;
}

} // namespace folianth
