// Switch, Error, CVErr and IsError.
#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "vbrt/conversions.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;

namespace {

// Switch(condition1, value1, ...): the value after the first True
// condition; Null when none is; pairs only.
Variant fSwitch(Interpreter&, const Args& a) {
    if (a.size() % 2 != 0)
        raiseError(vb::errInvalidProcedureCall);
    for (std::size_t i = 0; i < a.size(); i += 2)
        if (!a[i].isNull() && vb::CBool(a[i]))
            return a[i + 1];
    return Variant(vb::Null{});
}

// Error(n): the text of error n ("" for 0); Error alone: the text of the
// current error. As a statement, Error n raises error n.
Variant fError(Interpreter& in, const Args& a) {
    if (a.statement) {
        if (!a.has(0))
            vb::raise(vb::errArgumentNotOptional);
        int32_t n = vb::CLng(a[0]);
        if (n <= 0 || n > 65535)
            raiseError(vb::errInvalidProcedureCall);
        raiseError(n);
    }
    if (!a.has(0))
        return Variant(in.err().description);
    int32_t n = vb::CLng(a[0]);
    if (n < 0 || n > 65535)
        raiseError(vb::errInvalidProcedureCall);
    if (n == 0)
        return Variant(std::string());
    return Variant(errorText(n));
}

// CVErr(n): a Variant of the Error subtype, which IsError tells apart.
Variant fCVErr(Interpreter&, const Args& a) {
    int32_t n = vb::CLng(a[0]);
    if (n < 0 || n > 65535)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(vb::ErrorCode{n});
}

Variant fIsError(Interpreter&, const Args& a) {
    return Variant(a[0].type() == vb::VarType::Error);
}

const Builtin languageFunctions[] = {
    {"switch", 0, -1, fSwitch},
    {"error", 0, 1, fError},
    {"cverr", 1, 1, fCVErr},
    {"iserror", 1, 1, fIsError},
};

} // namespace

std::span<const Builtin> languageBuiltins() {
    return languageFunctions;
}

} // namespace basic
