// MatlabTranslator through its exports over the real keloapi and kernel:
// files written by scipy read back as channels, our writer gives the bytes
// scipy gives, broken files refused with a reason on the caller, the table of
// open files, and a channel saved as MAT added back with AddFile.
#include "datamode.h"
#include "kernel_round_trip.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace matlab_test {
namespace {

// Helpers that go through the exports with root as the caller, so that messages reported during an
// open arrive where the tests look for them.
class MatlabExports : public ScratchTest {
  protected:
    // The result is not checked here, because several tests expect -1 for a refused file.
    static TranslatorHandle open(const std::string& p) {
        return OpenDataFile(root, p.c_str(), int32_t(p.size()), 0);
    }
    // Takes the getter as a parameter, so it serves whichever export fills a buffer with this
    // signature and answers 1.
    static std::string text(TranslatorHandle h, int32_t (*get)(TranslatorHandle, char*, int32_t)) {
        char buffer[256] = {};
        EXPECT_EQ(get(h, buffer, sizeof buffer), 1);
        return buffer;
    }
    static std::vector<float> readAll(TranslatorHandle h) {
        int32_t points = GetNumberOfPoints(h);
        // Three values more than the channel has are asked for, so that a read past its end would
        // show in the size of the result.
        std::vector<float> values(size_t(points) + 3);
        // Reading advances the channel's position; going back to 0 makes the result independent of
        // earlier reads.
        EXPECT_EQ(PositionPointInChannel(h, 0, 0), 1);
        int32_t got = Get4ByteScaledBuffer(h, values.data(), int32_t(values.size()));
        // A negative result must not turn into a huge size_t.
        values.resize(size_t(std::max(got, 0)));
        return values;
    }
};

// Compares names, lengths, fixed attributes and values channel by channel, for files with matrices
// read by column and by row.
TEST_F(MatlabExports, ReadsMatricesOfAnIndependentWriter) {
    struct Channel {
        const char* name;
        int32_t points;
        // A plain function pointer is enough, since the lambdas in the tables capture nothing.
        float (*value)(int32_t i);
    };
    // The entries follow the order of the matrices in the file. The first and the last share a
    // name and stay two channels, which is why the loop selects them by number.
    const Channel mixed[] = {
        {"Load_Row1", 500, [](int32_t i) { return float(i * 0.5 - 100.0); }},
        {"M_Column1", 500, [](int32_t i) { return element(i, 0); }},
        {"M_Column2", 500, [](int32_t i) { return element(i, 1); }},
        {"M_Column3", 500, [](int32_t i) { return element(i, 2); }},
        // A square matrix is read by columns; the 0 x 0 matrix after it adds nothing.
        {"Sq_Column1", 4, [](int32_t i) { return element(i, 0); }},
        {"Sq_Column2", 4, [](int32_t i) { return element(i, 1); }},
        {"Sq_Column3", 4, [](int32_t i) { return element(i, 2); }},
        {"Sq_Column4", 4, [](int32_t i) { return element(i, 3); }},
        // A row vector whose name already says so keeps it.
        {"Load_Row1", 10, [](int32_t i) { return element(0, i); }},
    };
    // Here M has 3 rows and 500 columns, so the row index is fixed and the values of a channel lie
    // 24 bytes apart in the file.
    const Channel rows[] = {
        {"M_Row1", 500, [](int32_t i) { return element(0, i); }},
        {"M_Row2", 500, [](int32_t i) { return element(1, i); }},
        {"M_Row3", 500, [](int32_t i) { return element(2, i); }},
    };
    struct File {
        const char* name;
        const Channel* channels;
        int32_t count;
    } files[] = {{"mixed.mat", mixed, 9}, {"rows.mat", rows, 3}};
    for (const File& file : files) {
        std::string p = referenceFile(file.name);
        // The probe must accept the file before it has been opened.
        EXPECT_EQ(IsThisFileThisType(root, p.c_str(), int32_t(p.size())), 1);
        TranslatorHandle h = open(p);
        ASSERT_GE(h, 0) << file.name;
        ASSERT_EQ(GetNumberOfChannels(h), file.count) << file.name;
        for (int32_t c = 0; c < file.count; ++c) {
            const Channel& expected = file.channels[c];
            // Channels are numbered from 1 and the table from 0.
            ASSERT_EQ(SetCurrentLogicalChannel(h, c + 1), 1);
            EXPECT_EQ(text(h, GetChannelName), expected.name);
            EXPECT_EQ(GetNumberOfPoints(h), expected.points) << expected.name;
            // The format stores none of the attributes checked from here to the labels: they are
            // the constants that reading gives a channel, and the label of dimension 2 repeats the
            // channel name.
            EXPECT_EQ(GetChannelType(h), 1);
            EXPECT_EQ(GetNoOfDimensions(h), 2);
            float rate = 0;
            ASSERT_EQ(GetSampleRate(h, &rate), 1);
            EXPECT_EQ(rate, 1.0f);
            char buffer[64];
            ASSERT_EQ(GetUnits(h, 1, buffer, sizeof buffer), 1);
            EXPECT_STREQ(buffer, "Sec");
            ASSERT_EQ(GetLabels(h, 2, buffer, sizeof buffer), 1);
            EXPECT_STREQ(buffer, expected.name);
            std::vector<float> values = readAll(h);
            ASSERT_EQ(values.size(), size_t(expected.points)) << expected.name;
            for (int32_t i = 0; i < expected.points; ++i)
                ASSERT_EQ(values[size_t(i)], expected.value(i)) << expected.name << " " << i;
        }
        char buffer[512];
        ASSERT_EQ(GetKeyWordGeneral(h, "DM_FileName", buffer, sizeof buffer), 1);
        EXPECT_EQ(buffer, p);
        ASSERT_EQ(GetKeyWordGeneral(h, "DFT_Description", buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "Matlab File Interface DLL");
        float scale = 0, offset = 0;
        // Putting a scaling is answered with 1, yet the channel still reports that it has none.
        EXPECT_EQ(PutOffsetAndScale(h, 2, 3), 1);
        EXPECT_EQ(GetOffsetAndScale(h, &scale, &offset), 0);
        CloseDataFile(h, 0);
    }
    // Neither file may cause a message, nor may the empty matrix in the first.
    EXPECT_TRUE(kernel.messages().empty());
}

// Spoils one property per case and expects the message of the check that meets it first, so the
// order of the checks in the reader matters here.
TEST_F(MatlabExports, BrokenFilesAreRefusedWithAReasonOnTheCaller) {
    std::string mixed = bytes(reference / "mixed.mat");
    // Type and imaginary flag stay 0 to get past their checks. The integers are appended in the
    // byte order of the host, which has to be little-endian for the reader.
    auto header = [](uint32_t rows, uint32_t columns, uint32_t nameLength) {
        std::string s;
        for (uint32_t v : {0u, rows, columns, 0u, nameLength})
            s.append(reinterpret_cast<const char*>(&v), 4);
        return s;
    };
    struct Case {
        const char* name;
        std::string content;
        // Some reasons depend on sizes: 1000 bytes cannot hold the 500 doubles of the first
        // matrix, and 10 bytes end in the middle of the column count. A name length of 300 fails
        // its range of 256 before the name is read, while 255 passes and the endless name itself
        // fails. In the last two cases 7 bytes follow the name, not enough for one value, so the
        // end of the file is noticed before the limit of a channel.
        const char* reason;
    } cases[] = {
        {"single.mat", bytes(reference / "single.mat"),
         "Cannot handle data from a non-Intel machine."},
        {"complex.mat", bytes(reference / "complex.mat"), "Cannot handle imaginary data."},
        {"empty.mat", "", "File size is 0 bytes."},
        {"cut.mat", mixed.substr(0, 1000), "reach past the end of the file"},
        {"cutheader.mat", mixed.substr(0, 10), "Invalid number of columns."},
        {"longname.mat", header(1, 1, 255) + std::string(300, 'a'), "Channel name too long"},
        {"namelength.mat", header(1, 1, 300) + "a" + std::string(9, '\0'),
         "Invalid matrix name length."},
        {"huge.mat", header(0x7fffffff, 0x7fffffff, 2) + "a" + std::string(8, '\0'),
         "reach past the end of the file"},
        {"rows.mat", header(0x80000000u, 1, 2) + "a" + std::string(8, '\0'),
         "reach past the end of the file"},
    };
    for (const Case& c : cases) {
        std::string file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(IsThisFileThisType(root, file.c_str(), int32_t(file.size())), 0) << c.name;
        // The probe has to be silent, so that the messages checked below can come only from the
        // open.
        EXPECT_TRUE(kernel.messages().empty()) << c.name << ": the probe says nothing";
        kernel.clearMessages();
        EXPECT_EQ(open(file), -1) << c.name;
        EXPECT_TRUE(kernel.reported("Matlab Translator Error:")) << c.name;
        EXPECT_TRUE(kernel.reported(c.reason)) << c.name;
        kernel.clearMessages();
    }
    // A file that does not exist fails at the open itself, before a header is read.
    std::string missing = path("missing.mat");
    EXPECT_EQ(open(missing), -1);
    EXPECT_TRUE(kernel.reported("Unable to open input file"));
}

// A matrix whose channels would pass 2^31 - 1 points is a MAT file all the
// same: the probe takes it and the open says the limit. The file is sparse:
// only its header is written.
TEST_F(MatlabExports, AMatrixPastTheLimitOfAChannelIsRefusedSayingIt) {
    // Both orientations, as the longer side becomes the points: 2^31 rows are read as one column,
    // 2^31 columns as one row.
    for (auto [rows, columns] : {std::pair{0x80000000u, 1u}, {1u, 0x80000000u}}) {
        std::string file = path("long.mat");
        std::string s;
        for (uint32_t v : {0u, rows, columns, 0u, 5u})
            s.append(reinterpret_cast<const char*>(&v), 4);
        std::ofstream(file, std::ios::binary) << s + "Load" + std::string(1, '\0');
        // 25 is the 20 bytes of numbers and the 5 of "Load" with its zero. The full length of the
        // values is needed: in a shorter file the check against the end of the file would refuse
        // the matrix first, with another message.
        std::filesystem::resize_file(file, 25 + uintmax_t(0x80000000u) * 8);
        EXPECT_EQ(IsThisFileThisType(root, file.c_str(), int32_t(file.size())), 1);
        kernel.clearMessages();
        EXPECT_EQ(open(file), -1);
        EXPECT_TRUE(kernel.reported("Matrix Load holds 2147483648 points per channel and a "
                                    "channel holds at most 2147483647."))
            << (kernel.messages().empty() ? "no message" : kernel.messages()[0]);
    }
}

// Writes two channels out of order and in pieces, compares the closed file byte for byte with the
// reference, then reads it back.
TEST_F(MatlabExports, WritesTheBytesOfAnIndependentWriter) {
    std::string file = path("written.mat");
    TranslatorHandle h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutChannelName(h, "Strain gauge #1"), 1);
    ASSERT_EQ(PutNumberOfPoints(h, 300), 1);
    // Refused values must leave the earlier ones in force: the 300 points declared above are still
    // needed for the writes below.
    EXPECT_EQ(PutNumberOfPoints(h, 0), 0);
    EXPECT_EQ(PutSampleRate(h, 0), 0);
    EXPECT_EQ(PutBaseTime(h, -1), 0);
    // This channel gets no name, so that the substitute name is written too.
    ASSERT_EQ(AddLogicalChannel(h), 2);
    ASSERT_EQ(PutNumberOfPoints(h, 40), 1);
    std::vector<float> first(300), second(40);
    // Eighths in this range are exact in a float, so widening them to the doubles of the file
    // gives the same bytes as computing in double.
    for (int32_t i = 0; i < 300; ++i)
        first[size_t(i)] = float(i / 8.0 - 3.0);
    for (int32_t i = 0; i < 40; ++i)
        second[size_t(i)] = -float(i); // -0 at 0, as numpy writes it
    // The second channel first, then the first in two writes that append.
    ASSERT_EQ(Put4ByteScaledBuffer(h, second.data(), 40), 40);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(Put4ByteScaledBuffer(h, first.data(), 100), 100);
    ASSERT_EQ(Put4ByteScaledBuffer(h, first.data() + 100, 200), 200);
    // The matrices get into the file at the close, in channel order and not in the order of the
    // writes, so the bytes can be compared only after it.
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.messages().empty());
    EXPECT_EQ(bytes(file), bytes(reference / "written.mat"));

