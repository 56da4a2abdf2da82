/*
 * Reads TIFF files held in memory through libtiff, one page at a time. TiffFile opens the caller's
 * bytes with in-memory read, seek, size and map callbacks, and keeps libtiff's first error message
 * for the EInvalidGraphic it raises. Each public entry point opens its own TiffFile and selects a
 * page directory before reading any tag. When asked to keep compressed data, ReadTiffPage first
 * tries to collect a bilevel page's raw fax strips and join them into one CCITT stream. Otherwise
 * DecodePage reads 1- or 8-bit grey and 8-bit CMYK rows through the codec, and hands every other
 * page to libtiff's RGBA reader.
 */
#include "platform/TiffPicture.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

namespace folianth {

namespace {

// The handle libtiff passes to every callback: a view of the caller's bytes, which must outlive
// the TiffFile, and the read position, which a seek may set past the end.
struct MemoryFile {
    std::span<const std::uint8_t> Data;
    std::uint64_t Position = 0;
};

extern "C" tmsize_t TiffReadProc(thandle_t handle, void* out, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(handle);
    // A negative request, or a position at or past the end, reads nothing. Otherwise the count is
    // clipped to the bytes left: asking for 100 at position 950 of 1000 gives 50.
    if (size < 0 || f->Position >= f->Data.size()) return 0;
    const std::uint64_t n =
        std::min<std::uint64_t>(std::uint64_t(size), f->Data.size() - f->Position);
    std::memcpy(out, f->Data.data() + f->Position, std::size_t(n));
    f->Position += n;
    return tmsize_t(n);
}

// Writes report zero bytes; the file is only ever opened with mode "r".
extern "C" tmsize_t TiffWriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}

// Any whence other than SEEK_CUR and SEEK_END counts from the start. The position is not clamped,
// and reads from past the end return 0.
extern "C" toff_t TiffSeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? f->Position
                               : whence == SEEK_END ? f->Data.size()
                                                    : 0;
    f->Position = base + offset;
    return f->Position;
}

// Nothing to release here: the bytes belong to the caller, and TIFFClose in the destructor frees
// libtiff's own state.
extern "C" int TiffCloseProc(thandle_t) {
    return 0;
}

extern "C" toff_t TiffSizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->Data.size();
}

// Offers the bytes as an existing mapping, so libtiff may take strip data from them directly
// rather than through TiffReadProc.
extern "C" int TiffMapProc(thandle_t handle, void** base, toff_t* size) {
    auto* f = static_cast<MemoryFile*>(handle);
    // The file is opened for reading only: libtiff never writes through the mapping.
    *base = const_cast<std::uint8_t*>(f->Data.data());
    *size = f->Data.size();
    return 1;
}

// Nothing was mapped, so there is nothing to unmap.
extern "C" void TiffUnmapProc(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error for the exception; warnings are dropped.
extern "C" int OnTiffError(TIFF*, void* userData, const char*, const char* format, va_list args) {
    auto* text = static_cast<std::string*>(userData);
    if (text->empty()) {
        char buffer[512];
        // A longer message is cut to 511 characters; vsnprintf always terminates it.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        *text = buffer;
    }
    // A nonzero return tells libtiff the message has been handled, so it is not passed on to the
    // process-wide handler.
    return 1;
}

extern "C" int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// An open TIFF file in memory; closed on every path.
class TiffFile {
public:
    // FMemory and FError must be set up before TIFFClientOpenExt, which reads the header at once
    // and may report errors into FError. Both are passed by address, which is why the class can be
    // neither copied nor assigned. The options object lives only for the opening call.
    TiffFile(std::span<const std::uint8_t> file, const std::string& fileName)
        : FFileName(fileName) {
        FMemory.Data = file;
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &FError);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, nullptr);
        // No single allocation beyond the pixel budget's RGBA raster.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(MaxAllocation));
        FTiff = TIFFClientOpenExt(fileName.c_str(), "r", &FMemory, TiffReadProc, TiffWriteProc,
                                  TiffSeekProc, TiffCloseProc, TiffSizeProc, TiffMapProc,
                                  TiffUnmapProc, options.get());
        // A throw from the constructor skips the destructor, so a null FTiff never reaches
        // TIFFClose.
        if (!FTiff) Fail();
    }
    ~TiffFile() { TIFFClose(FTiff); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* Tiff() const { return FTiff; }
    // Appends libtiff's first error when one was reported, as in: cannot be read: <message>.
    [[noreturn]] void Fail() const {
        throw EInvalidGraphic("The TIFF picture \"" + FFileName + "\" cannot be read" +
                              (FError.empty() ? std::string() : ": " + FError));
    }
    void SetPage(int page) {
        // Directories count from 0; a negative page, or one past the last, fails before any tag of
        // it is read.
        if (page < 0 || !TIFFSetDirectory(FTiff, tdir_t(page))) Fail();
    }
    // TIFFGetFieldDefaulted supplies libtiff's own default for tags it knows, so `fallback` is
    // used only when no value is reported. T must match the tag's C type, because its address
    // passes through varargs.
    template <typename T> T Tag(ttag_t tag, T fallback) const {
        T value = fallback;
        return TIFFGetFieldDefaulted(FTiff, tag, &value) ? value : fallback;
    }

    std::uint64_t FileSize() const { return FMemory.Data.size(); }

    // 2^27 four-byte values: 134,217,728 × 4 = 536,870,912 bytes. This is the limit given to
    // libtiff, and it also bounds each raw fax strip.
    static constexpr std::int64_t MaxAllocation = (std::int64_t(1) << 27) * 4;

private:
    MemoryFile FMemory;
    std::string FFileName;
    std::string FError;
    TIFF* FTiff = nullptr;
};

