// Random on real files: creating, opening, reading past the end, seeking and
// the automation errors with their numbers, source and texts.
#include <fstream>
#include <functional>

#include "objects/random_file.h"
#include "scripted_shell.h"
#include "vbrt/error.h"

using namespace objects;

namespace {

// Works on files in the test's own folder. Results are checked twice over: through Random itself,
// and through a separate stream that sees only what has reached the file.
class RandomTest : public objects_test::ObjectsTest {
  protected:
    // Binary mode keeps each byte as it is, without line-end translation. A file that cannot be
    // opened reads as "".
    std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Returns the error so that one failure can be checked for number, source and text. When
    // nothing is raised the number is 0, which then fails the caller's comparison.
    static vb::Error errorOf(auto&& body) {
        try {
            body();
        } catch (const vb::Error& e) {
            return e;
        }
        return vb::Error(0, "", "");
    }
};

TEST_F(RandomTest, WriteSeekAndReadBytes) {
    std::string file = path("data.bin");
    Random r;
    EXPECT_FALSE(r.IsOpen());
    r.OpenFile(file); // a missing file is made
    EXPECT_TRUE(r.IsOpen());
    EXPECT_EQ(r.filename(), file);
    r.WriteString("abc");
    // Bounds 5 to 7 hold three bytes; all of them are written, whatever the lower bound is.
    vb::Array bytes = vb::Array::vector(vb::VarType::Byte, 5, 7); // any lower bound
    bytes.set(5, 1), bytes.set(6, 2), bytes.set(7, 3);
    r.WriteBytes(bytes);
    r.WriteString("é"); // one byte of the system code page
    // The file now holds seven bytes: a, b, c, 1, 2, 3, E9. Reading three from offset 1 gives b,
    // c, 1 and leaves the position at 4; the step back by one then makes the next read start at
    // the byte 1.
    r.SeekAbsolute(0, 1);
    vb::Variant got = r.ReadBytes(3);
    EXPECT_EQ(got.array().lbound(), 0);
    EXPECT_EQ(got.array().values<uint8_t>()[0], 'b');
    EXPECT_EQ(got.array().values<uint8_t>()[2], 1);
    r.SeekRelative(-1);
    got = r.ReadBytes(4);
    auto v = got.array().values<uint8_t>();
    EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.end()), (std::vector<uint8_t>{1, 2, 3, 0xE9}));
    r.SeekAbsolute(0, 5); // two bytes before the end: the rest reads as zeros
    // The result keeps the requested length of four, so a caller cannot tell from its size that
    // the file ended early.
    got = r.ReadBytes(4);
    v = got.array().values<uint8_t>();
    EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.end()), (std::vector<uint8_t>{3, 0xE9, 0, 0}));
    r.setAutoFlush(true);
    r.CloseFile();
    EXPECT_EQ(contents(file), std::string("abc\1\2\3\xE9"));

    Random again;
    again.CreateDataFile(file);
    EXPECT_EQ(contents(file), "") << "CreateDataFile empties it";
    again.WriteString("xyz");
    // The file is still open when it is read next, so the text has to be flushed to be seen there.
    again.Flush();
    EXPECT_EQ(contents(file), "xyz");
}

TEST_F(RandomTest, ErrorsCarryNumberSourceAndText) {
    std::string file = path("held.bin");
    Random r;
    vb::Error closed = errorOf([&] { r.CloseFile(); });
    EXPECT_EQ(closed.number(), W32F_FILE_ALREADY_CLOSED);
    EXPECT_EQ(closed.source(), "Win32File Object");
    EXPECT_EQ(closed.description(), "There is no open file.");
    // Each of these needs an open file, and plain property reads such as filename raise the same
    // error as the operations do.
    for (auto member : std::vector<std::function<void()>>{
             [&] { r.ReadBytes(1); }, [&] { r.filename(); }, [&] { r.AutoFlush(); },
             [&] { r.SeekRelative(1); }, [&] { r.FileHandle(); }, [&] { r.Flush(); }})
        EXPECT_EQ(errorOf(member).number(), W32F_FILE_ALREADY_CLOSED);

    r.OpenFile(file);
    vb::Error open = errorOf([&] { r.OpenFile(path("other.bin")); });
    EXPECT_EQ(open.number(), W32F_FILE_ALREADY_OPEN);
    // rfind with position 0 tests that the text starts this way; what follows is left open.
    EXPECT_EQ(open.description().rfind("The file '" + file + "' is already open.", 0), 0u);
    EXPECT_TRUE(r.IsOpen());
    EXPECT_EQ(r.filename(), file) << "the first file stays open";

    Random second;
    // While one Random holds the file, another can neither open it nor create it anew, and the
    // refused one stays closed.
    vb::Error shared = errorOf([&] { second.OpenFile(file); });
    EXPECT_EQ(shared.number(), W32F_PROBLEM_OPENING_FILE);
    EXPECT_NE(shared.description().find("Error opening '" + file + "'.\r\nError "),
              std::string::npos);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(errorOf([&] { second.CreateDataFile(file); }).number(), W32F_PROBLEM_OPENING_FILE);

    // The file is new and empty, so the position is 0 and ten bytes back would lie before its
    // start.
    vb::Error seek = errorOf([&] { r.SeekRelative(-10); });
    EXPECT_EQ(seek.number(), W32F_Problem_seeking);
    EXPECT_EQ(seek.description().rfind("Seek Error.\r\nError ", 0), 0u);
    EXPECT_EQ(errorOf([&] { r.SeekAbsolute(-1, 0); }).number(), W32F_Problem_seeking);

    // OpenFile makes a missing file but not the missing folders above it.
    vb::Error missing = errorOf([&] { Random().OpenFile(path("no/such/folder/x.bin")); });
    EXPECT_EQ(missing.number(), W32F_PROBLEM_OPENING_FILE);
}

} // namespace
