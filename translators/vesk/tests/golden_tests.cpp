// Golden files: what the writer puts in the file, record by record, against
// the records the layout prescribes; the same file read back; and the same
// file cut short at every record boundary and inside every record.
#include "golden_files.h"
#include "test_support.h"

#include <set>

namespace quftest {
namespace {

using qufbuild::Bytes;

std::vector<float> readChannelValues(quf::QufFile& f) {
    if (f.GetChannelType() == 1)
        return readAll(f);
    // Histograms: the stored counts, bin by bin, without the residue.
    std::vector<float> counts;
    f.SetHistogramReadMode(1);
    int32_t bins = f.GetBinsInDimension(1);
    for (int32_t b = 0; b >= 0 && b < bins + 2; ++b) {
        float value = 0;
        int32_t index[1] = {b};
        if (!f.GetBinValue(&value, index, 1))
            break;
        counts.push_back(value);
    }
    return counts;
}

class GoldenFile : public ::testing::TestWithParam<GoldenScenario> {
  protected:
    std::filesystem::path writeScenario() {
        std::filesystem::path path = dir / "golden.quf";
        Quf writer;
        EXPECT_EQ(writer->create(path.string()), 1);
        GetParam().write(*writer.file);
        writer->close(0);
        EXPECT_TRUE(writer.messages.list.empty()) << writer.messages.all();
        return path;
    }
    TempDir dir;
};

TEST_P(GoldenFile, HoldsTheRecordsTheLayoutPrescribes) {
    Bytes actual = qufbuild::readFile(writeScenario());
    const GoldenScenario& s = GetParam();
    EXPECT_EQ(actual.size(), s.size());
    for (const ExpectedRecord& record : s.records) {
        ASSERT_LE(record.end(), actual.size()) << record.name;
        Bytes written(actual.begin() + record.at, actual.begin() + record.end());
        for (size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(int(written[i]), int(record.bytes[i]))
                << record.name << " at " << record.at << ", byte " << i;
    }
}

TEST_P(GoldenFile, ReadsBackWhatWasWritten) {
    std::filesystem::path path = writeScenario();
    Bytes before = qufbuild::readFile(path);
    Quf reader;
    ASSERT_EQ(reader->open(path.string()), 1);
    GetParam().readBack(*reader.file);
    reader->close(0);
    EXPECT_TRUE(reader.messages.list.empty()) << reader.messages.all();
    EXPECT_EQ(qufbuild::readFile(path), before) << "reading changed the file";
}

// Every prefix that ends at a record boundary, one byte into a record, in its
// middle, or one byte before its end: a reader opens it with the channels
// whose records are all complete, saying where the file is cut, or refuses
// it with a message.
TEST_P(GoldenFile, CutFilesOpenAndReadTheirCompleteRecords) {
    std::filesystem::path path = writeScenario();
    Bytes whole = qufbuild::readFile(path);
    const GoldenScenario& s = GetParam();
    std::set<uint32_t> cuts;
    for (const ExpectedRecord& r : s.records) {
        uint32_t length = r.end() - r.at;
        for (uint32_t cut : {r.at, r.at + 1, r.at + length / 2, r.end() - 1, r.end()})
            cuts.insert(cut);
    }
    std::filesystem::path cutPath = dir / "cut.quf";
    for (uint32_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        qufbuild::Image image;
        image.bytes.assign(whole.begin(), whole.begin() + cut);
        image.write(cutPath);
        Quf reader;
        int32_t opened = reader->open(cutPath.string());
        if (cut < 184) {
            EXPECT_EQ(opened, 0);
            EXPECT_TRUE(reader.messages.list.empty()) << "a short file is not a Quf file";
            continue;
        }
        if (!opened) {
            EXPECT_FALSE(reader.messages.list.empty()) << "a refused file says why";
            EXPECT_EQ(s.readableValues(cut), 0u);
            continue;
        }
        std::vector<float> values;
        if (reader->SetCurrentLogicalChannel(1))
            values = readChannelValues(*reader.file);
        else
            EXPECT_NE(reader.messages.all().find("is cut short: it ends at byte " +
                                                 std::to_string(cut) + " but "),
                      std::string::npos)
                << reader.messages.all();
        reader->close(0);
        ASSERT_LE(values.size(), s.values.size());
        EXPECT_TRUE(std::equal(values.begin(), values.end(), s.values.begin()));
        EXPECT_GE(values.size(), s.readableValues(cut));
        EXPECT_EQ(qufbuild::readFile(cutPath), image.bytes) << "reading changed the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Quf, GoldenFile, ::testing::ValuesIn(goldenScenarios()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quftest
