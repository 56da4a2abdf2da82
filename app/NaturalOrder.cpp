#include "app/NaturalOrder.h"

namespace folianth {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char Folded(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The run of digits at text[i], without its leading zeros; i moves past the run.
std::string_view DigitRun(std::string_view text, std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    while (start + 1 < i && text[start] == '0')
        ++start;
    return text.substr(start, i - start);
}

// -1, 0 or 1 as the number a is below, equal to or above b (both without leading zeros).
int CompareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t runA = i, runB = j;
            const int c = CompareNumbers(DigitRun(a, i), DigitRun(b, j));
            if (c != 0) return c < 0;
            // Equal numbers: the one written with fewer digits first ("7" before "007").
            if (i - runA != j - runB) return i - runA < j - runB;
            continue;
        }
        if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]);
        ++i, ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace folianth
