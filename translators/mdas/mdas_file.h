// iflist_type: the MDAS translator's file object. An MDAS recording is an ID
// file (NAME.ID, 6144 bytes: titles, channel names, ranges, calibration) and a
// data file beside it whose extension names the kind of data: TH time
// history, PV peak-valley sequence, 1D and 2D level histograms, MD
// multi-dimensional histograms. All five are read; time histories are written.
#pragma once

#include "general_type.h"
#include "tzwin32/replacing_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mdas {

constexpr int32_t kIdBytes = 6144;
constexpr int32_t kMaxIdChannels = 32;
constexpr int32_t kPvIndexEntries = 17;

enum DataKind : int16_t { kNone = 0, kTH = 1, kPV = 2, k1D = 3, k2D = 4, kMD = 5 };

// A data-file name taken apart: the ID file and the kind come from it.
struct NameParts {
    std::string folder;    // up to and including the last ":", "\\" or "/"
    std::string base;      // at most 10 characters, as given
    std::string extension; // at most 3 characters, upper case
    // The base before it was cut: ID files written when the cut counted bytes
    // are still found.
    std::string whole;
    std::string idFile() const { return folder + base + ".ID"; }
    int16_t kind() const;
};
NameParts splitName(const std::string& name);

// A data file's ID file lies beside the file itself: a name that is a link
// is taken by the file it leads to first, and by its own name only when no
// ID file is there for that file.
// The ID file a reader opens: idFile() as it is on disk (its name may differ
// in case), else the one the earlier release named by ten bytes; idFile()
// when there is none.
std::string idFileOf(const std::string& dataName);
// The ID file a save writes: idFile() as it is on disk, or made anew.
std::string idFileToWrite(const std::string& dataName);
// The ID files beside the one a save writes that the data file could be
// read through before (the earlier release's, named by ten bytes, or a case
// variant): the save writes its ID file over them too, so that no reader
// pairs an old header with the new data.
std::vector<std::string> idFilesReplaced(const std::string& dataName);
// The name a data file being written will have. The kernel writes a file
// that replaces another under the file's own name in a hidden folder beside
// it (".<name>.writing-XXXXXX") and moves what that folder holds into place
// once it is whole, the ID files first (the translator is given the file
// through a handle on that folder, "/proc/self/fd/<n>/<name>"), an
// analysis's result in such a folder within another; the ID files a save
// writes are named from what is in that place.
std::string placeOf(const std::string& written);

// Why a time history may not be written under a name, and a name beside it
// that would serve: the program could not read the file back, or an ID file
// it writes or replaces is one another recording is read through (names
// split as the reader splits them, links followed). Empty when the name
// serves.
struct NameRefusal {
    std::string why;
    std::string serving;
};
std::optional<NameRefusal> refusalOfOutputName(const std::string& path);

// The float text of keyword values: 1234.5 gives 1.23450E+03.
std::string floatText(float value);

// A new ID image: blanks where the texts are, zeros elsewhere, and the fixed
// words of a one-channel time history.
std::vector<unsigned char> newIdImage();

// The record of a data mode: the block of scans (or bins) loaded from the
// data file, and for a peak-valley channel the positions of every step-th word.
struct MdasBlockRecord : framework::FormatRecord {
    int32_t ScansPerBlock = 0;
    int32_t BlockBytes = 0;
    int16_t BytesPerScan = 0;
    int32_t LoadedBlock = -1;
    // A block the file does not hold, found once, is not read again for every
    // point asked of it (a block of many channels is half a megabyte).
    int32_t MissingBlock = -1;
    int32_t LoadedPoint = -1;
    // Bytes of the loaded block that the file holds (a last block may be short).
    int64_t ValidBytes = 0;
    std::vector<unsigned char> Buffer;
    std::array<int64_t, kPvIndexEntries> PvIndex{};
    int32_t PvStep = 1;
    // The file position of the next word a peak-valley read looks at.
    int64_t PvPosition = 0;
    int64_t DataPosition = 0;
};

// The calibration of an ID channel, from the arrays at the head of a TH or PV
// data file (or of a 1D or 2D file), by the channel's number in the file.
struct Calibration {
    int16_t ZeroCounts = 0;
    int16_t CalCounts = 10000;
    float CalValue = 500.0f;
};

