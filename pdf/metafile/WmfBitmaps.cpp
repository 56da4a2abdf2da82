// The WMF records that transfer bitmaps, and the bitmaps they carry.
//
// DIBBITBLT and DIBSTRETCHBLT (and BITBLT and STRETCHBLT with a device-dependent bitmap)
// are transfers from a memory device context holding the bitmap: they become BITBLT and
// STRETCHBLT with the bitmap as a DIB, whose source corner counts from the top. STRETCHDIB
// and SETDIBTODEV are the DIB calls of the same names, whose source corner counts from
// the DIB's first row. The transfers of each kind without a bitmap (their raster
// operation uses only the brush and the destination) become BITBLT without a source.

#include "pdf/metafile/WmfFormat.h"
#include "pdf/metafile/WmfPlayer.h"
#include "platform/EmfFormat.h"

#include <algorithm>
#include <array>

namespace folianth::wmf {

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Load16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, std::uint16_t(value));
    Put16(out, std::uint16_t(value >> 16));
}

constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// The system's 16 standard colours, 0x00RRGGBB.
constexpr std::array<std::uint32_t, 16> StandardColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The colour table of a Bitmap16 of `bitsPerPixel`, 0x00RRGGBB.
std::vector<std::uint32_t> Bitmap16Colours(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return {0x000000, 0xFFFFFF};
    case 4:
        return {StandardColours.begin(), StandardColours.end()};
    case 8: {
        std::vector<std::uint32_t> grey;
        for (std::uint32_t level = 0; level < 256; ++level)
            grey.push_back(level * 0x010101);
        return grey;
    }
    default:
        return {};
    }
}

// The bitmap a transfer carries from byte `target`: a DIB, or in the records of the first
// versions a Bitmap16, made a DIB in `converted`.
TDibBytes Source(const TWmfRecord& r, std::size_t target, bool bitmap16, TOwnedDib& converted) {
    if (!bitmap16) return SplitDib(r.Rest(target), emf::DIB_RGB_COLORS);
    converted = DibFromBitmap16(r, target, target + 10);
    return converted.View();
}

} // namespace

TDibBytes SplitDib(std::span<const std::uint8_t> dib, std::uint32_t usage) {
    if (dib.size() < 4) throw EWmfRecordError("Bitmap header outside its record");
    const std::uint32_t headerSize = Load32(dib.data());
    const bool core = headerSize == CoreHeaderSize;
    const bool known = core || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                       headerSize == 64 || headerSize == 108 || headerSize == 124;
    if (!known || headerSize > dib.size()) throw EWmfRecordError("Unknown bitmap header");
    const std::uint16_t bitCount = Load16(dib.data() + (core ? 10 : 14));
    std::uint64_t colours = bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0;
    std::uint64_t masks = 0;
    if (!core) {
        const std::uint32_t compression = Load32(dib.data() + 16);
        if (const std::uint32_t used = Load32(dib.data() + 32); used != 0) colours = used;
        // Masks follow the plain header; the later headers hold them.
        if (headerSize == 40 && compression == BI_BITFIELDS) masks = 12;
        if (headerSize == 40 && compression == BI_ALPHABITFIELDS) masks = 16;
    }
    const std::uint64_t entry = usage == 1 ? 2 : core ? 3 : 4; // DIB_PAL_COLORS: indices
    std::uint64_t infoSize = headerSize + masks + colours * entry;
    if (infoSize > dib.size() && !core && colours > 0) {
        // Some writers state no colour count and store fewer colours than the depth
        // allows: where the rows' size is known, the colours are what lies before them.
        const std::int64_t width = std::int32_t(Load32(dib.data() + 4));
        const std::int64_t height = std::int32_t(Load32(dib.data() + 8));
        const std::uint64_t rows = std::uint64_t(height < 0 ? -height : height);
        const std::uint64_t stride =
            (std::uint64_t(width < 0 ? 0 : width) * bitCount + 31) / 32 * 4;
        const std::uint64_t bits = stride * rows;
        if (Load32(dib.data() + 16) == emf::BI_RGB && bits <= dib.size() - headerSize)
            infoSize = headerSize + (dib.size() - headerSize - bits) / entry * entry;
    }
    if (infoSize > dib.size()) throw EWmfRecordError("Bitmap colours outside their record");
    return {dib.first(std::size_t(infoSize)), dib.subspan(std::size_t(infoSize)), usage};
}

