// The built-in functions and constants of the language (Len, Mid, Split,
// CLng, Abs, UBound, vbCrLf ...). Arguments arrive evaluated; a plain
// variable arrives as a pointer to it, so UBound(a) does not copy a.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vbrt/operators.h"
#include "vbrt/variant.h"

namespace basic {

class Interpreter;
struct Expr;
struct VariableInfo;

struct BuiltinArguments {
    std::span<const vb::Variant*> values; // nullptr for a left-out argument
    bool statement = false;               // called as a statement: its value is not used
    Expr* call = nullptr;                 // the call as written, when there is one
    std::size_t size() const { return values.size(); }
    bool has(std::size_t i) const {
        return i < values.size() && values[i] && !values[i]->isMissing();
    }
    const vb::Variant& operator[](std::size_t i) const;
    // The declaration of argument i when it is a variable written alone.
    const VariableInfo* declared(Interpreter& in, std::size_t i) const;
};

struct Builtin {
    const char* name;
    int minArguments;
    int maxArguments; // -1: any number
    vb::Variant (*function)(Interpreter&, const BuiltinArguments&);
};

const Builtin* findBuiltin(std::string_view name);
// The text functions (Len, Mid, InStr, Replace, StrConv ...).
std::span<const Builtin> textBuiltins();
// Switch, Error, CVErr and IsError.
std::span<const Builtin> languageBuiltins();
// MonthName, WeekdayName, FormatNumber, FormatPercent, FormatCurrency, FormatDateTime.
std::span<const Builtin> formatBuiltins();
// Argument i as a text; Null raises 94.
std::string textArgument(const BuiltinArguments& a, std::size_t i);
// Two values compared as the comparison operators do, texts in the
// module's order (Option Compare Text: case aside, accents after their letter).
int compareValues(const vb::Variant& a, const vb::Variant& b, bool textCompare);
// Whether `op` (=, <>, <, <=, >, >=) holds for a comparison's -1, 0 or 1.
bool comparisonHolds(vb::BinaryOperator op, int comparison);
// MsgBox, InputBox and DoEvents, which reach the host.
std::span<const Builtin> hostBuiltins();
// The file functions beyond EOF and FreeFile (LOF, LOC, Dir, Kill ...).
std::span<const Builtin> fileBuiltins();
// Dialog and the Dlg functions.
std::span<const Builtin> dialogBuiltins();
// Environ and Shell.
std::span<const Builtin> systemBuiltins();
// Shell's command line split into the program and its arguments.
std::vector<std::string> splitCommandLine(std::string_view line);
std::optional<vb::Variant> builtinConstant(std::string_view name);

} // namespace basic
