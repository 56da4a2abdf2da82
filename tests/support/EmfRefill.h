#pragma once
// Robustness of the metafile converter: a metafile's records refilled with extreme or
// random values, to play each copy and see that nothing escapes the conversion.

#include "platform/EmfFormat.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace folianth::test {

// Calls `play` with copies of `metafile` whose records' bodies (all but type and size; the
// header and EMR_EOF kept) are refilled byte by byte: zeros, all bits, the largest
// positive integers and reals, the most negative integers, then 20 rounds of random bytes
// from `seed`. `what` names the filling and round.
inline void
ForEachRefill(const std::vector<std::uint8_t>& metafile, std::uint32_t seed,
              const std::function<void(std::vector<std::uint8_t>, const std::string& what)>& play) {
    std::mt19937 random(seed);
    const std::vector<std::pair<std::string, std::function<std::uint8_t()>>> fillings = {
        {"0x00", [] { return 0x00; }},
        {"0xFF", [] { return 0xFF; }},
        {"0x7F", [] { return 0x7F; }},
        {"0x80", [] { return 0x80; }},
        {"random", [&] { return std::uint8_t(random()); }},
    };
    for (const auto& [name, next] : fillings)
        for (int round = 0; round < (name == "random" ? 20 : 1); ++round) {
            std::vector<std::uint8_t> bytes = metafile;
            for (std::size_t at = 0; at + 8 <= bytes.size();) {
                std::uint32_t type, size;
                std::memcpy(&type, &bytes[at], 4);
                std::memcpy(&size, &bytes[at + 4], 4);
                if (type != emf::EMR_HEADER && type != emf::EMR_EOF)
                    for (std::size_t i = at + 8; i < at + size; ++i)
                        bytes[i] = next();
                if (size < 8) break;
                at += size;
            }
            play(std::move(bytes), name + " " + std::to_string(round));
        }
}

} // namespace folianth::test
