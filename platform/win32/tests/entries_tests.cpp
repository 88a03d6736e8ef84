// The door every creation, removal and rename of an entry goes through:
// what it refuses, and that what it removes or replaces is only ever what
// the caller means.
#include "profile_fixture.h"
#include "tzwin32/entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using EntriesTest = ProfileFileTest;

// The folder held as a descriptor, closed at the end of the test.
struct Held {
    explicit Held(const std::filesystem::path& folder)
        : fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~Held() { ::close(fd); }
    int fd;
};

bool present(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

TEST_F(EntriesTest, NamesThatAreNoOneEntryAndFoldersThatAreNotHeldAreRefused) {
    Held held(folder);
    write("kept", "x");
    struct Case {
        int folder;
        std::string name;
        int error;
    };
    const Case cases[] = {{held.fd, "", EINVAL},        {held.fd, ".", EINVAL},
                          {held.fd, "..", EINVAL},      {held.fd, "a/b", EINVAL},
                          {held.fd, "../kept", EINVAL}, {AT_FDCWD, "kept", EBADF},
                          {-1, "kept", EBADF}};
    for (const Case& c : cases) {
        SCOPED_TRACE("name '" + c.name + "'");
        EXPECT_EQ(tzwin32::removeFileAt(c.folder, c.name), c.error);
        EXPECT_EQ(tzwin32::removeEmptyFolderAt(c.folder, c.name), c.error);
        EXPECT_EQ(tzwin32::makeFolderAt(c.folder, c.name, 0700), c.error);
        EXPECT_EQ(tzwin32::makeFileAt(c.folder, c.name, O_RDWR, 0600), -c.error);
        EXPECT_EQ(tzwin32::renameAt(c.folder, c.name, held.fd, "other", false), c.error);
        EXPECT_EQ(tzwin32::renameAt(held.fd, "kept", c.folder, c.name, true), c.error);
    }
    EXPECT_EQ(read(path("kept")), "x");
}

TEST_F(EntriesTest, AMadeFileIsRemovedOnlyWhereItsNameStillLeadsToIt) {
    Held held(folder);
    const int made = tzwin32::makeFileAt(held.fd, "work", O_RDWR, 0600);
    ASSERT_GE(made, 0);
    EXPECT_EQ(tzwin32::makeFileAt(held.fd, "work", O_RDWR, 0600), -EEXIST);
    // Someone puts another file in its place: that one stays.
    std::filesystem::rename(folder / "work", folder / "moved");
    write("work", "theirs");
    EXPECT_EQ(tzwin32::removeMadeFileAt(held.fd, "work", made), EEXIST);
    EXPECT_EQ(read(path("work")), "theirs");
    // A link put there to the very file is no name of it either.
    std::filesystem::remove(folder / "work");
    std::filesystem::create_symlink(folder / "moved", folder / "work");
    EXPECT_EQ(tzwin32::removeMadeFileAt(held.fd, "work", made), EEXIST);
    EXPECT_TRUE(present(folder / "moved"));
    EXPECT_EQ(tzwin32::removeMadeFileAt(held.fd, "moved", made), 0);
    EXPECT_FALSE(present(folder / "moved"));
    ::close(made);
}

TEST_F(EntriesTest, ARenameThatMayNotReplaceLeavesWhatIsThere) {
    Held held(folder);
    write("from", "new");
    write("to", "old");
    EXPECT_EQ(tzwin32::renameAt(held.fd, "from", held.fd, "to", false), EEXIST);
    EXPECT_EQ(read(path("to")), "old");
    EXPECT_EQ(read(path("from")), "new");
    EXPECT_EQ(tzwin32::renameAt(held.fd, "from", held.fd, "to", true), 0);
    EXPECT_EQ(read(path("to")), "new");
    EXPECT_FALSE(present(folder / "from"));
    EXPECT_EQ(tzwin32::renameAt(held.fd, "to", held.fd, "free", false), 0);
    EXPECT_EQ(read(path("free")), "new");
}

TEST_F(EntriesTest, PathFormsHoldTheFolderAndNeverFollowOrEmptyAFolder) {
    write("target", "mine");
    std::filesystem::create_symlink(folder / "target", folder / "link");
    // A link is removed itself; the file it leads to stays.
    EXPECT_EQ(tzwin32::removeFile(folder / "link"), 0);
    EXPECT_FALSE(present(folder / "link"));
    EXPECT_EQ(read(path("target")), "mine");
    // A folder with something in it is not removed, and no file as a folder.
    EXPECT_EQ(tzwin32::makeFolders(folder / "a" / "b" / "c", 0700), 0);
    EXPECT_EQ(tzwin32::makeFolders(folder / "a" / "b" / "c", 0700), 0);
    EXPECT_EQ(tzwin32::makeFolder(folder / "a" / "b", 0700), EEXIST);
    EXPECT_EQ(tzwin32::removeEmptyFolder(folder / "a" / "b"), ENOTEMPTY);
    EXPECT_TRUE(present(folder / "a" / "b" / "c"));
    EXPECT_EQ(tzwin32::removeFile(folder / "a"), EISDIR);
    EXPECT_EQ(tzwin32::makeFolders(folder / "target" / "sub", 0700), ENOTDIR);
    EXPECT_EQ(tzwin32::removeEmptyFolder(folder / "a" / "b" / "c"), 0);
    EXPECT_FALSE(present(folder / "a" / "b" / "c"));
    // A missing folder on the way is said, nothing made.
    EXPECT_EQ(tzwin32::removeFile(folder / "none" / "x"), ENOENT);
    EXPECT_EQ(tzwin32::makeFolder(folder / "none" / "x", 0700), ENOENT);
    EXPECT_FALSE(present(folder / "none"));
    write("x", "1");
    EXPECT_EQ(tzwin32::renameEntry(folder / "x", folder / "target", false), EEXIST);
    EXPECT_EQ(tzwin32::renameEntry(folder / "x", folder / "a" / "y", false), 0);
    EXPECT_EQ(read(path("a/y")), "1");
}

TEST_F(EntriesTest, AnUnnamedFileLeavesNothingInItsFolder) {
    const int unnamed = tzwin32::makeUnnamedFile(folder, 0600);
    ASSERT_GE(unnamed, 0);
    ASSERT_EQ(::write(unnamed, "abc", 3), 3);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    char back[3] = {};
    EXPECT_EQ(::pread(unnamed, back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    ::close(unnamed);
    EXPECT_EQ(tzwin32::makeUnnamedFile(folder / "missing", 0600), -ENOENT);
}

} // namespace
