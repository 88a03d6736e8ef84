// Channel: one channel of a data file or of a file being written, over a
// "KELO::Channel" object that its list holds. The wrapper keeps only the
// handle (borrowed from the list; -1 until its collection attaches it) and a
// few view fields; every metadata member is one typed property call. A
// channel the script still holds when its list goes keeps its object alive.
//
// Reading rules: with no handle a member answers its table default without a
// Kelo call; otherwise a failed numeric read gives 0 and a failed or empty
// text read gives the default.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "keloapi.h"
#include "objects/kelo_object.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/variant.h"

namespace objects {

enum tzChannelTypes { chanSequential = 0, chanHistogram = 1, chanHistAndSeq = 2, chanMessage = 3 };
enum tzWriteModes { whWrite = 0, whAppend = 1 };

// One channel-wide metadata member: its Kelo property, kind, access and default.
struct ChannelProperty {
    enum Kind { Long, Double, Text };
    const char* member;
    const char* kelo;
    Kind kind;
    bool writable;
    vb::Variant defaultValue;
};
// One per-dimension member; binned ones take the bin number as element index.
struct DimensionProperty {
    const char* member;
    const char* kelo;
    ChannelProperty::Kind kind;
    bool binned;
    vb::Variant defaultValue;
};
const std::vector<ChannelProperty>& channelProperties();
const std::vector<DimensionProperty>& dimensionProperties();

class Channel : public vb::Object, public std::enable_shared_from_this<Channel> {
  public:
    std::string className() const override { return "Channel"; }

    // -1 when not attached.
    int64_t Handle() const { return handle_ ? int64_t(*handle_) : -1; }
    // Attaches the channel and its "HistogramCompression" sub-object.
    void setHandle(KeloHandle handle);
    // The list that holds the channel goes while a script still holds the
    // channel (a module variable): the channel takes a reference of its own,
    // so it lives, and writes, as long as the script holds it.
    void keepOwnHandle();
    ~Channel() override;
    const std::string& Key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }

    // Channel-wide metadata by member name (channelProperties()); 438 for others.
    vb::Variant property(const std::string& member) const;
    void setProperty(const std::string& member, const vb::Variant& value);
    std::string text(const std::string& member) const { return vb::CStr(property(member)); }

    // Per-dimension metadata (dimension 1-based; binNumber for the bin limits).
    vb::Variant dimensionProperty(const std::string& member, int32_t dimension,
                                  int32_t binNumber = -1) const;
    void setDimensionProperty(const std::string& member, int32_t dimension, int32_t binNumber,
                              const vb::Variant& value);
    int32_t NumBins(int32_t dimension) const;
    bool UserMaxMin(int32_t dimension) const;
    KeloHandle DimensionHandle(int32_t n) const;

    vb::Date TestDateTime() const;

    int32_t NumFileKeywords() const;
    std::string FileKeywordName(int32_t item) const;
    std::string FileKeyword(const std::string& keyName) const;
    void setFileKeyword(const std::string& keyName, const std::string& value);
    int32_t NumKeywords() const;
    std::string KeywordName(int32_t item) const;
    std::string Keyword(const std::string& key) const;
    void setKeyword(const std::string& key, const std::string& value);
    std::string MetaDataValue(const std::string& key) const;
    std::string MetaDataType(const std::string& key) const;

    // Data access (each one keloapi call on the handle).
    bool SetPosition(int32_t scanNumber);
    // The array must have one dimension, hold index 0 and, from there, room for
    // the transfer; otherwise Subscript out of range and no Kelo call.
    int32_t GetDoubleBuffer(vb::Array& values, int32_t numberOfScans);
    int32_t PutDoubleBuffer(const vb::Array& values, int32_t numberOfScans);
    int32_t GetScaledBuffer(vb::Array& values, int32_t numberOfScans);
    int32_t PutScaledBuffer(const vb::Array& values, int32_t numberOfScans);
    int32_t NewWriteHeader(const std::string& filename, int32_t writeMode);
    int32_t WriteNumPoints();
    int32_t WriteHeader(const std::string& filename, const std::string& writeMode);
    int32_t WriteFileHeader(const std::string& filename, const std::string& writeMode) {
        return WriteHeader(filename, writeMode);
    }
    bool GetNextBinValue(double& binval, vb::Array& binarray, int32_t size);
    bool PutBinValue(double binval, const vb::Array& binarray, int32_t size);
    std::string HistogramString(const vb::Variant& code = vb::Variant::missing());
    int32_t HistogramDisplayDims();
    bool CallSub(const std::string& name);

    bool IsBurst() const;
    int32_t NumBursts() const;
    void setNumBursts(int32_t n);
    double BurstBase(int32_t burst) const;
    double BurstEnd(int32_t burst) const;
    int32_t BurstPoints(int32_t burst) const;
    int32_t BurstPreTriggerLength(int32_t burst) const;
    int32_t BurstAbsStart(int32_t burst) const;
    int32_t BurstAbsEnd(int32_t burst) const;
    int32_t AddBurst(double base, int32_t numPoints, int32_t preTrigger);
    std::string HistogramReadMode() const;
    void setHistogramReadMode(const std::string& mode);
    double MaxCounts() const { return maxCounts_; }

    // View fields of the wrapper only.
    std::shared_ptr<keloObject> HistogramCompression();
    bool FilterMatch = true;
    int32_t FilterGroup = 0;
    int32_t GroupPosition = 0;
    int32_t GroupSize = 0;
    std::string ExportText(int32_t i) const;
    void setExportText(int32_t i, std::string text);

  private:
    KeloHandle h() const { return handle_.value_or(0); }
    KeloHandle keywordObject(bool file) const;
    int32_t valuesPerScan() const;
    void checkTransfer(const vb::Array& values, int64_t needed) const;
    int32_t written(int32_t result, int64_t values);
    vb::Variant burstValue(const char* prop, int32_t burst, bool isDouble) const;

    std::optional<KeloHandle> handle_;
    // The handle is a reference of the channel's own (keepOwnHandle), freed with it.
    bool ownsHandle_ = false;
    std::string key_;
    std::shared_ptr<keloObject> compression_;
    std::array<std::string, 10> exportText_;
    double maxCounts_ = 0;
    // Values written since the output file was last asked to take them.
    int64_t unflushed_ = 0;
};

} // namespace objects
