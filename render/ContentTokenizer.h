#pragma once
// Splits a content stream into operations: the operands that precede an operator, and
// the operator. Operands are numbers, names, strings (literal or hexadecimal), booleans
// and arrays; an array is kept as its source text and read with ReadArray when an
// operator needs it. Nothing is allocated per operation: operands point into the stream.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

enum class TOperandKind { Number, Name, LiteralString, HexString, Array, Boolean };

struct TOperand {
    TOperandKind Kind = TOperandKind::Number;
    double Number = 0;
    // The source text: a name without its slash, a string or array without its
    // delimiters.
    std::string_view Text;
};

class TContentTokenizer {
public:
    explicit TContentTokenizer(std::string_view content) : FContent(content) {}

    // Reads the next operation; false at the end of the stream. Raises ERenderError for
    // text that is no operand and no operator (an unbalanced delimiter, a stray "]").
    bool Next(std::vector<TOperand>& operands, std::string_view& op);
    // Reads the rest as operands only (the inside of an array).
    std::vector<TOperand> OperandsOnly();

private:
    void SkipSpaceAndComments();
    TOperand ReadOperand();
    std::string_view Delimited(char open, char close);

    std::string_view FContent;
    std::size_t FPos = 0;
};

// The bytes a string operand stands for: escapes of a literal string resolved, the
// digits of a hexadecimal one paired (a missing last digit is 0).
std::string DecodeString(const TOperand& operand);

// The elements of an array operand (nested arrays are kept as array operands).
std::vector<TOperand> ReadArray(const TOperand& operand);

} // namespace folianth
