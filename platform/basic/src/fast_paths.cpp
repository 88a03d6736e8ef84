/*
 * Numeric shortcuts for arithmetic and assignment, which hand back to the general path by
 * returning false whenever a case needs an error, a rounding rule or a type they don't cover. One
 * routine works on two finished Variants and picks the subtype of the result. The other two work
 * together on expression trees: the assignment asks the evaluator for a plain double with a flag
 * for whole numbers, then writes it straight into the variable's or array's storage. A false
 * result must be followed by the general operation, since nothing has been stored.
 */
#include <charconv>
#include <cmath>

#include "interpreter.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace basic {

using vb::Variant;

// Integer, Long and Double operands, which loops spend their time on, without
// the general dispatch; false leaves the operation to vb::binary (which also
// raises the errors, such as a division by zero).
bool fastArithmetic(vb::BinaryOperator op, const Variant& a, const Variant& b, Variant& out) {
    using Op = vb::BinaryOperator;
    bool ai = a.holds<int16_t>() || a.holds<int32_t>();
    bool bi = b.holds<int16_t>() || b.holds<int32_t>();
    if (ai && bi) {
        // Widened to 64 bits so no operation below can overflow: the largest product of two Longs
        // is 2^62.
        int64_t x = a.holds<int32_t>() ? a.get<int32_t>() : a.get<int16_t>();
        int64_t y = b.holds<int32_t>() ? b.get<int32_t>() : b.get<int16_t>();
        int64_t r;
        switch (op) {
        case Op::Add:
            r = x + y;
            break;
        case Op::Subtract:
            r = x - y;
            break;
        case Op::Multiply:
            r = x * y;
            break;
        case Op::Modulo:
            if (y == 0)
                return false;
            // The sign follows the left operand: -7 Mod 3 gives -1.
            r = x % y;
            break;
        case Op::IntegerDivide:
            if (y == 0)
                return false;
            r = x / y;
            break;
        case Op::Divide:
            if (y == 0)
                return false;
            // Division gives a Double even when it comes out even: 6 / 3 is 2.0.
            out = Variant(double(x) / double(y));
            return true;
        case Op::Equal:
            out = Variant(x == y);
            return true;
        case Op::NotEqual:
            out = Variant(x != y);
            return true;
        case Op::Less:
            out = Variant(x < y);
            return true;
        case Op::LessEqual:
            out = Variant(x <= y);
            return true;
        case Op::Greater:
            out = Variant(x > y);
            return true;
        case Op::GreaterEqual:
            out = Variant(x >= y);
            return true;
        default:
            return false;
        }
        // The narrowest subtype the operands allow: Integers 200 * 200 make 40000, past 32767, so
        // a Long; Integer 5 plus Long 1 stays a Long although 6 would fit an Integer. Beyond the
        // Long range the result becomes a Double.
        if (a.holds<int16_t>() && b.holds<int16_t>() && r >= INT16_MIN && r <= INT16_MAX)
            out = Variant(int16_t(r));
        else if (r >= INT32_MIN && r <= INT32_MAX)
            out = Variant(int32_t(r));
        else
            out = Variant(double(r));
        return true;
    }
    bool ad = a.holds<double>(), bd = b.holds<double>();
    // At least one side is a Double here, as whole pairs have already returned.
    if ((ad && (bd || bi)) || (bd && ai)) {
        double x = ad ? a.get<double>() : a.holds<int32_t>() ? a.get<int32_t>() : a.get<int16_t>();
        double y = bd ? b.get<double>() : b.holds<int32_t>() ? b.get<int32_t>() : b.get<int16_t>();
        double r;
        switch (op) {
        case Op::Add:
            r = x + y;
            break;
        case Op::Subtract:
            r = x - y;
            break;
        case Op::Multiply:
            r = x * y;
            break;
        case Op::Divide:
            if (y == 0)
                return false;
            r = x / y;
            break;
        case Op::Equal:
            out = Variant(x == y);
            return true;
        case Op::NotEqual:
            out = Variant(x != y);
            return true;
        case Op::Less:
            out = Variant(x < y);
            return true;
        case Op::LessEqual:
            out = Variant(x <= y);
            return true;
        case Op::Greater:
            out = Variant(x > y);
            return true;
        case Op::GreaterEqual:
            out = Variant(x >= y);
            return true;
        default:
            return false;
        }
        // Past the Double range vb::binary raises the Overflow.
        if (!std::isfinite(r))
            return false;
        out = Variant(r);
        return true;
    }
    return false;
}

