// One open Quf file: its stream, header image and channel list, and every
// operation that the translator's exports route to. Messages leave through the
// reporter given at construction (the export layer hands them to the caller's
// Kelo object); each operation then answers its failure value.
//
// A file opened for reading is never changed by reading it: record extremes,
// evaluated ranges and keywords derived from the stored setup text stay in
// memory. A file made by create() is being written, and such derived values
// are written into it like any other change.
#pragma once

#include "channel.h"
#include "stream.h"

#include <cstdarg>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quf {

// The stored setup text as a file of this process's own, which has no name
// anyone else could open, replace or remove: read by its path through the
// descriptor ("/proc/self/fd/<n>"), gone when this is.
class SetupScratch {
  public:
    SetupScratch() = default;
    ~SetupScratch();
    SetupScratch(const SetupScratch&) = delete;
    SetupScratch& operator=(const SetupScratch&) = delete;
    const std::string& path() const { return path_; }

  private:
    friend class QufFile;
    int descriptor_ = -1;
    std::string path_;
};

using Reporter = std::function<void(const char* message)>;

class QufFile {
  public:
    explicit QufFile(Reporter reporter);
    QufFile(const QufFile&) = delete;
    QufFile& operator=(const QufFile&) = delete;
    ~QufFile();

    // True while the object is the live one it was built as; the export layer
    // checks it on every call.
    bool isValid() const { return self_ == this; }
    bool isOpen() const { return stream_ != nullptr; }
    const std::string& fileName() const { return name_; }

    // ---- Record store --------------------------------------------------------------
    // quiet: a missing or unreadable file answers 0 without a message (probes).
    int32_t open(const std::string& name, bool quiet = false);
    // True when the last open failed because the process may open no more
    // files (the open said so).
    bool outOfFiles() const { return outOfFiles_; }
    int32_t create(const std::string& name);
    // saveHeaderFlag -1 leaves a changed file header unwritten.
    void close(int32_t saveHeaderFlag);
    int32_t clsCloseButSaveInfo();
    int32_t clsReOpenDataFile();
    // Puts what was written so far into the file, so that a full disk is met
    // by the write that filled it rather than at the close: 0 (reported) when
    // the file could not take it.
    int32_t clsFlush();

    // ---- Channel model ---------------------------------------------------------------
    int32_t GetNumberOfChannels();
    int32_t SetCurrentLogicalChannel(int32_t logicalNumber);
    int32_t GetChannelNumFromChannelName(const char* name);
    int32_t GetChannelName(char* buffer, int32_t length);
    int32_t GetChannelType();
    int32_t GetCurrentDataMode();
    int32_t GetCurrentDataModeType(char* buffer, int32_t length);
    int32_t GetTestDateTime(int32_t* record);
    int32_t GetNoOfDimensions();
    int32_t GetUnits(int32_t dimension, char* buffer, int32_t length);
    int32_t GetLabels(int32_t dimension, char* buffer, int32_t length);
    int32_t GetNumberOfPoints();
    int32_t GetSampleRate(float* rate);
    int32_t GetBaseTime(float* base);
    int32_t GetAbsoluteMaxMin(float* maximum, float* minimum);
    int32_t GetUserDefinedMaxMin(float* maximum, float* minimum);
    int32_t GetOffsetAndScale(float* scale, float* offset);
    int32_t GetBinsInDimension(int32_t dimension);
    int32_t GetChannelBits();
    int32_t GetCurrentRunAndPhysicalChannel(int32_t* run, int32_t* physical);

    // ---- Sequential reading --------------------------------------------------------------
    int32_t PositionPointInChannel(int32_t point, int32_t mode);
    int32_t GetScaledValue(double* value);
    int32_t GetUnscaledValue(int32_t* value);
    int32_t Get4ByteScaledBuffer(float* values, int32_t n);
    int32_t Get8ByteScaledBuffer(double* values, int32_t n);

    // ---- Histograms and rainflow stacks --------------------------------------------------
    int32_t GetBinPosition(int32_t bin, int32_t dimension, int32_t kind, float* value);
    int32_t GetBinValue(float* value, const int32_t* bins, int32_t binsLength);
    int32_t GetNextBinValue(float* value, int32_t* bins, int32_t binsLength);
    int32_t SetHistogramReadMode(int32_t mode);
    int32_t StackOverflow();

    // ---- Keywords -------------------------------------------------------------------------
    int32_t GetKeyWord(const char* key, char* buffer, int32_t length);
    int32_t GetKeyWordGeneral(const char* key, char* buffer, int32_t length);
    int32_t PutKeyWord(const char* key, const char* value);
    int32_t PutKeyWordGeneral(const char* key, const char* value);

