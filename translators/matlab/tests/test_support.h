// The kernel every test of this program shares, a scratch folder per test,
// and where the reference files of the independent writer are.
#pragma once

#include "keloapi.h"
#include "kernel_round_trip.h"
#include "kernel_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace matlab_test {

namespace fs = std::filesystem;

extern datamode_test::KernelSession kernel;
extern KeloHandle root;
extern fs::path scratch;
inline const fs::path reference = MATLAB_REFERENCE_DIR;

inline std::string referenceFile(const char* name) {
    return (reference / name).string();
}

inline std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder for each test; the kernel's messages cleared.
class ScratchTest : public datamode_test::ScratchTest {
  protected:
    ScratchTest() : datamode_test::ScratchTest(kernel, scratch) {}
};

// Element (r, c) of the reference matrices, both from 0.
inline float element(int r, int c) {
    return float(1000.0 * c + r / 4.0);
}

} // namespace matlab_test
