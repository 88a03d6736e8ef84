/*
 * Reads a saved file back through the kernel's object interface and turns the result into plain
 * C++ values for tests to compare. A test passes an AddedFile to addFile, which fills in the
 * channel handles, and then hands those to the reading helpers. The handles are usable only while
 * that AddedFile lives, since its destructor deletes the list. Helpers that return a value record
 * failures without stopping the test, because GoogleTest's ASSERT macros need a void function.
 */
#include "kernel_round_trip.h"

#include <algorithm>
#include <unistd.h>

namespace datamode_test {

KeloHandle dimension(KeloHandle channel, int32_t index) {
    KeloHandle d = 0;
    EXPECT_EQ(keloObjectGetObject(channel, "Dimensions", nullptr, index, &d), 1);
    return d;
}

std::string text(KeloHandle h, const char* name, int32_t index) {
    char buffer[512] = {};
    EXPECT_EQ(keloObjectGetString(h, name, nullptr, index, buffer, sizeof buffer), 1) << name;
    return buffer;
}

AddedFile::~AddedFile() {
    if (list)
        keloObjectDelete(list);
}

void addFile(KeloHandle root, const std::string& file, AddedFile& added) {
    // The handle goes into the caller's object at once, so the list is still deleted if an
    // assertion below returns early.
    added.list = keloObjectNew(root, "KELO::ChannelsList");
    ASSERT_NE(added.list, 0u);
    ASSERT_EQ(keloObjectSetCString(added.list, "FileToAdd", nullptr, -1, file.c_str()), 1);
    ASSERT_EQ(keloObjectCallSub(added.list, "AddFile"), 1) << file;
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetSize(added.list, "Channels", nullptr, -1, &count), 1);
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle c = 0;
        ASSERT_EQ(keloObjectGetObject(added.list, "Channels", nullptr, i, &c), 1);
        added.channels.push_back(c);
    }
}

std::vector<double> readValues(KeloHandle channel, int32_t points, int32_t spare) {
    std::vector<double> values(size_t(points) + size_t(spare));
    EXPECT_EQ(keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE"), 1);
    // With 4 points and 8 spare, 12 values are requested; a channel of 6 then returns 6 and its
    // excess shows. A negative answer becomes an empty vector.
    int32_t got = keloChannelGetDataDouble(channel, points + spare, values.data());
    values.resize(size_t(std::max(got, 0)));
    return values;
}

std::map<std::pair<int32_t, int32_t>, double> readCells(KeloHandle channel) {
    std::map<std::pair<int32_t, int32_t>, double> cells;
    double value = 0;
    int32_t at[2] = {};
    // The guard ends the loop after 1000 cells if the kernel keeps answering 1.
    for (int guard = 0; keloChannelGetNextBinValue(channel, &value, at, 2) == 1 && guard < 1000;
         ++guard)
        cells[{at[0], at[1]}] += value;
    return cells;
}

void KernelEnvironment::SetUp() {
    ASSERT_TRUE(kernel_.start());
    root_ = kernel_.root();
    std::string pattern = (std::filesystem::temp_directory_path() / pattern_).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
}

void KernelEnvironment::TearDown() {
    kernel_.stop();
    std::error_code error;
    std::filesystem::remove_all(scratch_, error);
}

} // namespace datamode_test
