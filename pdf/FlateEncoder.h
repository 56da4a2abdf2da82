#pragma once
// Deflate in the zlib format (RFC 1950: two-byte header, Adler-32 trailer) into a byte
// vector, fed piece by piece.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <zlib.h>

namespace folianth {

class TFlateEncoder {
public:
    // Appends the compressed bytes to `out`; level as zlib's (Z_DEFAULT_COMPRESSION, 9).
    TFlateEncoder(std::vector<std::uint8_t>& out, int level = Z_DEFAULT_COMPRESSION);
    ~TFlateEncoder();
    TFlateEncoder(const TFlateEncoder&) = delete;
    TFlateEncoder& operator=(const TFlateEncoder&) = delete;

    void Write(const void* data, std::size_t size);
    void Finish();

private:
    void Run(int flush);

    std::vector<std::uint8_t>& FOut;
    z_stream FZ{};
    bool FFinished = false;
};

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> data,
                                  int level = Z_DEFAULT_COMPRESSION);

} // namespace folianth
