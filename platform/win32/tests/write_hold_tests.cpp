// What is at a hold's name and what a write does about it: nothing the
// program did not make is removed, whatever its age, and nothing another
// account put there keeps the user from writing her file; a hold whose
// stamp lies ahead counts only while this machine watches it; a hold the
// copy itself could not remove is told and taken over by that copy; a live
// temporary stays locked as the release before the hold looks for; and a
// write whose hold another copy took over is not put in place.
#include "../src/hold_places.h"
#include "profile_fixture.h"
#include "scoped_environment.h"
#include "sightings.h"
#include "test_share.h"
#include "tzwin32/liveness.h"
#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace write_hold_tests {
namespace {

namespace fs = std::filesystem;
using tzwin32::ReplacingFile;

constexpr uid_t stranger = 64121;

class WriteHoldTest : public ProfileFileTest {
  protected:
    void SetUp() override {
        ProfileFileTest::SetUp();
        // The sightings this machine keeps, and the lists of open writes,
        // go to the test's own cache (which namesIn leaves out).
        environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    }
    std::vector<std::string> namesIn(const std::string& place) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path(place)))
            if (entry.path() != folder / "cache")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScopedEnvironment environment;
};

std::string hostName() {
    return tzwin32::thisProcess().host;
}

// A hold of another copy on the machine "lab-pc-9", as it writes it.
std::string foreignHold(const std::string& temporary = "-") {
    return "tazmero write hold 2\naccount someone\nhost lab-pc-9\nmachine "
           "0123456789abcdef0123456789abcdef\nboot b\npidns pid:[1]\nprocess 4242 99\ndraft "
           "-\ntemporary " +
           temporary + " 00000000000000000000\nserial 00000000000000000003\nend\n";
}

