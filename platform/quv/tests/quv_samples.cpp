/*
 * Implements the shared fixture and the sample files of the container tests. SetUp makes a folder
 * and a context; tests register owned handles with keep(), and TearDown releases them before it
 * checks the live count and ends the context. writeSequential builds the standard file through the
 * real writer, and the byte helpers let tests damage a copy of it.
 */
#include "quv_samples.h"

#include <fstream>
#include <unistd.h>

namespace quv_test {

void QuvTest::SetUp() {
    // Process id and test name together keep tests that run in parallel processes out of each
    // other's folders.
    folder = std::filesystem::temp_directory_path() /
             ("quv-lib-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    context = quv_context_new();
}

void QuvTest::TearDown() {
    releaseAll();
    EXPECT_EQ(quv_context_live_objects(context), 0) << "objects were not given back";
    quv_context_done(context);
    std::filesystem::remove_all(folder);
}

quv_handle QuvTest::open(const std::string& file) {
    quv_handle h = quv_file_open(context, file.c_str());
    // A failed open is not kept, so the test can check for null itself.
    return h ? keep(h) : nullptr;
}

void QuvTest::releaseAll() {
    // Last taken first, as a careful caller would.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        quv_release(*it);
    kept.clear();
}

std::string writeSequential(const std::string& path) {
    using namespace quv;
    Writer w(path);
    // Written first because the file tag below needs the group's id.
    int32_t setup = w.group({"setup-", "text"});
    w.fileTags({{"keyword:Operator", "Ann"}, {"kavro:yol_setup", "", setup}});
    uint32_t test = w.test({{"core:test_count", "7"}});
    std::vector<WriterDimension> dims(2);
    dims[0].scale = 0.01;
    dims[0].tags = {{"core:units", "s"}};
    dims[1].scale = 0.5;
    dims[1].offset = 1;
    dims[1].tags = {{"core:units", "ue"}};
    uint32_t c = w.channel("seq", test, dims,
                           {{"core:schema", "kavro:sequential"}, {"core:sample_rate", "100"}});
    // Starting at 30 after 10 to 19 leaves the gap. Raw point 30 lies at 0.3 s and has the value
    // 30 x 0.5 + 1 = 16.
    for (int start : {0, 10, 30}) {
        std::vector<double> raw;
        for (int i = 0; i < 10; ++i)
            raw.push_back(start + i);
        w.block(c, 10,
                {WriterColumn::linear(start, 1), WriterColumn::of(WriterColumn::Int16, raw)});
    }
    std::string error;
    EXPECT_TRUE(w.finish(&error)) << error;
    return path;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

quv_handle channelAt(quv_handle file, int n) {
    quv_handle it = quv_get_channels(file);
    quv_handle c = nullptr;
    // Steps n + 1 times, so n = 0 returns the first channel.
    for (int i = 0; i <= n; ++i)
        c = quv_iterator_next(it);
    quv_release(it);
    return c;
}

} // namespace quv_test
