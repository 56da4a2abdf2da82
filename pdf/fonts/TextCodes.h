#pragma once
// Code page 1252 (the single-byte encoding of the PDF fonts) and small text helpers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

// U+0000..U+007F, U+00A0..U+00FF, the five bytes 1252 leaves unassigned (129, 141, 143,
// 144, 157) and the 27 characters 1252 places at 128..159.
bool IsWinAnsiChar(char16_t c);
// The 1252 byte of such a character; 0 for any other.
std::uint8_t UnicodeToWinAnsi(char16_t c);
std::uint16_t WinAnsiToUnicode(std::uint8_t b);

std::string ByteToHex(std::uint8_t b);  // two upper-case digits
std::string WordToHex(std::uint16_t w); // four upper-case digits, high byte first
// 1-based position of sub in s at or after start; 0 when none or either is empty.
int PosFrom(std::string_view sub, std::string_view s, int start);
void SortWords(std::vector<std::uint16_t>& words);

} // namespace folianth
