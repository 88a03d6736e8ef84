// The operators of the run time between Variants: arithmetic with the result
// subtype widened as far as the operands need (an Integer sum that overflows
// becomes a Long, a Long one a Double), Null propagating, Empty as 0 or "",
// and the comparisons that give True, False or Null.
#pragma once

#include "vbrt/variant.h"

namespace vb {

enum class BinaryOperator {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Modulo,
    Power,
    Concatenate,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
};

Variant binary(BinaryOperator op, const Variant& a, const Variant& b);
Variant negate(const Variant& v);
Variant logicalNot(const Variant& v);

// -1, 0 or 1; texts compare by bytes, or without regard to case when textCompare.
// A number against a text converts the text; a text that is no number sorts after numbers.
int compare(const Variant& a, const Variant& b, bool textCompare = false);

} // namespace vb
