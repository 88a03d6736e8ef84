// general_type: the data-file object of the translator framework, one per open
// or created file. It holds what the data-mode interface asks about a file (its
// channels, texts, keywords, bursts, fast-plot state) and answers every export
// that does not depend on the file format.
//
// A format derives its own class (named iflist_type in each library) and
// replaces what needs the format. Two ways to replace an operation:
//  - the virtual operations below, which general_type itself calls (the value
//    buffers and the fast plot read through PositionPointInChannel and
//    GetScaledValue; AddLogicalChannel makes channels through NewChannel);
//  - any other operation, by defining one of the same name and arguments in
//    the derived class: the export layer is compiled against the derived class,
//    so its definition hides this one.
#pragma once

#include "staged_values.h"

#include "datamode.h"
#include "keyword_list.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework {

constexpr int32_t kMaxChannels = 8192;
constexpr int32_t kMaxDimensions = 7;
constexpr int32_t kMaxBinnedDimensions = 6;
// Edges of one axis kept at most (bins + 1, plus one spare for readers that
// store an overflow edge).
constexpr int32_t kMaxBinEdges = 100002;

struct BurstEntry {
    double Base = 0;
    int32_t Points = 0;
    int32_t PreTriggerLength = 0;
};

// One channel. Text fields keep their length limits: longer texts are cut.
struct ChannelHeader {
    std::array<std::string, kMaxDimensions> Units;  // 40 characters each
    std::array<std::string, kMaxDimensions> Labels; // 255 characters each
    std::array<int32_t, kMaxBinnedDimensions> BinsInDimension{};
    int32_t ChannelType = DM_CHANNEL_SEQUENCE;
    int32_t ChannelBits = DM_BITS_FLOAT32;
    int32_t NumDims = 2;
    float SampleRate = 1.0f;
    float BaseTime = 0.0f;
    // The point the next read or write concerns.
    int32_t CurrentPoint = 0;
    int32_t NumPoints = 0;
    float AbsMax = 1.0f, AbsMin = -1.0f;
    bool AbsKnown = false;
    bool UserSet = false;
    float UserMax = 1.0f, UserMin = -1.0f;
    std::string DataModeType = DM_TYPE_THIST; // 10 characters
    int32_t DataMode = 1;
    std::string ChanName; // 255 characters
    int32_t RunNumber = 1;
    int32_t PhysicalChannel = 0;
    KeywordList Keywords;
    std::vector<BurstEntry> Bursts;
    // Scale and offset between stored counts and values, for formats that store counts.
    float Scale = 1.0f, Offset = 0.0f;

    // A block the format stages values in (sized by the format).
    std::vector<unsigned char> WorkBlock;

    // Fast plot: (maximum, minimum) per pair.
    bool FastPlotOpen = false;
    int32_t FastPlotPairs = 0;
    double FastPlotStep = 0;
    int32_t FastPlotStart = 0, FastPlotEnd = 0;
    float FastPlotMax = 0, FastPlotMin = 0;
    std::vector<float> FastPlotBuffer;

    // Fields of the text format: the channel's first field in its data mode's
    // lines, its histogram layout, and where its buffer reads go on.
    int32_t Column = 0;
    bool SparceMatrix = false;
    bool ColumnIsDimension1 = false;
    int64_t DataPosition = 0;

    // Bin edge j (1-based) of axis k (1-based); 0 outside what was stored.
    float binEdge(int32_t k, int32_t j) const;
    // Stores edge j of axis k; false (nothing stored) outside 1..6 and 1..kMaxBinEdges.
    bool setBinEdge(int32_t k, int32_t j, float value);
    // Bins of axis k (1-based), 0 outside 1..6.
    int32_t bins(int32_t k) const;

  private:
    std::array<std::vector<float>, kMaxBinnedDimensions> binPositions_;
};

// A record the format keeps per data mode (entry DataMode of FormatRecords).
struct FormatRecord {
    virtual ~FormatRecord() = default;
};

class general_type {
  public:
    general_type() = default;
    virtual ~general_type();
    general_type(const general_type&) = delete;
    general_type& operator=(const general_type&) = delete;

    // ---- Open, create, close --------------------------------------------------
    // Takes a reference to caller and reads its folders; -1 when the file
    // cannot be opened (nothing reported here).
    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    int32_t CreateDataFile(KeloHandle caller, const std::string& name);
    void CloseDataFile(int32_t flag);
    int32_t CloseButSaveInfo();
    int32_t ReOpenDataFile();

