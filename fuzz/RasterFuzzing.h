#pragma once
// Shared by the picture-decoder fuzz targets: runs a kind's probe and readers on the bytes,
// each on its own (a refusal, EInvalidGraphic, is a fine answer), and checks the buffers a
// reader hands back against the sizes it states.
//
// The readers allocate whatever a header declares up to the pixel budget (2^27 pixels);
// filling that much memory costs the fuzzer a second or more an input. A picture whose
// probe declares more than FuzzedPixels (256 x 256, small enough for the sanitizer's
// ordinary allocator) is therefore only probed: the probe carries the same header checks,
// and the readers' logic does not depend on the size beyond that.

#include "fuzz/Readable.h"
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

constexpr std::int64_t FuzzedPixels = std::int64_t(1) << 16;

inline void Touch(const TRasterPicture& p) {
    CheckReadable(p.Data.data(), p.Data.size());
    CheckReadable(p.Alpha.data(), p.Alpha.size());
    if (!p.Alpha.empty() && p.Alpha.size() != std::size_t(p.Width) * std::size_t(p.Height))
        std::abort();
    if (p.Encoding == TRasterEncoding::Samples) {
        if (p.Data.size() != p.RowBytes() * std::size_t(p.Height)) std::abort();
        const TBitmap bmp = RasterToBitmap(p, true);
        if (bmp.Width() != p.Width || bmp.Height() != p.Height) std::abort();
        if (bmp.Height() > 0) CheckReadable(bmp.ScanLine(0), bmp.RowBytes() * bmp.Height());
    }
}

// A probe returns the declared size (any type with Width and Height) or nothing.
template <typename Probe, typename... Reads>
int FuzzDecoder(const std::uint8_t* data, std::size_t size, Probe probe, Reads... reads) {
    const Bytes bytes(data, size);
    SniffContentKind(bytes);
    try {
        if constexpr (requires { probe(bytes).Width; }) {
            const auto declared = probe(bytes);
            if (std::int64_t(declared.Width) * declared.Height > FuzzedPixels) return 0;
        } else {
            probe(bytes);
        }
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