void stamp(const std::string& file, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// What an entry is, to see that it stayed as it was.
std::string described(const std::string& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return "gone";
    std::string text = std::to_string(status.st_ino) + " " + std::to_string(status.st_mode) + " " +
                       std::to_string(status.st_uid);
    if (S_ISREG(status.st_mode)) {
        std::ifstream in(file, std::ios::binary);
        text += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

// In a sticky folder anyone writes (as /tmp), another account plants
// entries at the name of the hold of the user's own file: a link, a pipe, a
// folder, a note, a hold of a write of his that ended and one of a live
// write of his; he may not write the user's file, so none of it counts.
// The user's own note at that name and a day-old hold naming a process
// this machine never had (so no hold the program wrote) are no obstacle
// either. Each write goes on, its file whole; nothing planted is touched.
TEST_F(WriteHoldTest, NothingAnotherAccountPutsAtTheHoldsNameStopsTheUsersWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the planted entries another owner";
    fs::create_directory(path("tmp"));
    ASSERT_EQ(::chmod(path("tmp").c_str(), 01777), 0);
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string endedHold =
        "tazmero write hold 2\naccount stranger\nhost " + hostName() + "\nmachine " +
        tzwin32::thisProcess().machine + "\nboot " + tzwin32::thisProcess().boot + "\npidns " +
        tzwin32::thisProcess().space + "\nprocess " + std::to_string(ended) +
        " 5\ndraft -\nserial 00000000000000000000\nend\n";
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
        bool mine = false;
    } cases[] = {
        {"a link to the user's file",
         [&](const std::string& at) { fs::create_symlink(path("tmp/out-link.txt"), at); }},
        {"a named pipe", [](const std::string& at) { ::mkfifo(at.c_str(), 0644); }},
        {"a folder", [](const std::string& at) { fs::create_directory(at); }},
        {"a note", [](const std::string& at) { std::ofstream(at) << "my notes"; }},
        {"a hold of an ended write of his",
         [&](const std::string& at) { std::ofstream(at) << endedHold; }},
        {"a hold of a live write of his on another machine",
         [](const std::string& at) { std::ofstream(at) << foreignHold(); }},
        {"the user's own note", [](const std::string& at) { std::ofstream(at) << "my notes"; },
         true},
        {"a day-old hold of the user's naming a process this machine never had",
         [](const std::string& at) {
             std::ofstream(at) << "tazmero write hold 1\naccount root\nhost " + hostName() +
                                      "\nmachine " + tzwin32::thisProcess().machine + "\nboot " +
                                      tzwin32::thisProcess().boot + "\npidns " +
                                      tzwin32::thisProcess().space + "\nprocess 4999999\n";
             stamp(at, ::time(nullptr) - 86400);
         },
         true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "out" + std::to_string(++number) + ".txt";
        const std::string target = write("tmp/" + name, "old"),
                          hold = path("tmp/." + name + ".hold");
        c.plant(hold);
        if (!c.mine) {
            ASSERT_EQ(::lchown(hold.c_str(), stranger, stranger), 0);
        }
        const std::string before = described(hold);
        EXPECT_EQ(tzwin32::beingWritten(target), "");
        std::string reason;
        ASSERT_TRUE(tzwin32::replaceFileSafely(target, "new", &reason)) << reason;
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(described(hold), before);
        EXPECT_FALSE(fs::exists(path("tmp/." + name + ".hold-2"))) << "given up";
    }
    for (const std::string& name : namesIn("tmp"))
        EXPECT_EQ(name.find(".writing-"), std::string::npos) << name;
}

// Where every name a hold may take is in the way, the write is refused in
// words that say what is there and who made it.
TEST_F(WriteHoldTest, AWriteWithNoPlaceLeftForItsHoldSaysWhatIsThere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the planted entries another owner";
    const std::string target = write("out.txt", "old");
    for (int place = 0; place < tzwin32::holdPlaces; ++place) {
        const std::string at = path(tzwin32::holdName("out.txt", place));
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        ASSERT_EQ(::lchown(at.c_str(), stranger, stranger), 0);
    }
    std::string reason;
    EXPECT_FALSE(tzwin32::replaceFileSafely(target, "new", &reason));
    EXPECT_EQ(reason, "no hold can be made beside it: '.out.txt.hold' is a named pipe (FIFO) "
                      "user 64121 made, not a hold of this program's, and '.out.txt.hold-2' to "
                      "'.out.txt.hold-8' are taken as well; remove what the program did not "
                      "make there, or write under another name");
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(namesIn("").size(), size_t(tzwin32::holdPlaces) + 1) << "nothing but the file";
}

// Another machine's hold whose stamp lies ahead of the share's clock (a
// clock set back, or planted) holds the file only until this machine has
// watched it unchanged for the span; then it alone goes: the temporary it
// names is that machine's to remove.
TEST_F(WriteHoldTest, AStampAheadCountsOnlyWhileThisMachineWatchesIt) {
    const std::string target = write("run.quf", "old");
    fs::create_directory(path(".run.quf.writing-Qx7Rt2"));
    write(".run.quf.writing-Qx7Rt2/run.quf", "half");
    write(".run.quf.hold", foreignHold(".run.quf.writing-Qx7Rt2"));
    stamp(path(".run.quf.hold"), ::time(nullptr) + 10L * 365 * 86400);
    const std::string words =
        "another copy of the program (process 4242 on the machine 'lab-pc-9') is writing it now "
        "('.run.quf.hold' beside it says so); try again when that write has ended (its stamp "
        "lies ahead of the share's clock, so it counts until this machine has watched it "
        "unchanged for 10 minutes, 10 minutes more; if no write of it is going on, remove "
        "'.run.quf.hold')";
    EXPECT_EQ(tzwin32::beingWritten(target), words);
    EXPECT_EQ(ReplacingFile(target).reason(), words);
    // As if this machine had first seen it so 601 s ago.
    ASSERT_EQ(BackdateSightings(path("cache"), std::chrono::seconds(601)), 1);
    std::string reason;
    ASSERT_TRUE(tzwin32::replaceFileSafely(target, "new", &reason)) << reason;
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{".run.quf.writing-Qx7Rt2", "run.quf"}));
    EXPECT_EQ(read(path(".run.quf.writing-Qx7Rt2/run.quf")), "half");
}

// On a share that failed the hold's removal as the write ended, the write
// is whole and says its hold stayed; the same copy's next write of the
// file takes that hold over (it knows it holds it no longer), and no
// other write takes it for a live one.
TEST_F(WriteHoldTest, AHoldTheCopyCouldNotRemoveIsToldAndTakenOverByIt) {
    fs::create_directory(path("backing"));
    const std::string flag = path("share-fails");
    TestShare share(path("backing"), path("share"), "failunlink=.*.hold,failunlinkflag=" + flag);
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    const std::string target = (share.path() / "w.txt").string();
    std::ofstream(flag) << "";
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.ok()) << file.reason();
        ASSERT_TRUE(file.write("first") && file.commit()) << file.reason();
        EXPECT_EQ(file.notice(), "its hold '.w.txt.hold' beside it could not be removed (the "
                                 "disk reported an error); the next write of it by this program "
                                 "removes it");
    }
    EXPECT_EQ(read(target), "first");
    EXPECT_TRUE(fs::exists(share.path() / ".w.txt.hold"));
    fs::remove(flag);
    EXPECT_EQ(tzwin32::beingWritten(target), "") << "the copy holds it no longer";
    std::string reason;
    ASSERT_TRUE(tzwin32::replaceFileSafely(target, "second", &reason)) << reason;
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(namesIn("backing"), std::vector<std::string>{"w.txt"});
}

