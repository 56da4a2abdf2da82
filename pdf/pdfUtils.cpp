#include "pdf/pdfUtils.h"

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

std::string ZeroPad(long long value, int width) {
    std::string digits = std::to_string(value);
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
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

void RotateCoordinate(double x, double y, double angle, double& newX, double& newY) {
    const double a = angle * std::numbers::pi / 180.0;
    newX = x * std::cos(a) - y * std::sin(a);
    newY = x * std::sin(a) + y * std::cos(a);
}

} // namespace folianth
