/*
 * Checks what WritePrivateProfileStringA does to an INI file, byte for byte. Each test takes a
 * path in the fixture's folder, starts from a seeded file or from none, makes its writes and
 * compares the outcome: the raw bytes, the values the GetPrivateProfile functions read back, or
 * the folder's entries. A return of 1 means success, also when there was nothing to delete, and 0
 * means the write was refused or failed. Calls within a test build on each other, since they
 * change the same file.
 */
#include "profile_fixture.h"
#include "tzwin32.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

// The default "<default>" tells a missing key from one with an empty value, which reads as "". The
// buffer holds 255 characters and the terminator, so longer values would come back cut.
std::string readString(const char* section, const char* key, const std::string& file) {
    char buffer[256];
    GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

// Sorted because directory_iterator gives entries in no fixed order; the result can then be
// compared with a literal list.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProfileFileTest, NewFileGetsSectionAndKeyWithCrLf) {
    const std::string file = path("AsciiTranslator.INI");
    ASSERT_EQ(WritePrivateProfileStringA("Main", "Delimiter", ",", file.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileStringA("Main", "HeaderLines", "1", file.c_str()), 1);
    EXPECT_EQ(read(file), "[Main]\r\nDelimiter=,\r\nHeaderLines=1\r\n");
    // The names differ in case from those written, and the fallback of 0 differs from the stored
    // 1, so a lookup that minded case would show.
    EXPECT_EQ(GetPrivateProfileIntA("main", "headerlines", 0, file.c_str()), 1u);
}

TEST_F(ProfileFileTest, WritesKeepEveryOtherByte) {
    // Comments, blank lines, odd spacing, a value that only looks like a
    // comment, Windows-1252 bytes and a key repeated in another section.
    const std::string file = write("keep.ini", "; caf\xE9 settings\r\n"
                                               "[First]\r\n"
                                               "  a = 1 ; still the value\r\n"
                                               "; inside First\r\n"
                                               "\r\n"
                                               "[Second]\r\n"
                                               "a=2\r\n");
    // Section and key match without regard to case, and the file's own spelling "a" stays. The
    // whole line is replaced, so its indent, the blanks around "=" and "; still the value" go with
    // the old value.
    ASSERT_EQ(WritePrivateProfileStringA("first", "A", "one", file.c_str()), 1);
    // A new key goes after the section's last line that is not blank, here the comment, so the
    // blank line still parts it from [Second].
    ASSERT_EQ(WritePrivateProfileStringA("First", "b", "two", file.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileStringA("Third", "c", "3", file.c_str()), 1);
    EXPECT_EQ(read(file), "; caf\xE9 settings\r\n"
                          "[First]\r\n"
                          "a=one\r\n"
                          "; inside First\r\n"
                          "b=two\r\n"
                          "\r\n"
                          "[Second]\r\n"
                          "a=2\r\n"
                          "[Third]\r\n"
                          "c=3\r\n");
    EXPECT_EQ(readString("Second", "a", file), "2");
}

TEST_F(ProfileFileTest, WritesKeepTheFilesLineEnds) {
    // The last line has no line end: the write must first end "k=v", or the new key would run on
    // as "k=vn=w". It does so with the file's own LF.
    const std::string unix = write("unix.ini", "[S]\nk=v");
    ASSERT_EQ(WritePrivateProfileStringA("S", "n", "w", unix.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileStringA("T", "x", "y", unix.c_str()), 1);
    EXPECT_EQ(read(unix), "[S]\nk=v\nn=w\n[T]\nx=y\n");

    // With no line end in the file to follow, CR LF is used.
    const std::string noEnd = write("noend.ini", "[S]");
    ASSERT_EQ(WritePrivateProfileStringA("S", "k", "v", noEnd.c_str()), 1);
    EXPECT_EQ(read(noEnd), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, ValuesRoundTripAsWindowsReadsThem) {
    const std::string file = path("round.ini");
    struct RoundTrip {
        const char* written;
        const char* readBack;
    };
    // Blanks around a value are lost on reading unless quotes enclose them, and the quotes
    // themselves are not returned. Only the first "=" splits the line, so "a=b;c" comes back
    // whole.
    const std::vector<RoundTrip> cases = {
        {"plain", "plain"},
        {"  padded  ", "padded"},
        {"\"  quoted keeps blanks  \"", "  quoted keeps blanks  "},
        {"a=b;c", "a=b;c"},
        {"\xE9\xE8\x80", "\xE9\xE8\x80"},
        {"", ""},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_EQ(WritePrivateProfileStringA("S", "Key", c.written, file.c_str()), 1);
        EXPECT_EQ(readString("S", "Key", file), c.readBack);
    }
    // All cases write the same key, so only the last one is left. An empty string keeps the key
    // with no value; only a null pointer deletes it.
    EXPECT_EQ(read(file), "[S]\r\nKey=\r\n");
}

TEST_F(ProfileFileTest, NullValueDeletesTheKey) {
    const std::string file = write("keys.ini", "[S]\r\n"
                                               "k=1\r\n"
                                               "other=2\r\n"
                                               "K=shadowed\r\n"
                                               "[T]\r\n"
                                               "k=3\r\n");
    ASSERT_EQ(WritePrivateProfileStringA("s", "k", nullptr, file.c_str()), 1);
    // Every line of the key goes, so a shadowed one cannot reappear.
    EXPECT_EQ(read(file), "[S]\r\nother=2\r\n[T]\r\nk=3\r\n");
    EXPECT_EQ(readString("S", "k", file), "<default>");
    // Deleting what is not there changes nothing and succeeds.
    ASSERT_EQ(WritePrivateProfileStringA("S", "k", nullptr, file.c_str()), 1);
    // A missing section is not created just to delete a key from it.
    ASSERT_EQ(WritePrivateProfileStringA("Nope", "k", nullptr, file.c_str()), 1);
    EXPECT_EQ(read(file), "[S]\r\nother=2\r\n[T]\r\nk=3\r\n");
}

TEST_F(ProfileFileTest, NullKeyDeletesTheSection) {
    const std::string file = write("sections.ini", "; top\r\n"
                                                   "[Keep]\r\n"
                                                   "a=1\r\n"
                                                   "[Drop]\r\n"
                                                   "; its comment\r\n"
                                                   "b=2\r\n"
                                                   "\r\n"
                                                   "[Last]\r\n"
                                                   "c=3\r\n");
    // The section goes from its header up to the next one, with its comment and the blank line
    // before [Last].
    ASSERT_EQ(WritePrivateProfileStringA("DROP", nullptr, nullptr, file.c_str()), 1);
    EXPECT_EQ(read(file), "; top\r\n[Keep]\r\na=1\r\n[Last]\r\nc=3\r\n");
    char list[64];
    // A null section lists the section names, each ended by a NUL: "Keep" and "Last" take 5 + 5 =
    // 10. The count leaves out the extra NUL that ends the list.
    ASSERT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file.c_str()), 10u);
    // The length 11 is given because a string built from the bare literal would stop at the first
    // NUL.
    EXPECT_EQ(std::string(list, 11), std::string("Keep\0Last\0\0", 11));
}

TEST_F(ProfileFileTest, DeletingFromAMissingFileCreatesNone) {
    const std::string file = path("none.ini");
    EXPECT_EQ(WritePrivateProfileStringA("S", nullptr, nullptr, file.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", nullptr, file.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ProfileFileTest, UnsafeOrUnusableInputIsRefusedAndTheFileKept) {
    const std::string original = "[S]\r\nk=v\r\n";
    const std::string file = write("safe.ini", original);
    struct Refused {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    };
    // Blanks around names do not count, so "  " and " " are empty names.
    const std::vector<Refused> cases = {
        {"line break in a value forges a section", "S", "k", "x\r\n[Evil]\r\nk=y"},
        {"line break in a key", "S", "a\nb", "1"},
        {"line break in a section", "S]\n[T", "k", "1"},
        {"= in a key", "S", "a=b", "1"},
        {"key read as a comment", "S", ";k", "1"},
        {"key read as a header", "S", "[k]", "1"},
        {"empty key", "S", "  ", "1"},
        {"empty section", " ", "k", "1"},
        {"null section with a key", nullptr, "k", "1"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()), 0);
        // The file is not written afresh between cases, so one accepted write would also fail the
        // comparisons after it.
        EXPECT_EQ(read(file), original);
    }
}

TEST_F(ProfileFileTest, UnwritablePlacesFail) {
    const std::string inMissingFolder = path("no/such/folder.ini");
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", inMissingFolder.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
    // A folder of that name is not replaced by a file.
    std::filesystem::create_directory(folder / "dir.ini");
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", path("dir.ini").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.ini"));
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", nullptr), 0);
}

TEST_F(ProfileFileTest, ReplacementLeavesNoTemporaryAndKeepsModeAndLinks) {
    const std::string target = write("target.ini", "[S]\nk=1\n");
    // 0640 is neither the 0600 mkstemp gives nor the 0644 a umask of 022 leaves, so it survives
    // only if carried over from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The link's target is relative, so it must be resolved from the link's folder, not from the
    // working directory.
    std::filesystem::create_symlink("target.ini", folder / "link.ini");

    ASSERT_EQ(WritePrivateProfileStringA("S", "k", "2", path("link.ini").c_str()), 1);

    // A rename onto the link's own path would have put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ini"));
    EXPECT_EQ(read(target), "[S]\nk=2\n");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"link.ini", "target.ini"}));
}

} // namespace
