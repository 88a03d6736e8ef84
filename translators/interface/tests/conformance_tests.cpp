// The contract every translator meets, checked on its library file: the
// capabilities record, failure values for bad handles (with outputs left
// alone), the lowest free slot reused, probes and opens that make no file, and
// text copies that stay in the caller's buffer and end keyword lists at whole
// entries.
#include "translator_library.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace conformance {
namespace {

// A nonzero pattern, so that an export which merely clears its outputs to zero is also caught.
constexpr uint8_t kCanary = 0xA5;

// Output areas handed to exports; every byte starts as the canary.
struct Outputs {
    char text[64];
    int32_t ints[8];
    float floats[16];
    double doubles[16];
    // Fills the object as raw bytes, any padding included, which lets untouched() compare whole
    // objects with memcmp. This holds only while the members are plain arrays; a member with its
    // own constructor, such as a string, would be overwritten.
    Outputs() { std::memset(this, kCanary, sizeof *this); }
    bool untouched() const {
        Outputs fresh;
        return std::memcmp(this, &fresh, sizeof *this) == 0;
    }
};

// One export bound to its arguments, so that a single loop can call functions of different
// signatures. When returnsValue is false, the result of call is a filler 0 and must not be
// compared.
struct HandleExport {
    const char* name;
    bool returnsValue;
    std::function<int32_t(TranslatorHandle, Outputs&)> call;
};

// The name serves twice: as the string for the symbol lookup and as the function that DM_CALL
// calls. The arguments are expanded inside the lambda, so o.text or &o.ints[0] means the Outputs
// of that one call. The ## before __VA_ARGS__ drops the comma when an export takes nothing but the
// handle, and (void)o quiets the unused parameter warning for calls without outputs.
#define EXPORT(name, ...)                                                                          \
    HandleExport {                                                                                 \
#name, true, [](TranslatorHandle h, Outputs & o) -> int32_t {                            \
            (void)o;                                                                             \
            return DM_CALL(name, h, ##__VA_ARGS__);                                              \
        }         \
    }
// The same for an export that returns nothing: the lambda supplies 0 to fit the common signature.
#define VOID_EXPORT(name, ...)                                                                     \
    HandleExport {                                                                                 \
#name, false, [](TranslatorHandle h, Outputs & o) -> int32_t {                           \
            (void)o;                                                                             \
            DM_CALL(name, h, ##__VA_ARGS__);                                                     \
            return 0;                                                                            \
        }         \
    }

const int32_t kBins[7] = {1, 1, 1, 1, 1, 1, 1};
const int32_t kDate[6] = {2024, 1, 2, 3, 4, 5};
const float kValues[4] = {1, 2, 3, 4};

// Every export that takes a handle, called with harmless arguments.
std::vector<HandleExport> handleExports() {
    // The list may name exports that a library lacks, since the loop over it skips those.
    // Put8ByteScaledBuffer gets an output area with a count of 0, so it has a valid pointer
    // without needing its own constants.
    return {
        EXPORT(GetNumberOfChannels),
        EXPORT(SetCurrentLogicalChannel, 1),
        EXPORT(AddLogicalChannel),
        EXPORT(GetChannelNumFromChannelName, "name"),
        EXPORT(GetTestTitle, o.text, 64),
        EXPORT(GetOperator, o.text, 64),
        EXPORT(GetTestDateTime, o.ints),
        EXPORT(GetTitle, o.text, 64),
        EXPORT(PutTestTitle, "title"),
        EXPORT(PutOperator, "operator"),
        EXPORT(PutTitle, "title"),
        EXPORT(PutTestDateTime, kDate),
        EXPORT(GetChannelName, o.text, 64),
        EXPORT(PutChannelName, "name"),
        EXPORT(GetChannelType),
        EXPORT(PutChannelType, 1),
        EXPORT(GetCurrentDataMode),
        EXPORT(PutCurrentDataMode, 1),
        EXPORT(GetCurrentDataModeType, o.text, 64),
        EXPORT(PutCurrentDataModeType, "TIMHIS"),
        EXPORT(GetCurrentRunAndPhysicalChannel, &o.ints[0], &o.ints[1]),
        EXPORT(PutCurrentRunAndPhysicalChannel, 1, 1),
        EXPORT(GetNoOfDimensions),
        EXPORT(PutNoOfDimensions, 2),
        EXPORT(GetUnits, 1, o.text, 64),
        EXPORT(PutUnits, 1, "secs"),
        EXPORT(GetLabels, 1, o.text, 64),
        EXPORT(PutLabels, 1, "time"),
        EXPORT(GetNumberOfPoints),
        EXPORT(PutNumberOfPoints, 4),
        EXPORT(GetSampleRate, &o.floats[0]),
        EXPORT(PutSampleRate, 100.0f),
        EXPORT(GetBaseTime, &o.floats[0]),
        EXPORT(PutBaseTime, 0.0f),
        EXPORT(GetAbsoluteMaxMin, &o.floats[0], &o.floats[1]),
        EXPORT(PutAbsoluteMaxMin, 1.0f, -1.0f),
        EXPORT(GetUserDefinedMaxMin, &o.floats[0], &o.floats[1]),
        EXPORT(PutUserDefinedMaxMin, 1.0f, -1.0f),
        EXPORT(EvaluateAbsoluteMaxMin),
        EXPORT(GetOffsetAndScale, &o.floats[0], &o.floats[1]),
        EXPORT(PutOffsetAndScale, 1.0f, 0.0f),
        EXPORT(GetChannelBits),
        EXPORT(PutChannelBits, 32),
        EXPORT(PositionPointInChannel, 0, 0),
        EXPORT(GetScaledValue, &o.doubles[0]),
        EXPORT(Get4ByteScaledBuffer, o.floats, 16),
        EXPORT(Get8ByteScaledBuffer, o.doubles, 16),
        EXPORT(Get4ByteUnscaledBuffer, o.floats, 16),
        EXPORT(GetUnscaledValue, &o.ints[0]),
        EXPORT(PutUnscaledValue, 1),
        EXPORT(IsDiscontinuity),
        EXPORT(PutScaledValue, 1.0),
        EXPORT(Put4ByteScaledBuffer, kValues, 4),
        EXPORT(Put8ByteScaledBuffer, o.doubles, 0),
        EXPORT(GetBinsInDimension, 1),
        EXPORT(PutBinsInDimension, 1, 4),
        EXPORT(GetBinPosition, 1, 1, 0, &o.floats[0]),
        EXPORT(PutBinPosition, 1, 1, 0, 0.0f),
        EXPORT(GetBinValue, &o.floats[0], kBins, 7),
        EXPORT(PutBinValue, 1.0f, kBins, 7),
        EXPORT(GetNextBinValue, &o.floats[0], o.ints, 7),
        EXPORT(SetHistogramReadMode, 0),
        EXPORT(StackOverflow),
        EXPORT(GetNumBursts),
        EXPORT(GetBurstBase, 1, &o.doubles[0]),
        EXPORT(GetBurstPoints, 1),
        EXPORT(GetBurstPreTriggerLength, 1),
        EXPORT(AddBurst, 0.0, 4, 0),
        EXPORT(OpenFastPlot, 0.0f, 1.0f, 2),
        EXPORT(GetScaledFastPlotBuffer, o.floats, 16),
        VOID_EXPORT(CloseFastPlot),
        EXPORT(GetKeyWord, "DM_ALLCHANNELKEYWORDS", o.text, 64),
        EXPORT(GetKeyWordGeneral, "DM_ALLFILEKEYWORDS", o.text, 64),
        EXPORT(PutKeyWord, "Key", "Value"),
        EXPORT(PutKeyWordGeneral, "Key", "Value"),
        EXPORT(CloseButSaveInfo),
        EXPORT(ReOpenDataFile),
        EXPORT(PositionPointInMessageChannel, 0, 0.0),
        EXPORT(GetMessageInfo, &o.doubles[0], &o.ints[0]),
        EXPORT(GetMessageData, o.text, 64),
        EXPORT(MessageAdvance, 1),
        VOID_EXPORT(CloseDataFile, 0),
    };
}

// The profile lists only the exceptions; an export without an entry there is expected to answer 0.
int32_t badHandleValue(const char* name) {
    auto it = profile().badHandleValues.find(name);
    return it == profile().badHandleValues.end() ? 0 : it->second;
}

std::string scratchFile(const std::string& stem) {
    return (scratchFolder() / (stem + profile().extension)).string();
}

TranslatorHandle open(const std::string& path) {
    return DM_CALL(OpenDataFile, caller(), path.c_str(), int32_t(path.size()), 0);
}

// A translator that cannot write needs makeSample in its profile to stand in for it.
bool canMakeSample() {
    return profile().writes || profile().makeSample;
}

// A file of the translator's format: made by the translator itself with
// three file keywords and one channel named "ABCDEFGHIJ" with three channel
// keywords (kept where the format keeps them), or by the format's own writer
// for a translator that only reads.
std::string sampleFile() {
    // The name is fixed, so the first test that asks makes the file and later ones share it. Tests
    // must therefore leave it unchanged. The scratch folder is new for each run, so no sample from
    // an earlier run is picked up.
    std::string path = scratchFile("sample");
    if (std::filesystem::exists(path))
        return path;
    if (!profile().writes) {
        profile().makeSample(path);
        return path;
    }
    TranslatorHandle h = DM_CALL(CreateDataFile, caller(), path.c_str(), int32_t(path.size()));
    EXPECT_GE(h, 0);
    // For a format that drops names and keywords, a refused Put is accepted. The calls below are
    // still made, because the comparison stands to the left of the || and is evaluated first.
    const bool keeps = profile().keepsNamesAndKeywords;
    if (DM_HAS(PutKeyWordGeneral)) {
        for (const char* key : {"Alpha", "Beta2", "Gamma"})
            EXPECT_TRUE(DM_CALL(PutKeyWordGeneral, h, key, "v") == 1 || !keeps) << key;
    }
    EXPECT_GE(DM_CALL(AddLogicalChannel, h), 1);
    EXPECT_TRUE(DM_CALL(PutChannelName, h, "ABCDEFGHIJ") == 1 || !keeps);
    DM_CALL(PutChannelType, h, 1);
    DM_CALL(PutNoOfDimensions, h, 2);
    DM_CALL(PutNumberOfPoints, h, 4);
    DM_CALL(PutSampleRate, h, 100.0f);
    // The range of -4 to 4 encloses the four sample values, 1 to 4.
    DM_CALL(PutUserDefinedMaxMin, h, 4.0f, -4.0f);
    for (const char* key : {"One", "Two22", "Three"})
        EXPECT_TRUE(DM_CALL(PutKeyWord, h, key, "v") == 1 || !keeps) << key;
    // The block call must report all 4 values as written; without that export, the same values go
    // in one at a time, each answering 1.
    if (DM_HAS(Put4ByteScaledBuffer)) {
        EXPECT_EQ(DM_CALL(Put4ByteScaledBuffer, h, kValues, 4), 4);
    } else {
        for (float v : kValues)
            EXPECT_EQ(DM_CALL(PutScaledValue, h, double(v)), 1);
    }
    // The file is closed before its path is handed out, so each test opens a finished file.
    DM_CALL(CloseDataFile, h, 0);
    return path;
}

// Fixture for tests that cannot do without a sample file; the assertion in SetUp keeps their
// bodies from running when there is none. The tests declared with plain TEST either need no sample
// or ask canMakeSample() themselves.
class Conformance : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(canMakeSample()) << "every translator's profile says how to make a sample file";
    }
};

