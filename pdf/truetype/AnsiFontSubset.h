#pragma once
// A small TrueType program for a single-byte (code page 1252) font: only the glyphs of the
// characters used, renumbered from 3 on, with its own format 0 and format 4 character maps.

#include <cstdint>
#include <string>
#include <vector>

namespace folianth {

// Writes the program for the installed face into `stream`; `chars` are the Unicode values
// of the used byte codes in ascending order. Nothing is written for an empty list.
void MakeAnsiFontSubset(const std::string& fontName, std::uint8_t style,
                        std::vector<std::uint8_t>& stream, const std::vector<std::uint16_t>& chars);

} // namespace folianth