    // ---- Writing channels -------------------------------------------------------------------
    int32_t AddLogicalChannel();
    int32_t PutChannelName(const char* name);
    int32_t PutChannelType(int32_t type);
    int32_t PutCurrentDataMode(int32_t number);
    int32_t PutCurrentDataModeType(const char* text);
    int32_t PutTestDateTime(const int32_t* record);
    int32_t PutNoOfDimensions(int32_t n);
    int32_t PutUnits(int32_t dimension, const char* text);
    int32_t PutLabels(int32_t dimension, const char* text);
    int32_t PutNumberOfPoints(int32_t n);
    int32_t PutSampleRate(float rate);
    int32_t PutBaseTime(float base);
    int32_t PutAbsoluteMaxMin(float maximum, float minimum);
    int32_t PutUserDefinedMaxMin(float maximum, float minimum);
    int32_t PutOffsetAndScale(float scale, float offset);
    int32_t PutBinsInDimension(int32_t dimension, int32_t count);
    int32_t PutBinPosition(int32_t bin, int32_t dimension, int32_t kind, float value);
    int32_t PutChannelBits(int32_t code);
    int32_t PutCurrentRunAndPhysicalChannel(int32_t run, int32_t physical);

    // ---- Writing values -----------------------------------------------------------------------
    int32_t PutScaledValue(double value);
    int32_t PutUnscaledValue(int32_t raw);
    int32_t Put4ByteScaledBuffer(const float* values, int32_t n);
    int32_t PutBinValue(float value, const int32_t* bins, int32_t binsLength);

    // ---- Bursts
    // -----------------------------------------------------------------------------------
    int32_t GetNumBursts();
    int32_t GetBurstBase(int32_t index, double* base);
    int32_t GetBurstPoints(int32_t index);
    int32_t GetBurstPreTriggerLength(int32_t index);
    int32_t IsDiscontinuity();
    int32_t AddBurst(double startTime, int32_t points, int32_t pretrigger);

    // ---- Record extremes and fast plot ----------------------------------------------------------
    int32_t EvaluateAbsoluteMaxMin();
    int32_t OpenFastPlot(float x0, float x1, int32_t pixels);
    int32_t GetScaledFastPlotBuffer(float* out, int32_t size);
    void CloseFastPlot();

  private:
    friend class QufFileTestAccess;

    // A message for the caller; none once the file being written has failed
    // (a step that fails after it is its consequence): tellWriteFailure()
    // then says once, naming the file, that it was not written.
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void tellWriteFailure(const std::string& reason);
    FCD* current();

    // Record store.
    bool clsOpenQuf(const std::string& name, QufStream::Access access, bool quiet);
    int32_t LoadStandardArea(FCD* channel, uint32_t offset, StandardArea& sa);
    // Reads up to n bytes of the record at offset, checks its standard area as
    // LoadStandardArea does, and answers the bytes read, or -1 after a message.
    int64_t loadRecordHead(FCD* channel, uint32_t offset, uint8_t* bytes, size_t n,
                           StandardArea& sa);
    int32_t SaveStandardArea(StandardArea& sa);
    int64_t AddNewRecord(StandardArea& sa, bool writeFlag);
    int32_t SaveHeader();
    int32_t LoadSAAndPDI(FCD* fcd, uint32_t offset, StandardArea& sa, PreData& pdi);
    // LoadSAAndPDI for a sequential read: the head decoded where it lies in
    // the read-ahead, LoadSAAndPDI itself for anything out of the ordinary.
    int32_t nextRecordHead(FCD& fcd, uint32_t offset, StandardArea& sa, PreData& pdi);
    FCD* AddChannelToList(const StandardArea& sa, const ChannelListBody& body);
    // The offset of the first record of the channel that does not lie whole
    // within the first size bytes of the file; 0 when all do.
    uint32_t recordPastEnd(const FCD& fcd, uint64_t size);
    // After the channel list walk of a file of size bytes: keeps the channels
    // before the first that is not whole, and says so once (unless quiet).
    // listCutAt: where the list went on past the end, or 0.
    void keepWholeChannels(uint64_t size, uint32_t listCutAt, bool quiet);
    void flushChannel(FCD& fcd);
    bool readAt(uint32_t offset, void* out, size_t n);
    bool writeAt(uint32_t offset, const void* data, size_t n);
    // Guards a chain walk against a hostile file whose links loop.
    bool chainTooLong(uint64_t steps) const;
    // The most steps a walk takes before chainTooLong stops it.
    uint64_t chainLimit() const;
    uint32_t headerWord(uint32_t at) const { return getU32(header_.data() + at); }
    void setHeaderWord(uint32_t at, uint32_t value) { putU32(header_.data() + at, value); }