    TranslatorHandle r = open(file);
    ASSERT_GE(r, 0);
    ASSERT_EQ(GetNumberOfChannels(r), 2);
    // A written channel is a matrix of one row, so reading adds "_Row1" to the name, in which the
    // space and the # had become underscores.
    EXPECT_EQ(text(r, GetChannelName), "Strain_gauge__1_Row1");
    ASSERT_EQ(SetCurrentLogicalChannel(r, 2), 1);
    EXPECT_EQ(text(r, GetChannelName), "NoName1_Row1");
    // This comparison takes -0 and 0 as equal; the sign is covered by the byte comparison above.
    EXPECT_EQ(readAll(r), second);
    CloseDataFile(r, 0);
}

// Overfills the first channel after the second is complete, to show that the surplus is cut and
// the neighbour keeps its values.
TEST_F(MatlabExports, WritingPastTheDeclaredPointsIsRefused) {
    std::string file = path("full.mat");
    TranslatorHandle h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutNumberOfPoints(h, 10), 1);
    }
    std::vector<float> values(10, 7.0f);
    // The channel added last is the current one, so this fills channel 2.
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), 10), 10);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), 8), 8);
    EXPECT_TRUE(kernel.messages().empty());
    // 8 of 10 points are taken, so 2 of the 5 values fit; the return value says how many were
    // kept.
    EXPECT_EQ(Put4ByteScaledBuffer(h, values.data(), 5), 2);
    EXPECT_TRUE(kernel.reported("past the 10 points of channel 1"));
    // With no room left nothing is accepted, not even a single value.
    EXPECT_EQ(Put4ByteScaledBuffer(h, values.data(), 1), 0);
    CloseDataFile(h, 0);
    TranslatorHandle r = open(file);
    ASSERT_GE(r, 0);
    ASSERT_EQ(GetNumberOfChannels(r), 2);
    ASSERT_EQ(SetCurrentLogicalChannel(r, 2), 1);
    EXPECT_EQ(readAll(r), values) << "the second matrix is whole";
    CloseDataFile(r, 0);
}

