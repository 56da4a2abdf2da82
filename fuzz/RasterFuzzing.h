#pragma once
// Shared by the picture-decoder fuzz targets: runs a kind's probe and readers on the bytes,
// each on its own (a refusal, EInvalidGraphic, is a fine answer), and touches every byte a
// reader hands back, so that a wrong size shows up under AddressSanitizer.

#include "platform/Exception.h"
#include "platform/PictureKinds.h"
#include "platform/RasterBitmap.h"
#include "platform/RasterPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace folianth::fuzz {

using Bytes = std::span<const std::uint8_t>;

inline void Touch(const TRasterPicture& p) {
    volatile unsigned sum = 0;
    for (std::uint8_t b : p.Data)
        sum = sum + b;
    for (std::uint8_t b : p.Alpha)
        sum = sum + b;
    if (!p.Alpha.empty() && p.Alpha.size() != std::size_t(p.Width) * std::size_t(p.Height))
        std::abort();
    if (p.Encoding == TRasterEncoding::Samples) {
        if (p.Data.size() != p.RowBytes() * std::size_t(p.Height)) std::abort();
        const TBitmap bmp = RasterToBitmap(p, true);
        if (bmp.Width() != p.Width || bmp.Height() != p.Height) std::abort();
    }
}

template <typename Probe, typename... Reads>
int FuzzDecoder(const std::uint8_t* data, std::size_t size, Probe probe, Reads... reads) {
    const Bytes bytes(data, size);
    SniffContentKind(bytes);
    try {
        probe(bytes);
    } catch (const EInvalidGraphic&) {
    }
    auto run = [&](auto read) {
        try {
            Touch(read(bytes));
        } catch (const EInvalidGraphic&) {
        }
    };
    (run(reads), ...);
    return 0;
}

} // namespace folianth::fuzz