// The release before the hold removed every temporary of a file whose lock
// (flock) it could take: this one's live temporary, a file or the kernel's
// folder, stays locked while it is written, and goes only with its commit.
TEST_F(WriteHoldTest, TheReleaseBeforeTheHoldLeavesALiveTemporaryAlone) {
    const std::string target = write("rec.quf", "old");
    // That release's clean-up, in a process of its own: the temporaries of
    // the file whose lock it takes, removed, contents first.
    const auto earlierCleanUp = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            int removed = 0;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(".rec.quf.writing-", 0) != 0)
                    continue;
                const int held = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
                if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0)
                    continue;
                std::error_code ignored;
                removed += fs::remove_all(entry.path(), ignored) > 0;
            }
            ::_exit(removed);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ReplacingFile file(target);
    ASSERT_TRUE(file.ok()) << file.reason();
    ASSERT_TRUE(file.write("whole"));
    EXPECT_EQ(earlierCleanUp(), 0);
    EXPECT_TRUE(fs::exists(file.temporary()));
    ASSERT_TRUE(file.commit()) << file.reason();
    EXPECT_EQ(read(target), "whole");

    // The kernel's writer writes through a folder its hold records.
    const int place = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    tzwin32::WriteHold hold;
    ASSERT_EQ(hold.take(place, "rec.quf", nullptr), 0);
    const std::string hidden = hold.planTemporary();
    ASSERT_EQ(::mkdirat(place, hidden.c_str(), 0700), 0);
    ASSERT_TRUE(hold.record(hidden));
    write(hidden + "/rec.quf", "being written");
    EXPECT_EQ(earlierCleanUp(), 0);
    EXPECT_EQ(read(path(hidden + "/rec.quf")), "being written");
    EXPECT_EQ(hold.release(), "");
    ::close(place);
    EXPECT_EQ(earlierCleanUp(), 1) << "an ended write's temporary was that release's to remove";
}

// A process that ends by exit() while it writes (as Qt ends the program
// when its display goes) leaves nothing: the writes' temporaries go, the
// kernel's hidden folder with what is in it, then their holds.
TEST_F(WriteHoldTest, AProgramThatEndsWhileItWritesLeavesNothing) {
    const std::string target = write("res.quf", "old");
    const pid_t child = ::fork();
    if (child == 0) {
        auto* file = new ReplacingFile(target); // never destroyed, as at exit()
        file->write("half");
        const int place = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        auto* hold = new tzwin32::WriteHold;
        if (hold->take(place, "res.running.quf", nullptr) != 0)
            ::_exit(2);
        const std::string hidden = hold->planTemporary();
        if (::mkdirat(place, hidden.c_str(), 0700) != 0 || !hold->record(hidden))
            ::_exit(3);
        std::ofstream(folder / hidden / "res.running.quf") << std::string(1 << 20, 'x');
        std::exit(file->ok() ? 1 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"res.quf"});
}

