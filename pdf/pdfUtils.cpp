#include "pdf/pdfUtils.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace folianth {

std::string FormatReal(double value) {
    if (!std::isfinite(value)) return "0";
    // Scale in extended precision so that a value printed with four decimals rounds from
    // its own binary value, not from an error of the multiplication.
    const long double scaled = std::round(static_cast<long double>(value) * 10000.0L);
    if (std::fabs(scaled) >= 9.0e18L) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::round(value)));
        return buf;
    }
    long long units = static_cast<long long>(scaled);
    if (units == 0) return "0";
    std::string text;
    if (units < 0) {
        text = "-";
        units = -units;
    }
    text += std::to_string(units / 10000);
    int fraction = int(units % 10000);
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", fraction);
        std::string f = digits;
        while (f.back() == '0')
            f.pop_back();
        text += '.';
        text += f;
    }
    return text;
}

std::string EscapeString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '(':
            out += "\\(";
            break;
        case ')':
            out += "\\)";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PdfTextString(std::string_view utf8) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(utf8);
    const std::optional<std::string> utf16 = UTF8ToUTF16BE(utf8);
    return utf16 ? "\xFE\xFF" + *utf16 : std::string(utf8);
}

std::string ZeroPad(long long value, int width) {
    std::string digits = std::to_string(value);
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
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

void NormalizeRectExt(double& left, double& top, double& right, double& bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

int CharSetToCodePage(std::uint8_t charset) {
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
    if (wide.empty()) return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "FEFF";
    for (char16_t u : wide)
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 15];
    return out;
}

void RotateCoordinate(double x, double y, double angle, double& newX, double& newY) {
    const double a = angle * std::numbers::pi / 180.0;
    newX = x * std::cos(a) - y * std::sin(a);
    newY = x * std::sin(a) + y * std::cos(a);
}

} // namespace folianth
