/*
 * Checks the helpers used when writing PDF text. FormatReal is tested against a table, against a
 * C-library reference on many random values, and for independence from the numeric locale. The
 * file also covers escaping, zero padding, character replacement, PDF text strings, rectangle
 * normalising, coordinate rotation, and MD5 against known digests and piecewise updates.
 */
#include "pdf/pdfMD5.h"
#include "pdf/pdfUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace folianth;

namespace {

// The formatting through the C library that the table-driven formatter replaced: the
// reference its text must match byte for byte.
std::string ReferenceFormatReal(double value) {
    // NaN and infinities print as 0.
    if (!std::isfinite(value)) return "0";
    // Rounds to four decimals in long double. For example, 0.00005 x 10000 = 0.5 rounds away from
    // zero to 1, giving 0.0001.
    const long double scaled = std::round(static_cast<long double>(value) * 10000.0L);
    // From 9e18 ten-thousandths on, the count no longer fits a long long, so the value is printed
    // whole with %.0f. The 512-byte buffer holds the 309 digits of DBL_MAX.
    if (std::fabs(scaled) >= 9.0e18L) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::round(value)));
        return buf;
    }
    long long units = static_cast<long long>(scaled);
    // Anything that rounds to zero, of either sign, prints as 0, so -0.00004 never gives -0.
    if (units == 0) return "0";
    std::string text;
    if (units < 0) {
        text = "-";
        units = -units;
    }
    // Prints the whole part, then the fraction without trailing zeros. For example, 12.345678
    // gives 123457 units, so 12 and 3457; 0.5 gives 5000, so .5.
    text += std::to_string(units / 10000);
    int fraction = int(units % 10000);
    if (fraction != 0) {
        char digits[8];
        // %04d keeps the fraction's leading zeros, as in 0.0313 from 313.
        std::snprintf(digits, sizeof digits, "%04d", fraction);
        std::string f = digits;
        while (f.back() == '0')
            f.pop_back();
        text += '.';
        text += f;
    }
    return text;
}

} // namespace

TEST(FormatReal, Table) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {0.5, "0.5"},
        {12.345678, "12.3457"},
        {-0.25, "-0.25"},
        {-0.00004, "0"},
        {0.00005, "0.0001"},
        {-0.00005, "-0.0001"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {1e-12, "0"},
        {123456789.5, "123456789.5"},
        {0.03125, "0.0313"},
        {-2.5, "-2.5"},
        {0.99999, "1"},
        {841.88976, "841.8898"},
        {1e15, "1000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
}

TEST(FormatReal, MatchesTheCLibraryFormattingOnManyValues) {
    // A fixed seed gives the same values on every run.
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-8, 20);
    std::uniform_int_distribution<long long> tenThousandths(-2000000000LL, 2000000000LL);
    // 9e14 x 10000 is exactly the 9e18 limit where the reference switches to %.0f, and the
    // neighbouring values test both sides. Subnormals and DBL_MAX test the extremes.
    std::vector<double> values = {9e14,    -9e14,   899999999999999.99995,
                                  9.2e14,  1e300,   -1e300,
                                  5e-5,    -5e-5,   4.99999999e-5,
                                  0.5e-4,  1.00005, 2.00015,
                                  1e-320,  -1e-320, DBL_MAX,
                                  -DBL_MAX};
    for (int i = 0; i < 200000; ++i) {
        // Values of every magnitude, and values on or next to a half of the last digit,
        // where the rounding decides.
        values.push_back(unit(rng) * std::pow(10.0, exponent(rng)));
        // A value exactly half a ten-thousandth past a whole unit, where the rounding decides,
        // together with its nearest neighbours on either side.
        const double tie = (double(tenThousandths(rng)) + 0.5) / 10000.0;
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, tie * 2));
        // Random bit patterns also bring NaNs, infinities and subnormals.
        values.push_back(std::bit_cast<double>(rng()));
    }
    for (double v : values) {
        char text[MaxRealChars];
        const std::string expected = ReferenceFormatReal(v);
        ASSERT_EQ(FormatReal(v), expected) << std::hexfloat << v;
        // The buffer form writes into a MaxRealChars array, and its result bounds the text that is
        // compared.
        ASSERT_EQ(std::string(text, FormatReal(text, v)), expected) << std::hexfloat << v;
    }
    std::string appended = "x ";
    AppendReal(appended, -12.5);
    EXPECT_EQ(appended, "x -12.5");
}

