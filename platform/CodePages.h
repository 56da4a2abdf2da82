#pragma once
// Conversion of single-byte and double-byte Windows code page text to UTF-16 (over glibc's
// iconv).

#include <optional>
#include <string>
#include <string_view>

namespace folianth {

// The text in code page `codePage` (1250..1258, 874, 932, 936, 949, 950, 1361, 10000) as
// UTF-16; bytes the code page does not define are dropped. Empty for an unknown code page.
std::u16string CodePageToUTF16(std::string_view text, int codePage);

// UTF-8 text as UTF-16 big-endian bytes (two or four a character); nothing when the text
// is not valid UTF-8.
std::optional<std::string> UTF8ToUTF16BE(std::string_view text);

} // namespace folianth
