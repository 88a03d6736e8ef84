// Channel over real channels of Quf files: metadata of an unattached channel
// against an attached one, dimensions, keywords, the metadata lookup,
// TestDateTime, block transfers, bins and the histogram text.
#include <cmath>
#include <sstream>

#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "scripted_shell.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"

using namespace objects;
using vb::Variant;

namespace {

// Gives each test a file with two channels whose values show their own position: Strain holds 0 to
// 99, and Pair holds 1000 to 1199. Pair has three dimensions and so two values per scan, which
// makes 100 scans for both.
class ChannelTest : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        file = path("channels.quf");
        std::vector<float> ramp(100), pairs(200);
        for (int i = 0; i < 100; ++i)
            ramp[std::size_t(i)] = float(i);
        for (int i = 0; i < 200; ++i)
            pairs[std::size_t(i)] = float(1000 + i);
        objects_test::writeQuf(file, {{"Strain", "TIMHIS", 2, ramp}, {"Pair", "TIMHIS", 3, pairs}});
        ASSERT_TRUE(list.Init());
        list.AddFile(file);
        // The tests fetch channels by number, Strain as 1 and Pair as 2, so both must have loaded.
        ASSERT_EQ(list.Count(), 2);
    }
    std::string file;
    ChannelsCollection list;
};

// Compares three kinds of channel: one without an object, with handle -1 or 0, one attached to an
// object of the wrong kind, and a real one from the file. Having no object gives a member's
// default, while a failed read can give something else.
TEST_F(ChannelTest, UnattachedChannelAnswersDefaultsAttachedOneItsObject) {
    Channel loose; // handle -1: no Kelo call at all
    Channel zero;
    zero.setHandle(0);
    Channel wrongObject; // attached to an object that is no channel: reads fail
    // The object must exist as long as wrongObject is read, so it is deleted at the end of the
    // test.
    keloObject thing;
    ASSERT_TRUE(thing.Create("TestThing"));
    wrongObject.setHandle(thing.Handle());
    auto strain = list.Item(1);

    // The two columns are the answer without an object and the answer after a failed read. The
    // counts and scales differ, for example 1 against 0 for RunNum, while the texts and XLower are
    // the same in both.
    struct Case {
        const char* member;
        Variant unattached;
        Variant failedRead;
    } cases[] = {
        {"RunNum", 1, 0},         {"channum", 1, 0},         {"FileSize", 1, 0},
        {"SampleBits", 1, 0},     {"PhysicalChanNum", 1, 0}, {"NumDims", 2, 0},
        {"Element", 2, 0},        {"SampleRate", 1.0, 0.0},  {"SampleInc", 1.0, 0.0},
        {"chanScale", 1.0, 0.0},  {"chanOffset", 1.0, 0.0},  {"TestTitle", "N/A", "N/A"},
        {"ChanName", "NA", "NA"}, {"FilePath", "", ""},      {"XLower", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loose.property(c.member), c.unattached) << c.member;
        EXPECT_EQ(zero.property(c.member), c.unattached) << c.member;
        EXPECT_EQ(wrongObject.property(c.member), c.failedRead) << c.member;
    }
    EXPECT_EQ(loose.Handle(), -1);
    EXPECT_EQ(strain->property("ChanName"), Variant("Strain"));
    EXPECT_EQ(strain->property("ChanType"), Variant("SEQUENTIAL"));
    EXPECT_EQ(strain->property("NumDims"), Variant(2));
    EXPECT_EQ(strain->property("NumPoints"), Variant(100));
    EXPECT_EQ(strain->property("FilePath"), Variant(file));
    // FilePath gives the whole path, filename just its last part.
    EXPECT_EQ(strain->property("filename"), Variant("channels.quf"));
    EXPECT_EQ(list.Item(2)->property("NumDims"), Variant(3));

    strain->setProperty("ChanName", "");
    EXPECT_EQ(strain->property("ChanName"), Variant("NA")) << "empty text reads as the default";
    // The text is converted on the way in, so the property reads back as a number.
    strain->setProperty("SampleRate", "250");
    EXPECT_EQ(strain->property("SampleRate"), Variant(250.0));
    EXPECT_THROW(strain->setProperty("NumChans", 3), vb::Error) << "read-only";
    EXPECT_THROW(strain->property("NoSuchMember"), vb::Error);
    thing.Delete();
}

