#pragma once
// A set of the values of a small enumeration, stored as bit flags (bit n for value n).

#include <cstdint>
#include <initializer_list>

namespace folianth {

template <typename Enum> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<Enum> values) {
        for (Enum v : values)
            Include(v);
    }
    constexpr void Include(Enum v) { FBits |= Bit(v); }
    constexpr void Exclude(Enum v) { FBits &= ~Bit(v); }
    constexpr bool Contains(Enum v) const { return (FBits & Bit(v)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr std::uint32_t Bit(Enum v) { return std::uint32_t(1) << unsigned(v); }
    std::uint32_t FBits = 0;
};

} // namespace folianth
