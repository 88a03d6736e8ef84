// The one replacement path of every writer: what a failure at each step
// leaves behind (the old file, no temporary, a reason a user understands).
#include "full_disk.h"
#include "profile_fixture.h"
#include "refused_modes.h"
#include "scoped_environment.h"
#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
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

// A writer that makes its own file by name in the hidden folder, with the
// process's umask, makes it with no more than the replaced file's mode from
// the start: nobody the old file kept out may open the new one meanwhile.
TEST_F(ReplacingFileTest, AWriterInAFolderOfItsOwnMakesItsFileWithTheOldModeFromTheStart) {
    const mode_t mask = ::umask(0002);
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        const std::string target = write("result.txt", "old");
        ::chmod(target.c_str(), mode);
        ReplacingFile held(target, ReplacingFile::InAFolderOfItsOwn{});
        ASSERT_TRUE(held.ok()) << held.reason();
        std::ofstream(held.temporary(), std::ios::binary) << "new";
        struct stat made {}, hidden {};
        ASSERT_EQ(::stat(held.temporary().c_str(), &made), 0);
        ASSERT_EQ(::stat(held.temporary().parent_path().c_str(), &hidden), 0);
        EXPECT_EQ(made.st_mode & 0777, mode);
        EXPECT_EQ(hidden.st_mode & 0777, 0700u);
        ASSERT_EQ(held.putFinishedInPlace(held.temporary()), 0);
        struct stat placed {};
        ASSERT_EQ(::stat(target.c_str(), &placed), 0);
        EXPECT_EQ(placed.st_mode & 0777, mode);
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"result.txt"});
    }
    ::umask(mask);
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

// Makes a write of `target` in a child process that then ends without
// committing or discarding, as a kill or a power cut ends it: its hold and
// its temporary stay. The name of that temporary.
std::string writeLeftByEndedProcess(const std::string& target) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        auto* file = new ReplacingFile(target); // never destroyed: the process just ends
        file->write("half");
        // The temporary: the hidden folder the file is written in, or in a
        // folder only the user can change, the file itself.
        const std::filesystem::path folder =
            std::filesystem::read_symlink(file->temporary().parent_path());
        const std::string name = folder.filename().string().find(".writing-") != std::string::npos
                                     ? folder.filename().string()
                                     : file->temporary().filename().string();
        (void)!::write(out[1], name.data(), name.size());
        ::_exit(file->ok() ? 0 : 1);
    }
    ::close(out[1]);
    std::string name;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : std::string();
}