TEST(FormatReal, IgnoresTheLocaleAndRoundTrips) {
    // A locale with a decimal comma must not leak into PDF numbers.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::mt19937_64 rng(1234);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i) {
        const double v = dist(rng);
        const std::string text = FormatReal(v);
        // Neither a decimal comma nor an exponent may appear.
        ASSERT_EQ(text.find_first_of(",eE"), std::string::npos) << text;
        // Reading the text back lands within half a ten-thousandth of the value, plus a small
        // allowance for strtod.
        ASSERT_LE(std::fabs(std::strtod(text.c_str(), nullptr) - v), 0.00005 + 1e-9) << text;
        const std::size_t point = text.find('.');
        if (point != std::string::npos) {
            // At most four fraction digits, and never a trailing zero.
            ASSERT_LE(text.size() - point - 1, 4u);
            ASSERT_NE(text.back(), '0');
        }
    }
    // Restores the C locale so later tests format as usual.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(TextHelpers, EscapeZeroPadReplace) {
    // Parentheses and backslash get a backslash, and CR and LF become \r and \n.
    EXPECT_EQ(EscapeString("a(b)c\\d\r\ne"), "a\\(b\\)c\\\\d\\r\\ne");
    EXPECT_EQ(ZeroPad(1234, 10), "0000001234");
    // ZeroPad only widens, so a number longer than the width is kept whole.
    EXPECT_EQ(ZeroPad(123456789012, 10), "123456789012");
    EXPECT_EQ(ReplaceChar("Times New Roman", ' ', "#20"), "Times#20New#20Roman");
}

// Document texts: ASCII as it is, other UTF-8 as UTF-16BE behind FE FF (a character beyond
// the first plane as a surrogate pair), text that is not UTF-8 unchanged.
TEST(TextHelpers, PdfTextString) {
    const struct {
        std::string utf8, expected;
    } cases[] = {
        {"", ""},
        {"No Title (1)", "No Title (1)"},
        {"Zo\xC3\xAB", std::string("\xFE\xFF\0Z\0o\0\xEB", 8)},
        {"\xE7\x85\xA7", "\xFE\xFF\x71\x67"},
        {"\xF0\x9F\x93\xB7", "\xFE\xFF\xD8\x3D\xDC\xF7"},
        {"caf\xE9", "caf\xE9"},           // Latin-1, not UTF-8
        {"\xC3", "\xC3"},                 // cut short
        {"\xED\xA0\x80", "\xED\xA0\x80"}, // an encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfTextString(c.utf8), c.expected) << c.utf8;
}

TEST(GeometryHelpers, NormalizeAndRotate) {
    int l = 10, t = 20, r = 5, b = 2;
    // Swaps values so that left <= right and top <= bottom: 10, 20, 5, 2 becomes 5, 2, 10, 20.
    NormalizeRect(l, t, r, b);
    EXPECT_EQ((std::array{l, t, r, b}), (std::array{5, 2, 10, 20}));
    double x, y;
    // Turning (1, 0) by 90 degrees gives (0, 1).
    RotateCoordinate(1, 0, 90, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
}

TEST(MD5, Rfc1321Vectors) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MD5Hex(c.input), c.digest) << c.input;
}

TEST(MD5, PiecewiseUpdateEqualsOneShot) {
    // Each byte is i x 7 cut to a char, so the data is not uniform.
    std::string data(1000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    TMD5 md5;
    // Chunk sizes start at 1 and grow by 3 up to 70, then restart at 3, so chunks straddle MD5's
    // 64-byte blocks at many offsets.
    for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step % 70 + 3)
        md5.Update(std::string_view(data).substr(at, step));
    EXPECT_EQ(DigestToHex(md5.Final()), MD5Hex(data));
}
