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
#include <sys/file.h>
#include <sys/stat.h>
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
    EXPECT_EQ(reason, "the file is larger than the disk of '" + folder.string() + "' allows");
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
// the same file removes them; a temporary whose lock a live process holds,
// another file's and a name that only looks alike stay.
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
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.ok()) << file.reason();
        // This write's own temporary is held: another write leaves it alone.
        EXPECT_EQ(tzwin32::removeAbandonedTemporaries(target), 0);
        EXPECT_TRUE(std::filesystem::exists(file.temporary()));
        ASSERT_TRUE(file.write("new") && file.commit()) << file.reason();
    }
    ::close(held);
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".data.txt.writing-Held01", ".data.txt.writing-mine",
                                        ".other.txt.writing-Ab3xYz", "data.txt"}));
    // Once its writer is gone, it goes too.
    EXPECT_EQ(tzwin32::removeAbandonedTemporaries(target), 1);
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
