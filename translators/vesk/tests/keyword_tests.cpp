// Keywords: the chains, the list names, the computed keys and the stored
// setup text.
#include "quf_builder.h"
#include "test_support.h"

#include <cstring>

namespace quftest {
namespace {

using namespace qufbuild;

class Keywords : public ::testing::Test {
  protected:
    std::string file(const Image& image) {
        // The running number gives a second image in the same test its own name; otherwise it
        // would overwrite a file that an earlier Quf still has open.
        std::filesystem::path path = dir / ("k" + std::to_string(++files) + ".quf");
        image.write(path);
        return path.string();
    }
    std::string keyword(Quf& q, const char* key, int32_t size = 256) {
        std::vector<char> buffer(size_t(size) + 8, '#');
        if (!q->GetKeyWord(key, buffer.data(), size))
            return "<none>";
        return buffer.data();
    }
    std::string general(Quf& q, const char* key, int32_t size = 256) {
        std::vector<char> buffer(size_t(size) + 8, '#');
        if (!q->GetKeyWordGeneral(key, buffer.data(), size))
            return "<none>";
        return buffer.data();
    }
    TempDir dir;
    int files = 0;
};

TEST_F(Keywords, RewritingAKeyLeavesOneLiveRecord) {
    std::filesystem::path path = dir / "units.quf";
    {
        Quf w;
        ASSERT_EQ(w->create(path.string()), 1);
        w->AddLogicalChannel();
        w->PutChannelType(1);
        ASSERT_EQ(w->PutKeyWord("Units", "m"), 1);
        ASSERT_EQ(w->PutKeyWord("units", "mm"), 1);
        w->close(0);
    }
    // The first keyword record starts at 480, after the 184-byte file header and the 296-byte
    // channel list record. "Units" and "m" make it 64 + 5 + 1 = 70 bytes long, so the newer record
    // starts at 550, and its 64 + 5 + 2 = 71 bytes end at 621.
    Bytes bytes = readFile(path);
    // The channel list record points at the newer record only; it is the whole
    // chain. The older one stays in the file, unreachable.
    EXPECT_EQ(getU32(bytes, 184 + 112), 550u);
    Bytes live(bytes.begin() + 550, bytes.begin() + 621);
    EXPECT_EQ(live, keywordRecord(550, 0, 0, 8, 1, 7, "units", "mm"));
    EXPECT_EQ(std::string(bytes.begin() + 480 + 64, bytes.begin() + 480 + 70), "Unitsm");
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    // A key is found whatever its case. The list shows the spelling of the newer record, followed
    // by a computed key that has no record in the file.
    EXPECT_EQ(keyword(r, "UNITS"), "mm");
    EXPECT_EQ(keyword(r, "DM_ALLChannelKeywords"), "Key1=units, Key2=DM_DataType");
}

TEST_F(Keywords, ChannelListsNameTheComputedKeysToo) {
    SingleChannel sequential;
    sequential.list.mode = sequential.header.mode = 7;
    sequential.header.dims = {Dim{}, Dim{}};
    // With two dimensions and no data records this is 480 + 104 + 2 * 92 = 768. The dimensions
    // must be set before the call because they move the result. Key "A" with value "x" takes 66
    // bytes, so the second record lies at 834.
    uint32_t at = sequential.end();
    sequential.list.firstKeyword = at;
    sequential.extra = {{at, keywordRecord(at, at + 66, 0, 8, 1, 7, "A", "x")},
                        {at + 66, keywordRecord(at + 66, 0, at, 8, 1, 7, "B", "y")}};
    Quf q;
    ASSERT_EQ(q->open(file(sequential.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(keyword(q, "dm_allchannelkeywords"), "Key1=A, Key2=B, Key3=DM_DataType");
    EXPECT_EQ(keyword(q, "b"), "y");
    EXPECT_EQ(keyword(q, "C"), "<none>");
    EXPECT_EQ(keyword(q, "DM_DataType"), "32 bit float");

    // No keyword is stored in this file, so the list consists of computed keys alone. Mode 8 puts
    // DM_HistType ahead of DM_DataType; the mode 7 channel above lists no such key.
    SingleChannel histogram;
    histogram.list.mode = histogram.header.mode = 8;
    histogram.header.dims = {Dim{3, 0, 1.0f}, Dim{}};
    Quf h;
    ASSERT_EQ(h->open(file(histogram.build())), 1);
    ASSERT_EQ(h->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(keyword(h, "DM_ALLCHANNELKEYWORDS"), "Key1=DM_HistType, Key2=DM_DataType");
}

TEST_F(Keywords, ListsEndAtAWholeEntry) {
    SingleChannel c;
    c.list.mode = c.header.mode = 7;
    c.header.dims = {Dim{}, Dim{}};
    uint32_t at = c.end();
    c.list.firstKeyword = at;
    const char* keys[] = {"Alpha", "Be", "Gamma1"};
    // The steps are record lengths, 64 bytes plus key and value: 70 for "Alpha" with "v" and 67
    // for "Be" with "v". Changing a key means changing these offsets, or the records would overlap
    // or leave a gap.
    uint32_t positions[3] = {at, at + 70, at + 70 + 67};
    for (int i = 0; i < 3; ++i)
        c.extra.push_back(
            {positions[i], keywordRecord(positions[i], i < 2 ? positions[i + 1] : 0,
                                         i > 0 ? positions[i - 1] : 0, 8, 1, 7, keys[i], "v")});
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    const std::string full = "Key1=Alpha, Key2=Be, Key3=Gamma1, Key4=DM_DataType";
    ASSERT_EQ(keyword(q, "DM_ALLChannelKeywords"), full);
    // The full list has 50 characters, so 51 is the smallest size that can hold it with its NUL.
    // The loop runs from 1 to 52 to cover both sides of that limit.
    for (int32_t size = 1; size <= int32_t(full.size()) + 2; ++size) {
        std::vector<char> buffer(size_t(size) + 8, '#');
        ASSERT_EQ(q->GetKeyWord("DM_ALLChannelKeywords", buffer.data(), size), 1);
        std::string cut = buffer.data();
        EXPECT_LT(cut.size(), size_t(size));
        EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << cut;
        // A cut is whole if the full text continues with a comma. "Key1=Alpha" passes because
        // full[10] is ','; "Key1=Alpha, Ke" would fail because full[14] is 'y'.
        bool atEntry = cut.size() == full.size() || full[cut.size()] == ',';
        EXPECT_TRUE(cut.empty() || atEntry) << "cut inside an entry: " << cut;
        EXPECT_EQ(buffer[size_t(size)], '#') << "nothing written past the size";
    }
}

TEST_F(Keywords, HistogramTypeFollowsTheDataMode) {
    // With three dimensions, flag value 2 decides between the mean and the from/to names. With two
    // dimensions the answer is range only even when the flag is set, as the mode 5 row shows. Mode
    // 7 is no histogram, yet the key answers "N/A" instead of failing.
    struct Case {
        uint16_t mode;
        int dims;
        uint32_t flags;
        const char* type;
    } cases[] = {
        {4, 2, 0, "RF_RangeOnly"},  {4, 3, 2, "RF_ToFrom"},    {104, 3, 0, "RF_RangeMean"},
        {5, 2, 2, "PVM_RangeOnly"}, {105, 3, 2, "PVM_ToFrom"}, {6, 2, 0, "TAL"},
        {106, 2, 0, "TAL"},         {8, 2, 0, "Other"},        {7, 2, 0, "N/A"},
    };
    for (const Case& k : cases) {
        SingleChannel c;
        c.list.mode = c.header.mode = k.mode;
        c.header.dims.assign(size_t(k.dims), Dim{2, 0, 1.0f});
        // This record holds no values and is there for its flags: the channel header's flags stay
        // 0, so the from/to answers have to come from the record.
        DataRecord r;
        r.mode = k.mode;
        r.flags = k.flags;
        c.records = {r};
        Quf q;
        ASSERT_EQ(q->open(file(c.build())), 1);
        ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
        EXPECT_EQ(keyword(q, "DM_HistType"), k.type) << k.mode;
    }
}

TEST_F(Keywords, PuttingTheHistogramTypeSetsTheMode) {
    std::filesystem::path path = dir / "type.quf";
    Quf w;
    ASSERT_EQ(w->create(path.string()), 1);
    w->AddLogicalChannel();
    w->PutChannelType(2);
    w->PutNoOfDimensions(3);
    w->PutBinsInDimension(1, 2);
    w->PutBinsInDimension(2, 2);
    int32_t bins[] = {1, 1};
    // Storing a value first gives the file a data record, whose flags are checked at the end after
    // the type has changed.
    ASSERT_EQ(w->PutBinValue(3.0f, bins, 2), 1);
    EXPECT_EQ(w->PutKeyWord("DM_HistType", "Other"), 1);
    EXPECT_EQ(keyword(w, "DM_HistType"), "Other");
    EXPECT_EQ(w->PutKeyWord("DM_HistType", "XYZ"), 0);
    ASSERT_EQ(w->PutKeyWord("DM_HistType", "pvm_tofrom"), 1);
    EXPECT_EQ(keyword(w, "DM_HistType"), "PVM_ToFrom");
    w->close(0);
    Bytes bytes = readFile(path);
    // The type is the 16-bit word at offset 52 and the mode the one at 54, so one little-endian
    // 32-bit read returns the mode in its upper half.
    EXPECT_EQ(getU32(bytes, 184 + 52), 0x00050002u) << "type 2, mode 5 in the channel list";
    uint32_t firstData = getU32(bytes, 184 + 108);
    EXPECT_EQ(getU32(bytes, firstData + 72), 2u) << "the counts are From/To pairs";
}

TEST_F(Keywords, RunPhysicalChannelAndDataType) {
    std::filesystem::path path = dir / "run.quf";
    Quf w;
    ASSERT_EQ(w->create(path.string()), 1);
    w->AddLogicalChannel();
    w->PutChannelType(1);
    w->PutNoOfDimensions(2);
    w->PutChannelBits(784);
    ASSERT_EQ(w->PutCurrentRunAndPhysicalChannel(3, 17), 1);
    int32_t run = 0, physical = 0;
    ASSERT_EQ(w->GetCurrentRunAndPhysicalChannel(&run, &physical), 1);
    EXPECT_EQ(run, 3);
    EXPECT_EQ(physical, 17);
    EXPECT_EQ(keyword(w, "DM_PhysicalChan"), "17");
    EXPECT_EQ(keyword(w, "DM_DataType"), "16 bit integer");
}

TEST_F(Keywords, ExtremesPerDimensionOfATensorChannel) {
    std::filesystem::path path = dir / "tensor.quf";
    {
        Quf w;
        ASSERT_EQ(w->create(path.string()), 1);
        w->AddLogicalChannel();
        w->PutChannelType(1);
        w->PutNoOfDimensions(3);
        w->PutNumberOfPoints(3);
        // Three dimensions mean two values per point, so these are the points (1, -5), (2, 8.5)
        // and (-3, 0.25). Dimension 2 covers 1, 2, -3 and dimension 3 covers -5, 8.5, 0.25, which
        // gives the extremes expected below.
        float points[] = {1, -5, 2, 8.5f, -3, 0.25f};
        ASSERT_EQ(w->Put4ByteScaledBuffer(points, 3), 3);
        w->close(0);
    }
    Bytes before = readFile(path);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(keyword(r, "DM_MaxValue.Dim3"), "8.5");
    EXPECT_EQ(keyword(r, "dm_minvalue.dim2"), "-3");
    EXPECT_EQ(keyword(r, "DM_MinValue.Dim3"), "-5");
    r->close(0);
    EXPECT_EQ(readFile(path), before) << "evaluating while reading changed the file";
}

TEST_F(Keywords, FileKeywordListAndMissingKeys) {
    Quf w;
    ASSERT_EQ(w->create((dir / "f.quf").string()), 1);
    // An empty list is a successful answer with empty text, not a missing key. Unlike the channel
    // list, the file list gets no computed keys appended.
    EXPECT_EQ(general(w, "dm_allfilekeywords"), "");
    ASSERT_EQ(w->PutKeyWordGeneral("PreferredPlot", "1"), 1);
    ASSERT_EQ(w->PutKeyWordGeneral("Mine", "2"), 1);
    EXPECT_EQ(general(w, "DM_ALLFileKeywords"), "Key1=PreferredPlot, Key2=Mine");
    EXPECT_EQ(general(w, "MINE"), "2");
    EXPECT_EQ(general(w, "Other"), "<none>");
    EXPECT_EQ(general(w, "Bad.Key"), "<none>");
    EXPECT_TRUE(w.messages.contains("EvalDMToken\n\nInvalid Keyword Bad.Key"));
}

class SetupText : public Keywords {
  protected:
    std::string fileWithSetup(const std::string& setup) {
        SingleChannel c;
        c.list.mode = c.header.mode = 7;
        c.header.dims = {Dim{}, Dim{}};
        // The one file keyword goes where the channel ends. It has type 7 and logical channel 0,
        // whereas the channel keywords above use type 8 and channel 1.
        c.firstFileKeyword = c.end();
        c.extra = {{c.end(), keywordRecord(c.end(), 0, 0, 7, 0, 0, "DF_SetupFile", setup)}};
        return file(c.build());
    }
};

TEST_F(SetupText, EntriesOfTheStoredSetupAreRead) {
    std::string path = fileWithSetup("[IdenInfo]\r\nOperator=Jane\r\nTitle=Bench 4\r\n"
                                     "NumCommLines=2\r\nCommLine_1=first\r\nCommLine_2=second\r\n");
    Bytes before = readFile(path);
    Quf q;
    ASSERT_EQ(q->open(path), 1);
    EXPECT_EQ(general(q, "DF_SetupFile\\IdenInfo\\Title"), "Bench 4");
    EXPECT_EQ(general(q, "df_setupfile\\IDENINFO\\Operator"), "Jane");
    EXPECT_EQ(general(q, "DF_SetupFile\\IdenInfo\\Missing"), "<none>");
    EXPECT_EQ(general(q, "DF_SetupFile\\NoEntry"), "<none>");
    // The comment lines are joined with CR LF between them and none after the last.
    EXPECT_EQ(general(q, "DM_Comments"), "first\r\nsecond");
    EXPECT_EQ(general(q, "DM_TestTitle"), "Bench 4");
    EXPECT_EQ(general(q, "DM_Operator"), "Jane");
    q->close(0);
    EXPECT_EQ(readFile(path), before) << "the derived keywords stay in memory";
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

TEST_F(SetupText, WithoutSetupTheOperatorIsRememberedAsNotAvailable) {
    SingleChannel c;
    c.header.dims = {Dim{}, Dim{}};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    EXPECT_EQ(general(q, "DF_SetupFile\\IdenInfo\\Title"), "<none>");
    EXPECT_TRUE(q.messages.contains("clsExtractYOLFile\n\nclsFindKeyword failed (probably "
                                    "keyword not there)"));
    // The lookup above left its message in the list; without clearing it, the check for silence
    // below would fail.
    q.messages.list.clear();
    EXPECT_EQ(general(q, "DM_TestTitle"), "<none>");
    EXPECT_TRUE(q.messages.list.empty()) << "a file without setup text is no error";
    EXPECT_EQ(general(q, "DM_Operator"), "N/A") << "remembered, not searched again";
}

} // namespace
} // namespace quftest