TEST_F(ChannelTest, DimensionsKeywordsAndTheMetadataLookup) {
    auto c = list.Item(1);
    // Dimensions are counted from 1 here, and an element of -1 goes with properties that are not
    // indexed. The values set now are looked up again through MetaDataValue below.
    c->setDimensionProperty("Units", 2, -1, "ue");
    c->setDimensionProperty("Labels", 1, -1, "Time");
    c->setDimensionProperty("Units", 1, -1, "s");
    EXPECT_EQ(c->dimensionProperty("Units", 2), Variant("ue"));
    EXPECT_EQ(c->dimensionProperty("Labels", 1), Variant("Time"));
    // The channel has dimensions 1 and 2. Outside them a write is dropped without an error and a
    // read gives the default.
    for (int32_t outside : {0, 3, -1}) {
        c->setDimensionProperty("Units", outside, -1, "zz");
        EXPECT_EQ(c->dimensionProperty("Units", outside), Variant("NA")) << outside;
    }
    // Setting one of the two limits is enough for dimension 2, and dimension 1 must not be
    // affected.
    c->setDimensionProperty("UserMax", 2, -1, 5.0);
    EXPECT_TRUE(c->UserMaxMin(2));
    EXPECT_FALSE(c->UserMaxMin(1));

    // Only keywords count: the kernel's own "ObjectType" is none.
    const int32_t before = c->NumKeywords();
    for (int32_t i = 1; i <= before; ++i)
        EXPECT_NE(c->KeywordName(i), "ObjectType");
    for (int32_t i = 1; i <= c->NumFileKeywords(); ++i)
        EXPECT_NE(c->FileKeywordName(i), "ObjectType");
    c->setKeyword("Gauge", "G7");
    EXPECT_EQ(c->Keyword("Gauge"), "G7");
    EXPECT_EQ(c->Keyword("Absent"), "NA");
    ASSERT_EQ(c->NumKeywords(), before + 1);
    // A new keyword goes to the end, and names are counted from 1.
    EXPECT_EQ(c->KeywordName(c->NumKeywords()), "Gauge");
    EXPECT_EQ(c->KeywordName(c->NumKeywords() + 1), "NA");
    EXPECT_EQ(c->FileKeywordName(c->NumFileKeywords() + 1), "NA");

    // The number after "Dim" counts from 0, unlike dimensionProperty: "Dim 1" reads the units of
    // dimension 2. A missing or unreadable number, or "dim" in lower case, gives an empty text.
    // Names that have no dimension ignore the number, so "Gauge Dim 7" still finds G7. Halves
    // round to the even number: 0.5 becomes 0 and gives "s", while 1.5 becomes 2, which is past
    // the last dimension, and gives "NA".
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"ChanName", "Strain"},
        {"AxisUnits Dim 1", "ue"},
        {"AxisLabel Dim 0", "Time"},
        {"AxisUnits Dim", ""},
        {"AxisUnits dim 1", ""},
        {"AxisUnits Dim x", ""},
        {"a b c d", ""},
        {"", ""},
        {"Gauge", "G7"},
        {"Nothing", "NA"},
        {"Gauge Dim 7", "G7"},
        {"ChanName Dim -1", "Strain"},
        {"AxisUnits Dim 0.5", "s"},
        {"AxisUnits Dim 1.5", "NA"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c->MetaDataValue(k.key), k.value) << k.key;

    // A prefix before "!_!" chooses the family. For the two keyword families the name does not
    // matter, since keywords are texts; for properties the type depends on the name.
    EXPECT_EQ(c->MetaDataType("FILEKEY!_!Anything"), "STRING");
    EXPECT_EQ(c->MetaDataType("CHANKEY!_!Anything"), "STRING");
    EXPECT_EQ(c->MetaDataType("CHANPROP!_!SampleRate"), "DOUBLE");
    EXPECT_EQ(c->MetaDataType("DIMPROP!_!AxisUnits"), "STRING");
    EXPECT_EQ(c->MetaDataType("NumPoints"), "LONG");
    EXPECT_EQ(c->MetaDataType("chanprop!_!SampleRate"), "") << "families compare exactly";

    // A channel made for writing has no input data file.
    ChannelsCollection made;
    ASSERT_TRUE(made.Init());
    made.AddNew("TIMHIS", 2);
    ASSERT_EQ(made.Count(), 1);
    EXPECT_EQ(made.Item(1)->NumFileKeywords(), 0);
    EXPECT_EQ(made.Item(1)->NumKeywords(), 0) << "a channel without keywords has none";
    // Without an input file the name is empty, whereas asking past the last keyword of a real file
    // gave "NA" above.
    EXPECT_EQ(made.Item(1)->FileKeywordName(1), "");
    EXPECT_EQ(made.Item(1)->FileKeyword("x"), "NA");
}

