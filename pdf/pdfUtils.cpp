/*
 * Turns numbers and text into the byte forms that the document's objects are written with, and
 * handles small geometry and character-set tasks. FormatReal rounds a double to ten-thousandths in
 * extended precision, builds the integer part from a two-digit table and appends up to four
 * trimmed fractional digits; its string overloads wrap that buffer form. Literal strings are
 * escaped by copying unescaped runs whole, and text strings become UTF-16BE behind a byte order
 * mark when they hold non-ASCII. The other routines are independent of each other and keep no
 * state.
 */
#include "pdf/pdfUtils.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace folianth {

namespace {

// "00" to "99": two digits per table look-up instead of one division per digit.
constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                              "34353637383940414243444546474849505152535455565758596061626364656667"
                              "6869707172737475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of value ending just before `end`; returns their start.
char* WriteDigitsBackwards(char* end, std::uint64_t value) {
    // Each pass writes the last two digits. For 1234 it puts "34" at the end and leaves 12, and
    // the branch below writes "12" in front of it.
    while (value >= 100) {
        const std::size_t pair = std::size_t(value % 100) * 2;
        value /= 100;
        *--end = DigitPairs[pair + 1];
        *--end = DigitPairs[pair];
    }
    if (value >= 10) {
        const std::size_t pair = std::size_t(value) * 2;
        *--end = DigitPairs[pair + 1];
        *--end = DigitPairs[pair];
    } else {
        *--end = char('0' + value);
    }
    return end;
}

// Ten-thousandths of `value` rounded half away from zero, as roundl would give them from
// the product in extended precision (so that a value prints from its own binary value,
// not from an error of the multiplication); false when they reach 9e18 or more, where the
// value is printed as a whole number instead.
bool TenThousandths(double value, long long& units) {
    const long double scaled = static_cast<long double>(value) * 10000.0L;
    // The negated test also rejects NaN. The 9.2e18 bound stays under the long long limit of about
    // 9.22e18, so the cast below cannot overflow.
    if (!(std::fabs(scaled) < 9.2e18L)) return false; // within long long
    // The fractional part below is exact: truncation keeps the product's leading bits.
    units = static_cast<long long>(scaled);
    const long double rest = scaled - static_cast<long double>(units);
    // For 1.23456 the scaled value is 12345.6, so units is 12345 and rest is 0.6, and units
    // becomes 12346. For -0.00006 the rest is -0.6 and units becomes -1.
    if (rest >= 0.5L)
        ++units;
    else if (rest <= -0.5L)
        --units;
    return units < 9000000000000000000LL && units > -9000000000000000000LL;
}

// Beyond 9e18 ten-thousandths the value is a whole number in every digit it has: its
// rounded value in full, as the fixed notation without decimals writes it.
std::size_t WriteWholeNumber(char* out, double value) {
    const auto result =
        std::to_chars(out, out + MaxRealChars, std::round(value), std::chars_format::fixed, 0);
    return std::size_t(result.ptr - out);
}

} // namespace

std::size_t FormatReal(char* out, double value) {
    // NaN and the infinities have no PDF number form, so they are written as "0".
    if (!std::isfinite(value)) {
        *out = '0';
        return 1;
    }
    long long units = 0;
    if (!TenThousandths(value, units)) return WriteWholeNumber(out, value);
    // Values that round to zero, such as -0.00004, are written as "0" so that no "-0" appears.
    if (units == 0) {
        *out = '0';
        return 1;
    }
    char* p = out;
    std::uint64_t magnitude = std::uint64_t(units);
    if (units < 0) {
        *p++ = '-';
        // Negation in unsigned arithmetic, which is defined for every value of units.
        magnitude = std::uint64_t(0) - magnitude;
    }
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    // This is the integer part. 12346 ten-thousandths give 1 here and a fraction of 2346 below, so
    // the text is "1.2346".
    const char* first = WriteDigitsBackwards(digitsEnd, magnitude / 10000);
    const std::size_t integerLength = std::size_t(digitsEnd - first);
    std::memcpy(p, first, integerLength);
    p += integerLength;
    const unsigned fraction = unsigned(magnitude % 10000);
    if (fraction != 0) {
        // Four digits, trailing zeros dropped.
        const std::size_t high = std::size_t(fraction / 100) * 2,
                          low = std::size_t(fraction % 100) * 2;
        const char fourDigits[4] = {DigitPairs[high], DigitPairs[high + 1], DigitPairs[low],
                                    DigitPairs[low + 1]};
        std::size_t length = 4;
        // Trimming always stops at a nonzero digit, because fraction is nonzero here. A fraction
        // of 5000 keeps only "5", so 2.5 is written as "2.5".
        while (fourDigits[length - 1] == '0')
            --length;
        *p++ = '.';
        std::memcpy(p, fourDigits, length);
        p += length;
    }
    return std::size_t(p - out);
}

