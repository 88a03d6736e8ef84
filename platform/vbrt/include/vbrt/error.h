// Run-time errors as the Basic run time raises them: a number, a source and a
// description. Automation errors of the public classes are the same object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vb {

// The run-time error numbers this code raises itself.
enum ErrorNumber : int32_t {
    errInvalidProcedureCall = 5,
    errOverflow = 6,
    errSubscriptOutOfRange = 9,
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errObjectRequired = 424,
    errNoSuchMember = 438,
    errWrongArguments = 450,
    errArgumentNotOptional = 449,
};

class Error : public std::runtime_error {
  public:
    Error(int32_t number, std::string source, std::string description);
    int32_t number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

  private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

// The run time's own text for a standard error number ("Type mismatch").
std::string standardErrorText(int32_t number);
// Raises a standard run-time error with the run time's text.
[[noreturn]] void raise(int32_t number, const std::string& source = "Tazmero");

} // namespace vb
