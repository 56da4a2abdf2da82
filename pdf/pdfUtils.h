#pragma once
// Small free routines shared by every object writer of the library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folianth {

// Fixed-point text of a real: "." whatever the locale, rounded half away from zero to at
// most four fractional digits, trailing zeros and a bare point removed, no exponent, and
// "0" (never "-0") for what rounds to zero.
std::string FormatReal(double value);
// The same text written at `out`, which has room for MaxRealChars; returns its length.
constexpr std::size_t MaxRealChars = 330;
std::size_t FormatReal(char* out, double value);
// The same text appended to `out`.
void AppendReal(std::string& out, double value);

// Escapes a literal string's bytes: LF, CR, "(", ")" and backslash.
std::string EscapeString(std::string_view text);
// The same escaped bytes appended to `out`.
void AppendEscaped(std::string& out, std::string_view text);

// A text string of the document (information entries, outline titles) from UTF-8: plain
// ASCII stays as it is; other valid UTF-8 becomes UTF-16BE behind the byte order mark
// FE FF, as the format requires for text beyond PDFDocEncoding. Bytes that are not UTF-8
// are passed on unchanged (texts already in a single-byte encoding).
std::string PdfTextString(std::string_view utf8);

// Decimal digits of value, left-padded with "0" to width; longer numbers are not cut.
std::string ZeroPad(long long value, int width);

// ASCII letters a-z as A-Z; other bytes unchanged.
std::string UpperCase(std::string_view text);

std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement);

void NormalizeRect(int& left, int& top, int& right, int& bottom);
void NormalizeRectExt(double& left, double& top, double& right, double& bottom);

struct TExtPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TExtPoint&) const = default;
};
inline TExtPoint ExtPoint(double x, double y) {
    return {x, y};
}

// The Windows code page of a font character set; DEFAULT_CHARSET (1) stands for the
// system's own set, which here is ANSI.
int CharSetToCodePage(std::uint8_t charset);

// Text in the code page of `charset` as "FEFF" and four upper-case hex digits per UTF-16
// unit; empty when the conversion yields nothing.
std::string UnicodeHexString(std::string_view text, std::uint8_t charset);

// Rotates (x, y) counter-clockwise by angle degrees about the origin.
void RotateCoordinate(double x, double y, double angle, double& newX, double& newY);

} // namespace folianth