// The date and the time are stored as two texts and joined into one value. Each part is checked on
// its own, so swapped fields would show.
TEST_F(ChannelTest, TestDateTimeFromDateAndTimeTexts) {
    auto c = list.Item(1);
    c->setProperty("TestDate", "2011-10-27");
    c->setProperty("TestTime", "13:05:09");
    vb::DateParts p = vb::dateParts(c->TestDateTime());
    EXPECT_EQ(p.year, 2011);
    EXPECT_EQ(p.month, 10);
    EXPECT_EQ(p.day, 27);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 5);
    EXPECT_EQ(p.second, 9);

    // "NA" is the default text of a missing value: the date then falls back to today and the time
    // to midnight.
    c->setProperty("TestDate", "NA");
    c->setProperty("TestTime", "NA");
    EXPECT_EQ(c->TestDateTime().value, vb::Today().value) << "today at midnight";
    c->setProperty("TestTime", "06:00:00");
    // Times are fractions of a day, so 06:00 adds 6 / 24 = 0.25.
    EXPECT_EQ(c->TestDateTime().value, vb::Today().value + 0.25);
    c->setProperty("TestDate", "2011-10");
    EXPECT_THROW(c->TestDateTime(), vb::Error) << "fewer than three parts";
}

// Covers which arrays a block read accepts: one dimension, the right element type, an element 0
// and enough room from there on. Anything else must raise and not write past the end of the array.
TEST_F(ChannelTest, BlockTransfersCheckTheArrayBeforeTheCall) {
    auto strain = list.Item(1), pair = list.Item(2);
    // The bounds are -5 to 100, so elements 0 to 99 take the data and the rest must keep their
    // zeros.
    vb::Array shifted = vb::Array::vector(vb::VarType::Single, -5, 100);
    ASSERT_TRUE(strain->SetPosition(0));
    EXPECT_EQ(strain->GetScaledBuffer(shifted, 100), 100);
    EXPECT_EQ(shifted.get(0), Variant(0.0f)) << "filled from element 0";
    EXPECT_EQ(shifted.get(99), Variant(99.0f));
    EXPECT_EQ(shifted.get(-5), Variant(0.0f)) << "below element 0 untouched";

    vb::Array fromOne = vb::Array::vector(vb::VarType::Single, 1, 100);
    ASSERT_TRUE(strain->SetPosition(0));
    EXPECT_THROW(strain->GetScaledBuffer(fromOne, 10), vb::Error) << "no element 0";
    vb::Array twoDims(vb::VarType::Single, {{0, 9}, {0, 1}});
    EXPECT_THROW(strain->GetScaledBuffer(twoDims, 5), vb::Error);
    // The room would be enough here, so it must be the element type that is refused.
    vb::Array wrongType = vb::Array::vector(vb::VarType::Double, 0, 99);
    EXPECT_THROW(strain->GetScaledBuffer(wrongType, 5), vb::Error);

    // Three dimensions: two values per scan, so 100 scans need 200 elements.
    vb::Array half = vb::Array::vector(vb::VarType::Single, 0, 149);
    ASSERT_TRUE(pair->SetPosition(0));
    EXPECT_THROW(pair->GetScaledBuffer(half, 100), vb::Error) << "too short: refused, not overrun";
    vb::Array full = vb::Array::vector(vb::VarType::Single, 0, 199);
    // The position is not set again after the refused call, so a full read of 100 scans also shows
    // that the refusal did not move it.
    EXPECT_EQ(pair->GetScaledBuffer(full, 100), 100);
    EXPECT_EQ(full.get(199), Variant(1199.0f));

    vb::Array doubles = vb::Array::vector(vb::VarType::Double, 0, 9);
    // Starting at 90, ten values reach exactly to the last one, 99.
    ASSERT_TRUE(strain->SetPosition(90));
    EXPECT_EQ(strain->GetDoubleBuffer(doubles, 10), 10);
    EXPECT_EQ(doubles.get(9), Variant(99.0));
    // The channel has 100 points, so a position of 5000 must be refused.
    EXPECT_FALSE(strain->SetPosition(5000));
}