// Stores one keyword for the file and one for a channel and looks both up in the other scope as
// well.
TEST_F(MatlabExports, KeywordsBelongToTheirScope) {
    std::string file = path("keys.mat");
    TranslatorHandle h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    char buffer[32];
    // A channel keyword needs a current channel, and a new file has none.
    EXPECT_EQ(PutChannelName(h, "x"), 0) << "no channel yet";
    ASSERT_EQ(PutKeyWordGeneral(h, "Site", "North"), 1);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutKeyWord(h, "Gauge", "G1"), 1);
    // A lookup in the channel does not fall back to the keywords of the file.
    EXPECT_EQ(GetKeyWord(h, "Site", buffer, sizeof buffer), 0);
    ASSERT_EQ(GetKeyWordGeneral(h, "Site", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "North");
    ASSERT_EQ(GetKeyWord(h, "Gauge", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "G1");
    ASSERT_EQ(AddLogicalChannel(h), 2);
    // Adding the second channel made it current, and Gauge stays with the first.
    EXPECT_EQ(GetKeyWord(h, "Gauge", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetKeyWordGeneral(h, "Gauge", buffer, sizeof buffer), 0);
    CloseDataFile(h, 0);
}

// Fills the table with handles on one and the same file, then checks the overflow, the reuse of a
// slot and the answers for closed handles.
TEST_F(MatlabExports, TheTableHolds256Files) {
    std::string file = referenceFile("rows.mat");
    std::vector<TranslatorHandle> handles;
    for (int i = 0; i < 256; ++i) {
        handles.push_back(open(file));
        // Handles are given out from 0 upwards without gaps.
        ASSERT_EQ(handles.back(), i);
    }
    // One more fails for opening and creating alike, and without a message.
    EXPECT_EQ(open(file), -1);
    std::string other = path("other.mat");
    EXPECT_EQ(CreateDataFile(root, other.c_str(), int32_t(other.size())), -1);
    EXPECT_TRUE(kernel.messages().empty());
    CloseDataFile(0, 0);
    // The slot just freed is given out again, so handles[0] is valid once more and the loop below
    // closes it.
    EXPECT_EQ(open(file), 0);
    for (TranslatorHandle h : handles)
        CloseDataFile(h, 0);
    // Closed handles answer the failure value and touch nothing.
    EXPECT_EQ(GetNumberOfChannels(3), 0);
    // A value no file would give as its rate: if it is still there after the call, the failed
    // getter left the caller's variable alone.
    float rate = -5;
    EXPECT_EQ(GetSampleRate(3, &rate), 0);
    EXPECT_EQ(rate, -5);
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    // The 256 in the record agrees with the number of files the table took above.
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 256, 0, 1}));
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::readValues;

