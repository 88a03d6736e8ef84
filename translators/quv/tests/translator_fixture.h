// QuvTranslator's exports over the real kernel: one kernel for the program,
// a scratch folder and the sample file per test, and what was reported.
#pragma once

#include "datamode.h"
#include "kernel_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quvtest {

datamode_test::KernelSession& kernel();

TranslatorHandle openFile(const std::string& path);

class Translator : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Opens the mixed sample (sample_files.h) and selects channel (from 1).
    TranslatorHandle openSample(int32_t channel = 1);
    std::string text(int32_t (*get)(TranslatorHandle, char*, int32_t), TranslatorHandle h);
    std::string keyword(TranslatorHandle h, const char* name, bool file = false,
                        int32_t size = 256);

    std::filesystem::path folder;
    std::vector<TranslatorHandle> opened;
};

} // namespace quvtest