    // ---- Channels and file texts -----------------------------------------------
    virtual void NewChannel(int32_t n);
    int32_t AddLogicalChannel();
    int32_t GetNumberOfChannels() const { return NumChannels(); }
    int32_t SetCurrentLogicalChannel(int32_t n);
    int32_t GetTestTitle(char* buffer, int32_t size) const;
    int32_t GetOperator(char* buffer, int32_t size) const;
    int32_t GetTestDateTime(int32_t* record) const { return 0; }
    int32_t GetTitle(char* buffer, int32_t size) const { return 0; }
    int32_t PutTestTitle(const char* text);
    int32_t PutOperator(const char* text);
    int32_t PutTitle(const char* text) { return PutTestTitle(text); }
    int32_t PutTestDateTime(const int32_t* record) { return 1; }

    // ---- Channel properties (current channel) ----------------------------------
    int32_t GetChannelName(char* buffer, int32_t size) const;
    int32_t PutChannelName(const char* text);
    int32_t GetChannelType() const { return CurrentChan->ChannelType; }
    int32_t PutChannelType(int32_t code);
    int32_t GetCurrentDataMode() const { return CurrentChan->DataMode; }
    int32_t PutCurrentDataMode(int32_t number);
    int32_t GetCurrentDataModeType(char* buffer, int32_t size) const;
    int32_t PutCurrentDataModeType(const char* text);
    int32_t GetCurrentRunAndPhysicalChannel(int32_t* run, int32_t* physical) const;
    int32_t PutCurrentRunAndPhysicalChannel(int32_t run, int32_t physical);
    int32_t GetNoOfDimensions() const { return CurrentChan->NumDims; }
    int32_t PutNoOfDimensions(int32_t n);
    int32_t GetUnits(int32_t dimension, char* buffer, int32_t size) const;
    int32_t PutUnits(int32_t dimension, const char* text);
    int32_t GetLabels(int32_t dimension, char* buffer, int32_t size) const;
    int32_t PutLabels(int32_t dimension, const char* text);
    int32_t GetNumberOfPoints() { return CurrentChan->NumPoints; }
    int32_t PutNumberOfPoints(int32_t n);
    int32_t GetSampleRate(float* rate) const;
    int32_t PutSampleRate(float rate);
    int32_t GetBaseTime(float* base) const;
    int32_t PutBaseTime(float base);
    int32_t GetAbsoluteMaxMin(float* max, float* min);
    int32_t PutAbsoluteMaxMin(float max, float min);
    int32_t GetUserDefinedMaxMin(float* max, float* min) const;
    int32_t PutUserDefinedMaxMin(float max, float min);
    int32_t EvaluateAbsoluteMaxMin() { return 0; }
    int32_t GetOffsetAndScale(float* scale, float* offset) const { return 0; }
    int32_t PutOffsetAndScale(float scale, float offset) { return 1; }
    int32_t GetChannelBits() const { return DM_BITS_FLOAT32; }
    int32_t PutChannelBits(int32_t code) { return 1; }

    // ---- Values ------------------------------------------------------------------
    virtual int32_t PositionPointInChannel(int32_t point, int32_t mode) { return 0; }
    virtual int32_t GetScaledValue(double* value) { return 0; }
    virtual int32_t PutScaledValue(double value) { return 0; }
    int32_t Get4ByteScaledBuffer(float* buffer, int32_t count);
    int32_t Get8ByteScaledBuffer(double* buffer, int32_t count);
    int32_t Get4ByteUnscaledBuffer(void* buffer, int32_t count) { return 0; }
    int32_t Put4ByteScaledBuffer(const float* buffer, int32_t count);
    int32_t Put8ByteScaledBuffer(const double* buffer, int32_t count);
    int32_t GetUnscaledValue(int32_t* value) { return 0; }
    int32_t PutUnscaledValue(int32_t value) { return 0; }
    int32_t IsDiscontinuity() { return 0; }

    // ---- Histograms ------------------------------------------------------------
    int32_t GetBinsInDimension(int32_t dimension) const;
    int32_t PutBinsInDimension(int32_t dimension, int32_t bins) { return 0; }
    int32_t GetBinPosition(int32_t bin, int32_t dimension, int32_t which, float* position) {
        return 0;
    }
    int32_t PutBinPosition(int32_t bin, int32_t dimension, int32_t which, float position) {
        return 0;
    }
    int32_t GetBinValue(float* value, const int32_t* indices, int32_t n) { return 0; }
    int32_t PutBinValue(float value, const int32_t* indices, int32_t n) { return 0; }
    int32_t GetNextBinValue(float* value, int32_t* indices, int32_t n) { return 0; }
    int32_t SetHistogramReadMode(int32_t mode) { return 1; }
    int32_t StackOverflow() { return 0; }

