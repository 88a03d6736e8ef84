/*
 * Evaluates the binary and unary operators on Variants. binary() settles Null and text operands
 * first, then hands the rest to bitwise(), compare() or arithmetic(). Arithmetic is done in
 * double; the ranks of the two operands then pick the result subtype, which numericResult() and
 * wholeResult() widen when the value does not fit. Operands and results that an operator cannot
 * take leave through raise(), and no state is kept between calls.
 */
#include "vbrt/operators.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "vbrt/code_page.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace vb {

namespace {

// Rank of a numeric subtype in the widening order of arithmetic results:
// Currency gives way to Double, as its four decimals cannot hold a Double's
// fraction (1@ * 0.00001 is 0.00001).
enum Rank { RByte, RBoolean, RInteger, RLong, RSingle, RCurrency, RDouble, RDate };

// Empty ranks as an Integer and a String as a Double, so "5" + 3 gives the Double 8. Null has no
// rank and would raise a type mismatch, which is why binary() deals with Null before it calls
// arithmetic() or bitwise().
Rank rankOf(const Variant& v) {
    switch (v.type()) {
    case VarType::Byte:
        return RByte;
    case VarType::Boolean:
        return RBoolean;
    case VarType::Empty:
    case VarType::Integer:
        return RInteger;
    case VarType::Long:
        return RLong;
    case VarType::Single:
        return RSingle;
    case VarType::Currency:
        return RCurrency;
    case VarType::Date:
        return RDate;
    case VarType::String:
    case VarType::Double:
        return RDouble;
    default:
        raise(errTypeMismatch);
    }
}

// The narrowest subtype of the ones allowed at `rank` or wider that holds a whole value.
Variant wholeResult(double value, Rank rank) {
    // Expects a whole value, since the casts drop any fraction. Bytes 1 + 2 stay a Byte, 200 * 2 =
    // 400 becomes an Integer, Integer 32767 + 1 becomes a Long, and 2147483647 + 1 falls through
    // to a Double.
    if (rank <= RInteger && value >= -32768 && value <= 32767) {
        if (rank == RByte && value >= 0 && value <= 255)
            return Variant(uint8_t(value));
        return Variant(int16_t(value));
    }
    if (rank <= RLong && value >= -2147483648.0 && value <= 2147483647.0)
        return Variant(int32_t(value));
    return Variant(value);
}

// A Double result past its range is an overflow: no script sees Infinity.
double finite(double value) {
    if (!std::isfinite(value))
        raise(errOverflow);
    return value;
}

// The finite() check comes first, so the conversions below never see Infinity or NaN.
Variant numericResult(double value, Rank rank) {
    finite(value);
    switch (rank) {
    case RSingle:
        // The range is tested before the cast because a double beyond the range of float has no
        // defined float value. 3E38 * 10 therefore stays a Double.
        if (std::fabs(value) <= 3.402823466e38)
            return Variant(float(value));
        return Variant(value);
    case RDouble:
        return Variant(value);
    case RCurrency:
        return convertTo(Variant(value), VarType::Currency);
    case RDate:
        return Variant(Date{value});
    default:
        return wholeResult(value, rank);
    }
}

bool isText(const Variant& v) {
    return v.isString();
}

bool eitherNull(const Variant& a, const Variant& b) {
    return a.isNull() || b.isNull();
}

double number(const Variant& v) {
    return CDbl(v);
}

// The higher of the two ranks sets the result subtype, then the exceptions below adjust it before
// any operator runs. An operand with no rank raises before either value is converted.
Variant arithmetic(BinaryOperator op, const Variant& a, const Variant& b) {
    Rank ra = rankOf(a), rb = rankOf(b);
    Rank rank = std::max(ra, rb);
    // Booleans calculate as the numbers 0 and -1: True + True is the Integer -2.
    if (rank == RBoolean)
        rank = RInteger;
    // A Single keeps 24 bits: with a Long the result is a Double.
    if (std::min(ra, rb) == RLong && rank == RSingle)
        rank = RDouble;
    // For + and - Currency ranks above Double (its sums keep four exact
    // decimals: ten times 0.1 is 1); * and / give the Double.
    if ((op == BinaryOperator::Add || op == BinaryOperator::Subtract) &&
        (ra == RCurrency || rb == RCurrency) && rank == RDouble)
        rank = RCurrency;
    double x = number(a), y = number(b);
    switch (op) {
    case BinaryOperator::Add:
        return numericResult(x + y, rank);
    case BinaryOperator::Subtract:
        // A date minus a date is a count of days.
        if (ra == RDate && rb == RDate)
            return Variant(finite(x - y));
        return numericResult(x - y, rank);
    case BinaryOperator::Multiply:
        // Only sums and differences keep the Date subtype; a Date in a product gives a plain
        // Double.
        return numericResult(x * y, rank == RDate ? RDouble : rank);
    case BinaryOperator::Divide:
        // Tested before dividing, since finite() would report every zero divisor as an overflow. 1
        // / 0 is a division by zero, 0 / 0 an overflow.
        if (y == 0)
            raise(x == 0 ? errOverflow : errDivisionByZero);
        // A Single quotient needs a Single on one side and nothing wider than a Single on the
        // other. A Long has already moved the rank to Double above, and two Integers give a
        // Double: 1 / 4 is 0.25.
        if (ra <= RSingle && rb <= RSingle && rank == RSingle)
            return numericResult(x / y, RSingle);
        return Variant(finite(x / y));
    case BinaryOperator::IntegerDivide:
    case BinaryOperator::Modulo: {
        double p = roundHalfEven(x), q = roundHalfEven(y);
        if (q == 0)
            raise(errDivisionByZero);
        double r = op == BinaryOperator::Modulo ? std::fmod(p, q) : std::trunc(p / q);
        Rank whole = rank <= RInteger ? rank : RLong;
        if (p < -2147483648.0 || p > 2147483647.0)
            raise(errOverflow);
        return wholeResult(r, whole);
    }
    case BinaryOperator::Power: {
        // A negative base takes whole exponents only.
        double r = std::pow(x, y);
        // NaN is caught here because finite() would report it as an overflow. (-8) ^ (1/3) ends
        // here, while (-8) ^ 3 is -512.
        if (std::isnan(r))
            raise(errInvalidProcedureCall);
        return Variant(finite(r));
    }
    default:
        raise(errTypeMismatch);
    }
}

// Works on the 32-bit values that CLng gives, so fractions are rounded first. 12 And 10 is 1100
// And 1010 in binary, which is 1000 or 8. Null must be handled by the caller.
Variant bitwise(BinaryOperator op, const Variant& a, const Variant& b) {
    bool booleans = a.type() == VarType::Boolean && b.type() == VarType::Boolean;
    Rank rank = std::max(rankOf(a), rankOf(b));
    int32_t x = CLng(a), y = CLng(b), r = 0;
    switch (op) {
    case BinaryOperator::And:
        r = x & y;
        break;
    case BinaryOperator::Or:
        r = x | y;
        break;
    case BinaryOperator::Xor:
        r = x ^ y;
        break;
    case BinaryOperator::Eqv:
        r = ~(x ^ y);
        break;
    // Imp is the one operator left of those binary() sends here: the result is all ones (-1)
    // whenever x is 0.
    default:
        r = ~x | y;
        break;
    }
    // Two Booleans hold only 0 or -1, so each operator yields 0 or -1 again and the result can go
    // back to a Boolean.
    if (booleans)
        return Variant(r != 0);
    return wholeResult(r, rank <= RInteger ? RInteger : RLong);
}

int sign(double d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The cast matters where char is signed: std::tolower is undefined for negative values other than
// EOF, and bytes above 127 would be negative.
char fold(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// Returns -1, 0 or 1. Two texts compare as texts, with Empty standing for "" beside a text; other
// pairs compare as numbers, so 5 equals "5".
int compare(const Variant& a, const Variant& b, bool textCompare) {
    bool ta = isText(a) || a.isEmpty(), tb = isText(b) || b.isEmpty();
    // At least one side must really be a text. Two Empty values fall through to the numeric
    // comparison.
    if ((isText(a) && tb) || (isText(b) && ta)) {
        std::string_view x = a.isEmpty() ? std::string_view() : a.get<std::string>();
        std::string_view y = b.isEmpty() ? std::string_view() : b.get<std::string>();
        if (!textCompare)
            return compareCharacters(x, y);
        std::string fx(x), fy(y);
        for (auto& c : fx)
            c = fold(c);
        for (auto& c : fy)
            c = fold(c);
        int c = fx.compare(fy);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A number against a text that is no number: numbers sort before texts.
    if (isText(a) && !parseNumber(a.get<std::string>()))
        return 1;
    // At most one operand is a text by now, as pairs of texts returned above.
    if (isText(b) && !parseNumber(b.get<std::string>()))
        return -1;
    return sign(number(a) - number(b));
}

namespace {
// Two values as texts one after the other (Null and Empty as no text),
// within the bound of one text: checked before anything is copied.
std::string joined(const Variant& a, const Variant& b) {
    // Hands back the Variant's own string without a copy, or fills the caller's buffer with the
    // converted text. The buffers are declared outside the lambda because the returned references
    // point into them.
    auto text = [](const Variant& v, std::string& converted) -> const std::string& {
        if (v.isString())
            return v.get<std::string>();
        if (!v.isNull() && !v.isEmpty())
            converted = CStr(v);
        return converted;
    };
    std::string convertedA, convertedB;
    const std::string& x = text(a, convertedA);
    const std::string& y = text(b, convertedB);
    checkTextSize(x.size() + y.size());
    std::string out;
    out.reserve(x.size() + y.size());
    out.append(x).append(y);
    // The second argument is the offset at which the second text begins, so this call has to
    // follow both appends.
    joinPair(out, x.size());
    return out;
}
} // namespace

// Each group of operators has its own rule for Null, and it must be applied before the operands
// reach the helpers.
Variant binary(BinaryOperator op, const Variant& a, const Variant& b) {
    switch (op) {
    case BinaryOperator::Concatenate:
        // One Null counts as an empty text, so Null & "x" is "x"; only two Nulls give Null.
        if (a.isNull() && b.isNull())
            return Variant(Null{});
        return Variant(joined(a, b));
    case BinaryOperator::And:
    case BinaryOperator::Or:
        // Null And False is False, Null Or True is True.
        if (eitherNull(a, b)) {
            const Variant& other = a.isNull() ? b : a;
            if (!other.isNull()) {
                int32_t o = CLng(other);
                // The known operand decides the result alone only when it is 0 for And or -1 for
                // Or. Combining it with itself returns that value in the right subtype, so Null
                // And False is the Boolean False. Other values, such as Null And 5, give Null.
                if (op == BinaryOperator::And && o == 0)
                    return bitwise(op, other, other);
                if (op == BinaryOperator::Or && o == -1)
                    return bitwise(op, other, other);
            }
            return Variant(Null{});
        }
        return bitwise(op, a, b);
    case BinaryOperator::Xor:
    case BinaryOperator::Eqv:
    case BinaryOperator::Imp:
        if (eitherNull(a, b))
            return Variant(Null{});
        return bitwise(op, a, b);
    case BinaryOperator::Equal:
    case BinaryOperator::NotEqual:
    case BinaryOperator::Less:
    case BinaryOperator::LessEqual:
    case BinaryOperator::Greater:
    case BinaryOperator::GreaterEqual: {
        if (eitherNull(a, b))
            return Variant(Null{});
        int c = compare(a, b);
        switch (op) {
        case BinaryOperator::Equal:
            return Variant(c == 0);
        case BinaryOperator::NotEqual:
            return Variant(c != 0);
        case BinaryOperator::Less:
            return Variant(c < 0);
        case BinaryOperator::LessEqual:
            return Variant(c <= 0);
        case BinaryOperator::Greater:
            return Variant(c > 0);
        default:
            return Variant(c >= 0);
        }
    }
    case BinaryOperator::Add:
        if (eitherNull(a, b))
            return Variant(Null{});
        // Joins only when one side is a text and the other a text or Empty. "5" + 3 goes on to
        // arithmetic and gives 8, and so does Empty + Empty.
        if ((isText(a) || a.isEmpty()) && (isText(b) || b.isEmpty()) && (isText(a) || isText(b)))
            return Variant(joined(a, b));
        return arithmetic(op, a, b);
    default:
        if (eitherNull(a, b))
            return Variant(Null{});
        return arithmetic(op, a, b);
    }
}

Variant negate(const Variant& v) {
    switch (v.type()) {
    case VarType::Null:
        return v;
    case VarType::Empty:
        return Variant(int16_t(0));
    // Negated as a double, because -(-32768) does not fit an Integer: wholeResult() makes it the
    // Long 32768. A Long of -2147483648 likewise becomes a Double.
    case VarType::Integer:
        return wholeResult(-double(v.get<int16_t>()), RInteger);
    case VarType::Long:
        return wholeResult(-double(v.get<int32_t>()), RLong);
    // A Byte has no negative values, so the result is an Integer.
    case VarType::Byte:
        return Variant(int16_t(-int(v.get<uint8_t>())));
    // True counts as -1, so its negation is 1.
    case VarType::Boolean:
        return Variant(int16_t(v.get<bool>() ? 1 : 0));
    case VarType::Single:
        return Variant(-v.get<float>());
    case VarType::Currency:
        return Variant(Currency{-v.get<Currency>().scaled});
    case VarType::Date:
        return Variant(Date{-v.get<Date>().value});
    default:
        return Variant(-CDbl(v));
    }
}

// Flips the truth value of a Boolean and the bits of other values: Not 0 is -1 and Not 5 is -6.
Variant logicalNot(const Variant& v) {
    switch (v.type()) {
    case VarType::Null:
        return v;
    case VarType::Boolean:
        return Variant(!v.get<bool>());
    case VarType::Byte:
        // The operator ~ works on an int; the cast cuts it back to eight bits, so Not 1 is 254 for
        // a Byte.
        return Variant(uint8_t(~v.get<uint8_t>()));
    case VarType::Empty:
    case VarType::Integer:
        return Variant(int16_t(~CInt(v)));
    default:
        // CLng rounds first, so Not 2.5 is Not 2, or -3.
        return Variant(int32_t(~CLng(v)));
    }
}

} // namespace vb
