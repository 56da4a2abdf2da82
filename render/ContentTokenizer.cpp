/*
 * Turns content-stream text into operations by moving FPos through FContent. Next skips white
 * space and comments, then gathers operands through ReadOperand until a run of regular characters
 * other than true or false appears; that run is the operator. Delimited finds the end of strings,
 * hex strings and arrays. An array keeps only its inner text, which ReadArray later tokenizes
 * again through OperandsOnly. DecodeString turns the text of a string operand into bytes, and
 * every malformed input raises ERenderError.
 */
#include "render/ContentTokenizer.h"

#include "render/RenderError.h"

#include <charconv>

namespace folianth {

namespace {

// A NUL byte counts as white space here, along with the usual five characters.
bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool IsRegular(char c) {
    return !IsSpace(c) && !IsDelimiter(c);
}

// ReadOperand then requires the whole regular run to parse as a number, so a lone "-" or "1.2.3"
// raises an error.
bool StartsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Returns -1 for anything that is not a hex digit, and DecodeString skips those characters.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void TContentTokenizer::SkipSpaceAndComments() {
    while (FPos < FContent.size()) {
        const char c = FContent[FPos];
        if (IsSpace(c)) {
            ++FPos;
        } else if (c == '%') {
            // Only the comment body is consumed; the loop's next pass takes the line end as white
            // space.
            while (FPos < FContent.size() && FContent[FPos] != '\n' && FContent[FPos] != '\r')
                ++FPos;
        } else {
            return;
        }
    }
}

// The text between `open` and its matching `close` (nesting counted, and for strings
// backslash escapes skipped); FPos ends after the closing delimiter.
std::string_view TContentTokenizer::Delimited(char open, char close) {
    // start is just past the opening delimiter, and depth 1 stands for that delimiter.
    const std::size_t start = ++FPos;
    int depth = 1;
    while (FPos < FContent.size()) {
        const char c = FContent[FPos];
        if (open == '(' && c == '\\') {
            // A backslash and the character after it are both skipped, so an escaped paren never
            // changes depth.
            FPos += 2;
            continue;
        }
        // A string inside an array is consumed whole, so a bracket inside it, as in "[(]) 1]", is
        // not counted.
        if (open == '[' && c == '(') {
            Delimited('(', ')');
            continue;
        }
        if (c == open) ++depth;
        // Returns the text without its delimiters; for "(a(b)c)" that is "a(b)c", with FPos just
        // after the last ")".
        if (c == close && --depth == 0) return FContent.substr(start, FPos++ - start);
        ++FPos;
    }
    throw ERenderError(std::string("unterminated '") + open + "' in the content");
}

TOperand TContentTokenizer::ReadOperand() {
    TOperand operand;
    const char c = FContent[FPos];
    if (c == '/') {
        const std::size_t start = ++FPos;
        while (FPos < FContent.size() && IsRegular(FContent[FPos]))
            ++FPos;
        operand.Kind = TOperandKind::Name;
        operand.Text = FContent.substr(start, FPos - start);
    } else if (c == '(') {
        operand.Kind = TOperandKind::LiteralString;
        operand.Text = Delimited('(', ')');
    } else if (c == '<') {
        // "<<" would open a dictionary, which the tokenizer rejects.
        if (FPos + 1 < FContent.size() && FContent[FPos + 1] == '<')
            throw ERenderError("dictionary operands are not supported");
        operand.Kind = TOperandKind::HexString;
        operand.Text = Delimited('<', '>');
    } else if (c == '[') {
        operand.Kind = TOperandKind::Array;
        operand.Text = Delimited('[', ']');
    } else {
        const std::size_t start = FPos;
        while (FPos < FContent.size() && IsRegular(FContent[FPos]))
            ++FPos;
        std::string_view text = FContent.substr(start, FPos - start);
        if (text == "true" || text == "false") {
            operand.Kind = TOperandKind::Boolean;
            operand.Number = text == "true";
            operand.Text = text;
            return operand;
        }
        // std::from_chars does not accept a leading '+', so the sign is dropped first, and Text
        // keeps the unsigned form.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), operand.Number);
        // The whole run must be a number, so "3x" raises an error instead of reading as 3.
        if (error != std::errc() || end != text.data() + text.size())
            throw ERenderError("malformed number \"" + std::string(text) + "\"");
        operand.Text = text;
    }
    return operand;
}

bool TContentTokenizer::Next(std::vector<TOperand>& operands, std::string_view& op) {
    operands.clear();
    for (;;) {
        SkipSpaceAndComments();
        if (FPos >= FContent.size()) {
            // Operands left without an operator at the end of the stream are an error.
            if (!operands.empty()) throw ERenderError("operands without an operator at the end");
            return false;
        }
        const char c = FContent[FPos];
        if (c == '/' || c == '(' || c == '<' || c == '[' || StartsNumber(c)) {
            operands.push_back(ReadOperand());
            continue;
        }
        // A delimiter that cannot start an operand, such as ']', ')' or '{', gets here.
        if (!IsRegular(c)) throw ERenderError(std::string("unexpected '") + c + "' in the content");
        const std::size_t start = FPos;
        while (FPos < FContent.size() && IsRegular(FContent[FPos]))
            ++FPos;
        op = FContent.substr(start, FPos - start);
        // true and false look like operators, so FPos rewinds and they are read again as Boolean
        // operands.
        if (op == "true" || op == "false") {
            FPos = start;
            operands.push_back(ReadOperand());
            continue;
        }
        return true;
    }
}

std::string DecodeString(const TOperand& operand) {
    const std::string_view s = operand.Text;
    std::string out;
    out.reserve(s.size());
    if (operand.Kind == TOperandKind::HexString) {
        // high holds the first digit of a pair until its partner arrives.
        int high = -1;
        for (char c : s) {
            const int v = HexValue(c);
            if (v < 0) continue; // white space between digits
            if (high < 0) {
                high = v;
            } else {
                out += char(high * 16 + v);
                high = -1;
            }
        }
        // With an odd digit count the last digit is padded with 0, so "ABC" gives 0xAB, 0xC0.
        if (high >= 0) out += char(high * 16);
        return out;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Both CR and CRLF become a single LF.
        if (c == '\r') { // a bare line end in a string reads as a line feed
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += '\n';
            continue;
        }
        // A backslash that ends the text is kept as a literal character.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        c = s[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case '\r': // a line continuation
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            break;
        case '\n':
            break;
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // Reads at most three octal digits in all, masked to a byte, so \101 gives 'A' and
                // \777 gives 0xFF.
                for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7';
                     ++k)
                    value = value * 8 + (s[++i] - '0');
                out += char(value & 0xFF);
            } else {
                out += c; // \( \) \\ and any other character stand for themselves
            }
        }
    }
    return out;
}

std::vector<TOperand> ReadArray(const TOperand& operand) {
    if (operand.Kind != TOperandKind::Array) throw ERenderError("an array was expected");
    // A fresh tokenizer runs over the array's inner text, and nested arrays come back as Array
    // operands.
    return TContentTokenizer(operand.Text).OperandsOnly();
}

std::vector<TOperand> TContentTokenizer::OperandsOnly() {
    std::vector<TOperand> items;
    for (;;) {
        SkipSpaceAndComments();
        if (FPos >= FContent.size()) return items;
        const char c = FContent[FPos];
        // 't' and 'f' are let through for true and false; any other word then fails as a malformed
        // number.
        if (!(c == '/' || c == '(' || c == '<' || c == '[' || StartsNumber(c) || c == 't' ||
              c == 'f'))
            throw ERenderError(std::string("unexpected '") + c + "' inside an array");
        items.push_back(ReadOperand());
    }
}

} // namespace folianth
