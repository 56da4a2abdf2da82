#pragma once
// MD5 message digest (RFC 1321), used for the file identifier and the security handler.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folianth {

using TMD5Digest = std::array<std::uint8_t, 16>;

class TMD5 {
public:
    TMD5();
    void Update(const void* data, std::size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    TMD5Digest Final();

private:
    void Transform(const std::uint8_t block[64]);

    std::uint32_t FState[4];
    std::uint64_t FLength = 0; // bytes hashed so far
    std::uint8_t FBuffer[64];
};

TMD5Digest MD5(std::string_view data);
// The digest as 32 lower-case hexadecimal digits.
std::string MD5Hex(std::string_view data);
std::string DigestToHex(const TMD5Digest& digest);

} // namespace folianth