// The page's size and stated resolution.
TRasterSize PageSize(const TiffFile& t, const std::string& fileName) {
    // A missing width or height reads as 0, and it reaches CheckPixelBudget before either value is
    // cast to int.
    TRasterSize size;
    const std::uint32_t width = t.Tag<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0);
    const std::uint32_t height = t.Tag<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0);
    CheckPixelBudget(width, height, fileName);
    size.Width = int(width);
    size.Height = int(height);
    float x = 0, y = 0;
    // Both resolutions must be present, and the unit must be inch or centimetre; otherwise the Dpi
    // fields keep their defaults.
    const bool stated = TIFFGetField(t.Tiff(), TIFFTAG_XRESOLUTION, &x) &&
                        TIFFGetField(t.Tiff(), TIFFTAG_YRESOLUTION, &y);
    const std::uint16_t unit = t.Tag<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (stated && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        // Pixels per centimetre become pixels per inch: 118.11 per cm gives about 300 dpi.
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        size.DpiX = x * perInch;
        size.DpiY = y * perInch;
    }
    return size;
}

// Collects a strip-organised fax page's coded strips without decoding them. It returns false for a
// tiled page, a compression other than modified Huffman or Group 3 or 4, no strips, Group 4 in
// several strips, or a strip whose bytes are not all inside the file. The caller then decodes the
// page instead.
bool ReadFaxStrips(const TiffFile& t, TFaxStrips& fax) {
    TIFF* tif = t.Tiff();
    if (TIFFIsTiled(tif)) return false;
    fax.Compression = t.Tag<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (fax.Compression == COMPRESSION_CCITTFAX3)
        fax.Options = t.Tag<std::uint32_t>(TIFFTAG_GROUP3OPTIONS, 0);
    else if (fax.Compression == COMPRESSION_CCITTFAX4)
        fax.Options = t.Tag<std::uint32_t>(TIFFTAG_GROUP4OPTIONS, 0);
    else if (fax.Compression != COMPRESSION_CCITTRLE)
        return false;
    fax.LeastSignificantFirst =
        t.Tag<std::uint16_t>(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == FILLORDER_LSB2MSB;
    // Only an explicit PhotometricInterpretation 1 sets MinIsBlack; a missing tag counts as
    // min-is-white.
    fax.MinIsBlack =
        t.Tag<std::uint16_t>(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == PHOTOMETRIC_MINISBLACK;
    fax.Height = int(t.Tag<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0));
    const tstrile_t count = TIFFNumberOfStrips(tif);
    // Group 4 in several strips is refused here, before any strip is read, since JoinFaxStrips
    // would refuse it anyway.
    if (count == 0 || (fax.Compression == COMPRESSION_CCITTFAX4 && count > 1)) return false;
    for (tstrile_t s = 0; s < count; ++s) {
        const std::uint64_t size = TIFFGetStrileByteCount(tif, s);
        const std::uint64_t offset = TIFFGetStrileOffset(tif, s);
        // A strip lies in the file: a byte count that claims more is refused before a
        // buffer of that size is made.
        if (size == 0 || size > std::uint64_t(TiffFile::MaxAllocation) || offset > t.FileSize() ||
            size > t.FileSize() - offset)
            return false;
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(size));
        // A short raw read refuses the fax path rather than keeping a truncated strip.
        if (TIFFReadRawStrip(tif, s, strip.data(), tmsize_t(size)) != tmsize_t(size)) return false;
        fax.Strips.push_back(std::move(strip));
    }
    return true;
}

