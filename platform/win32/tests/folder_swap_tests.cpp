// Another member of the lab's group swaps, in a group folder (2775, not
// sticky) where he may rename every entry, the user's folder for his link
// into the user's private folder, or each new temporary for his link to one
// of the user's files, while the user writes there again and again: every
// write lands in the lab's folder whole or is refused with words, and the
// private folder is not touched.
#include "folder_swaps.h"
#include "profile_fixture.h"
#include "tzwin32/held_folder.h"
#include "tzwin32/replacing_file.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace folder_swap_tests {

using tzwin32::ReplacingFile;
using FolderSwapTest = ProfileFileTest;

// The colleague's account and the lab's group, named nowhere.
constexpr uid_t colleague = 64131;
constexpr gid_t labGroup = 64130;

// The lab's folder in the test's folder, root:lab 2775, with the user's own
// folder "runs" in it, alike; and the user's private folder (0700).
struct Lab {
    std::filesystem::path lab, runs, own;
    explicit Lab(const std::filesystem::path& base)
        : lab(base / "lab"), runs(lab / "runs"), own(base / "private") {
        ::chmod(base.c_str(), 0755);
        for (const auto& shared : {lab, runs}) {
            std::filesystem::create_directory(shared);
            ::chown(shared.c_str(), 0, labGroup);
            ::chmod(shared.c_str(), 02775);
        }
        std::filesystem::create_directory(own);
        ::chmod(own.c_str(), 0700);
    }
};

// A write's answer: landed, refused with the words of a link that is not
// followed, or anything else (which no write may answer).
struct Answers {
    int landed = 0, refused = 0;
    std::vector<std::string> others;
    void count(bool written, const std::string& reason) {
        if (written)
            ++landed;
        else if (reason.find("' is a link ") != std::string::npos &&
                 reason.find("it is not followed") != std::string::npos)
            ++refused;
        else
            others.push_back(reason);
    }
};

// The writers of the replacement path: through its descriptor, by the
// temporary's name, and a file finished elsewhere put in place.
TEST_F(FolderSwapTest, AFolderSwappedForALinkNeverTakesAWriteElsewhere) {
    if (const std::string why = folder_swaps::WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    const Lab lab(folder);
    for (const char* name : {"out.txt", "named.txt", "placed.txt"})
        std::ofstream(lab.own / name) << "the user's own " << name;
    // A finished file to put in place, from a folder of the user's own.
    std::filesystem::create_directory(folder / "made");
    ASSERT_EQ(::symlink(lab.own.c_str(), (lab.lab / "runs.x").c_str()), 0);
    ASSERT_EQ(::lchown((lab.lab / "runs.x").c_str(), colleague, labGroup), 0);
    const std::string before = folder_swaps::Record(lab.own);

    folder_swaps::Swapper swapper(
        colleague, labGroup,
        {"exchange", lab.runs.string(), (lab.lab / "runs.x").string(), path("stop")}, path("stop"));
    ASSERT_TRUE(swapper.started());
    Answers descriptor, byName, placed;
    // Until every writer has met the race both ways, a few rounds more, a
    // bounded time at most.
    const auto met = [&] {
        for (const Answers* answers : {&descriptor, &byName, &placed})
            if (answers->landed == 0 || answers->refused == 0)
                return false;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 3000 && !(i >= 30 && met()) && std::chrono::steady_clock::now() < until;
         ++i) {
        const std::string line = "lab line " + std::to_string(i);
        std::string reason;
        descriptor.count(tzwin32::replaceFileSafely(lab.runs / "out.txt", line, &reason), reason);
        reason.clear();
        byName.count(tzwin32::replaceFileByName(
                         lab.runs / "named.txt",
                         [&](const std::filesystem::path& temporary) {
                             std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                             return bool(out << line);
                         },
                         &reason),
                     reason);
        const std::string made = path("made/placed.txt");
        std::ofstream(made) << line;
        ReplacingFile held(lab.runs / "placed.txt");
        const int failure = held.ok() ? held.putFinishedInPlace(made) : EACCES;
        placed.count(failure == 0, failure == 0 ? "" : held.reason());
        std::filesystem::remove(made);
    }
    EXPECT_GT(swapper.stop(), 0);

    EXPECT_EQ(folder_swaps::Record(lab.own), before) << "the private folder was touched";
    for (const Answers* answers : {&descriptor, &byName, &placed}) {
        EXPECT_EQ(answers->others, std::vector<std::string>{});
        // Both sides of the race were met.
        EXPECT_GT(answers->landed, 0);
        EXPECT_GT(answers->refused, 0);
    }
    // What landed is whole, in the user's folder in the lab (under either
    // name by now), and nothing of the writes was left beside it.
    const std::filesystem::path runs =
        std::filesystem::is_symlink(lab.runs) ? lab.lab / "runs.x" : lab.runs;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(runs)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(read(entry.path().string()).rfind("lab line ", 0), 0u) << entry.path();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"named.txt", "out.txt", "placed.txt"}));
}