std::string FormatReal(double value) {
    char text[MaxRealChars];
    return std::string(text, FormatReal(text, value));
}

void AppendReal(std::string& out, double value) {
    char text[MaxRealChars];
    out.append(text, FormatReal(text, value));
}

std::string EscapeString(std::string_view text) {
    std::string out;
    // The eight extra bytes leave room for a few escapes before the string has to grow.
    out.reserve(text.size() + 8);
    AppendEscaped(out, text);
    return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0; // start of the run of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = nullptr;
        switch (c) {
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '(':
            escape = "\\(";
            break;
        case ')':
            escape = "\\)";
            break;
        case '\\':
            escape = "\\\\";
            break;
        default:
            continue;
        }
        // The bytes since the last escape are copied in one append, followed by the two-byte
        // escape. So "a(b" becomes "a", then "\(", then "b".
        out.append(text.data() + plain, i - plain);
        out.append(escape, 2);
        plain = i + 1;
    }
    // The tail after the last escape, or the whole text when nothing needed escaping.
    out.append(text.data() + plain, text.size() - plain);
}

std::string PdfTextString(std::string_view utf8) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(utf8);
    // When the conversion yields no value, the bytes are passed on unchanged. Otherwise the byte
    // order mark FE FF goes in front of the UTF-16BE text.
    const std::optional<std::string> utf16 = UTF8ToUTF16BE(utf8);
    return utf16 ? "\xFE\xFF" + *utf16 : std::string(utf8);
}

std::string ZeroPad(long long value, int width) {
    std::string digits = std::to_string(value);
    // ZeroPad(7, 3) gives "007". ZeroPad(1234, 3) gives "1234", because numbers as wide as width
    // or wider are returned as they are.
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ch)
            out += replacement;
        else
            out += c;
    }
    return out;
}

void NormalizeRect(int& left, int& top, int& right, int& bottom) {
    // After the swaps, left <= right and top <= bottom, whichever corners were passed in.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

void NormalizeRectExt(double& left, double& top, double& right, double& bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

int CharSetToCodePage(std::uint8_t charset) {
    // DEFAULT_CHARSET (1) is folded into 0, which has no case of its own and so falls to the
    // default.
    switch (charset == 1 ? 0 : charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 1252;
    }
}

std::string UnicodeHexString(std::string_view text, std::uint8_t charset) {
    // This list covers fewer sets than CharSetToCodePage, and any set missing from it, including
    // 1, converts with 1252.
    int codePage = 1252;
    switch (charset) {
    case 128:
        codePage = 932;
        break;
    case 129:
        codePage = 949;
        break;
    case 134:
        codePage = 936;
        break;
    case 136:
        codePage = 950;
        break;
    case 161:
        codePage = 1253;
        break;
    case 162:
        codePage = 1254;
        break;
    case 186:
        codePage = 1257;
        break;
    case 204:
        codePage = 1251;
        break;
    case 238:
        codePage = 1250;
        break;
    }
    const std::u16string wide = CodePageToUTF16(text, codePage);
    // An empty conversion, including one from empty input, yields an empty string rather than a
    // bare "FEFF".
    if (wide.empty()) return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "FEFF";
    // Each unit becomes four hex digits, high nibble first, so "A" (U+0041) gives "FEFF0041".
    for (char16_t u : wide)
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 15];
    return out;
}

void RotateCoordinate(double x, double y, double angle, double& newX, double& newY) {
    // Degrees are converted to radians, then the standard rotation matrix is applied. Rotating (1,
    // 0) by 90 gives about (0, 1), because cos of 90° in doubles is not exactly zero.
    const double a = angle * std::numbers::pi / 180.0;
    newX = x * std::cos(a) - y * std::sin(a);
    newY = x * std::sin(a) + y * std::cos(a);
}

} // namespace folianth
