// Opening containers: interning, references, and damaged files refused with a
// reason (or opened leniently when the damage is trailing garbage).
#include "quv_samples.h"

#include "full_disk.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace quv_test {
namespace {

using Container = QuvTest;

// Opens one file twice in one context and compares handles, not just characters: equal text must
// give the same String object.
TEST_F(Container, EqualTextsAreOneStringAcrossFiles) {
    std::string file = writeSequential(path("a.quv"));
    quv_handle a = open(file), b = open(file);
    ASSERT_TRUE(a && b);
    quv_handle operatorName = keep(quv_string_get(context, "keyword:Operator", 16));
    // Same length and a different last letter, so neither the length nor a prefix can decide
    // equality.
    quv_handle other = keep(quv_string_get(context, "keyword:Operatox", 16));
    EXPECT_NE(operatorName, other);
    EXPECT_STREQ(quv_string_text(operatorName), "keyword:Operator");
    EXPECT_EQ(quv_string_length(operatorName), 16);
    for (quv_handle f : {a, b}) {
        quv_handle tags = keep(quv_get_tags(f));
        // Handles from quv_iterator_next are borrowed and so are not passed to keep(); the
        // iterator itself is owned and is.
        quv_handle first = quv_iterator_next(tags);
        EXPECT_EQ(quv_tag_get_id_s(first), operatorName);
        EXPECT_STREQ(quv_tag_get_id(first), "keyword:Operator");
        // -1 means the value is inline. The setup tag below is the opposite case: it has a group
        // id and a null value string.
        EXPECT_EQ(quv_tag_get_group(first), -1);
        EXPECT_STREQ(quv_string_text(quv_tag_get_value_s(first)), "Ann");
        quv_handle setup = quv_iterator_next(tags);
        EXPECT_GE(quv_tag_get_group(setup), 0);
        EXPECT_EQ(quv_tag_get_value_s(setup), nullptr);
        EXPECT_EQ(quv_iterator_next(tags), nullptr);
    }
    // A text that is only part of a longer one is a string of its own.
    quv_handle prefix = keep(quv_string_get(context, "keyword:Operator", 8));
    // The length argument decides, not a terminator: 8 characters of the literal are "keyword:".
    EXPECT_STREQ(quv_string_text(prefix), "keyword:");
}

// Takes one handle of several kinds, drops the file, uses them all and then expects the live count
// back at its start. The context does not count itself, so that start is 0.
TEST_F(Container, EveryObjectGoesWithItsLastReference) {
    std::string file = writeSequential(path("a.quv"));
    EXPECT_EQ(quv_context_live_objects(context), 0);
    quv_handle f = quv_file_open(context, file.c_str());
    ASSERT_NE(f, nullptr);
    // channelAt returns a borrowed handle; the extra reference keeps the channel usable after the
    // file handle is released.
    quv_handle channel = quv_retain(channelAt(f, 0));
    quv_handle test = quv_get_containing_test(channel);
    quv_handle spigot = quv_attach_spigot(channel);
    // The spigot's output is borrowed, while the copy is owned and must be released with the
    // others.
    quv_handle copy = quv_copy(quv_spigot_get(spigot));
    quv_handle histogram = quv_histogram_new(channel);
    quv_handle dims = quv_get_dimensions(channel);
    quv_handle name = quv_retain(quv_get_name_s(channel));
    // The file goes first: what was taken from it must keep working.
    quv_release(f);
    EXPECT_STREQ(quv_string_text(name), "seq");
    EXPECT_NE(quv_spigot_get(spigot), nullptr);
    // The first block of "seq" has 10 rows.
    EXPECT_EQ(quv_output_get_struct(copy)->rows, 10u);
    EXPECT_NE(quv_iterator_next(dims), nullptr);
    for (quv_handle h : {dims, name, histogram, copy, spigot, test, channel})
        quv_release(h);
    // Reaching 0 also shows that the file went, although its own handle was released while others
    // still needed it.
    EXPECT_EQ(quv_context_live_objects(context), 0);
    // Releasing null must be harmless; other tests pass the result of a failed open straight to
    // quv_release.
    quv_release(nullptr);
}

TEST_F(Container, ChannelsTestsAndDimensionsCarryTheirTags) {
    quv_handle f = open(writeSequential(path("a.quv")));
    ASSERT_NE(f, nullptr);
    quv_handle channel = channelAt(f, 0);
    EXPECT_STREQ(quv_string_text(quv_get_name_s(channel)), "seq");
    quv_handle test = keep(quv_get_containing_test(channel));
    quv_handle testTags = keep(quv_get_tags(test));
    EXPECT_STREQ(quv_tag_get_id(quv_iterator_next(testTags)), "core:test_count");
    quv_handle dims = keep(quv_get_dimensions(channel));
    quv_handle dim0 = quv_iterator_next(dims);
    quv_handle dim1 = quv_iterator_next(dims);
    // Each dimension's own transform: the time axis and the value's.
    double scale = 0, offset = -1;
    ASSERT_EQ(quv_dimension_get_transform(dim0, &scale, &offset), 1);
    EXPECT_EQ(scale, 0.01);
    // offset started at -1, so a zero here proves that the call wrote it.
    EXPECT_EQ(offset, 0);
    ASSERT_EQ(quv_dimension_get_transform(dim1, &scale, &offset), 1);
    EXPECT_EQ(scale, 0.5);
    EXPECT_EQ(offset, 1);
    // A channel is not a dimension, so the call returns 0, as it does below when an output pointer
    // is null.
    EXPECT_EQ(quv_dimension_get_transform(channel, &scale, &offset), 0);
    EXPECT_EQ(quv_dimension_get_transform(dim0, nullptr, &offset), 0);
    quv_handle dimTags = keep(quv_get_tags(dim1));
    quv_handle units = quv_iterator_next(dimTags);
    EXPECT_STREQ(quv_tag_get_id(units), "core:units");
    EXPECT_STREQ(quv_string_text(quv_tag_get_value_s(units)), "ue");
    EXPECT_EQ(quv_iterator_next(dims), nullptr);
    // Wrong kinds are refused, not followed.
    EXPECT_EQ(quv_get_channels(channel), nullptr);
    EXPECT_EQ(quv_tag_get_id(channel), nullptr);
    EXPECT_EQ(quv_attach_spigot(test), nullptr);
}

TEST_F(Container, ProbeLooksAtTheMagicOnly) {
    std::string good = writeSequential(path("a.quv"));
    EXPECT_EQ(quv_file_is_quv(context, good.c_str()), 1);
    // Longer than the four-byte magic, so it has to be refused for its content and not for its
    // size.
    writeBytes(path("text.quv"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    EXPECT_EQ(quv_file_is_quv(context, path("text.quv").c_str()), 0);
    EXPECT_EQ(quv_file_is_quv(context, path("missing.quv").c_str()), 0);
    // One byte shorter than the magic: the probe must cope with a file that ends inside it.
    writeBytes(path("short.quv"), {'K', 'Q', 'U'});
    EXPECT_EQ(quv_file_is_quv(context, path("short.quv").c_str()), 0);
}

// Damage and whether a lenient open (64 bytes) still takes the file: only
// trailing garbage after a complete file is forgiven.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    bool lenient;
    // A fragment expected in the context's last error after the strict open.
    const char* reason;
};

TEST_F(Container, DamagedFilesAreRefusedWithAReason) {
    std::string good = writeSequential(path("good.quv"));
    const std::vector<uint8_t> bytes = readBytes(good);
    // The cuts below count back from here. END has no payload and takes 8 bytes: removing 3 leaves
    // part of its header, removing 8 drops it whole, and removing 20 also takes 12 bytes of the
    // last block.
    const size_t size = bytes.size();
    auto setType = [](std::vector<uint8_t>& b, size_t at, const char* type) {
        std::memcpy(b.data() + at, type, 4);
    };
    // The first record follows the 8-byte header: the GRUP of the setup text.
    std::vector<Damage> cases = {
        {"cut inside the last block", [&](auto& b) { b.resize(size - 20); }, false,
         "runs past the end"},
        {"cut after the END record's header", [&](auto& b) { b.resize(size - 3); }, false,
         "record header is cut off"},
        {"no END record", [&](auto& b) { b.resize(size - 8); }, false, "without its END"},
        {"garbage after END", [&](auto& b) { b.insert(b.end(), 50, 0xEE); }, true, "after the END"},
        {"unknown record type at the start", [&](auto& b) { setType(b, 8, "ZZZZ"); }, false,
         "unknown record type"},
        {"record length beyond the file",
         [&](auto& b) {
             uint32_t huge = 0x7FFFFFFF;
             // Offset 12 is the first record's length field: 8 bytes of file header and 4 of type
             // come before it.
             std::memcpy(b.data() + 12, &huge, 4);
         },
         false, "runs past the end"},
        {"header only", [&](auto& b) { b.resize(8); }, false, "without its END"},
        {"too much garbage after END", [&](auto& b) { b.insert(b.end(), 65, 0xEE); }, false,
         "after the END"},
        {"wrong version", [&](auto& b) { b[4] = 9; }, false, "version 9"},
        {"empty", [&](auto& b) { b.clear(); }, false, "not a Quv file"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Each case damages a fresh copy, so the damage does not add up.
        std::vector<uint8_t> damaged = bytes;
        d.apply(damaged);
        std::string file = path("damaged.quv");
        writeBytes(file, damaged);
        // With no allowance every case must fail, even the one that a lenient open accepts.
        quv_ignore_trailing_garbage(context, 0);
        EXPECT_EQ(quv_file_open(context, file.c_str()), nullptr);
        EXPECT_NE(std::string(quv_context_last_error(context)).find(d.reason), std::string::npos)
            << quv_context_last_error(context);
        // The allowance lies between the two garbage cases: 50 bytes fit into 64, 65 do not.
        quv_ignore_trailing_garbage(context, 64);
        quv_handle lenient = quv_file_open(context, file.c_str());
        EXPECT_EQ(lenient != nullptr, d.lenient);
        quv_release(lenient);
    }
    quv_ignore_trailing_garbage(context, 0);
}

TEST_F(Container, LenientOpenReadsEverythingBeforeTheGarbage) {
    std::vector<uint8_t> bytes = readBytes(writeSequential(path("good.quv")));
    bytes.insert(bytes.end(), 1000, 'x');
    writeBytes(path("garbage.quv"), bytes);
    quv_ignore_trailing_garbage(context, 1 << 20);
    quv_handle f = open(path("garbage.quv"));
    // Reset right after the open: the allowance matters while opening, and the file already open
    // stays readable.
    quv_ignore_trailing_garbage(context, 0);
    ASSERT_NE(f, nullptr);
    quv_handle spigot = keep(quv_attach_spigot(channelAt(f, 0)));
    // 3 matches the three blocks that writeSequential puts into "seq".
    EXPECT_EQ(quv_spigot_seek(spigot, -1), 3);
    EXPECT_EQ(quv_file_open(context, path("garbage.quv").c_str()), nullptr)
        << "strict again after the lenient open";
}

// These files are well formed record by record but contradict themselves. The writer does not
// check such relations, so finish() succeeds and the refusal has to come from opening.
TEST_F(Container, InconsistentRecordsAreRefused) {
    using namespace quv;
    std::vector<WriterDimension> two(2);
    struct Case {
        const char* what;
        std::function<void(Writer&)> write;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"channel of an unknown test", [&](Writer& w) { w.channel("c", 5, two, {}); },
         "unknown test"},
        {"dimension 0 falls between blocks",
         [&](Writer& w) {
             uint32_t c = w.channel("c", -1, two, {});
             w.block(c, 2, {WriterColumn::linear(10, 1), WriterColumn::linear(0, 0)});
             // The block before covers 10 to 11 in dimension 0, so a start of 5 goes backwards.
             w.block(c, 2, {WriterColumn::linear(5, 1), WriterColumn::linear(0, 0)});
         },
         "decreases"},
        {"tag of a group that does not exist",
         [&](Writer& w) {
             // 42 is not negative, so the tag is written as a reference to a group, and this file
             // has none.
             w.fileTags({{"kavro:yol_setup", "", 42}});
         },
         "group 42"},
        {"dimension 0 with a negative scale",
         [&](Writer& w) {
             std::vector<WriterDimension> d(2);
             d[0].scale = -1;
             w.channel("c", -1, d, {});
         },
         "transform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = path("bad.quv");
        {
            // The inner scope destroys the writer before the file is opened.
            Writer w(file);
            c.write(w);
            ASSERT_TRUE(w.finish());
        }
        EXPECT_EQ(quv_file_open(context, file.c_str()), nullptr);
        EXPECT_NE(std::string(quv_context_last_error(context)).find(c.reason), std::string::npos)
            << quv_context_last_error(context);
    }
}

// Records each percentage in the vector behind data; a non-zero result asks the library to stop.
int32_t cancelAtFifty(void* data, double percent) {
    static_cast<std::vector<double>*>(data)->push_back(percent);
    return percent >= 50 ? 1 : 0;
}

TEST_F(Container, ProgressReportsAndCanStopTheOpen) {
    std::string file = writeSequential(path("a.quv"));
    std::vector<double> seen;
    quv_set_progress_callbacks(context, &seen, nullptr, cancelAtFifty);
    EXPECT_EQ(quv_file_open(context, file.c_str()), nullptr);
    EXPECT_NE(std::string(quv_context_last_error(context)).find("cancelled"), std::string::npos);
    ASSERT_FALSE(seen.empty());
    // The last report seen must be the one that cancelled, so it is at least 50.
    EXPECT_GE(seen.back(), 50);
    // The context still points to the local vector; clearing the callbacks also lets the next open
    // run to its end.
    quv_set_progress_callbacks(context, nullptr, nullptr, nullptr);
    EXPECT_NE(open(file), nullptr);
}

// A write that fails part-way, or is dropped unfinished, keeps the old file
// whole and leaves no temporary beside it.
TEST_F(Container, AFailedWriteKeepsTheOldFile) {
    const std::string file = writeSequential(path("kept.quv"));
    const std::vector<uint8_t> old = readBytes(file);
    // At 256 KiB the record exceeds the writer's 64 KiB buffer threshold, so fileTags() already
    // writes to the file instead of leaving everything to finish().
    const quv::WriterTags big{{"note", std::string(256 * 1024, 'x'), -1}};
    {
        quv::Writer w(file);
        w.fileTags(big); // never finished
    }
    std::string error;
    {
        // Declared before the writer and therefore destroyed after it, so the full disk is in
        // force for the writer's whole life.
        FullDisk full(4096);
        quv::Writer w(file);
        w.fileTags(big);
        EXPECT_FALSE(w.finish(&error));
    }
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
    EXPECT_EQ(readBytes(file), old);
    std::vector<std::string> names;
    // Lists the whole folder, so a leftover under any name makes the comparison fail.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kept.quv"});
}

} // namespace
} // namespace quv_test
