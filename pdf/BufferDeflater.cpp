/*
 * Compresses whole buffers through one libdeflate compressor and one output buffer that both live
 * as long as the object. Compress grows the buffer to libdeflate's worst-case bound for the input
 * before compressing, so the output always has room.
 */
#include "pdf/BufferDeflater.h"

#include "platform/Exception.h"

#include <algorithm>

#include <libdeflate.h>

namespace folianth {

TBufferDeflater::TBufferDeflater(int level) : FCompressor(libdeflate_alloc_compressor(level)) {
    // Raises when libdeflate returns no compressor, which happens for an unsupported level or a
    // failed allocation.
    if (!FCompressor) throw Exception("Cannot start the deflate compressor");
}

TBufferDeflater::~TBufferDeflater() {
    libdeflate_free_compressor(FCompressor);
}

std::span<std::uint8_t> TBufferDeflater::Compress(std::span<const std::uint8_t> data) {
    const std::size_t bound = libdeflate_zlib_compress_bound(FCompressor, data.size());
    if (bound > FCapacity) {
        // Grows geometrically, so that a run of growing streams reallocates seldom.
        FCapacity = std::max(bound, FCapacity * 2);
        FOut.reset(new std::uint8_t[FCapacity]);
    }
    const std::size_t size =
        libdeflate_zlib_compress(FCompressor, data.data(), data.size(), FOut.get(), FCapacity);
    // A return of 0 means the output did not fit; with a buffer of at least the bound, this should
    // not happen.
    if (size == 0) throw Exception("Deflate failed");
    // The span points into FOut, which the next call may replace or overwrite.
    return {FOut.get(), size};
}

} // namespace folianth