    // ---- Bursts -----------------------------------------------------------------
    int32_t GetNumBursts() const { return int32_t(CurrentChan->Bursts.size()); }
    int32_t GetBurstBase(int32_t burst, double* base) const;
    int32_t GetBurstPoints(int32_t burst) const;
    int32_t GetBurstPreTriggerLength(int32_t burst) const;
    int32_t AddBurst(double base, int32_t points, int32_t preTriggerLength) { return 0; }

    // ---- Fast plot ----------------------------------------------------------------
    int32_t OpenFastPlot(float xStart, float xEnd, int32_t pairs);
    // size: the floats the caller's buffer holds.
    int32_t GetScaledFastPlotBuffer(float* buffer, int32_t size);
    void CloseFastPlot();

    // ---- Keywords ------------------------------------------------------------------
    int32_t AssignKeyWord(std::string_view name, std::string_view value);
    int32_t AssignKeyWordGeneral(std::string_view name, std::string_view value);
    int32_t GetKeyWord(const char* name, char* buffer, int32_t size) const;
    int32_t GetKeyWordGeneral(const char* name, char* buffer, int32_t size) const;
    int32_t PutKeyWord(const char* name, const char* value);
    int32_t PutKeyWordGeneral(const char* name, const char* value);

    // True when a channel is current: the export layer refuses channel
    // operations before one is.
    bool hasCurrentChannel() const { return CurrentChan != nullptr; }
    KeloHandle caller() const { return CallerRef; }
    // True once the format has said why its open failed.
    bool reportedFailure() const { return Reported; }
    // A failed create: the partial file goes, nothing is renamed.
    void discard();

  protected:
    int32_t NumChannels() const { return int32_t(Channels.size()); }
    ChannelHeader& channel(int32_t n) { return *Channels[size_t(n - 1)]; }
    // Drops the file's channels, records and keywords.
    void clearContents();
    // Takes the file without a caller, with an empty model: for reading, or
    // made anew for writing (the header waits for the first value). False
    // when the file cannot be opened or made.
    bool takeFileForReading(const std::string& name);
    // The slot of a file opened for reading, or -1: every open and reopen
    // for reading goes through it, so that a format may read the file
    // through another form of its bytes.
    virtual int32_t openForReading(const std::string& name);
    bool takeFileForWriting(const std::string& name);

    // Formats that lay their file out at the close keep each channel's
    // values until then. Stages count values of the current channel from its
    // current point on and moves the point past them; the number staged, 0
    // after reporting why.
    int32_t stageValues(const double* values, int32_t count);
    int32_t stageValues(const float* values, int32_t count);
    // The values staged for channel n (1-based); null when none were.
    const StagedValues* staged(int32_t n) const;
    // One past the furthest point staged of any channel.
    int64_t stagedPoints() const;
    // A staged read came back short: says so, spoils the file (its close
    // keeps the old one) and answers false.
    bool failStagedRead();

    KeloHandle Caller = 0;
    KeloHandle CallerRef = 0;
    std::string AppDataDir;
    std::string InstallDir;
    std::string FileName;
    int32_t FileSlot = -1;
    // Channels 1..NumChannels are Channels[0..].
    std::vector<std::unique_ptr<ChannelHeader>> Channels;
    int32_t CurrentChannel = 0;
    ChannelHeader* CurrentChan = nullptr;
    // Records of data modes 1.. are FormatRecords[0..]; the format fills them.
    std::vector<std::unique_ptr<FormatRecord>> FormatRecords;
    int32_t CurrentDataMode = 0;
    FormatRecord* CurrentFormatRecord = nullptr;
    std::string TestTitle; // 100 characters
    std::string Operator;  // 50 characters
    KeywordList FileKeywords;
    bool Writing = false;
    // Set from the create until the format has written its header.
    bool HeaderPending = false;
    int32_t ByteLayout = 0;
    int64_t DataStart = 0;

    // Reports text on the caller once and marks the failure as said.
    void fail(const std::string& text);
    bool Reported = false;
    std::vector<StagedValues> Staged;
    // Reports a caveat of work that was done on the caller.
    void warn(const std::string& text) const;

  private:
    bool takeCaller(KeloHandle caller);
};

// The AppDataDir of the file object opened or created last; formats build
// their INI file names from it.
const std::string& lastAppDataDir();
void setLastAppDataDir(const std::string& folder);

// Text cut to at most limit characters.
std::string cutText(std::string_view text, size_t limit);

} // namespace framework
