// The one replacement path of every writer: what a failure at each step
// leaves behind (the old file, no temporary, a reason a user understands).
#include "full_disk.h"
#include "profile_fixture.h"
#include "refused_modes.h"
#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tzwin32::ReplacingFile;
using ReplacingFileTest = ProfileFileTest;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ReplacingFileTest, ACommitReplacesTheFileAndKeepsItsPermissions) {
    const std::string target = write("data.txt", "old");
    ::chmod(target.c_str(), 0640);
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.ok()) << file.reason();
        ASSERT_TRUE(file.write("new bytes"));
        EXPECT_EQ(read(target), "old"); // untouched until the commit
        ASSERT_TRUE(file.commit()) << file.reason();
    }
    EXPECT_EQ(read(target), "new bytes");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"data.txt"});
}

TEST_F(ReplacingFileTest, AWriterByNameReplacesTheFileAndKeepsItsPermissions) {
    const std::string target = write("data.txt", "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(tzwin32::replaceFileByName(target, [&](const std::filesystem::path& t) {
        EXPECT_EQ(read(target), "old"); // untouched until the commit
        return bool(std::ofstream(t, std::ios::binary) << "new bytes");
    }));
    EXPECT_EQ(read(target), "new bytes");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"data.txt"});
}

TEST_F(ReplacingFileTest, ALinkIsFollowedAndStaysALink) {
    const std::string real = write("real.txt", "old");
    std::filesystem::create_symlink(real, path("link.txt"));
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("link.txt"), "through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(read(real), "through the link");
}

// A pipe or a device in the file's place, or where its link points, is
// never replaced by a file: the write fails and says what is there.
TEST_F(ReplacingFileTest, APipeOrDeviceIsNotReplaced) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(path("pipe"), path("to-pipe.txt"));
    std::filesystem::create_symlink("/dev/null", path("to-device.txt"));
    const struct {
        const char* name;
        std::filesystem::file_type kept;
        const char* why;
    } cases[] = {
        {"pipe", std::filesystem::file_type::fifo, "it is not a regular file but a named pipe"},
        {"to-pipe.txt", std::filesystem::file_type::fifo,
         "it is not a regular file but a named pipe"},
        {"to-device.txt", std::filesystem::file_type::character,
         "it is not a regular file but a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(tzwin32::replaceFileSafely(path(c.name), "bytes", &reason));
        EXPECT_EQ(reason, c.why);
        EXPECT_EQ(std::filesystem::status(path(c.name)).type(), c.kept);
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"pipe", "to-device.txt", "to-pipe.txt"}))
        << "no temporary is left";
}

// Each failure keeps the old file, leaves no temporary and says why.
TEST_F(ReplacingFileTest, EveryFailureKeepsTheOldFileAndSaysWhy) {
    const std::string target = write("kept.txt", "the old file");
    struct Case {
        const char* what;
        std::function<bool()> attempt;
        const char* reason;
    };
    const std::string big(64 * 1024, 'x');
    const Case cases[] = {
        {"a full disk",
         [&] {
             FullDisk full(4096);
             ReplacingFile file(target);
             return file.write(big) && file.commit();
         },
         "the disk is full"},
        {"a writer that stops part-way",
         [&] {
             ReplacingFile file(target);
             file.write("half of it");
             return false; // gone without a commit, as a writer that throws
         },
         nullptr},
        {"a failure the writer saw itself",
         [&] {
             ReplacingFile file(target);
             file.write("half of it");
             file.fail(ENOSPC);
             return file.commit();
         },
         "the disk is full"},
        {"a writer by name that fails",
         [&] {
             return tzwin32::replaceFileByName(target, [](const std::filesystem::path& t) {
                 std::ofstream(t, std::ios::binary) << "half of it";
                 return false;
             });
         },
         nullptr},
        {"a full disk under a writer by name",
         [&] {
             FullDisk full(4096);
             return tzwin32::replaceFileByName(target, [&](const std::filesystem::path& t) {
                 std::ofstream out(t, std::ios::binary);
                 out << big;
                 return bool(out.flush());
             });
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.attempt());
        EXPECT_EQ(read(target), "the old file");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kept.txt"});
    }
}

// A full disk and a file system's own limit on a file's size are told apart.
TEST_F(ReplacingFileTest, AFullDiskAndAFileTooLargeForItsDiskSayWhich) {
    const std::string target = write("kept.txt", "the old file");
    const std::string big(64 * 1024, 'x');
    std::string reason;
    {
        FullDisk full(4096);
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, big, &reason));
    }
    EXPECT_EQ(reason, "the disk is full");
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, big, &reason));
    }
    // A limit set on the program is not the disk's.
    EXPECT_EQ(reason,
              "the file would be larger than the program may write (ulimit -f: 4096 bytes)");
    EXPECT_EQ(tzwin32::describeWriteFailure(EFBIG, target),
              "the file is larger than the disk of '" + folder.string() + "' allows");
    EXPECT_EQ(read(target), "the old file");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kept.txt"});
}