// Writes 30 values as two bursts, closes the file and reads it back through a second collection.
// The header comes first, and each burst is announced before its data.
TEST_F(ChannelTest, WrittenChannelReadsBackWithBursts) {
    ChannelsCollection out;
    ASSERT_TRUE(out.Init());
    out.AddNew("BRSHIS", 2);
    auto c = out.Item(1);
    c->setProperty("ChanName", "Bursty");
    c->setProperty("SampleRate", 10.0);
    std::string written = path("written.quf");
    // The refused mode must leave the channel usable, since the same path is opened properly in
    // the next line.
    EXPECT_EQ(c->NewWriteHeader(written, 2), 0) << "an unknown mode writes nothing";
    ASSERT_EQ(c->NewWriteHeader(written, whWrite), 1);
    vb::Array block = vb::Array::vector(vb::VarType::Single, 0, 29);
    for (int i = 0; i < 30; ++i)
        block.set(i, float(i) * 0.5f);
    ASSERT_NE(c->AddBurst(100.0, 20, 2), 0);
    // The block holds 30 values but 20 are sent, which is the length announced for this burst.
    EXPECT_EQ(c->PutScaledBuffer(block, 20), 20);
    ASSERT_NE(c->AddBurst(500.0, 10, 0), 0);
    // Continues the ramp where the first burst stopped, with values from 10.0 to 14.5.
    vb::Array rest = vb::Array::vector(vb::VarType::Single, 0, 9);
    for (int i = 0; i < 10; ++i)
        rest.set(i, float(20 + i) * 0.5f);
    EXPECT_EQ(c->PutScaledBuffer(rest, 10), 10);
    // The writing side is finished before the file is opened for reading, so that everything has
    // reached it.
    out.Delete();
    ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);

    ChannelsCollection back;
    ASSERT_TRUE(back.Init());
    back.AddFile(written);
    ASSERT_EQ(back.Count(), 1);
    auto b = back.Item(1);
    EXPECT_EQ(b->property("ChanName"), Variant("Bursty"));
    EXPECT_EQ(b->NumBursts(), 2);
    // Quf keeps burst starts on the sample grid of a float interval.
    EXPECT_NEAR(b->BurstBase(2), 500.0, 1e-4) << "burst 2 is element 1";
    EXPECT_EQ(b->BurstPoints(1), 20);
    EXPECT_EQ(b->BurstPreTriggerLength(1), 2);
    EXPECT_EQ(b->BurstPoints(3), 0) << "beyond the bursts: 0";
    vb::Array all = vb::Array::vector(vb::VarType::Single, 0, 29);
    ASSERT_TRUE(b->SetPosition(0));
    EXPECT_EQ(b->GetScaledBuffer(all, 30), 30);
    // Element 25 is the sixth value of the second burst, 25 * 0.5 = 12.5. The read runs across the
    // border between the bursts as if the data were one piece.
    EXPECT_EQ(all.get(25), Variant(12.5f));
}

// A rainflow file: a two-dimensional histogram with its residue.
class HistogramTest : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        file = path("rainflow.quf");
        // The channel is made through the kernel's own calls, so the file does not depend on the
        // Channel methods under test.
        KeloHandle c = keloChannelCreate(root(), "RANFLW", 3);
        keloObjectSetCString(c, "ChanName", nullptr, -1, "Rainflow");
        for (int d = 0; d < 2; ++d) {
            KeloHandle dim = modKELOapi::GetPropObject(c, "Dimensions", "", d, 0);
            keloObjectSetLong(dim, "NumBins", nullptr, -1, 3);
            // Three bins have five pairs of limits. Elements 1 to 3 cover 0 to 30 in steps of 10,
            // element 0 covers -10 to 0 below them and element 4 covers 30 to 40 above.
            for (int b = 0; b <= 4; ++b) {
                keloObjectSetDouble(dim, "LowerBinLimits", nullptr, b, 10.0 * (b - 1));
                keloObjectSetDouble(dim, "UpperBinLimits", nullptr, b, 10.0 * b);
            }
        }
        // The bin limits are set before the header is written, and the counts and the residue
        // follow it.
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
        // Cells are given by bin numbers counted from 1, and three of the nine are filled. Their
        // counts add up to 7.5.
        int32_t bins[][2] = {{1, 1}, {2, 3}, {3, 2}};
        double counts[] = {4, 2.5, 1};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(keloChannelSetBinValue(c, counts[i], bins[i], 2), 1);
        const float residue[] = {0, 10, 1, 9};
        ASSERT_EQ(keloChannelSetDataFloat(c, 4, residue), 4);
        keloObjectDelete(c);
        ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
        ASSERT_TRUE(list.Init());
        list.AddFile(file);
        ASSERT_EQ(list.Count(), 1);
    }
    std::string file;
    ChannelsCollection list;
};