// A write killed while it holds the file, whose record then went (a
// throwaway home, a cache cleared after the crash): the next write takes
// its dead hold over and removes its temporary file with it, known by the
// hold's token its name carries; a file of the user's with a temporary's
// name of the old kind stays. Where others may make entries in the folder
// the name shows nothing: a file there named by that token stays.
TEST_F(WriteHoldTest, AKilledWritesTemporaryGoesWithItsHoldWhoseTokenItsNameCarries) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a folder others may write in" : "the user's own folder");
        const fs::path place = folder / (shared ? "shared" : "own");
        fs::create_directory(place);
        fs::permissions(place, shared ? fs::perms::all : fs::perms::owner_all);
        const std::string target = (place / "res.txt").string();
        std::ofstream(target) << "old";
        std::ofstream(place / ".res.txt.writing-Ab12cd") << "mine";
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            auto* file = new ReplacingFile(target);
            const bool written = file->write("half");
            (void)!::write(ready[1], written ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char said = 0;
        ASSERT_EQ(::read(ready[0], &said, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(said, 'y');
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        fs::remove_all(folder / "cache");
        std::string token;
        for (const auto& entry : fs::directory_iterator(place))
            if (entry.path().filename() == ".res.txt.hold")
                token = tzwin32::hold_places::parse(read(entry.path())).token;
        ASSERT_FALSE(token.empty());
        // Where the write made its temporary file beside the file, its name
        // is the mark; where others may write, it is in a hidden folder, and
        // a file of the user's is planted at the mark's name.
        const std::string marked = ".res.txt.writing-" + tzwin32::hold_places::temporaryMark(token, 0);
        if (shared)
            std::ofstream(place / marked) << "also mine";
        else
            ASSERT_TRUE(fs::exists(place / marked));
        ASSERT_TRUE(tzwin32::replaceFileSafely(target, "new"));
        EXPECT_EQ(read(target), "new");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(place))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected{".res.txt.writing-Ab12cd", "res.txt"};
        if (shared)
            expected.insert(expected.begin() + 1, marked);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

// The record a killed copy of this machine left (or one planted in the
// user's cache) is no list of names to remove: a line removes only an
// entry that holds the token the line gives. A line with no token, or with
// one the user's file does not hold, removes nothing; a temporary file of
// the user's goes where the hold with the line's token stands beside it,
// and that hold after it, or where its name carries that token (the hold
// gone, in a folder only the user changes); a hidden folder goes where it
// keeps the token.
TEST_F(WriteHoldTest, ARecordRemovesOnlyWhatHoldsTheTokenItGives) {
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    const auto holdOf = [&](const std::string& token) {
        return "tazmero write hold 2\naccount " + tzwin32::accountName(::geteuid()) + "\nhost " +
               self.host + "\nmachine " + self.machine + "\nboot " + self.boot + "\npidns " +
               self.space + "\nprocess " + std::to_string(ended) + " 5\ntoken " + token +
               "\nserial 00000000000000000000\nend\n";
    };
    const std::string real = fs::canonical(folder).string();
    std::string record = "tazmero names being made 1\nmachine " + self.machine + "\nhost " +
                         self.host + "\nboot " + self.boot + "\npidns " + self.space +
                         "\nprocess " + std::to_string(ended) + " 5\n";
    const auto line = [&](const std::string& name, const std::string& token) {
        record += "+ " + real + "\t" + name + (token.empty() ? "" : "\t" + token) + "\n";
    };
    const std::string tokenA(32, 'A'), tokenB(32, 'B'), tokenC(32, 'C'), tokenD(32, 'D');
    const std::string pen = ".pen.txt.writing-" + tzwin32::hold_places::temporaryMark(tokenB, 1);
    const std::string ink = ".ink.txt.writing-" + tzwin32::hold_places::temporaryMark(tokenA, 0);
    const struct {
        const char* what;
        std::string name;
        std::function<void()> plant;
        bool goes;
    } cases[] = {
        {"a line with no token naming the user's file", "notes.txt",
         [&] {
             write("notes.txt", "my notes");
             ::chmod(path("notes.txt").c_str(), 0444);
             line("notes.txt", "");
         },
         false},
        {"a line whose token the user's file does not hold", "diary.txt",
         [&] {
             write("diary.txt", "my diary");
             line("diary.txt", tokenA);
         },
         false},
        {"a temporary with no hold of its token beside it", ".data.txt.writing-ABCDEF",
         [&] {
             write(".data.txt.writing-ABCDEF", "half");
             write(".data.txt.hold", holdOf(tokenC));
             line(".data.txt.writing-ABCDEF", tokenB);
         },
         false},
        {"a temporary whose write's hold with its token stands beside it",
         ".res.txt.writing-ABCDEF",
         [&] {
             write(".res.txt.writing-ABCDEF", "half");
             write(".res.txt.hold-3", holdOf(tokenC));
             line(".res.txt.writing-ABCDEF", tokenC);
             line("/res.txt", tokenC);
         },
         true},
        {"that hold", ".res.txt.hold-3", [] {}, true},
        {"a hidden folder that keeps another token", ".box.txt.writing-ABCDEF",
         [&] {
             fs::create_directory(path(".box.txt.writing-ABCDEF"));
             write(".box.txt.writing-ABCDEF/.writer-token", tokenA);
             write(".box.txt.writing-ABCDEF/box.txt", "mine");
             line(".box.txt.writing-ABCDEF", tokenD);
         },
         false},
        {"a hidden folder that keeps the line's token", ".cup.txt.writing-ABCDEF",
         [&] {
             fs::create_directory(path(".cup.txt.writing-ABCDEF"));
             write(".cup.txt.writing-ABCDEF/.writer-token", tokenD);
             write(".cup.txt.writing-ABCDEF/cup.txt", "half");
             line(".cup.txt.writing-ABCDEF", tokenD);
         },
         true},
        {"a temporary named by the line's token, its hold gone", pen,
         [&] {
             write(pen, "half");
             line(pen, tokenB);
         },
         true},
        {"a file named by another token than the line's", ink,
         [&] {
             write(ink, "mine");
             line(ink, tokenB);
         },
         false},
    };
    for (const auto& c : cases)
        c.plant();
    const fs::path writes = folder / "cache/tazmero/writes";
    fs::create_directories(writes);
    for (const fs::path& made : {writes.parent_path().parent_path(), writes.parent_path(), writes})
        fs::permissions(made, fs::perms::owner_all);
    write("cache/tazmero/writes/" + std::to_string(ended) + ".5.0badc0de", record);
    tzwin32::clearLeftWrites();
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(path(c.name))), !c.goes) << c.what;
    EXPECT_EQ(read(path("notes.txt")), "my notes");
}