// FAT and exFAT drivers refuse every change of mode: the file is written all
// the same, by each way a writer puts a file in place.
TEST_F(ReplacingFileTest, AFileSystemThatHoldsNoModesIsWrittenAllTheSame) {
    for (const int refusal : {ENOSYS, EPERM}) {
        SCOPED_TRACE(refusal == ENOSYS ? "ENOSYS" : "EPERM");
        const std::string old = write("old.txt", "old");
        ::chmod(old.c_str(), 0640);
        RefusedModes modes(refusal);
        std::string reason;
        EXPECT_TRUE(tzwin32::replaceFileSafely(old, "replaced", &reason)) << reason;
        EXPECT_TRUE(tzwin32::replaceFileSafely(path("new.txt"), "first", &reason)) << reason;
        const std::filesystem::path finished = path("finished.txt");
        std::ofstream(finished) << "put in place";
        EXPECT_EQ(tzwin32::putInPlace(finished, old), 0);
        EXPECT_GT(modes.refused(), 0); // the writers did ask
        EXPECT_EQ(read(old), "put in place");
        EXPECT_EQ(read(path("new.txt")), "first");
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"new.txt", "old.txt"}));
        std::filesystem::remove(path("new.txt"));
    }
}

TEST_F(ReplacingFileTest, AFolderThatIsMissingOrReadOnlyIsNamed) {
    std::string reason;
    EXPECT_FALSE(tzwin32::replaceFileSafely(path("no/such/file.txt"), "x", &reason));
    EXPECT_EQ(reason, "the folder '" + path("no/such") + "' does not exist");
    if (::geteuid() != 0) { // root writes anywhere
        std::filesystem::create_directory(folder / "locked");
        ::chmod(path("locked").c_str(), 0555);
        EXPECT_FALSE(tzwin32::replaceFileSafely(path("locked/file.txt"), "x", &reason));
        EXPECT_EQ(reason, "the folder '" + path("locked") + "' cannot be written");
        ::chmod(path("locked").c_str(), 0755);
    }
}

} // namespace

// What a process ended while it wrote left: its temporary file, or the
// kernel's hidden folder with the half-written file in it. The next write of
// the same file removes them; another file's and a name that only looks
// alike stay. A temporary whose lock a live process holds is a write going
// on (this copy's or another's): the file is in use, and a write of it is
// refused with words until that write ends.
TEST_F(ReplacingFileTest, AWriteRemovesTheTemporariesAnEndedWriteLeft) {
    const std::string target = write("data.txt", "old");
    write(".data.txt.writing-Ab3xYz", "half");
    std::filesystem::create_directory(path(".data.txt.writing-Fo1der"));
    write(".data.txt.writing-Fo1der/data.txt", "half");
    write(".data.txt.writing-Held01", "a live write");
    write(".other.txt.writing-Ab3xYz", "another file's");
    write(".data.txt.writing-mine", "the user's");
    const int held = ::open(path(".data.txt.writing-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto inUse = [](const std::string& temporary) {
        return "this or another copy of the program is writing it now ('" + temporary +
               "' beside it is in use); try again when that write has ended";
    };
    {
        ReplacingFile file(target);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.error(), EBUSY);
        EXPECT_EQ(file.reason(), inUse(".data.txt.writing-Held01"));
        EXPECT_EQ(tzwin32::beingWritten(target), inUse(".data.txt.writing-Held01"));
        EXPECT_EQ(tzwin32::writeRefusal(target), "");
        std::string reason;
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, "new", &reason));
        EXPECT_EQ(reason, inUse(".data.txt.writing-Held01"));
    }
    EXPECT_EQ(read(target), "old");
    ::close(held);
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.ok()) << file.reason();
        // This write's own temporary is held: another write leaves it alone,
        // and sees the file in use.
        EXPECT_EQ(tzwin32::removeAbandonedTemporaries(target), 0);
        EXPECT_TRUE(std::filesystem::exists(file.temporary()));
        EXPECT_EQ(tzwin32::beingWritten(target), inUse(file.temporary().filename().string()));
        ReplacingFile second(target);
        EXPECT_EQ(second.error(), EBUSY);
        // A write that takes over from it (a rewrite of the same file) is no other.
        ReplacingFile successor(target, &file);
        EXPECT_TRUE(successor.ok()) << successor.reason();
        successor.discard();
        ASSERT_TRUE(file.write("new") && file.commit()) << file.reason();
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(tzwin32::beingWritten(target), "");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".data.txt.writing-mine",
                                                         ".other.txt.writing-Ab3xYz", "data.txt"}));
}