// Walks the tree recursively without making a Variant for each step. On false, out may already be
// overwritten, so callers must not use it.
bool Interpreter::evalNumber(Expr& e, Number& out) {
    using Op = vb::BinaryOperator;
    switch (e.kind) {
    case ExprKind::Literal:
    case ExprKind::Name: {
        const Variant* v = peek(e);
        if (!v)
            return false;
        if (v->holds<int32_t>())
            out = {double(v->get<int32_t>()), true};
        else if (v->holds<double>())
            out = {v->get<double>(), false};
        else if (v->holds<int16_t>())
            out = {double(v->get<int16_t>()), true};
        else
            return false;
        return true;
    }
    case ExprKind::Negate:
        if (!evalNumber(*e.object, out))
            return false;
        out.value = -out.value;
        return true;
    case ExprKind::Binary: {
        Number a, b;
        if (!evalNumber(*e.object, a) || !evalNumber(*e.right, b))
            return false;
        // A single Double operand makes the result a Double, even if its value has no fraction.
        bool whole = a.whole && b.whole;
        switch (e.op) {
        case Op::Add:
            out = {a.value + b.value, whole};
            break;
        case Op::Subtract:
            out = {a.value - b.value, whole};
            break;
        case Op::Multiply:
            out = {a.value * b.value, whole};
            break;
        case Op::Divide:
            if (b.value == 0)
                return false;
            out = {a.value / b.value, false};
            return std::isfinite(out.value);
        case Op::Modulo:
        case Op::IntegerDivide: {
            // Operands with a fraction or of Double type would need rounding first, which is left
            // to the general path.
            if (!whole || b.value == 0)
                return false;
            int64_t x = int64_t(a.value), y = int64_t(b.value);
            out = {double(e.op == Op::Modulo ? x % y : x / y), true};
            return true;
        }
        default:
            return false;
        }
        if (!std::isfinite(out.value))
            return false; // the general path raises the Overflow
        // wholeType sets the limit the result must keep: 200 * 200 typed Integer is refused here,
        // while typed Long it passes.
        if (e.wholeType == vb::VarType::Integer ? out.value < -32768.0 || out.value > 32767.0
            : e.wholeType == vb::VarType::Long
                ? out.value < -2147483648.0 || out.value > 2147483647.0
                : false)
            return false; // so does it for Integer and Long arithmetic
        // A whole result beyond the Long range is a Double in the general rules.
        if (out.whole && (out.value > 2147483647.0 || out.value < -2147483648.0))
            out.whole = false;
        return true;
    }
    default:
        return false;
    }
}

// x = <arithmetic> and a(i) = <arithmetic> for Double and Long variables and
// arrays, written in place; false when the general assignment must do it.
bool Interpreter::storeNumber(Stmt& s) {
    Expr& target = *s.target;
    Variant* slot = nullptr;
    if (target.kind == ExprKind::Name) {
        slot = variable(target);
        if (!slot)
            return false;
        if (slot->holds<double>()) {
            Number n;
            if (!evalNumber(*s.value, n))
                return false;
            // The slot shows only the current subtype; the declared type decides whether it may
            // stay a Double.
            const VariableInfo* info = variableInfo(target);
            if (info->type != vb::VarType::Double && info->type != vb::VarType::Variant)
                return false;
            if (info->type == vb::VarType::Variant && n.whole)
                return false; // a Variant takes the subtype of the value
            slot->get<double>() = n.value;
            return true;
        }
        // A Variant that holds a Long is not taken, since its subtype could change with the value.
        if (slot->holds<int32_t>() && variableInfo(target)->type == vb::VarType::Long) {
            Number n;
            if (!evalNumber(*s.value, n))
                return false;
            // Halves go to the even neighbour: 2.5 stores 2 and 3.5 stores 4. The range is tested
            // after rounding, so 2147483647.4 still fits.
            double r = vb::roundHalfEven(n.value);
            if (r > 2147483647.0 || r < -2147483648.0)
                return false; // Overflow, raised by the general path
            slot->get<int32_t>() = int32_t(r);
            return true;
        }
        // Integer variables, among others, take the general path.
        return false;
    }
    if (target.kind == ExprKind::Call && target.args.size() == 1) {
        slot = variable(*target.object);
        if (!slot || !slot->isArray() || slot->array().elementType() != vb::VarType::Double)
            return false;
        Number at, n;
        // An index that isn't whole is left to the general path.
        if (!evalNumber(*target.args[0], at) || !at.whole || !evalNumber(*s.value, n))
            return false;
        vb::Array& a = slot->array();
        int32_t index = int32_t(at.value);
        if (index < a.lbound() || index > a.ubound())
            return false;
        // Storage counts from zero: with a lower bound of 1, index 3 is element 2.
        a.values<double>()[std::size_t(index - a.lbound())] = n.value;
        return true;
    }
    return false;
}

} // namespace basic
