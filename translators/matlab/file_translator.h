// FileTranslator and FileTranslatorWriter: everything MatlabTranslator needs
// apart from the bytes of its format: channel records, the keyword store, the
// current channel, error reporting on the caller's Kelo object, positioning,
// the fast-plot decimation, a table-driven reader of binary header fields and
// the setters of a file being written. The exports call every operation
// through the virtual table, so a format class changes behaviour only by
// overriding operations.
#pragma once

#include "keloapi.h"

#include "tzwin32/replacing_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace matlab {

struct TranslatorChannel {
    int32_t number = 0;
    int32_t points = 0;
    float sampleRate = -1.0f;
    float baseTime = 0.0f;
    int32_t bits = 0;
    int32_t channelType = 0;
    int32_t dataMode = 0;
    int32_t dimensions = 0;
    int32_t position = 0;
    int32_t scalingKnown = 0;
    float firstScaling = 1.0f;
    float secondScaling = 0.0f;
    int32_t runNumber = 1;
    int32_t physicalChannel = 0;
    float absoluteMaximum = -1.0f;
    float absoluteMinimum = 1.0f;
    float userMaximum = -1.0f;
    float userMinimum = 1.0f;
    int32_t fastPlotFirst = 0;
    int32_t fastPlotLast = 0;
    int32_t fastPlotCount = 0;
};

// scope: -1 for a file keyword, else the index of the channel. A free entry
// has no name and is reused by the next keyword stored.
struct TranslatorKeyword {
    int32_t scope = -1;
    std::string name;
    std::string value;
    bool used = false;
};

enum HeaderFieldKind : int32_t {
    kInt8 = 0,
    kUInt8 = 1,
    kUInt16 = 2,
    kInt16 = 3,
    kUInt32 = 4,
    kInt32 = 5,
    kFloat32 = 6,
    kFloat64 = 7,
    kText = 8,
    kFixedBytes = 9,
    kFileKeywordText = 10,
    kChannelKeywordText = 11,
};

// One field of a binary header: where it goes in the caller's record (-1: into
// the internal buffer), the message when it fails (the keyword name for the
// keyword kinds), its range (for texts the length), and the bytes a fixed
// field must equal or a keyword text ends with.
struct HeaderFieldSpec {
    int32_t kind;
    int32_t offset;
    const char* message;
    double minimum;
    double maximum;
    const char* expected;
};

constexpr const char* kFileKeywordList = "DM_AllFileKeywords";
constexpr const char* kChannelKeywordList = "DM_AllChannelKeywords";

class FileTranslator {
  public:
    explicit FileTranslator(KeloHandle caller);
    virtual ~FileTranslator();
    FileTranslator(const FileTranslator&) = delete;
    FileTranslator& operator=(const FileTranslator&) = delete;