// A clean-up works through the folder's descriptor: a temporary's name that
// is a link to the user's own folder, or a folder swapped for one, is never
// followed, and nothing of the user's goes.
TEST_F(ReplacingFileTest, ACleanUpFollowsNoLinkInATemporarysPlace) {
    std::filesystem::create_directory(path("precious"));
    write("precious/a.txt", "mine");
    write("precious/.r.quf.writing-AAAAAA", "mine too");
    std::filesystem::create_directory_symlink(path("precious"), path(".r.quf.writing-AAAAAA"));
    std::filesystem::create_symlink(path("precious/a.txt"), path(".r.quf.writing-BBBBBB"));
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("r.quf"), "new"));
    EXPECT_EQ(namesIn(path("precious")),
              (std::vector<std::string>{".r.quf.writing-AAAAAA", "a.txt"}));
    EXPECT_EQ(read(path("precious/a.txt")), "mine");
}

// A folder renamed while a file in it is written: the file is put where the
// folder now is, under its name, and no temporary stays.
TEST_F(ReplacingFileTest, AFolderRenamedMeanwhileGetsTheFile) {
    std::filesystem::create_directory(path("dir"));
    ReplacingFile file(path("dir/w.txt"));
    ASSERT_TRUE(file.ok()) << file.reason();
    ASSERT_TRUE(file.write("recorded"));
    std::filesystem::rename(path("dir"), path("dir2"));
    ASSERT_TRUE(file.commit()) << file.reason();
    EXPECT_EQ(read(path("dir2/w.txt")), "recorded");
    EXPECT_EQ(namesIn(path("dir2")), std::vector<std::string>{"w.txt"});
}

// Accounts without a name of their own here: the link's maker, the shared
// folder's owner, and a user who writes in it.
constexpr uid_t otherUser = 64101, folderOwner = 64102, writer = 64103;
constexpr gid_t labGroup = 64110;

