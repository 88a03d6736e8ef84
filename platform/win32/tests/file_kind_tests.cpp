// Names as the program keeps them: whole, from the current folder, with the
// bytes they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tzwin32/file_kind.h"

namespace {

TEST(WholePath, ARelativeNameIsJoinedToTheCurrentFolderAsTheBytesItHas) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    // Read back, since the temporary folder's own name may lead through a link or end in a slash.
    const std::string here = fs::current_path().string();
    // "." and doubled slashes go, but ".." stays: after a link, dropping it with the folder before
    // could name another place.
    const struct {
        std::string given, kept;
    } cases[] = {
        {"Y.quf", here + "/Y.quf"},
        {"./sub/Z.quf", here + "/sub/Z.quf"},
        {"sub//./Z.quf", here + "/sub/Z.quf"},
        {"../up/Z.quf", here + "/../up/Z.quf"},
        {"\xe9t\xe9.quf", here + "/\xe9t\xe9.quf"},
        {"setups/", here + "/setups/"},
        {"/data/./run 1/x.quf", "/data/run 1/x.quf"},
        {"/data/x.quf", "/data/x.quf"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tzwin32::wholePath(c.given), c.kept) << c.given;
    // The current folder is the whole process's; EXPECT_EQ lets a failed case still get here.
    fs::current_path(before);
}

} // namespace
