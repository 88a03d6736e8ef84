// Keywords: file and channel maps under their keys, the stored setup text,
// lists cut at whole entries, and the test's start time.
#include "translator_fixture.h"

#include "quv/quv_writer.h"

#include <array>

namespace quvtest {
namespace {

TEST_F(Translator, KeywordsLiveUnderTheirKeys) {
    TranslatorHandle h = openSample(1);
    struct Case {
        const char* name;
        bool file;
        const char* value;
    };
    // The flag picks the file's map or the channel's, and Operator shows that the two do not mix.
    // The setup text is reachable under two keys. Tags of the test and of a dimension appear in
    // the channel's map under their own prefixes, so the units are found under quv_dim_1 and not
    // under quv_ch.
    const Case cases[] = {
        {"Operator", true, "Ann"},  // "keyword:" stripped
        {"Operator", false, "Bob"}, // the channel's own map
        {"DF_SetupFile", true, "setup-text"},
        {"quv_file/kavro:yol_setup", true, "setup-text"},
        {"quv_file/core:description", true, "Mixed"},
        {"quv_file/quv:block_index", true, "<none>"},
        {"Gauge", false, "G1"}, // the first of two wins
        {"quv_ch/core:schema", false, "kavro:sequential"},
        {"quv_dim_1/core:units", false, "ue"},
        {"quv_test/core:test_count", false, "12"},
        {"DM_AcquisitionRate", false, "100"},
        {"quv_ch/core:units", false, "<none>"},
        {"operator", true, "<none>"}, // keys are exact
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyword(h, c.name, c.file), c.value) << c.name;
    // Size 6 leaves room for five characters and the terminator.
    EXPECT_EQ(keyword(h, "DF_SetupFile", true, 6), "setup") << "cut and terminated";
}

TEST_F(Translator, KeywordListsNameEveryKeyAndEndAtWholeEntries) {
    TranslatorHandle h = openSample(1);
    // The list name is in lower case on purpose, since list names ignore case while ordinary keys
    // do not. Entries come in handle order, so the keys are searched for without their numbers.
    std::string full = keyword(h, "dm_allfilekeywords", true, 4096);
    // Four keys: Operator, DF_SetupFile, quv_file/kavro:yol_setup, quv_file/core:description.
    for (const char* key : {"=Operator", "=DF_SetupFile", "=quv_file/kavro:yol_setup",
                            "=quv_file/core:description", "Key4="})
        EXPECT_NE(full.find(key), std::string::npos) << full;
    // Numbering has no gaps, so Key4 present and Key5 absent means exactly four entries.
    EXPECT_EQ(full.find("Key5"), std::string::npos) << full;
    EXPECT_EQ(full.rfind("Key1=", 0), 0u) << full;
    // Runs from room for the terminator alone up to the size that just holds the whole list.
    for (int32_t size = 1; size <= int32_t(full.size()) + 1; ++size) {
        std::string cut = keyword(h, "DM_ALLFileKeywords", true, size);
        ASSERT_LT(cut.size(), size_t(size));
        EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
        // A cut is at an entry's end when the full list goes on with the comma that opens the next
        // entry.
        EXPECT_TRUE(cut.empty() || cut.size() == full.size() || full[cut.size()] == ',')
            << "cut inside an entry: " << cut;
    }
    std::string channel = keyword(h, "DM_ALLChannelKeywords", false, 4096);
    EXPECT_NE(channel.find("=quv_dim_1/core:units"), std::string::npos);
    EXPECT_EQ(channel.find("=DM_HistType"), std::string::npos) << "seq has no histogram type";
}

TEST_F(Translator, StartTimesAreTakenAsUtcAndCorrectedForTheZone) {
    struct Case {
        const char* text;
        int32_t answer;
        std::array<int32_t, 6> expected;
    };
    // The offset is subtracted to reach UTC: 10:00 at -0500 becomes 15:00, and 23:30 at +0130
    // becomes 22:00. Without an offset the time stands as written. The 1969 case lies one second
    // before the Unix epoch and the 2040 case beyond the range of a signed 32-bit count of
    // seconds. A time without seconds is refused.
    const Case cases[] = {
        {"2011-10-26T10:00:00-0500", 1, {2011, 10, 26, 15, 0, 0}},
        {"2011-10-26T23:30:00+0130", 1, {2011, 10, 26, 22, 0, 0}},
        {"2000-02-29T12:00:00", 1, {2000, 2, 29, 12, 0, 0}},
        {"1969-12-31T23:59:59", 1, {1969, 12, 31, 23, 59, 59}},
        {"2040-01-01T00:00:00", 1, {2040, 1, 1, 0, 0, 0}},
        {"2011-10-26T10:00", 0, {}},
        {"yesterday", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string file = path("time.quv");
        {
            // The inner block ends the writer's life before the file is opened for reading.
            quv::Writer w(file);
            uint32_t test = w.test({{"core:start_time", c.text}, {"core:test_count", "0x1A"}});
            std::vector<quv::WriterDimension> two(2);
            w.channel("c", test, two, {{"core:schema", "kavro:sequential"}});
            ASSERT_TRUE(w.finish());
        }
        TranslatorHandle h = openFile(file);
        ASSERT_GE(h, 0);
        std::array<int32_t, 6> record{};
        EXPECT_EQ(GetTestDateTime(h, record.data()), c.answer);
        if (c.answer) {
            EXPECT_EQ(record, c.expected);
        }
        int32_t run = 0;
        // The run number does not depend on the start time, so it must be answered for the refused
        // times too. 0x1A is 16 + 10 = 26.
        EXPECT_EQ(GetCurrentRunAndPhysicalChannel(h, &run, nullptr), 1);
        EXPECT_EQ(run, 26) << "hexadecimal run number";
        // Each pass writes the same path again, so the file is closed before the next one.
        CloseDataFile(h, 0);
    }
}

} // namespace
} // namespace quvtest
