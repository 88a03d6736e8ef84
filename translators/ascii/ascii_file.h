// iflist_type: the text translator's file object. A file is an optional header
// in one of three styles, then the data: one or more data modes, each a group
// of consecutive channels whose values stand side by side, one line per point
// (or a histogram as a matrix or a sparse list of cells).
#pragma once

#include "general_type.h"
#include "text/fields.h"
#include "text/line_index.h"
#include "text/line_reader.h"
#include "text/options.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ascii {

enum HeaderStyleCode : int32_t {
    kKeywordStyle = 1,
    kNoHeader = 2,
    kOvixStyle = 3,
    kDadispStyle = 4,
};

// Entries of the seek index of a data mode: line k x SeekStride, k = 0..16.
constexpr int32_t kSeekEntries = 17;
// Values per point that a block read finds without splitting whole lines.
constexpr int32_t kMaxFastValues = 8;
// Cells of a dense histogram held in memory at most.
constexpr int64_t kMaxDenseCells = 16 * 1024 * 1024;
// Bins of one axis that a header may give.
constexpr int32_t kMaxHeaderBins = 100000;
// Bins of one axis that a writer may put.
constexpr int32_t kMaxPutBins = 500;

// The record of one data mode.
struct AsciiFormatRecord : framework::FormatRecord {
    int32_t FirstChannel = 0, LastChannel = 0, NumChannels = 0, NumColumns = 0;
    bool histogram = false;
    // Reading: the data mode's own reader, and the fields of the line read
    // last (for the point CurrentLine), which point into the reader's buffer.
    LineReader Reader;
    int64_t CurrentLine = -1;
    Fields LineFields;
    // Byte offset of data line k x SeekStride, -1 = not yet known.
    std::array<int64_t, kSeekEntries> SeekIndex;
    int32_t SeekStride = 1;
    // Lines 1..VerifiedLines were found, when the points were counted, to hold
    // NumColumns fields each: a read of such a line need not count them again.
    int32_t VerifiedLines = 0;
    // The reading has said where the data stop before the end of the file.
    bool StopSaid = false;
    // The points were counted from the data (and any count of the header's
    // checked against them).
    bool Counted = false;
    // Where lines 1..Index.lines() (at most VerifiedLines) and their fields lie.
    LineIndex Index;
    // Writing a sequential data mode: the line being assembled, the lines
    // written so far, and whether its "DM_DataModeN=" line is written.
    std::string LineBuffer;
    int64_t LinesWritten = 0;
    bool Started = false;
    // A dense histogram's cells, in the order of the cell index.
    std::vector<float> Cells;
    bool Loaded = false;
    // Set up for reading and writing (a data mode added after the header is
    // set up at its first value, once its channel is described).
    bool Prepared = false;

    AsciiFormatRecord() { SeekIndex.fill(-1); }
};

// What the first lines of a file say it is; the probe and the open both go by it.
struct Layout {
    int32_t style = 0; // 0: not a file of this translator
    // Without a header: the channels and where the data start.
    int32_t channels = 0;
    int64_t headerBytes = 0;
    int32_t headerLines = 0;
    std::string refusal; // why a file that looked like ours is refused
};

class iflist_type : public framework::general_type {
  public:
    explicit iflist_type(OptionStore& store = libraryOptions()) : store_(store) {}
    ~iflist_type() override;

    // The probe: 1 when the file is one this translator reads. Says nothing.
    static int32_t IsThisFileThisType(KeloHandle caller, const std::string& name,
                                      OptionStore& store = libraryOptions());
    // The layout of the file open in slot.
    static Layout classify(int32_t slot, const Options& options);

    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    // For tests of the format code: opens name without a Kelo object.
    int32_t openFile(const std::string& name);
    int32_t createFile(const std::string& name);
    void CloseDataFile(int32_t flag);

    void NewChannel(int32_t n) override;
    int32_t openForReading(const std::string& name) override;
    int32_t AddLogicalChannel();
    bool FigureDataModes();
    bool WriteHeader();
    int32_t PutChannelType(int32_t code);
    int32_t PutChannelBits(int32_t code);
    int32_t PutCurrentDataMode(int32_t number);
    int32_t AddBurst(double, int32_t, int32_t) { return 1; }

    // Sequential data.
    int32_t PositionPointInChannel(int32_t point, int32_t mode) override;
    int32_t GetScaledValue(double* value) override;
    int32_t PutScaledValue(double value) override;
    int32_t GetNumberOfPoints();
    int32_t GetAbsoluteMaxMin(float* max, float* min);
    int32_t Get4ByteScaledBuffer(float* buffer, int32_t count);
    int32_t Get8ByteScaledBuffer(double* buffer, int32_t count);
    int32_t Put4ByteScaledBuffer(const float* values, int32_t count);
    int32_t Put8ByteScaledBuffer(const double* values, int32_t count);

    // Histograms.
    int32_t PutBinsInDimension(int32_t dimension, int32_t bins);
    int32_t GetBinPosition(int32_t bin, int32_t dimension, int32_t which, float* position);
    int32_t PutBinPosition(int32_t bin, int32_t dimension, int32_t which, float position);
    int32_t GetBinValue(float*, const int32_t*, int32_t) { return 0; }
    int32_t PutBinValue(float value, const int32_t* indices, int32_t n);
    int32_t GetNextBinValue(float* value, int32_t* indices, int32_t n);

