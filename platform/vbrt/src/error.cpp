#include "vbrt/error.h"

namespace vb {

Error::Error(int32_t number, std::string source, std::string description)
    : std::runtime_error(description), number_(number), source_(std::move(source)),
      description_(std::move(description)) {}

std::string standardErrorText(int32_t number) {
    switch (number) {
    case errInvalidProcedureCall:
        return "Invalid procedure call or argument";
    case errOverflow:
        return "Overflow";
    case errSubscriptOutOfRange:
        return "Subscript out of range";
    case errDivisionByZero:
        return "Division by zero";
    case errTypeMismatch:
        return "Type mismatch";
    case errObjectRequired:
        return "Object required";
    case errNoSuchMember:
        return "Object doesn't support this property or method";
    case errArgumentNotOptional:
        return "Argument not optional";
    case errWrongArguments:
        return "Wrong number of arguments or invalid property assignment";
    default:
        return "Application-defined or object-defined error";
    }
}

void raise(int32_t number, const std::string& source) {
    throw Error(number, source, standardErrorText(number));
}

} // namespace vb