// A write whose hold another copy took over meanwhile (it had gone idle
// for longer than the span, as seen from another machine) is not put in
// place and says who took it; one whose temporary someone removed says so,
// not that its folder is missing.
TEST_F(WriteHoldTest, AWriteWhoseHoldOrTemporaryWasTakenSaysSoAndKeepsOut) {
    const std::string target = write("z.quf", "old");
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.write("mine"));
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            // Another copy that took the write over: its own hold in place.
            ::unlink(path(".z.quf.hold").c_str());
            const int place = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            tzwin32::WriteHold hold;
            const char answer = hold.take(place, "z.quf", nullptr) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char wait;
            (void)!::read(done[0], &wait, 1);
            ::_exit(0);
        }
        char answer = 'n';
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'y');
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.reason(), "another copy of the program (process " + std::to_string(other) +
                                     " on this machine, '" + hostName() +
                                     "') took it over while it was written ('.z.quf.hold' beside "
                                     "it says so)");
        (void)!::write(done[1], "x", 1);
        ::waitpid(other, nullptr, 0);
        for (int end : {ready[0], ready[1], done[0], done[1]})
            ::close(end);
    }
    EXPECT_EQ(read(target), "old");
    ReplacingFile file(target);
    ASSERT_TRUE(file.ok()) << file.reason();
    ASSERT_TRUE(file.write("mine"));
    const std::string temporary = file.temporary().filename().string();
    fs::remove(file.temporary());
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), "its temporary '" + temporary + "' was removed while it was written");
    EXPECT_EQ(read(target), "old");
}

} // namespace
} // namespace write_hold_tests