    // Channel model.
    FCD* clsDoChecks(const char* operationName, bool loadHeader, bool allocateBuffer);
    int32_t clsExpandFCD(FCD& fcd);
    int32_t LoadChannelHeader(FCD& fcd);
    int32_t AllocateMeABuffer(FCD& fcd);
    int32_t classFromHeader(FCD& fcd);
    const Dimension* dimension(const SCD& scd, int32_t number) const;

    // Sequential reading.
    int32_t SetTotalPoints(FCD& fcd);
    int32_t FindRecordWithPoint(FCD& fcd, uint32_t a, uint32_t& offset, StandardArea& sa,
                                PreData& pdi);
    int32_t AddRecToDataList(FCD& fcd, uint32_t offset, uint32_t first, uint32_t count);
    // The visited-record list keeps one record in every `spacing` values.
    static constexpr size_t kMaxDataListEntries = 5400;
    static uint64_t dataListSpacing(const SCD& scd) {
        return scd.total == -1 ? 5000 : uint64_t(scd.total) / kMaxDataListEntries;
    }
    // A record from value `first` on that AddRecToDataList leaves out because
    // the list's last entry lies near it: most records of a forward read.
    static bool nearLastDataListEntry(const SCD& scd, uint32_t first, uint64_t spacing) {
        if (scd.dataList.empty() || first < scd.dataList.back().first)
            return false;
        const int64_t distance = int64_t(first) - scd.dataList.back().last;
        return uint64_t(distance < 0 ? -distance : distance) <= spacing;
    }
    int32_t clsGetNearestRecFromDataList(FCD& fcd, uint32_t a);
    // knownSA and knownPdi: the record's standard area and pre-data
    // information when the caller has just loaded them.
    int32_t LoadDataBuffer(FCD& fcd, uint32_t offset, const StandardArea* knownSA = nullptr,
                           const PreData* knownPdi = nullptr);
    int32_t RepeatLoadBuffer(FCD& fcd, bool forward, uint32_t a);
    std::optional<std::vector<uint8_t>>
    LoadWholeDataBuffer(FCD& fcd, uint32_t offset, const StandardArea& sa, const PreData& pdi);
    int32_t PositionMe(FCD& fcd, int64_t a, bool relative);
    bool advanceSequentially(FCD& fcd, uint32_t m);
    int32_t readWholeRecords(FCD& fcd, float* out, int32_t want);
    int32_t GetScaledBuffer(FCD& fcd, float* out, int32_t n);
    int32_t GetScaledDoubleBuffer(FCD& fcd, double* out, int32_t n);
    template <typename T> int32_t getScaled(FCD& fcd, T* out, int32_t n, const char* prefix);
    double engineeringValue(const SCD& scd, const uint8_t* stored) const;
    // Where the values of a record lie: the physical layout of reading index j.
    struct RecordLayout;
    bool recordLayout(FCD& fcd, uint32_t offset, const CurrentRecord& record, RecordLayout& layout,
                      const char* routine);
    bool readRecordValues(const RecordLayout& layout, uint32_t j, uint32_t count, uint8_t* out,
                          const char* routine);
    bool loadWindow(FCD& fcd, uint32_t j0, uint32_t count);
    bool readBurstInfoAndRemote(FCD& fcd, uint32_t offset, CurrentRecord& record,
                                const char* routine);

    // Histograms and rainflow stacks.
    int32_t LoadUserBinInfo(FCD& fcd, int32_t dimension);
    int64_t PointNumfromBinNums(FCD& fcd, const int32_t* bins);
    int32_t GetBinForCycle(FCD& fcd, const float cycle[2], std::array<int32_t, 2>& bins);
    int32_t findBin(FCD& fcd, int32_t axis, float x, int32_t& bin);
    int32_t binEdge(FCD& fcd, int32_t bin, int32_t dimension, int32_t kind, float& value);
    uint16_t channelMode(const FCD& fcd) const;
    int32_t LoadRainflowStack(FCD& fcd);
    int32_t EvaluateRainflowStack(FCD& fcd);
    int32_t LoadPVExtraCycles(FCD& fcd);
    int32_t prepareHistogramRead(FCD& fcd);
    float residueCount(FCD& fcd, const int32_t* bins);
    bool cycleBinsMatch(const SCD& scd, const std::array<int32_t, 2>& cycle,
                        const int32_t* bins) const;
    int32_t GetStackBuffer(FCD& fcd, float* out, int32_t n);
    int32_t PutStackBuffer(FCD& fcd, const float* in, int32_t n);
    int32_t positionStack(FCD& fcd, int32_t a, int32_t mode);
    int32_t SaveRFStack(FCD& fcd);
    bool firstRecordIsFromTo(FCD& fcd);
    uint32_t firstRecordFlags(FCD& fcd);