// Rows read one by one through the page's codec, `bytes` of each kept.
std::vector<std::uint8_t> ReadScanlines(const TiffFile& t, int height, std::size_t rowBytes,
                                        std::size_t keptBytes) {
    // Each decoded row must hold at least rowBytes bytes. Only the first keptBytes of each row are
    // copied, so callers pass keptBytes no larger than rowBytes.
    TIFF* tif = t.Tiff();
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || std::size_t(scanline) < rowBytes) t.Fail();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
    std::vector<std::uint8_t> pixels;
    pixels.reserve(keptBytes * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // Rows are asked for in order from 0, as TIFFReadScanline needs for compressed strips. A
        // decoding error in any row fails the whole page.
        if (TIFFReadScanline(tif, row.data(), std::uint32_t(y), 0) < 0) t.Fail();
        pixels.insert(pixels.end(), row.begin(), row.begin() + std::ptrdiff_t(keptBytes));
    }
    return pixels;
}

// Complements every bit, so it serves packed 1-bit rows and 8-bit samples alike: a min-is-white
// 0x00 becomes 0xFF.
void Invert(std::vector<std::uint8_t>& bytes) {
    for (auto& b : bytes)
        b = std::uint8_t(~b);
}

// Through libtiff's RGBA reader, which handles every photometric interpretation and depth;
// it gives premultiplied colours, which are divided back where there is alpha.
void ReadRgba(const TiffFile& t, TRasterPicture& picture) {
    // One packed 32-bit word per pixel, Width × Height of them. ORIENTATION_TOPLEFT puts the top
    // row first, in the order picture.Data is filled.
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    std::vector<std::uint32_t> raster(count);
    if (!TIFFReadRGBAImageOriented(t.Tiff(), std::uint32_t(picture.Width),
                                   std::uint32_t(picture.Height), raster.data(),
                                   ORIENTATION_TOPLEFT, 0))
        t.Fail();
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    // Only the first extra sample is checked, and only associated or unassociated alpha counts. An
    // unspecified extra sample gives an opaque RGB picture.
    const bool alpha =
        TIFFGetField(t.Tiff(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 &&
        (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA);
    picture.Model = TColourModel::RGB;
    picture.BitsPerComponent = 8;
    picture.Data.resize(count * 3);
    if (alpha) picture.Alpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = raster[i];
        unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        if (alpha) {
            const unsigned a = TIFFGetA(p);
            picture.Alpha[i] = std::uint8_t(a);
            // Un-premultiplies with rounding: r 64 at a 128 gives (64×255+64)/128 = 128. An alpha
            // of 0 or 255 leaves the channels as they are, and min caps the result at 255.
            if (a > 0 && a < 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
        }
        picture.Data[i * 3] = std::uint8_t(r);
        picture.Data[i * 3 + 1] = std::uint8_t(g);
        picture.Data[i * 3 + 2] = std::uint8_t(b);
    }
}

// The two row-by-row paths need strips with interleaved samples, because TIFFReadScanline cannot
// read tiles, and sample 0 would give only the first plane. Everything else goes to the RGBA
// reader.
void DecodePage(const TiffFile& t, TRasterPicture& picture) {
    TIFF* tif = t.Tiff();
    const auto bits = t.Tag<std::uint16_t>(TIFFTAG_BITSPERSAMPLE, 1);
    const auto samples = t.Tag<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1);
    const auto photometric = t.Tag<std::uint16_t>(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    const auto planar = t.Tag<std::uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto compression = t.Tag<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    const bool grey =
        photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    const bool rowsReadable = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG;
    // Lossy marks a JPEG-compressed page whichever path decodes it.
    picture.Lossy = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG;
    if (rowsReadable && grey && samples == 1 && (bits == 1 || bits == 8)) {
        picture.Model = TColourModel::Gray;
        picture.BitsPerComponent = bits;
        const std::size_t rowBytes = picture.RowBytes();
        picture.Data = ReadScanlines(t, picture.Height, rowBytes, rowBytes);
        // A page's samples are kept with 0 for black.
        if (photometric == PHOTOMETRIC_MINISWHITE) Invert(picture.Data);
        return;
    }
    if (rowsReadable && photometric == PHOTOMETRIC_SEPARATED && samples >= 4 && bits == 8 &&
        t.Tag<std::uint16_t>(TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK) {
        picture.Model = TColourModel::CMYK;
        picture.BitsPerComponent = 8;
        picture.Data = ReadScanlines(t, picture.Height, std::size_t(picture.Width) * samples,
                                     picture.RowBytes());
        if (samples > 4) {
            // Drop the extra samples after C, M, Y, K.
            std::vector<std::uint8_t> cmyk(picture.RowBytes() * std::size_t(picture.Height));
            for (std::size_t i = 0, n = cmyk.size() / 4; i < n; ++i)
                std::memcpy(&cmyk[i * 4], &picture.Data[i * samples], 4);
            picture.Data = std::move(cmyk);
        }
        return;
    }
    ReadRgba(t, picture);
}

} // namespace

// `strips` is taken by value, so the bit reversal below works in place on this copy.
bool JoinFaxStrips(TFaxStrips strips, TRasterPicture& picture) {
    TFaxParameters fax;
    fax.BlackIs1 = strips.MinIsBlack;
    switch (strips.Compression) {
    case COMPRESSION_CCITTRLE:
        // Modified Huffman: every row one-dimensional and starting on a byte, no line ends.
        fax.K = 0;
        fax.EncodedByteAlign = true;
        break;
    case COMPRESSION_CCITTFAX3:
        // Rows led by line ends, each strip starting with a one-dimensional row: strips
        // follow each other like rows. The K of a mixed coding only says that tag bits
        // follow the line ends; the decoder reads the mode of each row from them.
        if (strips.Options & GROUP3OPT_UNCOMPRESSED) return false;
        // A two-dimensional coding needs a positive K: a 300-row page gives K 300, and a height of
        // 0 gives 1.
        fax.K = (strips.Options & GROUP3OPT_2DENCODING) ? std::max(1, strips.Height) : 0;
        break;
    case COMPRESSION_CCITTFAX4:
        if (strips.Strips.size() != 1 || (strips.Options & GROUP4OPT_UNCOMPRESSED)) return false;
        // K −1 selects pure two-dimensional Group 4 coding.
        fax.K = -1;
        break;
    default:
        return false;
    }
    std::vector<std::uint8_t> data;
    for (auto& strip : strips.Strips) {
        // The joined stream is read most significant bit first, so FillOrder 2 bytes are reversed
        // before they are appended.
        if (strips.LeastSignificantFirst) TIFFReverseBits(strip.data(), tmsize_t(strip.size()));
        data.insert(data.end(), strip.begin(), strip.end());
    }
    // Every refusal returns before `picture` is touched, so ReadTiffPage can still decode the
    // page.
    if (data.empty()) return false;
    picture.Model = TColourModel::Gray;
    picture.BitsPerComponent = 1;
    picture.Encoding = TRasterEncoding::CcittFax;
    picture.Fax = fax;
    picture.Data = std::move(data);
    return true;
}

// Opens the file only to count its directories. A file with none raises the same EInvalidGraphic
// as unreadable data.
int TiffPageCount(std::span<const std::uint8_t> file, const std::string& fileName) {
    const TiffFile t(file, fileName);
    const tdir_t count = TIFFNumberOfDirectories(t.Tiff());
    if (count == 0) t.Fail();
    return int(count);
}

// Reads only tags of the chosen page, no pixel data.
TRasterSize ProbeTiffPage(std::span<const std::uint8_t> file, const std::string& fileName,
                          int page) {
    TiffFile t(file, fileName);
    t.SetPage(page);
    return PageSize(t, fileName);
}

TRasterPicture ReadTiffPage(std::span<const std::uint8_t> file, const std::string& fileName,
                            int page, bool keepCompressed) {
    TiffFile t(file, fileName);
    t.SetPage(page);
    const TRasterSize size = PageSize(t, fileName);
    TRasterPicture picture;
    picture.Width = size.Width;
    picture.Height = size.Height;
    picture.DpiX = size.DpiX;
    picture.DpiY = size.DpiY;
    const auto photometric = t.Tag<std::uint16_t>(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    const bool bilevel =
        t.Tag<std::uint16_t>(TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
        t.Tag<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
    // Fax data is kept only for one-sample 1-bit grey pages. If either step refuses, the picture,
    // which so far has only its size and resolution, is decoded normally.
    if (keepCompressed && bilevel) {
        TFaxStrips strips;
        if (ReadFaxStrips(t, strips) && JoinFaxStrips(std::move(strips), picture)) return picture;
    }
    DecodePage(t, picture);
    return picture;
}

} // namespace folianth
