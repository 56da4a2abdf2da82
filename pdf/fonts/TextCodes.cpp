/*
 * Converts between code page 1252 bytes and Unicode, formats hex digits, searches for a substring
 * from a 1-based position and sorts words. Only bytes 128..159 differ from Latin-1, so one
 * 32-entry table serves both directions.
 */
#include "pdf/fonts/TextCodes.h"

#include <algorithm>

namespace folianth {

namespace {
// Unicode of the bytes 128..159 of code page 1252; unassigned bytes map to themselves.
constexpr std::uint16_t High1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

std::uint16_t WinAnsiToUnicode(std::uint8_t b) {
    return b >= 128 && b <= 159 ? High1252[b - 128] : b;
}

std::uint8_t UnicodeToWinAnsi(char16_t c) {
    // Bytes 0..127 and 160..255 equal their code points; any other character is looked up linearly
    // in the table, and 0 doubles as the failure value.
    if (c <= 0x7F || (c >= 0xA0 && c <= 0xFF)) return std::uint8_t(c);
    for (int i = 0; i < 32; ++i)
        if (High1252[i] == c) return std::uint8_t(128 + i);
    return 0;
}

bool IsWinAnsiChar(char16_t c) {
    // U+0000 maps to byte 0, which is also the failure value, so it is accepted separately.
    return c == 0 || UnicodeToWinAnsi(c) != 0;
}

std::string ByteToHex(std::uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    return {hex[b >> 4], hex[b & 15]};
}

std::string WordToHex(std::uint16_t w) {
    return ByteToHex(std::uint8_t(w >> 8)) + ByteToHex(std::uint8_t(w & 0xFF));
}

int PosFrom(std::string_view sub, std::string_view s, int start) {
    if (sub.empty() || s.empty() || start < 1) return 0;
    // find counts from 0: start 3 searches from index 2, and a hit at index 4 returns 5.
    const std::size_t at = s.find(sub, std::size_t(start - 1));
    return at == std::string_view::npos ? 0 : int(at) + 1;
}

void SortWords(std::vector<std::uint16_t>& words) {
    std::sort(words.begin(), words.end());
}

} // namespace folianth
