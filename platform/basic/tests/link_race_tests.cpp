// Another account toggles a link at the name a user's batch opens: in a
// shared sticky folder that is not world-writable (as a lab's 1770 group
// folder, where the system's own protection of links does not apply), the
// link is never followed, whatever moment it appears at, and the user's own
// file it points to is never touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "another_user.h"
#include "basic/engine.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LinkRace, ALinkToggledAtTheNameNeverLeadsAnOpenToTheUsersFile) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can run a second account that plants the links";
    char pattern[] = "/tmp/basic-link-race-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path base = pattern;
    struct Cleanup {
        fs::path base;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(base, ignored);
        }
    } cleanup{base};
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    // The user's own file in a folder only the user may enter.
    const fs::path own = base / "private";
    fs::create_directory(own);
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    const fs::path victim = own / "victim.txt";
    const std::string precious = "measured values the user keeps\n";
    std::ofstream(victim, std::ios::binary) << precious;
    // The shared folder: sticky, writable by a group the other account is in.
    const fs::path shared = base / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, another_user::kGid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01770), 0);
    const std::string name = (shared / "result.txt").string();
    const std::string stop = (base / "stop").string();

    const std::string target = victim.string();
    const pid_t toggler = another_user::Start([&] {
        for (long i = 0; ::access(stop.c_str(), F_OK) != 0 && i < 50000000; ++i) {
            if (::symlink(target.c_str(), name.c_str()) == 0)
                ::unlink(name.c_str());
        }
        return 0;
    });
    ASSERT_GT(toggler, 0);

    // The batch: each open either is refused or writes the user's own new
    // file at the name, which it then removes so the name is free again.
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& t) { output += t; });
    const bool ran =
        engine.runSource("Sub Main()\n"
                         "Dim i As Long, opened As Long, refused As Long, p As String\n"
                         "p = \"" +
                         name +
                         "\"\n"
                         "On Error Resume Next\n"
                         "For i = 1 To 1500\n"
                         "  Err.Clear\n"
                         "  Open p For Append As #1\n"
                         "  If Err.Number = 0 Then opened = opened + 1: Print #1, \"mine\": Close "
                         "#1 Else refused = refused + 1\n"
                         "  Kill p\n"
                         "  Err.Clear\n"
                         "  Open p For Binary As #1\n"
                         "  If Err.Number = 0 Then opened = opened + 1: Put #1, , \"mine\": Close "
                         "#1 Else refused = refused + 1\n"
                         "  Kill p\n"
                         "Next\n"
                         "Debug.Print opened; refused\n"
                         "End Sub\n");
    std::ofstream(stop) << "";
    EXPECT_EQ(another_user::Finish(toggler), 0);
    ASSERT_TRUE(ran) << engine.ErrorText();

    EXPECT_EQ(contents(victim), precious);
    long opened = 0, refused = 0;
    std::istringstream(output) >> opened >> refused;
    EXPECT_EQ(opened + refused, 3000) << output;
    // Both sides of the race were met: the test raced, rather than always
    // finding the link or never.
    EXPECT_GT(opened, 0) << output;
    EXPECT_GT(refused, 0) << output;
}

} // namespace
