// The byte stream's write gathering: reads see gathered writes, the file ends
// up byte for byte as written, a failure that surfaces late is still reported
// (a write's, or a read's of what the file being written holds), and creating
// over an existing file replaces what the name points at.
#include "stream.h"
#include "test_share.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using quf::QufStream;
using quftest::TempDir;

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The stream against a plain byte vector: writes as the format writes them
// (records appended at the end, links patched a record or two back, headers
// rewritten at the start, now and then a write past the end or larger than
// what is gathered), reads anywhere. Every read and the file after each flush
// must equal the vector.
TEST(QufStream, GatheredWritesReadAndLandAsWritten) {
    TempDir dir;
    const auto path = dir / "stream.bin";
    QufStream stream;
    ASSERT_TRUE(stream.open(path.string(), QufStream::Access::Create));
    std::vector<uint8_t> shadow;
    std::mt19937 random(7);
    auto pick = [&](uint64_t below) {
        return below == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, below - 1)(random);
    };
    auto put = [&](uint64_t at, size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes)
            b = uint8_t(pick(256));
        ASSERT_EQ(stream.seek(int64_t(at), QufStream::Origin::Begin), int64_t(at));
        ASSERT_EQ(stream.write(bytes.data(), n), n);
        if (shadow.size() < at + n)
            shadow.resize(at + n, 0);
        std::copy(bytes.begin(), bytes.end(), shadow.begin() + std::ptrdiff_t(at));
    };
    for (int step = 0; step < 4000; ++step) {
        const uint64_t end = shadow.size();
        switch (pick(10)) {
        case 0: // a header at the start
            put(0, 56);
            break;
        case 1: // a link patched into a record just behind the end
            if (end > 4300)
                put(end - 2124 - pick(2200), 56);
            break;
        case 2: // past the end, leaving a gap of zeros
            put(end + pick(5000), 1 + pick(3000));
            break;
        case 3: // more than is ever gathered at once
            if (pick(20) == 0)
                put(end == 0 ? 0 : pick(end), 1'200'000);
            break;
        case 4: { // a read anywhere, also across the end
            const uint64_t at = pick(end + 100);
            const size_t n = 1 + pick(300'000);
            std::vector<uint8_t> got(n);
            ASSERT_EQ(stream.seek(int64_t(at), QufStream::Origin::Begin), int64_t(at));
            const size_t read = stream.read(got.data(), n);
            const size_t expected = at >= end ? 0 : std::min<uint64_t>(n, end - at);
            ASSERT_EQ(read, expected) << "step " << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(read),
                                   shadow.begin() + std::ptrdiff_t(at)))
                << "step " << step;
            break;
        }
        case 5: // what peek gives is the bytes written
            if (end > 100) {
                const uint64_t at = pick(end - 64);
                const uint8_t* seen = stream.peek(uint32_t(at), 64);
                ASSERT_NE(seen, nullptr);
                ASSERT_TRUE(std::equal(seen, seen + 64, shadow.begin() + std::ptrdiff_t(at)));
            }
            break;
        case 6:
            if (pick(50) == 0)
                ASSERT_TRUE(stream.flush());
            break;
        default: // the next record
            put(end, 2124);
        }
        ASSERT_EQ(stream.size(), shadow.size());
    }
    ASSERT_TRUE(stream.finish()) << stream.failure();
    EXPECT_EQ(fileBytes(path), shadow);
}