TOwnedDib DibFromBitmap16(const TWmfRecord& r, std::size_t header, std::size_t bits) {
    const std::size_t word = header / 2;
    const std::int16_t width = r.I16(word + 1), height = r.I16(word + 2);
    const std::int16_t widthBytes = r.I16(word + 3);
    const std::span<const std::uint8_t> format = r.Bytes(header + 8, 2);
    const int planes = format[0], bitsPerPixel = format[1];
    const bool depthKnown = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                            bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (width <= 0 || height <= 0 || planes != 1 || !depthKnown)
        throw EWmfRecordError("Unusable bitmap");
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(bitsPerPixel) + 7) / 8;
    // Rows are a whole number of words long; some writers state a longer stride than the
    // rows they store: the stated one is used when the data holds it.
    std::size_t stride = (rowBytes + 1) / 2 * 2;
    if (widthBytes > 0 && std::size_t(widthBytes) > stride &&
        r.Params().size() - std::min(bits, r.Params().size()) >=
            std::size_t(widthBytes) * std::size_t(height))
        stride = std::size_t(widthBytes);
    const std::span<const std::uint8_t> source = r.Bytes(bits, stride * std::size_t(height));

    TOwnedDib dib;
    dib.Mono = bitsPerPixel == 1;
    const std::size_t dibRow = (rowBytes + 3) / 4 * 4;
    const std::vector<std::uint32_t> colours = Bitmap16Colours(bitsPerPixel);
    Put32(dib.Info, 40);
    Put32(dib.Info, std::uint32_t(width));
    Put32(dib.Info, std::uint32_t(height)); // positive: rows bottom-up
    Put16(dib.Info, 1);
    Put16(dib.Info, std::uint16_t(bitsPerPixel));
    Put32(dib.Info, emf::BI_RGB);
    Put32(dib.Info, std::uint32_t(dibRow * std::size_t(height)));
    Put32(dib.Info, 0); // no resolution
    Put32(dib.Info, 0);
    Put32(dib.Info, std::uint32_t(colours.size()));
    Put32(dib.Info, 0);
    for (std::uint32_t rgb : colours)
        Put32(dib.Info, rgb); // as an RGBQUAD: blue, green, red, 0
    dib.Bits.reserve(dibRow * std::size_t(height));
    for (std::size_t row = std::size_t(height); row-- > 0;) {
        const auto line = source.subspan(row * stride, rowBytes);
        dib.Bits.insert(dib.Bits.end(), line.begin(), line.end());
        dib.Bits.resize(dib.Bits.size() + dibRow - rowBytes, 0);
    }
    return dib;
}

TOutcome TWmfPlayer::PlayBitmap(const TWmfRecord& r) {
    // Parameter counts of the transfers without a bitmap; with one they have more.
    constexpr std::size_t bltWords = 9, stretchWords = 11;
    const std::uint16_t function = r.Function();
    switch (function) {
    case META_PATBLT: // the raster operation, height, width, y, x
        FCanvas.BitBlt({r.I16(5), r.I16(4), r.I16(3), r.I16(2)}, nullptr, {}, r.U32(0));
        break;
    case META_BITBLT:
    case META_DIBBITBLT:
        // The raster operation, source y and x, (a reserved word without a bitmap),
        // height, width, destination y and x, the bitmap.
        if (r.Words() == bltWords) {
            FCanvas.BitBlt({r.I16(8), r.I16(7), r.I16(6), r.I16(5)}, nullptr, {}, r.U32(0));
        } else {
            TOwnedDib converted;
            const TDibBytes dib = Source(r, 16, function == META_BITBLT, converted);
            FCanvas.BitBlt({r.I16(7), r.I16(6), r.I16(5), r.I16(4)}, &dib, {r.I16(3), r.I16(2)},
                           r.U32(0));
        }
        break;
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT:
        // The raster operation, source height, width, y, x, (a reserved word without a
        // bitmap), destination height, width, y, x, the bitmap.
        if (r.Words() == stretchWords) {
            FCanvas.BitBlt({r.I16(10), r.I16(9), r.I16(8), r.I16(7)}, nullptr, {}, r.U32(0));
        } else {
            TOwnedDib converted;
            const TDibBytes dib = Source(r, 20, function == META_STRETCHBLT, converted);
            FCanvas.StretchBlt({r.I16(9), r.I16(8), r.I16(7), r.I16(6)}, &dib,
                               {r.I16(5), r.I16(4), r.I16(3), r.I16(2)}, r.U32(0));
        }
        break;
    case META_STRETCHDIB: {
        // The raster operation, colour usage, source height, width, y, x, destination
        // height, width, y, x, the DIB.
        const TDibBytes dib = SplitDib(r.Rest(22), r.U16(2));
        FCanvas.StretchDIBits({r.I16(10), r.I16(9), r.I16(8), r.I16(7)},
                              {r.I16(6), r.I16(5), r.I16(4), r.I16(3)}, dib, r.U32(0));
        break;
    }
    case META_SETDIBTODEV: {
        // Colour usage, scan count, first scan, source y and x, height, width,
        // destination y and x, the DIB.
        const TDibBytes dib = SplitDib(r.Rest(18), r.U16(0));
        FCanvas.SetDIBitsToDevice({r.I16(8), r.I16(7), r.I16(6), r.I16(5)}, {r.I16(4), r.I16(3)},
                                  r.U16(2), r.U16(1), dib);
        break;
    }
    default:
        return TOutcome::Skipped;
    }
    return TOutcome::Translated;
}

} // namespace folianth::wmf