// The colleague puts his link to the user's file in the place of each new
// temporary, the moment it appears: the write, by its descriptor or by the
// temporary's name, still lands whole in the lab's folder, and the user's
// file keeps its content and mode.
TEST_F(FolderSwapTest, ATemporarySwappedForALinkLeadsNoWriteToTheUsersFile) {
    if (const std::string why = folder_swaps::WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    const Lab lab(folder);
    const std::filesystem::path notes = lab.own / "notes.txt";
    std::ofstream(notes) << "my notes";
    ::chmod(notes.c_str(), 0600);
    const std::string before = folder_swaps::Record(lab.own);
    folder_swaps::Swapper swapper(
        colleague, labGroup,
        {"watch", lab.runs.string(), ".copy.txt.writing-", notes.string(), path("stop")},
        path("stop"));
    ASSERT_TRUE(swapper.started());
    // The colleague's link stands in the temporary's place.
    const auto swapped = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(lab.runs))
            if (entry.path().filename().string().starts_with(".copy.txt.writing-") &&
                entry.is_symlink())
                return true;
        return false;
    };
    const auto waitForSwap = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!swapped() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    int landed = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string copy = "copy " + std::to_string(i);
        const bool byName = i % 2 == 1;
        std::string reason;
        bool written = false;
        {
            ReplacingFile file(lab.runs / "copy.txt");
            ASSERT_TRUE(file.ok()) << file.reason();
            waitForSwap();
            if (byName) {
                // A writer of its own: opens, writes and gives a mode by the name.
                std::ofstream(file.temporary(), std::ios::binary | std::ios::trunc) << copy;
                ::chmod(file.temporary().c_str(), 0644);
            } else {
                ASSERT_TRUE(file.write(copy)) << file.reason();
                ::fchmod(file.descriptor(), 0644);
            }
            written = file.commit();
            reason = file.reason();
        }
        struct stat placed {};
        ASSERT_EQ(::lstat((lab.runs / "copy.txt").c_str(), &placed), 0);
        EXPECT_TRUE(S_ISREG(placed.st_mode)) << i << ": the copy's name is no file of the user's";
        EXPECT_TRUE(written) << i << ": " << reason;
        if (written && S_ISREG(placed.st_mode) && read((lab.runs / "copy.txt").string()) == copy)
            ++landed;
    }
    EXPECT_GE(swapper.stop(), 20) << "the colleague swapped too few temporaries to tell";
    EXPECT_EQ(landed, 40);
    EXPECT_EQ(folder_swaps::Record(lab.own), before) << "the user's file was touched";
}

// A path through a process's own descriptor ("/proc/self/fd/<n>/<name>",
// which the kernel's writer and by-name writers are given) reaches the very
// folder the descriptor holds, whatever its name leads to by then.
TEST_F(FolderSwapTest, APathThroughADescriptorReachesTheFolderItHolds) {
    std::filesystem::create_directory(path("held"));
    const tzwin32::HeldFolder held(path("held/file.txt"));
    ASSERT_TRUE(held.ok()) << held.refusal();
    std::filesystem::rename(path("held"), path("moved"));
    std::filesystem::create_directory(path("held"));
    const std::string through = held.through();
    ASSERT_FALSE(through.empty());
    ASSERT_TRUE(tzwin32::replaceFileSafely(through + "/file.txt", "through the handle"));
    EXPECT_EQ(read(path("moved/file.txt")), "through the handle");
    EXPECT_FALSE(std::filesystem::exists(path("held/file.txt")));
    const tzwin32::HeldFolder again(through + "/file.txt");
    struct stat first {
    }, second{};
    ASSERT_EQ(::fstat(held.folder(), &first), 0);
    ASSERT_EQ(::fstat(again.folder(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(again.name(), "file.txt");
}

} // namespace folder_swap_tests