TEST(Capabilities, RecordHoldsTheTenWordsAndNothingMore) {
    using Fill = decltype(::GetOutputCapabilities);
    Fill* fill = library().get<Fill>("GetOutputCapabilities");
    if (!fill)
        GTEST_SKIP() << "no GetOutputCapabilities";
    // Two passes with different old contents expose a word that fill leaves unwritten. If the
    // expected word is 0, a skipped word would pass with old = 0 but stays -7 in the second pass.
    for (int32_t old : {0, -7}) {
        int32_t record[12];
        std::fill(std::begin(record), std::end(record), old);
        // Words 10 and 11 lie just past the record and act as guards against a longer write.
        record[10] = record[11] = 0x5A5A5A5A;
        fill(record);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(record[i], profile().capabilities[size_t(i)]) << "word " << i;
        EXPECT_EQ(record[10], 0x5A5A5A5A);
        EXPECT_EQ(record[11], 0x5A5A5A5A);
    }
}

TEST(BadHandles, AnswerTheFailureValueSilentlyAndTouchNothing) {
    // Slots past the table, or numbers never given out, and a closed handle.
    std::vector<TranslatorHandle> bad = {-1, INT32_MAX, INT32_MIN};
    // A table hands out 0 to tableSize - 1, so tableSize is the first handle past its end. For
    // counted handles (tableSize 0), 0 itself is tried.
    bad.push_back(profile().tableSize > 0 ? profile().tableSize : 0);
    std::string path;
    std::vector<uint8_t> before;
    if (canMakeSample()) {
        path = sampleFile();
        // This handle was valid once, which tests a freed slot rather than a range check. Nothing
        // in this test may open a file after the close, or the slot could be live again and the
        // calls below would reach a real file.
        TranslatorHandle closed = open(path);
        ASSERT_GE(closed, 0);
        DM_CALL(CloseDataFile, closed, 0);
        bad.push_back(closed);
        // The bytes are taken after the close and compared at the end, so a write through a bad
        // handle shows even if the export answered its failure value.
        std::ifstream in(path, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Messages from the sample's creation or from earlier tests would otherwise fail the check for
    // silence below.
    kernel().clearMessages();
    int tried = 0;
    for (const HandleExport& e : handleExports()) {
        if (!library().symbol(e.name))
            continue;
        ++tried;
        for (TranslatorHandle h : bad) {
            // A fresh area for each call keeps one export's stray write from being blamed on the
            // next.
            Outputs outputs;
            int32_t answer = e.call(h, outputs);
            if (e.returnsValue) {
                EXPECT_EQ(answer, badHandleValue(e.name)) << e.name << "(" << h << ")";
            }
            EXPECT_TRUE(outputs.untouched()) << e.name << "(" << h << ") wrote its outputs";
        }
    }
    // Without this floor, a library whose symbols are not found would pass by having nothing to
    // test.
    EXPECT_GT(tried, 10);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(kernel().messages().empty())
        << "a bad handle is refused without a message: " << kernel().messages().front();
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> after(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(after, before) << "a bad handle reached a file";
    }
}

TEST_F(Conformance, LowestFreeSlotIsReused) {
    std::string path = sampleFile();
    // Opening the same file three times fills neighbouring slots, and closing the middle one
    // leaves a gap with a live slot on each side. With a = 0, b = 1 and c = 2, the next open must
    // answer 1, not 3. The +1 checks also need earlier tests to have closed their handles, since a
    // slot still held in between would shift the numbers.
    TranslatorHandle a = open(path), b = open(path), c = open(path);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    DM_CALL(CloseDataFile, b, 0);
    TranslatorHandle again = open(path);
    if (profile().tableSize > 0) {
        EXPECT_EQ(b, a + 1);
        EXPECT_EQ(c, b + 1);
        EXPECT_EQ(again, b);
    } else {
        // Counted handles: a closed one is never given out again.
        EXPECT_GT(b, a);
        EXPECT_GT(c, b);
        EXPECT_GT(again, c);
    }
    for (TranslatorHandle h : {a, c, again})
        DM_CALL(CloseDataFile, h, 0);
}

TEST(Probes, MissingAndForeignFilesAreRefusedAndNoFileIsMade) {
    std::string missing = scratchFile("missing");
    std::string text = scratchFile("text");
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the probe reads it.
    std::ofstream(text) << "plain text, not a data file\n";
    kernel().clearMessages();
    EXPECT_EQ(DM_CALL(IsThisFileThisType, caller(), missing.c_str(), int32_t(missing.size())), 0);
    EXPECT_EQ(DM_CALL(IsThisFileThisType, caller(), text.c_str(), int32_t(text.size())), 0);
    // This check has to stand before open(missing), which is expected to add a message.
    EXPECT_TRUE(kernel().messages().empty()) << "a probe that says no says nothing";
    EXPECT_EQ(open(missing), DM_INVALID_HANDLE);
    EXPECT_FALSE(kernel().messages().empty()) << "a failed open says why";
    EXPECT_FALSE(std::filesystem::exists(missing));
    if (canMakeSample()) {
        // The positive case: a translator that says no to everything would pass the checks above.
        std::string sample = sampleFile();
        EXPECT_NE(DM_CALL(IsThisFileThisType, caller(), sample.c_str(), int32_t(sample.size())), 0);
    }
}

// The texts of channel 1 the translator answers, by the export that gives each.
std::vector<std::pair<std::string, std::function<int32_t(char*, int32_t)>>>
channelTexts(TranslatorHandle h) {
    // The lambdas copy h and stay usable after this function returns. GetChannelName and the
    // others are given no channel number, so the caller must select channel 1 first. Exports that
    // the library lacks are removed, so every entry returned can be called.
    std::vector<std::pair<std::string, std::function<int32_t(char*, int32_t)>>> all = {
        {"GetChannelName", [h](char* b, int32_t n) { return DM_CALL(GetChannelName, h, b, n); }},
        {"GetUnits", [h](char* b, int32_t n) { return DM_CALL(GetUnits, h, 1, b, n); }},
        {"GetLabels", [h](char* b, int32_t n) { return DM_CALL(GetLabels, h, 1, b, n); }},
        {"GetCurrentDataModeType",
         [h](char* b, int32_t n) { return DM_CALL(GetCurrentDataModeType, h, b, n); }},
    };
    std::erase_if(all, [](const auto& text) { return !library().symbol(text.first.c_str()); });
    return all;
}

TEST_F(Conformance, TextCopiesStayInTheCallersBuffer) {
    TranslatorHandle h = open(sampleFile());
    ASSERT_GE(h, 0);
    ASSERT_EQ(DM_CALL(SetCurrentLogicalChannel, h, 1), 1);
    int tried = 0;
    for (const auto& [name, get] : channelTexts(h)) {
        // The translator is offered 4095 of 4096 zeroed bytes, so the last one remains a
        // terminator whatever it writes. An empty or refused text is skipped, as it has nothing to
        // cut.
        std::vector<char> whole(4096, '\0');
        if (get(whole.data(), 4095) == 0 || whole[0] == '\0')
            continue;
        ++tried;
        const std::string text = whole.data();
        if (name == "GetChannelName" && profile().keepsNamesAndKeywords) {
            EXPECT_EQ(text, "ABCDEFGHIJ");
        }
        // Covers every cut and the first sizes that fit. For the 10 characters of "ABCDEFGHIJ",
        // sizes 1 to 12 are tried: 10 must still cut, as the NUL needs a place, and 11 is the
        // first that can hold it all. The buffer of 42 bytes keeps index 12 inside it.
        for (int32_t size = 1; size <= int32_t(text.size()) + 2; ++size) {
            std::vector<char> buffer(text.size() + 32, '#');
            get(buffer.data(), size);
            // strnlen stops at size, so a missing NUL gives a length equal to size and fails the
            // next check instead of reading on.
            std::string copied(buffer.data(), strnlen(buffer.data(), size_t(size)));
            EXPECT_LT(copied.size(), size_t(size)) << name << ": no NUL within size " << size;
            EXPECT_EQ(text.compare(0, copied.size(), copied), 0) << name;
            // Index size is the first byte the callee was not given, and it must still hold the
            // filler.
            EXPECT_EQ(buffer[size_t(size)], '#') << name << " wrote past size " << size;
        }
    }
    EXPECT_GT(tried, 0) << "channel 1 answers no text";
    DM_CALL(CloseDataFile, h, 0);
}

// A list cut short ends with a whole entry: the full list goes on with a
// separator (or ends) right where the cut one stops.
void expectListsCutAtWholeEntries(TranslatorHandle h, bool channel) {
    // Both lists obey the same cutting rule, so only the export and the list's name differ between
    // the two uses.
    auto get = [&](char* buffer, int32_t size) {
        return channel
                   ? DM_CALL(GetKeyWord, h, profile().channelKeywordList.c_str(), buffer, size)
                   : DM_CALL(GetKeyWordGeneral, h, profile().fileKeywordList.c_str(), buffer, size);
    };
    std::vector<char> whole(4096, '\0');
    ASSERT_NE(get(whole.data(), 4095), 0);
    std::string full = whole.data();
    if (profile().keepsNamesAndKeywords) {
        for (const char* key : channel ? std::vector<const char*>{"One", "Two22", "Three"}
                                       : std::vector<const char*>{"Alpha", "Beta2", "Gamma"})
            EXPECT_NE(full.find(key), std::string::npos) << full;
    }
    for (int32_t size = 1; size <= int32_t(full.size()) + 2; ++size) {
        std::vector<char> buffer(full.size() + 16, '#');
        const int32_t answer = get(buffer.data(), size);
        std::string cut(buffer.data(), strnlen(buffer.data(), size_t(size)));
        ASSERT_LT(cut.size(), size_t(size)) << "no NUL within size " << size;
        EXPECT_EQ(buffer[size_t(size)], '#') << "written past size " << size;
        EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << cut;
        // If full were "One,Two22,Three", size 10 could hold "One,Two22", and full[9] is a comma,
        // so the cut is whole. Size 9 has room for only 8 characters, and "One,Two2" would fail
        // because full[8] is '2'; the answer must fall back to "One". An empty result counts as
        // whole, for sizes too small for the first entry.
        bool whole = cut.empty() || cut.size() == full.size() || full[cut.size()] == ',';
        EXPECT_TRUE(whole) << "cut inside an entry at size " << size << ": " << cut;
        // Profiles differ in what a shortened list answers, but a complete one must answer nonzero
        // in either case. The text is checked above whatever the answer.
        if (profile().cutListAnswersZero && cut.size() < full.size())
            EXPECT_EQ(answer, 0) << "a cut list at size " << size;
        else
            EXPECT_NE(answer, 0) << "size " << size;
    }
}

TEST_F(Conformance, KeywordListsEndAtWholeEntries) {
    // The file's list is read before any channel is selected; the channel's list needs
    // SetCurrentLogicalChannel first. An ASSERT that fails inside the helper leaves only the
    // helper, so the close at the end is still reached.
    TranslatorHandle h = open(sampleFile());
    ASSERT_GE(h, 0);
    expectListsCutAtWholeEntries(h, false);
    ASSERT_EQ(DM_CALL(SetCurrentLogicalChannel, h, 1), 1);
    expectListsCutAtWholeEntries(h, true);
    DM_CALL(CloseDataFile, h, 0);
}

} // namespace
} // namespace conformance