class iflist_type : public framework::general_type {
  public:
    ~iflist_type() override;

    // The probe: 1 when the name has one of the five extensions and its ID
    // file is there and says it is one.
    static int32_t IsThisFileThisType(const std::string& name);

    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    void CloseDataFile(int32_t flag);
    // For tests of the format code: open or create without a Kelo object.
    int32_t openFile(const std::string& name);
    int32_t createFile(const std::string& name);
    // Why the last open failed (also reported on the caller).
    const std::string& failure() const { return failure_; }

    void NewChannel(int32_t n) override;
    int32_t AddLogicalChannel();

    int32_t PositionPointInChannel(int32_t point, int32_t mode) override;
    int32_t GetScaledValue(double* value) override;
    int32_t PutScaledValue(double value) override;
    int32_t Put4ByteScaledBuffer(const float* buffer, int32_t count);
    int32_t Put8ByteScaledBuffer(const double* buffer, int32_t count);

    int32_t GetBinPosition(int32_t bin, int32_t dimension, int32_t which, float* position);
    int32_t GetBinValue(float* value, const int32_t* indices, int32_t n) { return 0; }
    int32_t GetNextBinValue(float* value, int32_t* indices, int32_t n);

  private:
    // The header could not be written: every value after fails at once
    // rather than trying the ID file's write again for each.
    bool HeaderFailed = false;

    int32_t openBody(const std::string& name);
    bool ReadHeader();
    bool ReadTHHeader();
    bool ReadPVHeader();
    bool Read1DHeader();
    bool Read2DHeader();
    bool readHistogramArrays(int32_t bins, int32_t points);
    bool ReadMDHeader();
    bool WriteHeader();
    bool composeHeader();
    int64_t scanCount();
    void storeCountRange();
    void scaleChannels();
    bool writeScans(int64_t& clipped);
    int32_t room(int32_t count);
    void finishWriting();
    bool belongTogether();
    // The stamps a data file's pair holds now: those of its ID files (0 for
    // one without) and the data file's own.
    static std::vector<uint16_t> stampsOf(const std::string& dataFile);

    bool readCalibration();
    void removeUncalibrated();
    bool computeScale(framework::ChannelHeader& c);
    static void histogramEdges(framework::ChannelHeader& c, int32_t dimension, int32_t bins,
                               float min, float max);
    void assignChannelKeywords(int32_t c);
    std::string idText(int32_t offset, int32_t size) const;
    std::string fieldPair(int32_t first, int32_t second) const;
    int16_t idInt16(int32_t offset) const;
    float idFloat(int32_t offset) const;

    MdasBlockRecord* record(int32_t dataMode);
    MdasBlockRecord* currentRecord() { return record(CurrentChan->DataMode); }
    bool loadBlock(MdasBlockRecord& r, int32_t block, int64_t position);
    bool readWord(int64_t position, uint16_t& word);
    int32_t positionPeakValley(int32_t point);
    int32_t getPeakValley(double* value);

    void failWith(const std::string& text);

    int16_t DataKind = kNone;
    bool Scaled = false;
    // Read wide: a count near the 32-bit limits must not overflow what is
    // computed from it.
    int64_t RecordCount = 0;
    // Channels of the ID file: the width of a scan in the data file.
    int32_t FileChannels = 0;
    // Where the words of a peak-valley file end (the trailer begins).
    int64_t PvDataEnd = 0;
    std::vector<unsigned char> Id;
    // Entry c - 1 for the channel built as number c (its PhysicalChannel).
    std::vector<Calibration> Calibrations;
    // The ID file read or written. Written, it is made beside its name at the
    // first value and takes its name at the close, just before the data file,
    // with the ID files it replaces.
    std::string IdFile;
    std::vector<std::unique_ptr<tzwin32::ReplacingFile>> IdWriters;
    // The number an ID file written here and its data file both hold (in the
    // data file's unused array), so that a reader tells a pair apart from an
    // ID file beside the data file of another save.
    uint16_t PairStamp = 0;
    // Writing: the least and greatest count written per channel.
    std::vector<std::pair<int16_t, int16_t>> CountRange;
    // Reading peak-valley words: a window of the file.
    std::vector<unsigned char> WordCache;
    int64_t WordCacheStart = -1;
    std::string failure_;
};

} // namespace mdas
