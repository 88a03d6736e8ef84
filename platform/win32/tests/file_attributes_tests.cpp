// What a replaced file keeps beyond its group and mode: its access list and
// other extended attributes, by every way a writer puts a file in place; and
// its mode on a share that refuses any later change of mode.
#include "profile_fixture.h"
#include "test_share.h"
#include "tzwin32/replacing_file.h"

#include <acl/libacl.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using tzwin32::ReplacingFile;
using FileAttributesTest = ProfileFileTest;

// The access list as getfacl shows it, one entry after the other; "" when
// the file has none beyond its mode.
std::string accessList(const std::string& path) {
    if (::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) < 0)
        return "";
    acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!list)
        return "";
    char* text = acl_to_any_text(list, nullptr, ',', 0);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(list);
    return result;
}

bool setList(const std::string& path, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t list = acl_from_text(text.c_str());
    const bool set = list && acl_set_file(path.c_str(), type, list) == 0;
    if (list)
        acl_free(list);
    return set;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, std::size_t(size));
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct Way {
    const char* name;
    // Replaces the file with `bytes`; the notice or the reason.
    std::function<std::string(const std::string& target, const std::string& bytes)> replace;
};

const Way ways[] = {
    {"ReplacingFile",
     [](const std::string& target, const std::string& bytes) {
         ReplacingFile file(target);
         return file.write(bytes) && file.commit() ? file.notice() : "failed: " + file.reason();
     }},
    {"replaceFileByName",
     [](const std::string& target, const std::string& bytes) {
         std::string reason;
         const bool written = tzwin32::replaceFileByName(
             target,
             [&](const std::filesystem::path& temporary) {
                 return bool(std::ofstream(temporary, std::ios::binary) << bytes);
             },
             &reason);
         return written ? std::string() : "failed: " + reason;
     }},
    {"putInPlace",
     [](const std::string& target, const std::string& bytes) {
         const std::string made = target + ".made";
         std::ofstream(made, std::ios::binary) << bytes;
         ::chmod(made.c_str(), 0600);
         const int error = tzwin32::putInPlace(made, target);
         return error == 0 ? std::string() : "failed: " + std::to_string(error);
     }},
};

TEST_F(FileAttributesTest, AReplacedFileKeepsItsAccessListAndAttributesByEveryWay) {
    const std::string probe = write("probe.txt", "x");
    if (!setList(probe, "u::rw-,u:nobody:r--,g::r--,m::r--,o::---"))
        GTEST_SKIP() << "the file system of " << folder << " keeps no access lists";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Shared with one colleague to read, and marked by a tool of the lab.
        const std::string target = write("shared.txt", "old");
        ASSERT_TRUE(setList(target, "u::rw-,u:nobody:r--,g::r--,m::r--,o::---"));
        ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "rig 4", 5, 0), 0);
        const std::string before = accessList(target);
        ASSERT_NE(before.find("user:nobody:r--"), std::string::npos) << before;
        EXPECT_EQ(way.replace(target, "new"), "");
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(accessList(target), before);
        EXPECT_EQ(attribute(target, "user.origin"), "rig 4");
        EXPECT_EQ(modeOf(target), 0640u);
        std::filesystem::remove(target);
    }
}

// A folder's default list reaches a new file, as any file made there; a
// replaced file that had no list gets none from it, so a rewrite grants no
// one more than the old file did.
TEST_F(FileAttributesTest, AFoldersDefaultListReachesNewFilesNotReplacedOnes) {
    std::filesystem::create_directory(folder / "lab");
    const std::string lab = path("lab");
    const std::string old = write("lab/old.txt", "old");
    ::chmod(old.c_str(), 0640);
    if (!setList(lab, "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "the file system of " << folder << " keeps no access lists";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.replace(old, "rewritten"), "");
        EXPECT_EQ(accessList(old), "");
        EXPECT_EQ(modeOf(old), 0640u);
    }
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("lab/new.txt"), "new"));
    EXPECT_NE(accessList(path("lab/new.txt")).find("user:nobody:rwx"), std::string::npos)
        << accessList(path("lab/new.txt"));
}