TEST_F(HistogramTest, BinsAndResidue) {
    auto c = list.Item(1);
    EXPECT_EQ(c->property("ChanType"), Variant("HISTANDSEQ"));
    EXPECT_EQ(c->NumBins(1), 3);
    // Element 0 is the range below the first bin, so its lower limit is 10 * (0 - 1) = -10.
    EXPECT_EQ(c->dimensionProperty("LowerBinLimit", 1, 0), Variant(-10.0)) << "element 0";
    EXPECT_EQ(c->dimensionProperty("UpperBinLimit", 2, 3), Variant(30.0));

    vb::Array index = vb::Array::vector(vb::VarType::Long, 0, 1);
    double value = 0, total = 0;
    int found = 0;
    // Each call moves on to the next filled cell. The limit of 10 ends the loop even if the method
    // keeps returning true, so a fault shows as a wrong count and not as a hang.
    while (c->GetNextBinValue(value, index, 2) && found < 10) {
        total += value;
        ++found;
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(total, 7.5);
    // The index array has two elements, so a size of 3 would write past its end.
    EXPECT_THROW(c->GetNextBinValue(value, index, 3), vb::Error) << "array shorter than size";
    EXPECT_THROW(c->GetNextBinValue(value, index, 8), vb::Error) << "more than 7 indices";

    // One value per scan on a histogram-and-sequence channel.
    vb::Array residue = vb::Array::vector(vb::VarType::Single, 0, 3);
    ASSERT_TRUE(c->SetPosition(0));
    EXPECT_EQ(c->GetScaledBuffer(residue, 4), 4);
    EXPECT_EQ(residue.get(1), Variant(10.0f));
}

TEST_F(HistogramTest, HistogramText) {
    auto c = list.Item(1);
    // A sequential channel has no histogram text.
    ChannelsCollection seq;
    ASSERT_TRUE(seq.Init());
    seq.AddNew("TIMHIS", 2);
    EXPECT_EQ(seq.Item(1)->HistogramString(), "");

    // A handle of 0 means the kernel offers no compression object. The rest of the test needs one,
    // so it is skipped and not failed.
    if (c->HistogramCompression()->Handle() == 0)
        GTEST_SKIP() << "the kernel's channel has no \"HistogramCompression\" object yet";
    // The mode is set before the text is made, because the table is built by that call.
    c->setHistogramReadMode("ALL_CYCLES");
    std::string text = c->HistogramString();
    EXPECT_FALSE(text.empty());
    // Making the text must not open a dialog, which would stop a script that runs unattended.
    EXPECT_EQ(objects_test::scriptedShell().dialogsShown, 0) << "NumDims 3 without Prompt2DSplit";
    EXPECT_EQ(c->HistogramDisplayDims(), 2);
    // MaxCounts is the highest cell of the table just made: the stored 4, or
    // more where a cycle the residue closes lands on that cell.
    double highest = 0;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // the column headings
    // Recomputes the highest cell from the text itself. Headings are taken off first, because
    // std::stod throws on a cell that does not begin with a number.
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string cell;
        std::getline(cells, cell, '\t'); // the row heading
        while (std::getline(cells, cell, '\t'))
            highest = std::max(highest, std::stod(cell));
    }
    EXPECT_EQ(c->MaxCounts(), highest);
    EXPECT_GE(c->MaxCounts(), 4.0);
}

} // namespace