// Writes the same two channels to whichever file it is given. A failed ASSERT leaves only this
// helper, not the test that called it.
void writeChannels(const std::string& file) {
    std::vector<KeloHandle> channels;
    for (int c = 0; c < 2; ++c) {
        KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
        keloObjectSetCString(h, "ChanName", nullptr, -1, c == 0 ? "Strain 1" : "Load");
        // A MAT file is laid out at the first value: every size first.
        keloObjectSetLong(h, "NumPoints", nullptr, -1, 700);
        // WRITE starts the file with the first channel and APPEND adds the second to it.
        ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), c == 0 ? "WRITE" : "APPEND"), 1);
        channels.push_back(h);
    }
    for (int c = 0; c < 2; ++c) {
        std::vector<float> values(700);
        // Rounded to float before writing, so both formats receive identical values and can be
        // compared exactly later.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = c == 0 ? float(std::sin(0.05 * double(i)) * 100) : float(i) * 0.25f;
        ASSERT_EQ(keloChannelSetDataFloat(channels[size_t(c)], 700, values.data()), 700);
    }
    for (KeloHandle h : channels)
        keloObjectDelete(h);
    // Closing matters for the MAT file, whose matrices are laid out then; without it there would
    // be nothing complete to add back.
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

// Sends the same channels through two formats and takes the QUF file as the yardstick for the
// values of the MAT file.
TEST_F(MatlabExports, QufChannelsSavedAsMatComeBackThroughAddFile) {
    std::string quf = path("run.quf"), mat = path("run.mat");
    writeChannels(quf);
    writeChannels(mat);
    AddedFile fromQuf, fromMat;
    addFile(root, quf, fromQuf);
    addFile(root, mat, fromMat);
    ASSERT_EQ(fromQuf.channels.size(), 2u);
    ASSERT_EQ(fromMat.channels.size(), 2u) << kernel.messages().size();
    // The space in "Strain 1" became an underscore on writing, and the row suffix was added on
    // reading.
    const char* names[] = {"Strain_1_Row1", "Load_Row1"};
    for (size_t i = 0; i < 2; ++i) {
        char name[64] = {};
        ASSERT_EQ(
            keloObjectGetString(fromMat.channels[i], "ChanName", nullptr, -1, name, sizeof name),
            1);
        EXPECT_STREQ(name, names[i]);
        std::vector<double> a = readValues(fromQuf.channels[i], 700);
        std::vector<double> b = readValues(fromMat.channels[i], 700);
        ASSERT_EQ(a.size(), 700u);
        // Exact equality is expected: a float widened to double and narrowed again keeps its
        // value.
        EXPECT_EQ(b, a) << i;
        // The keywords the format gives its channels reach the kernel, though
        // it spells its list names its own way.
        KeloHandle keywords = 0;
        ASSERT_EQ(
            keloObjectGetObject(fromMat.channels[i], "AllChannelKeywords", nullptr, -1, &keywords),
            1);
        char type[64] = {};
        EXPECT_EQ(keloObjectGetString(keywords, "DM_DataModeType", nullptr, -1, type, sizeof type),
                  1);
        // The matrix header has no place for keywords; reading the file back supplies this one.
        EXPECT_STREQ(type, "TIMHIS");
    }
}

} // namespace
} // namespace matlab_test
