/*
 * Builds the runtime's errors and keeps a limit, one per thread, on the size of a text. raise
 * throws an Error with the standard wording for its number; checkTextSize throws std::bad_alloc
 * for a size above the limit, which TextBound objects can lower for their lifetime.
 */
#include "vbrt/error.h"

#include <algorithm>
#include <new>

namespace vb {

Error::Error(int32_t number, std::string source, std::string description)
    : std::runtime_error(description), number_(number), source_(std::move(source)),
      description_(std::move(description)) {}

namespace {
thread_local std::size_t textBound = kMaxTextBytes;
}

void checkTextSize(std::size_t bytes) {
    if (bytes > textBound)
        throw std::bad_alloc();
}

TextBound::TextBound(std::size_t bytes) : before_(textBound) {
    // A nested bound can only tighten the limit: 5000 inside 1000 leaves 1000. The destructor puts
    // the earlier value back, so bounds must end in reverse order of their creation.
    textBound = std::min(textBound, bytes);
}

TextBound::~TextBound() {
    textBound = before_;
}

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
