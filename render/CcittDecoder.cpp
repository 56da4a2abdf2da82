/*
 * Decodes raw CCITT fax data by wrapping it in a minimal little-endian TIFF of one strip, built in
 * memory. libtiff opens that TIFF through memory callbacks and reads the strip back decoded.
 * FrameAsTiff sets the tags libtiff needs, the callbacks serve the built bytes, and libtiff's
 * first error message goes into the ERenderError text.
 */
#include "render/CcittDecoder.h"

#include "render/RenderError.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>

namespace folianth {

namespace {

// TIFF field type codes: 3 is SHORT (16 bits), 4 is LONG (32 bits).
constexpr std::uint16_t ShortType = 3, LongType = 4;

// Low byte first, as the "II" header declares: 42 is written as 2A 00.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A little-endian TIFF of one strip holding `data`: the tags a fax decoder reads, in
// ascending order as the format wants them.
std::vector<std::uint8_t> FrameAsTiff(std::span<const std::uint8_t> data, int width, int height,
                                      TFaxCoding coding) {
    struct Entry {
        std::uint16_t Tag, Type;
        std::uint32_t Value;
    };
    const bool g4 = coding == TFaxCoding::Group4;
    const Entry entries[] = {
        {TIFFTAG_IMAGEWIDTH, LongType, std::uint32_t(width)},
        {TIFFTAG_IMAGELENGTH, LongType, std::uint32_t(height)},
        {TIFFTAG_BITSPERSAMPLE, ShortType, 1},
        {TIFFTAG_COMPRESSION, ShortType,
         std::uint32_t(g4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3)},
        {TIFFTAG_PHOTOMETRIC, ShortType, PHOTOMETRIC_MINISWHITE},
        {TIFFTAG_FILLORDER, ShortType, FILLORDER_MSB2LSB},
        {TIFFTAG_STRIPOFFSETS, LongType, 0}, // filled in below
        {TIFFTAG_SAMPLESPERPIXEL, ShortType, 1},
        {TIFFTAG_ROWSPERSTRIP, LongType, std::uint32_t(height)},
        {TIFFTAG_STRIPBYTECOUNTS, LongType, std::uint32_t(data.size())},
        // Group 3 rows are each coded two-dimensionally after a line end and a tag bit.
        {std::uint16_t(g4 ? TIFFTAG_GROUP4OPTIONS : TIFFTAG_GROUP3OPTIONS), LongType,
         g4 ? 0u : std::uint32_t(GROUP3OPT_2DENCODING)},
    };
    const std::uint32_t count = std::size(entries);
    // An 8-byte header, a 2-byte entry count, 12 bytes per entry and a 4-byte next-directory
    // offset. With 11 entries the data starts at 8+2+132+4 = 146.
    const std::uint32_t dataOffset = 8 + 2 + count * 12 + 4;
    std::vector<std::uint8_t> tiff;
    tiff.reserve(dataOffset + data.size());
    Put16(tiff, 'I' | 'I' << 8); // little-endian
    Put16(tiff, 42);
    Put32(tiff, 8);
    Put16(tiff, count);
    for (const Entry& e : entries) {
        Put16(tiff, e.Tag);
        Put16(tiff, e.Type);
        // Every tag holds a single value, which fits in the entry's own 4-byte field, so no value
        // lies outside the directory.
        Put32(tiff, 1);
        const std::uint32_t value = e.Tag == TIFFTAG_STRIPOFFSETS ? dataOffset : e.Value;
        // A SHORT fills the first two bytes of the value field, and the rest is zero.
        if (e.Type == ShortType) {
            Put16(tiff, value);
            Put16(tiff, 0);
        } else {
            Put32(tiff, value);
        }
    }
    Put32(tiff, 0); // no further directory
    tiff.insert(tiff.end(), data.begin(), data.end());
    return tiff;
}

// libtiff's view of the bytes in memory.
struct TMemoryFile {
    const std::vector<std::uint8_t>* Bytes;
    toff_t Position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto& f = *static_cast<TMemoryFile*>(handle);
    // A position past the end, left there by a seek, reads nothing.
    const toff_t left = f.Position < f.Bytes->size() ? f.Bytes->size() - f.Position : 0;
    const toff_t n = std::min<toff_t>(left, toff_t(size));
    std::memcpy(buffer, f.Bytes->data() + f.Position, n);
    f.Position += n;
    return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto& f = *static_cast<TMemoryFile*>(handle);
    if (whence == SEEK_CUR)
        offset += f.Position;
    else if (whence == SEEK_END)
        offset += f.Bytes->size();
    f.Position = offset;
    return offset;
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return static_cast<TMemoryFile*>(handle)->Bytes->size();
}

// libtiff's complaints are kept (the first one explains a failure), never printed.
int KeepMessage(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto& message = *static_cast<std::string*>(user);
    if (message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        message = text;
    }
    return 1;
}
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

} // namespace

std::vector<std::uint8_t> DecodeFax(std::span<const std::uint8_t> data, int width, int height,
                                    TFaxCoding coding) {
    if (width <= 0 || height <= 0) throw ERenderError("fax image without pixels");
    const std::vector<std::uint8_t> tiff = FrameAsTiff(data, width, height, coding);
    TMemoryFile file{&tiff};
    std::string message;
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepMessage, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreMessage, nullptr);
    // Mode "rm" opens for reading without memory mapping, which is why no map or unmap callbacks
    // are given.
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(
        TIFFClientOpenExt("fax image", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                          SizeProc, nullptr, nullptr, options.get()),
        &TIFFClose);
    if (!tif) throw ERenderError("fax image not readable: " + message);
    // Rows are padded to whole bytes: a width of 1700 gives 213 bytes a row.
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * std::size_t(height));
    // RowsPerStrip equals the height, so the one strip holds every row. A decode that returns
    // fewer bytes than the full picture raises.
    if (TIFFReadEncodedStrip(tif.get(), 0, rows.data(), tmsize_t(rows.size())) !=
        tmsize_t(rows.size()))
        throw ERenderError("fax image does not decode: " + message);
    return rows;
}

} // namespace folianth
