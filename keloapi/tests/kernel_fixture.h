// One kernel per test program, started through keloInit as the program does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "keloapi.h"

namespace keloapi_test {

// Starts the interpreter on the staged kernel for the whole test program.
class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
    static KeloHandle root();
};

// Evaluates Perl text and returns its value as an integer (fails the test on error).
long evalLong(const std::string& code);
// The kernel's count of live objects.
long liveObjects();
// Ends the argument list of a variadic keloapi call.
inline constexpr const char* kEnd = nullptr;
// Runs code with standard output captured; returns what was printed.
template <typename F> std::string captureStdout(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace keloapi_test