    // Keywords.
    struct FoundKeyword {
        std::string value;
        uint32_t offset = 0;
    };
    std::optional<FoundKeyword> FindKeyword(uint32_t head, std::string_view key);
    int32_t WriteKeyword(FCD* fcd, std::string_view key, std::string_view value);
    int32_t keywordList(uint32_t head,
                        const std::vector<std::pair<std::string, std::string>>& overlay,
                        std::string& out, int32_t length);
    std::pair<uint32_t, int32_t> EvalDMToken(std::string_view key);
    int32_t clsExtractYOLFile(SetupScratch& scratch, bool quiet = false);
    std::optional<std::string> lookupKeyword(FCD* fcd, std::string_view key);
    // A value derived while reading: written into a file being written, kept
    // in memory otherwise.
    int32_t storeDerivedKeyword(FCD* fcd, std::string_view key, std::string_view value);
    int32_t setupTextKeywords(int32_t token, char* buffer, int32_t length, bool& answered);
    int32_t readSetupEntry(std::string_view sectionAndEntry, char* buffer, int32_t length);

    // Writing channels.
    int32_t SaveChanHdr(FCD& fcd);
    int32_t UpdateBinInfo(FCD& fcd, int32_t dimension);
    int32_t SaveChanList(FCD& fcd);
    int32_t AddBinDefinitionOnEntry(FCD& fcd, int32_t bin, int32_t dimension, int32_t kind,
                                    float value);
    void automaticScaling(FCD& fcd);
    int32_t setStackSize(FCD& fcd, int32_t n);
    // True when the values still to come, with fcd holding points, fit in the
    // 4 GiB that 32-bit positions reach; else says what the file would need.
    bool layoutFits(const FCD& fcd, uint32_t points);

    // Writing values.
    int32_t PutScaledBuffer(FCD& fcd, const float* values, int32_t n);
    // Values written over those at the read position, up to the end of the
    // window; the read position stays. Answers the number written.
    int32_t overwriteInBuffer(FCD& fcd, const float* values, int32_t n);
    // Readies the end of the channel for more values: answers how many the
    // buffer and its record can take from the read position on (0 after a
    // message).
    uint32_t prepareAppend(FCD& fcd);
    // Values appended in runs that fill the buffer and cut the records exactly
    // as value after value would. Answers the number appended.
    template <typename T> int32_t appendValues(FCD& fcd, const T* values, int32_t n);
    template <typename T> bool storeAtReadPosition(FCD& fcd, const T* values, uint32_t n);
    int32_t AddDoubleToEnd(FCD& fcd, double value);
    int32_t CopyInDataPoint(FCD& fcd, double value);
    int32_t CreateNewBuffer(FCD& fcd);
    int32_t SaveDataBuffer(FCD& fcd);
    int32_t PadOutHistogram(FCD& fcd);
    int32_t loadLastWindowForAppend(FCD& fcd);
    int32_t writeNewDataRecord(FCD& fcd, uint32_t size);

    // Bursts.
    int32_t EvaluateBurstInfo(FCD& fcd);
    uint32_t valuesPerPoint(const SCD& scd) const;

    // Record extremes and fast plot.
    struct Extremes {
        float maximum = 0;
        float minimum = 0;
        bool first = true;
    };
    bool GetMMFromBuffer(const uint8_t* values, uint32_t n, const SCD& scd, Extremes& mm);
    int64_t GetRecordMM(FCD& fcd, uint32_t offset, uint32_t& next, float& maximum, float& minimum);
    int64_t GetAveragePtsInRec(FCD& fcd);
    int32_t fastPlotBursts(FCD& fcd, float* out, uint32_t pairs);
    int32_t fastPlotRecords(FCD& fcd, float* out, uint32_t pairs, uint32_t first, uint32_t end);
    int32_t fastPlotValues(FCD& fcd, float* out, uint32_t pairs, uint32_t first, uint32_t end);
    int32_t fastPlotMultiplexed(FCD& fcd, float* out, uint32_t pairs, uint32_t first, uint32_t end);

    const QufFile* self_;
    Reporter reporter_;
    std::string name_;
    bool outOfFiles_ = false;
    // A failed write was reported by clsFlush: the file is only dropped now.
    bool writeFailureTold_ = false;
    std::unique_ptr<QufStream> stream_;
    // Made by create(): changes derived while reading are written too.
    bool writing_ = false;
    FileHeaderImage header_{};
    bool headerDirty_ = false;
    std::vector<std::unique_ptr<FCD>> channels_;
    int32_t currentIndex_ = -1;
    uint32_t lastLoaded_ = 0;
    std::vector<std::pair<std::string, std::string>> fileKeywordOverlay_;
};

} // namespace quf