// A write going on in a child process until `finish()` lets it commit; as
// the account `user` in the group `group` where one is given.
struct WriteInChild {
    pid_t pid = -1;
    int go = -1;
    bool started = false;
    WriteInChild(const std::string& target, const std::string& bytes, uid_t user = uid_t(-1),
                 gid_t group = 0) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            if (user != uid_t(-1) &&
                (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                 ::setresuid(user, user, user) != 0))
                ::_exit(1);
            ReplacingFile file(target);
            const char answer = file.ok() ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char wait;
            (void)!::read(release[0], &wait, 1);
            ::_exit(file.write(bytes) && file.commit() ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 'n';
        started = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        go = release[1];
    }
    // True when the child's write ended whole.
    bool finish() {
        ::close(go);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// What a process ended while it wrote left: its hold and its temporary. The
// next write finds the process gone, takes the hold over and removes that
// temporary (a file here, the kernel's hidden folder alike), and nothing
// else: old-style look-alikes and another file's temporaries stay. A write
// going on in a live process, another one's or this one's, holds the file:
// every other write is refused with words naming its process and machine.
TEST_F(ReplacingFileTest, AHoldKeepsOtherWritesOutUntilItsProcessEnds) {
    const std::string target = write("data.txt", "old");
    write(".data.txt.writing-Ab3xYz", "left by an earlier version");
    write(".other.txt.writing-Ab3xYz", "another file's");
    const std::string left = writeLeftByEndedProcess(target);
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(std::filesystem::exists(path(left)));
    EXPECT_TRUE(std::filesystem::exists(path(".data.txt.hold")));
    EXPECT_EQ(tzwin32::beingWritten(target), "");

    WriteInChild other(target, "the other write's");
    ASSERT_TRUE(other.started) << "an abandoned hold is taken over";
    EXPECT_FALSE(std::filesystem::exists(path(left)));
    const std::string byOther = "another copy of the program (process " +
                                std::to_string(other.pid) + " on this machine, '" + hostName() +
                                "') is writing it now ('.data.txt.hold' beside it says so); try "
                                "again when that write has ended";
    {
        ReplacingFile file(target);
        EXPECT_EQ(file.error(), EBUSY);
        EXPECT_EQ(file.reason(), byOther);
        EXPECT_EQ(tzwin32::beingWritten(target), byOther);
        EXPECT_EQ(tzwin32::writeRefusal(target), "");
        EXPECT_EQ(tzwin32::describeWriteFailure(EBUSY, target), byOther);
        std::string reason;
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, "new", &reason));
        EXPECT_EQ(reason, byOther);
        EXPECT_EQ(tzwin32::removeAbandonedTemporaries(target), 0);
    }
    ASSERT_TRUE(other.finish());
    EXPECT_EQ(read(target), "the other write's");
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.ok()) << file.reason();
        EXPECT_EQ(tzwin32::beingWritten(target),
                  "this copy of the program (process " + std::to_string(::getpid()) +
                      " on this machine, '" + hostName() +
                      "') is writing it now ('.data.txt.hold' beside it says so); try again when "
                      "that write has ended");
        EXPECT_EQ(ReplacingFile(target).error(), EBUSY);
        // A write that takes over from it (a rewrite of the same file) is no
        // other, and keeps the file held after the first one goes.
        auto successor = std::make_unique<ReplacingFile>(target, &file);
        EXPECT_TRUE(successor->ok()) << successor->reason();
        file.discard();
        EXPECT_NE(tzwin32::beingWritten(target), "");
        ASSERT_TRUE(successor->write("new") && successor->commit()) << successor->reason();
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(tzwin32::beingWritten(target), "");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".data.txt.writing-Ab3xYz",
                                                         ".other.txt.writing-Ab3xYz", "data.txt"}));
}

