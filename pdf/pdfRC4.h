#pragma once
// The RC4 stream cipher: a key schedule, then a keystream XORed over the data. One object
// enciphers one string or one stream, in as many pieces as the caller likes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace folianth {

class TRC4 {
public:
    explicit TRC4(std::span<const std::uint8_t> key);
    // Enciphers (or deciphers: the same operation) in place, continuing the keystream.
    void Process(std::span<std::uint8_t> data);

private:
    std::uint8_t FS[256];
    std::uint8_t FI = 0, FJ = 0;
};

} // namespace folianth
