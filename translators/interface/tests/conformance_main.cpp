// The data-mode conformance suite: checks one translator library file
// against the interface.
//   datamode_conformance --library=<path of lib<Name>.so> --profile=<name>
// Files are opened for a Kelo object of the real kernel, as in the program.
#include "translator_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace conformance {

namespace {

TranslatorLibrary theLibrary;
Profile theProfile;
datamode_test::KernelSession session;
std::filesystem::path folder;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(session.start()) << "the Kelo kernel did not start";
        // mkdtemp replaces the six X characters in place and so needs a writable string; the
        // finished name is then read back from pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "dm-conf-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed removal there instead of throwing, so
        // session.stop() still runs.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        session.stop();
    }
};

} // namespace

const TranslatorLibrary& library() {
    return theLibrary;
}
const Profile& profile() {
    return theProfile;
}
KeloHandle caller() {
    return session.root();
}
datamode_test::KernelSession& kernel() {
    return session;
}
std::filesystem::path scratchFolder() {
    return folder;
}

} // namespace conformance

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string libraryPath, profileName;
    for (int i = 1; i < argc; ++i) {
        // Both option prefixes are 10 characters long, so argv[i] + 10 is the text after the
        // equals sign. Other arguments are ignored, and a repeated option keeps its last value.
        if (std::strncmp(argv[i], "--library=", 10) == 0)
            libraryPath = argv[i] + 10;
        else if (std::strncmp(argv[i], "--profile=", 10) == 0)
            profileName = argv[i] + 10;
    }
    std::optional<conformance::Profile> profile = conformance::findProfile(profileName);
    if (libraryPath.empty() || !profile) {
        std::fprintf(stderr, "usage: %s --library=<translator library> --profile=<name>\n",
                     argv[0]);
        return 2;
    }
    conformance::theProfile = *profile;
    std::string error;
    // Loading comes before any test runs, because the tests look up exports in theLibrary. Exit
    // code 2 sets a setup failure apart from the 0 or 1 of RUN_ALL_TESTS.
    if (!conformance::theLibrary.load(libraryPath, error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", libraryPath.c_str(), error.c_str());
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new conformance::KernelEnvironment);
    // The environment's SetUp runs inside this call, so the session root and the folder are usable
    // from test bodies but not earlier. GoogleTest owns the environment and deletes it.
    return RUN_ALL_TESTS();
}