    // Formats the message, puts it after "<format> Translator Error:\n" and
    // hands it to the caller when reporting is on. Always 0.
    virtual int32_t ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual int32_t CloseFile();
    virtual int32_t ChannelCount() const { return int32_t(channels_.size()); }
    virtual int32_t SelectChannel(int32_t number);
    virtual int32_t Points() const { return current_ ? current_->points : 0; }
    virtual int32_t ChannelType() const { return current_ ? current_->channelType : 0; }
    virtual int32_t CurrentChannelNumber() const { return currentIndex_ + 1; }
    virtual int32_t Dimensions() const { return current_ ? current_->dimensions : 0; }
    virtual int32_t GetTestDateTime(int32_t* record) const;
    virtual int32_t GetSampleRate(float* rate) const;
    virtual int32_t GetBaseTime(float* time) const;
    virtual int32_t Position(int32_t point, int32_t mode);
    virtual int32_t ReadScaled(float* buffer, int32_t count) = 0;
    virtual int32_t OpenFastPlot(float start, float end, int32_t pairs);
    virtual int32_t FastPlotBuffer(float* buffer, int32_t count);
    virtual int32_t GetFileKeyword(const char* name, char* buffer, int32_t length);
    virtual int32_t GetChannelKeyword(const char* name, char* buffer, int32_t length);
    virtual int32_t DataMode() const { return current_ ? current_->dataMode : 0; }
    virtual int32_t GetRunAndPhysical(int32_t* run, int32_t* physical) const;
    virtual int32_t GetScaling(float* first, float* second) const;
    virtual int32_t Bits() const { return current_ ? current_->bits : 0; }
    virtual int32_t GetAbsoluteMaxMin(float* maximum, float* minimum) const;
    virtual int32_t GetUserMaxMin(float* maximum, float* minimum) const;
    virtual int32_t EvaluateAbsoluteMaxMin() { return 0; }
    virtual void CloseFastPlot() {}
    virtual int32_t CloseButSaveInfo() { return CloseFile(); }
    virtual int32_t ReOpen() { return OpenForReading(); }
    virtual int32_t PutChannelKeyword(const char* name, const char* value);
    virtual int32_t PutFileKeyword(const char* name, const char* value);
    virtual int32_t ReadHeaderField(const HeaderFieldSpec& spec, void* record);
    virtual void SetErrorReporting(int32_t flag) { reporting_ = flag; }
    virtual void SetDescription(const char* formatName, const char* version);
    virtual int32_t OpenForReading();
    virtual TranslatorChannel* AddChannelRecord();
    // The value of the first keyword of scope and name, or null.
    virtual const std::string* FindKeyword(int32_t scope, const char* name) const;
    virtual int32_t GetKeyword(int32_t scope, const char* listName, const char* name, char* buffer,
                               int32_t length) const;
    // A null value frees the entry.
    virtual int32_t SetKeyword(int32_t scope, const char* name, const char* value);

    const std::string& formatName() const { return formatName_; }
    // The text ReadHeaderField read last for a field without a record offset.
    const std::string& headerText() const { return headerText_; }

  protected:
    KeloHandle caller_;
    std::FILE* file_ = nullptr;
    std::string formatName_ = "Undefined";
    std::array<int32_t, 6> testDateTime_{};
    int32_t currentIndex_ = -1;
    // Channel records keep their addresses while channels are added.
    std::vector<std::unique_ptr<TranslatorChannel>> channels_;
    std::vector<TranslatorKeyword> keywords_;
    // Where each (scope, name) is, and the free entries, so that a file of
    // many channels does not search the whole store for every keyword.
    std::map<std::pair<int32_t, std::string>, size_t> keywordIndex_;
    std::set<size_t> freeKeywords_;
    TranslatorChannel* current_ = nullptr;
    int32_t reporting_ = 1;
    std::string headerText_;
};

class FileTranslatorWriter : public FileTranslator {
  public:
    using FileTranslator::FileTranslator;
    ~FileTranslatorWriter() override;

    // The file is written under a temporary name and gets its own name when
    // it is closed, so a failed write never loses an older file.
    virtual int32_t CreateFile(const char* name);
    virtual int32_t AddChannel();
    virtual int32_t PutChannelType(int32_t type);
    virtual int32_t PutBaseTime(float time);
    virtual int32_t PutRunAndPhysical(int32_t run, int32_t physical);
    virtual int32_t PutDataMode(int32_t mode);
    virtual int32_t PutTestDateTime(const int32_t* record);
    virtual int32_t PutBits(int32_t bits);
    virtual int32_t PutDimensions(int32_t n);
    virtual int32_t PutPoints(int32_t n);
    virtual int32_t PutSampleRate(float rate);
    virtual int32_t WriteScaled(const float* buffer, int32_t count) { return 0; }
    virtual int32_t PutAbsoluteMaxMin(float maximum, float minimum);
    virtual int32_t PutUserMaxMin(float maximum, float minimum);
    virtual int32_t PutScaling(float first, float second);
    int32_t CloseFile() override;

  protected:
    // Tells the user that the file could not be written, and why (errno value error).
    int32_t reportWriteFailure(int error);

    std::string target_;
    // The file being written, beside its name until CloseFile puts it there.
    std::unique_ptr<tzwin32::ReplacingFile> created_;
    bool failureReported_ = false;
};

} // namespace matlab