// Runs `attempt` in a child process as `user` (in `groups`); its answer, or
// "child failed".
std::string asUser(uid_t user, std::vector<gid_t> groups,
                   const std::function<std::string()>& attempt) {
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const gid_t first = groups.empty() ? gid_t(user) : groups.front();
        if (::setgroups(groups.size(), groups.data()) != 0 ||
            ::setresgid(first, first, first) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(1);
        const std::string answer = attempt();
        (void)!::write(out[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "child failed";
}

std::string nameOfUser(uid_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry ? entry->pw_name : "user " + std::to_string(user);
}

// In a sticky folder others can write (as /tmp), a link is followed only
// when the user or the folder's owner made it; another user's link is
// refused, also as a folder on the way, and its target stays as it was.
// Elsewhere every link is followed (ALinkIsFollowedAndStaysALink).
TEST_F(ReplacingFileTest, ALinkAnotherUserPutInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links and folders other owners";
    std::filesystem::create_directory(path("docs"));
    const std::string precious = write("docs/precious.txt", "precious");
    std::filesystem::create_directory(path("shared"));
    ASSERT_EQ(::chown(path("shared").c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    const auto link = [&](const char* name, const std::string& to, uid_t owner) {
        std::filesystem::create_symlink(to, path(std::string("shared/") + name));
        EXPECT_EQ(::lchown(path(std::string("shared/") + name).c_str(), owner, owner), 0);
    };
    link("theirs.txt", precious, otherUser);
    link("missing.txt", path("docs/new.txt"), otherUser);
    link("folder", path("docs"), otherUser);
    link("mine.txt", precious, ::geteuid());
    link("owners.txt", path("docs/owners.txt"), folderOwner);
    const std::string by = nameOfUser(otherUser), me = nameOfUser(::geteuid());
    const auto refusal = [&](const char* name) {
        return "'" + path(std::string("shared/") + name) + "' is a link " + by + " made in '" +
               path("shared") + "', a folder others can write in: a link there is followed " +
               "only when " + me + " or the folder's owner made it";
    };
    const struct {
        const char* name;
        std::string refusal;
    } refused[] = {{"theirs.txt", refusal("theirs.txt")},
                   {"missing.txt", refusal("missing.txt")},
                   {"folder/precious.txt", refusal("folder")}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string target = path(std::string("shared/") + c.name);
        std::string reason;
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, "attack", &reason));
        EXPECT_EQ(reason, c.refusal);
        EXPECT_EQ(tzwin32::writeRefusal(target), c.refusal);
    }
    EXPECT_EQ(read(precious), "precious");
    EXPECT_FALSE(std::filesystem::exists(path("docs/new.txt")));
    // The user's own link and the folder owner's are followed.
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("shared/mine.txt"), "through my link"));
    EXPECT_EQ(read(precious), "through my link");
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("shared/owners.txt"), "through the owner's"));
    EXPECT_EQ(read(path("docs/owners.txt")), "through the owner's");
    EXPECT_TRUE(std::filesystem::is_symlink(path("shared/mine.txt")));
}