// A write the file refuses may surface only when gathered bytes go out: from
// then on the stream says so, and writes fail instead of passing for written.
TEST(QufStream, AFailureFoundLateFailsEveryLaterWrite) {
    TempDir dir;
    QufStream stream;
    writeFile(dir / "limited.bin", "the old file");
    ASSERT_TRUE(stream.open((dir / "limited.bin").string(), QufStream::Access::Create));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<uint8_t> record(2124, 0x5a);
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i)
        refused = stream.write(record.data(), record.size()) != record.size();
    const bool flushed = stream.flush();
    const size_t later = stream.write(record.data(), record.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(later, 0u);
    // The close keeps the old file and says why: the file-size limit is the
    // disk's own limit on a file, not a full disk.
    EXPECT_FALSE(stream.finish());
    EXPECT_NE(stream.failure().find("the file is larger than the disk of"), std::string::npos)
        << stream.failure();
    EXPECT_EQ(fileBytes(dir / "limited.bin"),
              std::vector<uint8_t>({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The format reads back records it wrote to link the next: a read of the file
// being written that the disk answers with an error fails the write, as a
// failed write does. Zeros taken for those bytes would be written back into
// the file as its records, and the damaged file put in place of the old one.
TEST(QufStream, AReadErrorOfTheFileBeingWrittenFailsIt) {
    TempDir dir;
    const auto backing = dir / "backing";
    std::filesystem::create_directory(backing);
    const auto rules = dir / "ioerror";
    TestShare share(backing, dir / "share", "ioerror=" + rules.string());
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    const auto path = share.path() / "kept.quf";
    writeFile(path, "the old file");
    QufStream stream;
    ASSERT_TRUE(stream.open(path.string(), QufStream::Access::Create));
    // More than is gathered, so the first records are in the file, read from
    // there, not from what the stream holds.
    std::vector<uint8_t> record(2124);
    for (int i = 0; i < 1500; ++i) {
        std::fill(record.begin(), record.end(), uint8_t(i));
        ASSERT_EQ(stream.write(record.data(), record.size()), record.size());
    }
    ASSERT_TRUE(stream.flush());
    writeFile(rules, "read *.writing-*\n");
    std::vector<uint8_t> back(400'000, 0xee);
    ASSERT_EQ(stream.seek(0, QufStream::Origin::Begin), 0);
    EXPECT_LT(stream.read(back.data(), back.size()), back.size());
    std::filesystem::remove(rules);
    // The write that follows is refused, and the close keeps the old file.
    EXPECT_EQ(stream.seek(0, QufStream::Origin::End), int64_t(1500 * record.size()));
    EXPECT_EQ(stream.write(record.data(), record.size()), 0u);
    EXPECT_EQ(stream.writeError(), EIO);
    EXPECT_FALSE(stream.finish());
    EXPECT_NE(stream.failure().find("the disk reported an error"), std::string::npos)
        << stream.failure();
    EXPECT_EQ(fileBytes(path),
              std::vector<uint8_t>({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(share.path()), {}), 1);
}

// Creating over a plain file makes a new one with the old permissions, in
// place when it is finished; a link stays a link to the new file. One name of
// a file of several names gets the new file, the other names keep the old
// one. A stream closed without finish() leaves the old file.
TEST(QufStream, CreateReplacesAFileAndKeepsLinks) {
    TempDir dir;
    const auto plain = dir / "plain.quf";
    writeFile(plain, "old contents of the file");
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);

    const auto target = dir / "target.quf";
    const auto link = dir / "link.quf";
    writeFile(target, "old target");
    std::filesystem::create_symlink(target, link);

    const auto first = dir / "first.quf";
    const auto second = dir / "second.quf";
    writeFile(first, "old shared");
    std::filesystem::create_hard_link(first, second);

    for (const auto& name : {plain, link, first}) {
        QufStream stream;
        ASSERT_TRUE(stream.open(name.string(), QufStream::Access::Create)) << name;
        EXPECT_EQ(stream.size(), 0u) << name;
        ASSERT_EQ(stream.write("new", 3), 3u);
        ASSERT_TRUE(stream.finish()) << stream.failure();
    }
    {
        QufStream dropped;
        ASSERT_TRUE(dropped.open(plain.string(), QufStream::Access::Create));
        ASSERT_EQ(dropped.write("half", 4), 4u);
    }
    struct stat st {};
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fileBytes(plain), std::vector<uint8_t>({'n', 'e', 'w'}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(fileBytes(target), std::vector<uint8_t>({'n', 'e', 'w'}));
    EXPECT_EQ(fileBytes(first), std::vector<uint8_t>({'n', 'e', 'w'}));
    EXPECT_EQ(fileBytes(second).size(), std::string("old shared").size());
}

} // namespace