// A hold another machine wrote: its process cannot be asked, so it holds
// the file while it changes, and counts as abandoned once it has gone
// unchanged for long. Taken over, it alone goes: what it names is never
// removed at its word, neither the temporary it recorded nor a folder of
// the user's renamed to that name. A link or folder in the hold's place is
// never taken for one.
TEST_F(ReplacingFileTest, AnotherMachinesHoldCountsWhileItIsFresh) {
    // What this machine sees of it is kept in the test's own cache.
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", path("cache"));
    const std::string target = write("run.quf", "old");
    std::filesystem::create_directory(path(".run.quf.writing-Qx7Rt2"));
    write(".run.quf.writing-Qx7Rt2/run.quf", "half");
    std::filesystem::create_directory(path("vicdata"));
    write("vicdata/a.txt", "mine");
    struct stat temporary {};
    ASSERT_EQ(::stat(path(".run.quf.writing-Qx7Rt2").c_str(), &temporary), 0);
    const auto hold = [&](const std::string& recorded, const struct stat& as, long age) {
        write(".run.quf.hold", "tazmero write hold 1\naccount someone\nhost labpc-7\nmachine "
                               "0123456789abcdef\nboot b\nprocess 4242 99\ntemporary " +
                                   recorded + " " + std::to_string(as.st_dev) + " " +
                                   std::to_string(as.st_ino) + "\n");
        const timespec times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(".run.quf.hold").c_str(), times, 0), 0);
    };
    hold(".run.quf.writing-Qx7Rt2", temporary, 30);
    const std::string words =
        "another copy of the program (process 4242 on the machine 'labpc-7') is writing it now "
        "('.run.quf.hold' beside it says so); try again when that write has ended (unless it "
        "changes, it no longer counts in 10 minutes)";
    EXPECT_EQ(tzwin32::beingWritten(target), words);
    EXPECT_EQ(ReplacingFile(target).reason(), words);

    // Unchanged for longer than a hold may be: abandoned; the temporary it
    // names is that machine's to remove, from its own record.
    const long stale = long(tzwin32::holdAbandonedAfter.count()) + 60;
    hold(".run.quf.writing-Qx7Rt2", temporary, stale);
    EXPECT_EQ(tzwin32::beingWritten(target), "");
    {
        // Whether that write ended or only stands still, nothing here can
        // tell: the words say what was seen.
        ReplacingFile file(target);
        ASSERT_TRUE(file.write("new") && file.commit()) << "a stale hold is taken over";
        EXPECT_EQ(file.notice(),
                  "the hold of a write on the machine 'labpc-7' was taken over: it had not "
                  "changed for 10 minutes (that write ended, or stood idle that long), so it "
                  "no longer holds the file and puts nothing in place if it goes on; what it "
                  "left beside the file goes at that machine's next start of the program");
    }
    EXPECT_FALSE(std::filesystem::exists(path(".run.quf.hold")));
    EXPECT_EQ(read(path(".run.quf.writing-Qx7Rt2/run.quf")), "half");
    std::filesystem::remove_all(path(".run.quf.writing-Qx7Rt2"));

    // The same hold, with the user's folder renamed to the name it records:
    // the folder is not the file the hold recorded, and stays whole.
    std::filesystem::rename(path("vicdata"), path(".run.quf.writing-Qx7Rt2"));
    hold(".run.quf.writing-Qx7Rt2", temporary, stale);
    ASSERT_TRUE(tzwin32::replaceFileSafely(target, "newer"));
    EXPECT_EQ(read(path(".run.quf.writing-Qx7Rt2/a.txt")), "mine");
    // Nor does a hold lead anywhere but to a temporary of its own file.
    struct stat folder {};
    ASSERT_EQ(::stat(path(".run.quf.writing-Qx7Rt2").c_str(), &folder), 0);
    hold("../" + this->folder.filename().string() + "/.run.quf.writing-Qx7Rt2", folder, stale);
    ASSERT_TRUE(tzwin32::replaceFileSafely(target, "newest"));
    EXPECT_EQ(read(path(".run.quf.writing-Qx7Rt2/a.txt")), "mine");

    // A link in the hold's place is nobody's hold: it stays, and the write
    // takes its hold at the next place.
    std::filesystem::create_symlink(path("vicdata-gone"), path(".run.quf.hold"));
    const timespec old[2] = {{::time(nullptr) - stale, 0}, {::time(nullptr) - stale, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(".run.quf.hold").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    {
        ReplacingFile beside(target);
        ASSERT_TRUE(beside.ok()) << beside.reason();
        EXPECT_TRUE(std::filesystem::exists(path(".run.quf.hold-2")));
        EXPECT_EQ(ReplacingFile(target).error(), EBUSY) << "held at the next place";
        ASSERT_TRUE(beside.write("last") && beside.commit()) << beside.reason();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path(".run.quf.hold")));
    EXPECT_FALSE(std::filesystem::exists(path(".run.quf.hold-2")));
    EXPECT_EQ(read(target), "last");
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

// Another account's write going on holds the file for the user too, and
// is named so; once it ends, the user writes. In a group folder (2775, not
// sticky) where a colleague may rename the user's entries, an abandoned hold
// of the user's leads its clean-up to nothing but the temporary it recorded:
// the user's folder renamed in that temporary's place loses nothing.
TEST_F(ReplacingFileTest, AnotherAccountsWriteAndRenamesInAGroupFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(path("lab"));
    ASSERT_EQ(::chown(path("lab").c_str(), 0, labGroup), 0);
    ASSERT_EQ(::chmod(path("lab").c_str(), 02775), 0);
    const std::string target = write("lab/out.txt", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);

    WriteInChild other(target, "theirs", writer, labGroup);
    ASSERT_TRUE(other.started);
    std::string reason;
    EXPECT_FALSE(tzwin32::replaceFileSafely(target, "mine", &reason));
    EXPECT_EQ(reason, nameOfUser(writer) + "'s copy of the program (process " +
                          std::to_string(other.pid) + " on this machine, '" + hostName() +
                          "') is writing it now ('.out.txt.hold' beside it says so); try again "
                          "when that write has ended");
    ASSERT_TRUE(other.finish());
    EXPECT_EQ(read(target), "theirs");

    std::filesystem::create_directory(path("lab/vicdata"));
    for (int i = 0; i < 10; ++i)
        write("lab/vicdata/file" + std::to_string(i) + ".txt", "mine");
    const std::string left = writeLeftByEndedProcess(target);
    ASSERT_FALSE(left.empty());
    const std::string moves = asUser(writer, {labGroup}, [&] {
        return ::rename(path("lab/" + left).c_str(), path("lab/moved-away").c_str()) == 0 &&
                       ::rename(path("lab/vicdata").c_str(), path("lab/" + left).c_str()) == 0
                   ? std::string("moved")
                   : std::string(std::strerror(errno));
    });
    ASSERT_EQ(moves, "moved");
    ASSERT_TRUE(tzwin32::replaceFileSafely(target, "mine", &reason)) << reason;
    EXPECT_EQ(read(target), "mine");
    EXPECT_EQ(namesIn(path("lab/" + left)).size(), 10u);
    EXPECT_TRUE(std::filesystem::exists(path("lab/moved-away")));
}

// In a folder others can create entries in that keeps nobody's entries
// apart (2775, not sticky), a link another account made is followed only
// where that account could write the file it leads to: not into the user's
// private files (refused, naming the link and its maker), nor, dangling,
// into a private folder; a colleague's link to a file he may write, and the
// user's own link, are followed.
TEST_F(ReplacingFileTest, ALinkAnotherMemberPlantedInAGroupFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links and folders other owners";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(path("private"));
    ASSERT_EQ(::chmod(path("private").c_str(), 0700), 0);
    const std::string notes = write("private/notes.txt", "my notes");
    std::filesystem::create_directory(path("shared"));
    const std::string lab = write("shared/lab.txt", "lab file");
    ASSERT_EQ(::chown(lab.c_str(), otherUser, labGroup), 0);
    std::filesystem::create_directory(path("runs"));
    ASSERT_EQ(::chown(path("runs").c_str(), 0, labGroup), 0);
    ASSERT_EQ(::chmod(path("runs").c_str(), 02775), 0);
    const auto link = [&](const char* name, const std::string& to, uid_t owner) {
        std::filesystem::create_symlink(to, path(std::string("runs/") + name));
        EXPECT_EQ(::lchown(path(std::string("runs/") + name).c_str(), owner, labGroup), 0);
    };
    link("nightly-result.txt", notes, otherUser);
    link("transfer.quf", path("private/transfer.quf"), otherUser);
    link("into-private", path("private"), otherUser);
    link("lab.txt", lab, otherUser);
    link("mine.txt", path("private/mine.txt"), ::geteuid());
    const std::string by = nameOfUser(otherUser);
    const auto refusal = [&](const char* name, const std::string& leadsTo) {
        return "'" + path(std::string("runs/") + name) + "' is a link " + by + " made in '" +
               path("runs") + "', a folder others can write in, and it leads to '" + leadsTo +
               "', which " + by + " may not write: it is not followed";
    };
    const struct {
        const char* name;
        std::string refusal;
    } refused[] = {
        {"nightly-result.txt", refusal("nightly-result.txt", notes)},
        {"transfer.quf", refusal("transfer.quf", path("private/transfer.quf"))},
        {"into-private/notes.txt", refusal("into-private", notes)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string target = path(std::string("runs/") + c.name);
        std::string reason;
        EXPECT_FALSE(tzwin32::replaceFileSafely(target, "attack", &reason));
        EXPECT_EQ(reason, c.refusal);
        EXPECT_EQ(tzwin32::writeRefusal(target), c.refusal);
        EXPECT_EQ(ReplacingFile(target).error(), EACCES);
    }
    EXPECT_EQ(read(notes), "my notes");
    EXPECT_FALSE(std::filesystem::exists(path("private/transfer.quf")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("runs/nightly-result.txt")));
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("runs/lab.txt"), "results"));
    EXPECT_EQ(read(lab), "results");
    ASSERT_TRUE(tzwin32::replaceFileSafely(path("runs/mine.txt"), "through my link"));
    EXPECT_EQ(read(path("private/mine.txt")), "through my link");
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
            // In a folder only the user can change, the file itself under a
            // hidden name beside its place.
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