// A replaced file keeps its group and mode (and, written by root, its
// owner); a new file takes the group its folder gives, as any file made
// there. A user who is no member of the old group cannot keep it: the file
// is written, and that is said on standard error.
TEST_F(ReplacingFileTest, AReplacedFileKeepsItsGroupAndANewOneTakesTheFolders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other groups";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(path("lab"));
    ASSERT_EQ(::chown(path("lab").c_str(), folderOwner, labGroup), 0);
    ASSERT_EQ(::chmod(path("lab").c_str(), 02777), 0);
    struct stat info {};
    // Root's own write: the owner and the group stay.
    const std::string theirs = write("lab/theirs.txt", "old");
    ASSERT_EQ(::chown(theirs.c_str(), otherUser, labGroup), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);
    ASSERT_TRUE(tzwin32::replaceFileSafely(theirs, "new"));
    ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, otherUser);
    EXPECT_EQ(info.st_gid, labGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // A member rewrites a group file: it becomes the member's, in its group.
    const std::string shared = write("lab/shared.txt", "old");
    ASSERT_EQ(::chown(shared.c_str(), otherUser, labGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
    // The file is the member's now, which its owner hears of as of a group.
    EXPECT_EQ(asUser(writer, {writer, labGroup},
                     [&] {
                         ReplacingFile file(shared);
                         const bool ok = file.write("member's") && file.commit() &&
                                         tzwin32::replaceFileSafely(path("lab/new.txt"), "new");
                         return ok ? file.notice() : file.reason();
                     }),
              "it now belongs to " + nameOfUser(writer) + ", not to " + nameOfUser(otherUser) +
                  " as before, so only " + nameOfUser(writer) + " may change its mode");
    ASSERT_EQ(::stat(shared.c_str(), &info), 0);
    EXPECT_EQ(read(shared), "member's");
    EXPECT_EQ(info.st_uid, writer);
    EXPECT_EQ(info.st_gid, labGroup);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    ASSERT_EQ(::stat(path("lab/new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, labGroup) << "a new file takes the setgid folder's group";
    // One who is no member may write a file whose mode lets everyone, but
    // outside a setgid folder cannot keep its group: it is written and that
    // is said.
    std::filesystem::create_directory(path("plain"));
    ASSERT_EQ(::chmod(path("plain").c_str(), 0777), 0);
    const std::string open = write("plain/open.txt", "old");
    ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
    ASSERT_EQ(::chown(open.c_str(), otherUser, labGroup), 0);
    EXPECT_EQ(asUser(writer, {writer},
                     [&] {
                         ReplacingFile file(open);
                         const bool ok = file.write("outsider's") && file.commit();
                         return ok ? file.notice() : file.reason();
                     }),
              "its group is now 'group " + std::to_string(writer) + "', not 'group " +
                  std::to_string(labGroup) + "' as before, since " + nameOfUser(writer) +
                  " is no member of 'group " + std::to_string(labGroup) + "'; it now belongs to " +
                  nameOfUser(writer) + ", not to " + nameOfUser(otherUser) +
                  " as before, so only " + nameOfUser(writer) + " may change its mode");
    EXPECT_EQ(read(open), "outsider's");
}

// A file the user could not open for writing in place is not replaced:
// the user's own read-only file, another user's, one in a shared sticky
// folder that only its owner may replace, one in a folder the user cannot
// enter. Each says why, and the file stays.
TEST_F(ReplacingFileTest, AFileTheUserMayNotWriteInPlaceIsNotReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(path("open"));
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    std::filesystem::create_directory(path("sticky"));
    ASSERT_EQ(::chmod(path("sticky").c_str(), 01777), 0);
    std::filesystem::create_directory(path("closed"));
    ASSERT_EQ(::chmod(path("closed").c_str(), 0700), 0);
    std::filesystem::create_directory(path("closed/inside"));
    const auto file = [&](const char* name, uid_t owner, mode_t mode) {
        const std::string made = write(name, "old");
        EXPECT_EQ(::chown(made.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(made.c_str(), mode), 0);
        return made;
    };
    const std::string me = nameOfUser(writer), root = nameOfUser(0);
    const struct {
        std::string target, reason;
    } cases[] = {
        {file("open/own.txt", writer, 0444), "the file is read-only"},
        {file("open/theirs.txt", 0, 0644), "the file is " + root + "'s and read-only for " + me},
        {file("sticky/theirs.txt", 0, 0666), "the file is " + root + "'s, and in '" +
                                                 path("sticky") +
                                                 "' only a file's owner may replace or remove it"},
        {path("closed/inside/new.txt"), "the folder '" + path("closed") + "' cannot be opened by " +
                                            me + " (it is " + root + "'s, mode 0700)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(asUser(writer, {writer},
                         [&] {
                             std::string reason;
                             return tzwin32::replaceFileSafely(c.target, "new", &reason)
                                        ? std::string("replaced")
                                        : reason;
                         }),
                  c.reason);
        EXPECT_NE(read(c.target), "new");
    }
    EXPECT_EQ(namesIn(path("open")), (std::vector<std::string>{"own.txt", "theirs.txt"}));
}

// Another account's write holds a temporary the user cannot open (the
// kernel's hidden folder is 0700, a new file's temporary 0600 under umask
// 077): the system's table of locks shows it live, and the write waits for
// it; once nothing holds it, it no longer stops a write.
TEST_F(ReplacingFileTest, AnotherAccountsClosedTemporaryIsSeenInUse) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(path("open"));
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    const std::string target = write("open/w.txt", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string root = nameOfUser(0);
    for (const bool asFolder : {true, false}) {
        SCOPED_TRACE(asFolder ? "a hidden folder" : "a hidden file");
        const std::string temporary =
            asFolder ? "open/.w.txt.writing-Fold01" : "open/.w.txt.writing-File01";
        if (asFolder)
            ASSERT_EQ(::mkdir(path(temporary).c_str(), 0700), 0);
        else
            ASSERT_EQ(::chmod(write(temporary, "half").c_str(), 0600), 0);
        const int held = ::open(path(temporary).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const auto attempt = [&] {
            std::string reason;
            return tzwin32::replaceFileSafely(target, "new", &reason) ? std::string("replaced")
                                                                      : reason;
        };
        EXPECT_EQ(asUser(writer, {writer}, attempt),
                  root + "'s copy of the program is writing it now ('" +
                      std::filesystem::path(temporary).filename().string() +
                      "' beside it is in use); try again when that write has ended");
        EXPECT_EQ(read(target), "old");
        ::close(held);
        EXPECT_EQ(asUser(writer, {writer}, attempt), "replaced");
        EXPECT_EQ(read(target), "new");
        write("open/w.txt", "old");
        std::filesystem::remove_all(path(temporary));
    }
}

// Too many open files is said in the user's words, as the kernel says it.
TEST_F(ReplacingFileTest, NoDescriptorsLeftIsSaidSo) {
    EXPECT_EQ(tzwin32::describeWriteFailure(EMFILE, path("x.txt")),
              "too many files are open. Close files or windows you no longer need and try again");
}

// Names up to the 255 bytes a file system takes, in one- and two-byte
// characters, and a path of 4,090 bytes are written: the temporary's name
// and path stay within the limits.
TEST_F(ReplacingFileTest, NamesAndPathsAsLongAsTheSystemTakesAreWritten) {
    for (const std::string& unit : {std::string("n"), std::string("\xc3\xbc")}) {
        for (size_t bytes : {200u, 201u, 238u, 254u, 255u}) {
            std::string name;
            while (name.size() + unit.size() + 4 <= bytes)
                name += unit;
            name = std::string(bytes - 4 - name.size(), 'a') + name + ".txt";
            ASSERT_EQ(name.size(), bytes);
            ReplacingFile file(folder / name);
            ASSERT_TRUE(file.ok()) << bytes << ": " << file.reason();
            const std::string temporary = file.temporary().filename().string();
            EXPECT_LE(temporary.size(), 255u);
            EXPECT_TRUE(temporary.starts_with(tzwin32::temporaryStem(name) + ".writing-"));
            ASSERT_TRUE(file.write("x") && file.commit()) << bytes << ": " << file.reason();
            EXPECT_EQ(read((folder / name).string()), "x");
        }
    }
    // One byte more is refused as it stands, and nothing is made.
    ReplacingFile overlong(folder / std::string(256, 'n'));
    EXPECT_EQ(overlong.reason(), "the name is too long");
    EXPECT_TRUE(overlong.temporary().empty());
    std::filesystem::path deep = folder;
    while (deep.string().size() + 251 <= 4088)
        deep /= std::string(250, 'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path target = deep / std::string(4090 - deep.string().size() - 1, 'f');
    ASSERT_EQ(target.string().size(), 4090u);
    ReplacingFile file(target);
    ASSERT_TRUE(file.ok()) << file.reason();
    ASSERT_TRUE(file.write("deep") && file.commit()) << file.reason();
    const int made = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(made, 0);
    char bytes[8] = {};
    EXPECT_EQ(::read(made, bytes, sizeof bytes), 4);
    ::close(made);
    EXPECT_EQ(std::string(bytes), "deep");
}

// A writer that opens the temporary by its name (the kernel's object files,
// plain text columns) writes a file whose path is 4,095 bytes, though the
// temporary's path beside it would pass the system's 4,096.
TEST_F(ReplacingFileTest, ATemporaryNearTheLimitIsOpenedByName) {
    std::filesystem::path deep = folder;
    while (deep.string().size() + 251 + 40 <= 4095)
        deep /= std::string(250, 'd');
    std::filesystem::create_directories(deep);
    for (size_t bytes : {4080u, 4094u, 4095u}) {
        const std::filesystem::path target =
            deep / std::string(bytes - deep.string().size() - 1, 'f');
        ASSERT_EQ(target.string().size(), bytes);
        std::string reason;
        const bool written = tzwin32::replaceFileByName(
            target,
            [](const std::filesystem::path& temporary) {
                EXPECT_LT(temporary.string().size(), 4096u);
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                out << "by name";
                return bool(out.flush());
            },
            &reason);
        ASSERT_TRUE(written) << bytes << ": " << reason;
        EXPECT_EQ(read(target.string()), "by name");
        EXPECT_EQ(namesIn(deep).size(), 1u) << "a temporary was left";
        std::filesystem::remove(target);
    }
}
