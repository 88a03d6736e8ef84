// Run-time errors as the Basic run time raises them: a number, a source and a
// description. Automation errors of the public classes are the same object.
#pragma once

#include <cstddef>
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

// The most one array may hold: 1 GiB, about the largest block a 32-bit script
// host could ever give; and the most one text may hold: 256 Mi characters
// (512 MB as such a host stores text). Beyond them the run time fails as an
// allocation fails (std::bad_alloc, "Out of memory" to a script), so a few
// characters of script cannot ask for gigabytes, or minutes of filling them.
inline constexpr std::size_t kMaxBlockBytes = std::size_t(1) << 30;
inline constexpr std::size_t kMaxTextBytes = std::size_t(256) << 20;
// std::bad_alloc when a text of `bytes` would pass its bound.
void checkTextSize(std::size_t bytes);
// A lower bound for texts made on this thread while it lives (constants
// worked out when a script loads).
class TextBound {
  public:
    explicit TextBound(std::size_t bytes);
    ~TextBound();
    TextBound(const TextBound&) = delete;
    TextBound& operator=(const TextBound&) = delete;

  private:
    std::size_t before_;
};

// The run time's own text for a standard error number ("Type mismatch").
std::string standardErrorText(int32_t number);
// Raises a standard run-time error with the run time's text.
[[noreturn]] void raise(int32_t number, const std::string& source = "Tazmero");

} // namespace vb
