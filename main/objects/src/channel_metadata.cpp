/*
 * Answers a script's questions about a channel by name: its properties, those of its dimensions,
 * its keywords and its export texts. Two tables link the member names to kernel names, types and
 * defaults; row finds the entry, and readValue or writeValue then makes the typed kernel call.
 * Keywords live in two further kernel objects, one for the channel and one for its file, both
 * reached through keywordObject. MetaDataValue ties these together by trying property, channel
 * keyword and file keyword in turn, with the text "NA" as the sign to go on.
 */
#include <cstdlib>
#include <sstream>
#include <vector>

#include "automation/type_library.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"

namespace objects {

using namespace modKELOapi;
using K = ChannelProperty::Kind;

// Each row holds the script's name, the kernel's name, the type, whether a script may write it,
// and the value given when the channel has no handle. The two names can differ: chanScale reads
// the kernel's Scale.
const std::vector<ChannelProperty>& channelProperties() {
    // Built on the first call and kept, so the references that row hands out stay valid.
    static const std::vector<ChannelProperty> table = {
        {"XLower", "XLower", K::Double, true, 0.0},
        {"XUpper", "XUpper", K::Double, true, 0.0},
        {"NumChans", "NumChans", K::Long, false, 0},
        {"TestTitle", "TestTitle", K::Text, true, "N/A"},
        {"Operator", "Operator", K::Text, true, "N/A"},
        {"NumPoints", "NumPoints", K::Long, true, 0},
        {"DataMode", "DataMode", K::Long, true, 0},
        {"ChanType", "ChanType", K::Text, true, "N/A"},
        {"Element", "Element", K::Long, true, 2},
        {"NumDims", "NumDims", K::Long, true, 2},
        {"SampleRate", "SampleRate", K::Double, true, 1.0},
        {"RunTime", "RunTime", K::Double, true, 0.0},
        {"AcqTime", "AcqTime", K::Double, true, 0.0},
        {"BaseTime", "BaseTime", K::Double, true, 0.0},
        {"DataModeNum", "DataModeNum", K::Long, true, 0},
        {"DataModeType", "DataModeType", K::Text, true, "NA"},
        {"ChanName", "ChanName", K::Text, true, "NA"},
        {"FullDescription", "FullDescription", K::Text, true, "NA"},
        {"FullUnits", "FullUnits", K::Text, true, "NA"},
        {"title", "Title", K::Text, true, "NA"},
        {"OutputType", "OutputType", K::Text, true, "NA"},
        {"channum", "ChanNum", K::Long, false, 1},
        {"RunNum", "RunNum", K::Long, true, 1},
        {"RunDescription", "RunDescription", K::Text, true, "NA"},
        {"HistogramType", "HistogramType", K::Text, true, "NA"},
        {"SampleInc", "SampleInc", K::Double, true, 1.0},
        {"chanScale", "Scale", K::Double, true, 1.0},
        {"chanOffset", "Offset", K::Double, true, 1.0},
        {"DataType", "DataType", K::Text, true, "NA"},
        {"SampleBits", "SampleBits", K::Long, true, 1},
        {"TestDate", "TestDate", K::Text, true, "NA"},
        {"TestTime", "TestTime", K::Text, true, "NA"},
        {"FileType", "FileType", K::Text, true, "NA"},
        {"FileDate", "FileDate", K::Text, true, "NA"},
        {"FileTime", "FileTime", K::Text, true, "NA"},
        {"FileSize", "FileSize", K::Long, false, 1},
        {"PhysicalChanNum", "PhysicalChanNum", K::Long, true, 1},
        {"Directory", "Directory", K::Text, false, "NA"},
        {"FullChan", "FullChan", K::Text, false, "NA"},
        {"filename", "FileName", K::Text, false, "NA"},
        {"FileStem", "FileStem", K::Text, false, "NA"},
        {"FilePath", "FilePath", K::Text, false, ""},
    };
    return table;
}

// Here the flag says whether the value exists once per bin, as the bin limits do; it does not
// govern writing, and setDimensionProperty refuses no row.
const std::vector<DimensionProperty>& dimensionProperties() {
    static const std::vector<DimensionProperty> table = {
        {"Units", "AxisUnits", K::Text, false, "NA"},
        {"Labels", "AxisLabel", K::Text, false, "NA"},
        {"LowerBinLimit", "LowerBinLimits", K::Double, true, 0.0},
        {"UpperBinLimit", "UpperBinLimits", K::Double, true, 0.0},
        {"MiddleBinLimit", "MiddleBinLimits", K::Double, true, 0.0},
        {"UserMin", "UserMin", K::Double, false, 0.0},
        {"UserMax", "UserMax", K::Double, false, 0.0},
        {"MinValue", "MinValue", K::Double, false, 0.0},
        {"MaxValue", "MaxValue", K::Double, false, 0.0},
        {"MaxScan", "MaxScan", K::Double, false, 0.0},
        {"MinScan", "MinScan", K::Double, false, 0.0},
    };
    return table;
}

namespace {

// Finds the row for a member name, comparing as the script language does through sameName. A name
// in no row raises the error for an unknown member, so a new property needs its row before it can
// be read.
template <class Row> const Row& row(const std::vector<Row>& table, const std::string& member) {
    for (const Row& r : table)
        if (automation::sameName(r.member, member))
            return r;
    vb::raise(vb::errNoSuchMember);
}

// One read under the channel's rules: handle 0 is the caller's business.
vb::Variant readValue(KeloHandle h, const char* prop, K kind, int32_t index,
                      const vb::Variant& def) {
    switch (kind) {
    // For numbers the table's default is not used here: a property without a value reads as 0.
    // SampleBits thus gives 1 without a handle, but 0 when the kernel has no value for it.
    case K::Long: {
        vb::Variant v = GetPropLong(h, prop, "", index, 0);
        return vb::isNoValueMarker(v) ? vb::Variant(0) : v;
    }
    case K::Double: {
        vb::Variant v = GetPropDouble(h, prop, "", index, 0);
        return vb::isNoValueMarker(v) ? vb::Variant(0.0) : v;
    }
    default:
        // Text does pass its default on, so a missing title reads as "NA".
        return GetPropString(h, prop, "", index, vb::CStr(def));
    }
}

void writeValue(KeloHandle h, const char* prop, K kind, int32_t index, const vb::Variant& value) {
    // Writing to a channel or dimension that does not exist is silently dropped.
    if (h == 0)
        return;
    switch (kind) {
    case K::Long:
        SetPropLong(h, prop, "", index, value);
        break;
    case K::Double:
        SetPropDouble(h, prop, "", index, value);
        break;
    default:
        SetPropString(h, prop, "", index, vb::CStr(value));
    }
}

// Cuts text at each separator and keeps empty parts: "a--b" cut at "-" gives "a", "" and "b", and
// an empty text gives one empty part. The separator must not be empty, or the search would never
// move on.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0, at;
    while ((at = text.find(separator, start)) != std::string::npos) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A text read as a number and taken to the nearest 16-bit integer.
int shortOf(const std::string& text) {
    return vb::CInt(vb::Val(text));
}

} // namespace

vb::Variant Channel::property(const std::string& member) const {
    // The name is looked up before the handle, so a misspelt member raises its error even on a
    // channel without one.
    const ChannelProperty& p = row(channelProperties(), member);
    if (h() == 0)
        return p.defaultValue;
    return readValue(h(), p.kelo, p.kind, -1, p.defaultValue);
}

void Channel::setProperty(const std::string& member, const vb::Variant& value) {
    const ChannelProperty& p = row(channelProperties(), member);
    // Read-only members raise an error whether or not the channel has a handle.
    if (!p.writable)
        vb::raise(vb::errWrongArguments);
    writeValue(h(), p.kelo, p.kind, -1, value);
}

// Dimensions count from 1 for callers and from 0 in the kernel. A number outside the list gives 0,
// which the callers here take as "no such dimension".
KeloHandle Channel::DimensionHandle(int32_t n) const {
    if (h() == 0)
        return 0;
    int32_t size = GetPropSize(h(), "Dimensions", "", -1);
    if (n <= 0 || n > size)
        return 0;
    return GetPropObject(h(), "Dimensions", "", n - 1, 0);
}

vb::Variant Channel::dimensionProperty(const std::string& member, int32_t dimension,
                                       int32_t binNumber) const {
    const DimensionProperty& p = row(dimensionProperties(), member);
    KeloHandle d = DimensionHandle(dimension);
    if (d == 0)
        return p.defaultValue;
    // The bin number goes to the kernel unshifted, unlike the dimension, and is ignored for values
    // that exist once per dimension; -1 stands for no index.
    return readValue(d, p.kelo, p.kind, p.binned ? binNumber : -1, p.defaultValue);
}

void Channel::setDimensionProperty(const std::string& member, int32_t dimension, int32_t binNumber,
                                   const vb::Variant& value) {
    const DimensionProperty& p = row(dimensionProperties(), member);
    writeValue(DimensionHandle(dimension), p.kelo, p.kind, p.binned ? binNumber : -1, value);
}

int32_t Channel::NumBins(int32_t dimension) const {
    // Read as text: a value that is no number raises the conversion error.
    return vb::CLng(GetPropString(DimensionHandle(dimension), "NumBins", "", -1, "0"));
}

// Tells whether the user set a range. Both limits at 0 mean none; a range from 0 to 5 counts,
// since one limit differs from 0.
bool Channel::UserMaxMin(int32_t dimension) const {
    return vb::CDbl(dimensionProperty("UserMin", dimension)) != 0 ||
           vb::CDbl(dimensionProperty("UserMax", dimension)) != 0;
}

// Joins the date and time texts into one value. A date of "NA" leaves today, and a time of "NA"
// adds nothing to the day.
vb::Date Channel::TestDateTime() const {
    vb::Date result = vb::Today();
    std::string date = text("TestDate"), time = text("TestTime");
    if (date != "NA") {
        // The parts are taken as year, month and day, so "2003-04-15" works, while "2003/04/15"
        // stays one part and raises the subscript error.
        auto parts = split(date, "-");
        if (parts.size() < 3)
            vb::raise(vb::errSubscriptOutOfRange);
        result = vb::DateSerial(shortOf(parts[0]), shortOf(parts[1]), shortOf(parts[2]));
    }
    if (time != "NA") {
        // The time is a fraction of a day added to the date: "12:00:00" adds 0.5.
        auto parts = split(time, ":");
        if (parts.size() < 3)
            vb::raise(vb::errSubscriptOutOfRange);
        result.value +=
            vb::TimeSerial(shortOf(parts[0]), shortOf(parts[1]), shortOf(parts[2])).value;
    }
    return result;
}

// The object whose properties are the keywords. Those of the channel hang on the channel itself,
// those of the file on the data object it reads through. Without a handle the answer is 0.
KeloHandle Channel::keywordObject(bool file) const {
    if (h() == 0)
        return 0;
    if (!file)
        return GetPropObject(h(), "AllChannelKeywords", "", -1, 0);
    KeloHandle data = GetPropObject(h(), "_InDataObj", "", -1, 0);
    return GetPropObject(data, "AllFileKeywords", "", -1, 0);
}

int32_t Channel::NumFileKeywords() const {
    // Keywords are plain properties of their object, so the size of its property list is their
    // number.
    return GetPropSize(keywordObject(true), "!_!AllProperties", "", -1);
}
// Items count from 1. The name is empty when there is no keyword object, and "NA" when the object
// has no name at that place.
std::string Channel::FileKeywordName(int32_t item) const {
    KeloHandle k = keywordObject(true);
    return k ? GetPropString(k, "!_!AllProperties", "", item - 1, "NA") : "";
}
// A missing object and a missing keyword both read as "NA", which MetaDataValue relies on.
std::string Channel::FileKeyword(const std::string& keyName) const {
    KeloHandle k = keywordObject(true);
    return k ? GetPropString(k, keyName, "", -1, "NA") : "NA";
}
void Channel::setFileKeyword(const std::string& keyName, const std::string& value) {
    if (KeloHandle k = keywordObject(true))
        SetPropString(k, keyName, "", -1, value);
}
// The same four calls as for the file, on the channel's own keywords.
int32_t Channel::NumKeywords() const {
    return GetPropSize(keywordObject(false), "!_!AllProperties", "", -1);
}
std::string Channel::KeywordName(int32_t item) const {
    KeloHandle k = keywordObject(false);
    return k ? GetPropString(k, "!_!AllProperties", "", item - 1, "NA") : "";
}
std::string Channel::Keyword(const std::string& key) const {
    KeloHandle k = keywordObject(false);
    return k ? GetPropString(k, key, "", -1, "NA") : "NA";
}
void Channel::setKeyword(const std::string& key, const std::string& value) {
    if (KeloHandle k = keywordObject(false))
        SetPropString(k, key, "", -1, value);
}

// The key is either one word, a name, or three, as in "AxisLabel Dim 0". Any other number of
// words, or a third one that is not a number, gives an empty text.
std::string Channel::MetaDataValue(const std::string& key) const {
    if (key.empty())
        return "";
    auto words = split(key, " ");
    KeloHandle target = h();
    if (words.size() == 3) {
        if (words[1] != "Dim")
            return "";
        auto n = vb::parseNumber(words[2]);
        if (!n)
            return "";
        // Dimensions count from 0 in the key and from 1 in DimensionHandle: "Dim 0" is the first
        // dimension, and "Dim -1" means the channel itself.
        int32_t d = vb::CInt(*n);
        target = d == -1 ? h() : DimensionHandle(d + 1);
    } else if (words.size() != 1) {
        return "";
    }
    std::string value = GetPropString(target, words[0], "", -1, "NA");
    // The keywords are searched by the bare name; a dimension given in the key plays no part in
    // them.
    if (value == "NA")
        value = Keyword(words[0]);
    if (value == "NA")
        value = FileKeyword(words[0]);
    return value;
}

// The type of a value named by a key such as "CHANPROP!_!SampleRate", where the part before the
// mark says which family it belongs to. Keywords are always text. A key without the mark, or with
// an unknown family, is asked of the channel whole.
std::string Channel::MetaDataType(const std::string& key) const {
    auto at = key.find("!_!");
    if (at != std::string::npos) {
        std::string family = key.substr(0, at), name = key.substr(at + 3);
        if (family == "CHANPROP")
            return GetPropString(h(), name, "Type", -1, "");
        // The first dimension answers for the others.
        if (family == "DIMPROP")
            return GetPropString(DimensionHandle(1), name, "Type", -1, "");
        if (family == "FILEKEY" || family == "CHANKEY")
            return "STRING";
    }
    return GetPropString(h(), key, "Type", -1, "");
}

std::string Channel::ExportText(int32_t i) const {
    // There are ten texts, numbered 0 to 9; the check comes before the conversion to an unsigned
    // index.
    if (i < 0 || i > 9)
        vb::raise(vb::errSubscriptOutOfRange);
    return exportText_[std::size_t(i)];
}

void Channel::setExportText(int32_t i, std::string text) {
    if (i < 0 || i > 9)
        vb::raise(vb::errSubscriptOutOfRange);
    exportText_[std::size_t(i)] = std::move(text);
}

} // namespace objects