// A colleague's file with entries for others, rewritten by a member of its
// group: the entries stay, and the file is now the member's, which is said.
TEST_F(FileAttributesTest, AColleaguesFileRewrittenByAMemberKeepsItsEntries) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another account";
    constexpr uid_t owner = 64201, member = 64202;
    constexpr gid_t lab = 64210;
    ::chmod(folder.c_str(), 0755);
    std::filesystem::create_directory(folder / "lab");
    ASSERT_EQ(::chown(path("lab").c_str(), owner, lab), 0);
    ASSERT_EQ(::chmod(path("lab").c_str(), 02775), 0);
    const std::string target = write("lab/shared.txt", "old");
    ASSERT_EQ(::chown(target.c_str(), owner, lab), 0);
    if (!setList(target, "u::rw-,u:nobody:r--,g::rw-,m::rw-,o::---"))
        GTEST_SKIP() << "the file system of " << folder << " keeps no access lists";
    const std::string before = accessList(target);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const gid_t groups[] = {member, lab};
        if (::setgroups(2, groups) != 0 || ::setresgid(member, member, member) != 0 ||
            ::setresuid(member, member, member) != 0)
            ::_exit(1);
        ReplacingFile file(target);
        const std::string said =
            file.write("member's") && file.commit() ? file.notice() : "failed: " + file.reason();
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(said, "it now belongs to user " + std::to_string(member) + ", not to user " +
                        std::to_string(owner) + " as before, so only user " +
                        std::to_string(member) + " may change its mode");
    EXPECT_EQ(read(target), "member's");
    EXPECT_EQ(accessList(target), before);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, member);
    EXPECT_EQ(info.st_gid, lab);
}

// On a share whose server keeps the modes itself, every change of mode is
// refused: the temporary has the old file's mode from its start, and a file
// a writer made elsewhere with another mode is put in place with words.
TEST_F(FileAttributesTest, AShareThatRefusesModesKeepsTheOldModeFromTheStart) {
    ::chmod(folder.c_str(), 0755);
    std::filesystem::create_directory(folder / "backing");
    TestShare share(folder / "backing", folder / "share", "nochmod");
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    const std::string target = (share.path() / "shared.txt").string();
    for (const mode_t mode : {0664u, 0640u, 0604u}) {
        SCOPED_TRACE(mode);
        std::ofstream(folder / "backing" / "shared.txt") << "old";
        ::chmod(path("backing/shared.txt").c_str(), mode);
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            testing::internal::CaptureStderr();
            const std::string said = way.replace(target, "new");
            const std::string told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(read(target), "new");
            if (std::string(way.name) == "putInPlace") {
                // Made by its writer, whose own change of mode the share
                // refused too: only the words are left.
                char words[200];
                std::snprintf(words, sizeof words,
                              "its mode is now %04o, not %04o as before: the file system "
                              "refused the change.\n",
                              unsigned(modeOf(target)), unsigned(mode));
                EXPECT_NE(modeOf(target), mode);
                EXPECT_EQ(told, target + " was written, but " + words);
                ASSERT_EQ(::chmod(path("backing/shared.txt").c_str(), mode), 0);
                continue;
            }
            EXPECT_EQ(told, "");
            EXPECT_EQ(said, "");
            EXPECT_EQ(modeOf(target), mode);
            ASSERT_EQ(::chmod(path("backing/shared.txt").c_str(), mode), 0);
        }
        // A new file gets a new file's mode.
        EXPECT_TRUE(tzwin32::replaceFileSafely((share.path() / "new.txt").string(), "new"));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(modeOf((share.path() / "new.txt").string()), 0666u & ~mask);
        std::filesystem::remove(folder / "backing" / "new.txt");
    }
    ASSERT_EQ(::chmod(path("backing/shared.txt").c_str(), 0664), 0);
    ReplacingFile file(target);
    ASSERT_TRUE(file.ok()) << file.reason();
    std::ofstream(folder / "backing" / "elsewhere.txt") << "made elsewhere";
    ::chmod(path("backing/elsewhere.txt").c_str(), 0600);
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.putFinishedInPlace(share.path() / "elsewhere.txt"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              target + " was written, but its mode is now 0600, not 0664 as before: the file "
                       "system refused the change.\n");
}

} // namespace
