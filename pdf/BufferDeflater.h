#pragma once
// Deflate in the zlib format (RFC 1950) of whole buffers, for the page content streams:
// libdeflate compresses a buffer it sees whole faster than a stream compressor, and one
// compressor and one output buffer serve every stream of a document, so no stream pays for
// setting up (and clearing) a compressor's tables or a fresh output buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_compressor;

namespace folianth {

class TBufferDeflater {
public:
    // Level as libdeflate's (1 fastest .. 12 smallest); 6 matches zlib's default.
    explicit TBufferDeflater(int level = 6);
    ~TBufferDeflater();
    TBufferDeflater(const TBufferDeflater&) = delete;
    TBufferDeflater& operator=(const TBufferDeflater&) = delete;

    // The compressed bytes of `data`, valid until the next call.
    std::span<std::uint8_t> Compress(std::span<const std::uint8_t> data);

private:
    libdeflate_compressor* FCompressor;
    // Left uninitialised: the compressor writes every byte it hands back.
    std::unique_ptr<std::uint8_t[]> FOut;
    std::size_t FCapacity = 0;
};

} // namespace folianth