    // Header keys (exposed for the probe and the tests).
    // Index 1..35 of the keyword-style key table, 0 for another key, -1 for a
    // line without "="; key gets the key (cut at its first "." when 0), value
    // the text after "=" without leading blanks.
    static int32_t MatchKeloKey(std::string_view line, std::string& key, std::string_view& value);
    static int32_t MatchOvixKey(std::string_view line, std::string& key, std::string_view& value);
    static int32_t MatchDadispKeyword(std::string_view line, std::string& keyword,
                                      std::string_view& rest);

    int32_t headerStyle() const { return HeaderStyle; }
    int64_t headerBytes() const { return HeaderBytes; }

  private:
    friend struct AsciiTestAccess;
    int32_t openBody(const std::string& name);
    const Options& options() const { return store_.options(); }
    AsciiFormatRecord* record(int32_t dataMode);
    AsciiFormatRecord* currentRecord();
    bool prepareRecord(int32_t dataMode);
    // Whether the lines of a data mode being read write their decimal
    // mark as a comma; their reader then reads it as a point.
    void chooseDecimalMark(AsciiFormatRecord& rec);
    // What the file's first telling data line said: 1 its commas between
    // digits are decimal marks, 0 they separate fields, -1 not yet told.
    int32_t commaIsDecimalMark_ = -1;
    bool makeChannels(int32_t n);

    // Header styles.
    bool ReadKeloHeader();
    void tellRefusedRates(const std::vector<std::pair<int32_t, std::string>>& refused);
    bool WriteKeloHeader();
    bool ReadOvixHeader();
    bool WriteOvixHeader();
    bool WriteOvixBlock(int32_t number, int32_t type, const std::string& units,
                        const std::string& matrixType, int32_t axes, const int32_t* bins,
                        double fullScaleMax, double fullScaleMin, const std::string& description);
    bool ReadDADISPHeader();
    bool WriteDADISPHeader();

    // Data.
    bool locateDataMode(int32_t dataMode);
    int32_t scanPoints(const char* progressText);
    // lineStart: where the line begins in the file.
    void sayWhereTheDataStop(AsciiFormatRecord& rec, int32_t points, std::string_view line,
                             int64_t lineStart, int32_t field);
    void sayWhatTheHeaderClaimed(const AsciiFormatRecord& rec, int32_t points);
    // The points a header gives a channel, as written (it may pass what a
    // channel holds); 0 where it gives none.
    double claimedPoints(int32_t channel) const;
    void claimPoints(int32_t channel, double points);
    bool nextDataLine(AsciiFormatRecord& rec, int32_t p, std::string_view& line);
    bool nextIndexedLine(AsciiFormatRecord& rec, int32_t p, const char*& text);
    void noteSeekEntry(AsciiFormatRecord& rec, int32_t p);
    bool readDataLine(AsciiFormatRecord& rec, int32_t p);
    void resetSeekIndex(AsciiFormatRecord& rec, int32_t stride);
    bool writeDataModeStart(int32_t dataMode);
    // Writing: channels that are given one data mode share lines only when
    // they have one rate and one length; the data modes are numbered anew.
    void assignWrittenDataModes();
    framework::StagedValues* stagingOf(int32_t channel);
    // Stages count values of the current channel from its current point and
    // writes the lines that are complete; bits 0 keeps the channel's number type.
    int32_t putValues(const double* values, int32_t count, int32_t bits);
    template <typename T> int32_t putBuffer(const T* values, int32_t count, int32_t bits);
    // Writes data modes from writingMode_ up to (not with) upTo whole.
    bool finishDataModes(int32_t upTo);
    // Writes the lines of data mode m that every channel has values for, or
    // every line when whole.
    bool writeLines(int32_t m, bool whole);
    template <typename T> int32_t getBuffer(T* buffer, int32_t count);
    bool ReadHistogram();
    bool WriteHistogram();
    // Writes the matrix of a dense histogram whose last cell never came, before
    // another data mode's data (or the close) would pass it by.
    bool writePendingMatrix(int32_t exceptDataMode);
    int64_t cellCount(const framework::ChannelHeader& chan) const;

    // Output: lines are collected and written in large blocks.
    bool WriteLine(std::string_view text);
    bool flushOutput();

    OptionStore& store_;
    int32_t HeaderStyle = 0;
    int32_t HeaderLines = 0;
    int64_t HeaderBytes = 0;
    char Separator = '\t';
    int32_t DataLines = 0;
    LineReader header_;
    std::string output_;
    bool outputFailed_ = false;
    bool headerWritten_ = false;
    // The header as written at the first value; it is written again at the
    // close, when the number of points and the ranges are known.
    std::string writtenHeader_;
    bool holdingHeader_ = false;
    // Channels the header was first written for; each channel added later
    // gets a data mode of its own, written after those before it.
    int32_t headerChannels_ = 0;
    // Rewrites the keyword header with what is known at the close.
    void finishHeader();
    int32_t pendingMatrix_ = 0; // data mode of a matrix with cells put and not written
    // The data mode whose lines are being written; those before it are whole.
    int32_t writingMode_ = 1;
    // Per channel: values put past its last whole point (for points of several values).
    std::vector<int32_t> partialValues_;
    std::vector<double> claimedPoints_;
    std::string failure_;
};

} // namespace ascii
