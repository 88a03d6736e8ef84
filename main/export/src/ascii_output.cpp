/*
 * Writes a list of channels to one ASCII file by moving them, data mode by data mode, through
 * kernel output channels. SaveChannelsToASCII copies the caller's list, GroupIntoDataModes cuts
 * that copy into data modes, and Writer lays out the output channels, writes their headers and
 * then moves the data. Sequential channels go over in chunks of scans, with an optional time stamp
 * channel in front; the other written types go over bin by bin. DataModeInfo holds 1-based
 * positions in the working and output lists, so neither list may be reordered before the write
 * ends.
 */
#include "export/ascii_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/output_run.h"
#include "testcontrol/ini_xml.h"
#include "vbrt/conversions.h"

namespace shell::modASCII {

namespace fs = std::filesystem;
using objects::Channel;
using objects::ChannelsCollection;
using vb::Variant;

namespace {

// Scans moved per chunk: the buffers stay small whatever the channel's length.
constexpr int32_t kChunk = 2048;
// Sets the length of the bin index array in writeHistogram, which clamps its dimension count to
// this so that no index falls outside the array.
constexpr int32_t kMaxBinIndices = 7;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    // Integer division cuts toward zero, so negative years are lowered by 399 first to land in the
    // right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0. For 1 January the month term is 10, which gives (153 *
    // 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era 4, year 369
    // and day 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool leapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Cuts n digits off the front of text; nullopt when they are not all digits.
std::optional<int32_t> takeNumber(std::string_view& text, std::size_t n) {
    // The text is shortened only after all n digits have passed, so a failed call leaves it as it
    // was.
    if (text.size() < n)
        return std::nullopt;
    int32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        // There is no overflow check: the callers ask for at most four digits, and n must stay
        // below ten for the value to fit.
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(n);
    return value;
}

// Takes c off the front if it is there. ParseTimeText mostly ignores the result, which is what
// makes its separators optional.
bool skipChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// A channel or file keyword, "NA" when the channel or its file has none of
// that name (asking the kernel for a missing one is an error there).
std::string keywordOrNA(Channel& channel, bool file, const std::string& key) {
    // A channel without a file path has no file keywords to look through, so the answer is known
    // before the kernel is asked.
    if (file && channel.text("FilePath").empty())
        return "NA";
    // Keyword names are numbered from 1. The name is searched for first and the value read only on
    // a match.
    const int32_t n = file ? channel.NumFileKeywords() : channel.NumKeywords();
    for (int32_t i = 1; i <= n; ++i)
        if ((file ? channel.FileKeywordName(i) : channel.KeywordName(i)) == key) {
            const std::string value = file ? channel.FileKeyword(key) : channel.Keyword(key);
            // An empty value counts as missing too, so callers need to test for "NA" alone.
            return value.empty() ? "NA" : value;
        }
    return "NA";
}

// Looks for the start time of the channel's own run among the file keywords first, then among the
// channel's keywords. The result is still text, or "NA" when both places lack it.
std::string runStartTimeText(Channel& channel, bool gps) {
    const std::string run = std::to_string(vb::CLng(channel.property("RunNum")));
    std::string text =
        keywordOrNA(channel, true, (gps ? "DF_GPSStartTimeRun_" : "DF_StartRunTime_") + run);
    if (text == "NA")
        text = keywordOrNA(channel, false,
                           gps ? "quv_test/kavro:gps_start_time" : "quv_test/core:start_time");
    return text;
}

// The scan the first burst starts at; 0 for a channel with no burst list.
int32_t firstBurstStart(Channel& channel) {
    // The size of the burst property is asked for before the first entry is read, so BurstAbsStart
    // is not called on a channel without bursts.
    const KeloHandle h = KeloHandle(channel.Handle());
    return h && objects::modKELOapi::GetPropSize(h, "BurstAbsStart", "", -1) > 0
               ? channel.BurstAbsStart(1)
               : 0;
}

// The file's own time: its modification time, which is UTC. FileDate and
// FileTime show it in the local zone, so read as UTC they would shift the
// stamps by the zone the export runs in.
StartTime fileTime(Channel& channel) {
    std::error_code error;
    const auto written = fs::last_write_time(channel.text("FilePath"), error);
    // If the file's time cannot be read, the date and time the channel shows are parsed instead,
    // and if those do not parse either the zero time is returned.
    if (error)
        return ParseTimeText(channel.text("FileDate") + "T" + channel.text("FileTime"))
            .value_or(ZeroStartTime());
    const auto since1970 = std::chrono::file_clock::to_sys(written);
    // floor rounds to the earlier second even for times before 1970. The part below a second is
    // dropped, so the fraction is 0.
    return {std::chrono::floor<std::chrono::seconds>(since1970).time_since_epoch().count(), 0.0};
}

// Takes the first source that has a value: GPS start, run start, test date, file date, then the
// zero time. A text that is found but does not parse ends at the zero time; the later sources are
// not tried for it.
StartTime runStartTime(Channel& channel) {
    std::string text = runStartTimeText(channel, true);
    if (text == "NA")
        text = runStartTimeText(channel, false);
    if (text == "NA") {
        if (channel.text("TestDate") != "NA")
            text = channel.text("TestDate") + "T" + channel.text("TestTime");
        else if (channel.text("FileDate") != "NA")
            return fileTime(channel);
        else
            return ZeroStartTime();
    }
    return ParseTimeText(text).value_or(ZeroStartTime());
}

// True when the channel's file carries its unit's setup and the setup marks
// this channel as the unit's time channel.
bool isSetupTimeChannel(Channel& channel, const std::string& name) {
    const std::string setup = keywordOrNA(channel, true, "DF_SetupFile");
    // compare clips to the text's length, so "NA" and other short values simply differ here and
    // end the search before any conversion to XML.
    if (setup.compare(0, 6, "[Main]") != 0)
        return false;
    pugi::xml_document doc;
    if (!doc.load_string(testcontrol::ConvertINIToXML("RuxaRoot", setup).c_str()))
        return false;
    // The name must equal the item's ID_1 and the item's prefix must be TIMECHAN. The caller
    // passes the name from ParseChannelName, without data mode prefix or run suffix when the
    // channel name has all its parts.
    for (pugi::xml_node item : doc.document_element().child("SoftItems").children())
        if (name == item.attribute("ID_1").value() &&
            std::string_view(item.attribute("Prefix").value()) == "TIMECHAN")
            return true;
    return false;
}

// The burst that writeTimes is stamping, the time it starts at and its number of scans. It is kept
// across chunks, because a burst may begin in one chunk and end in another.
struct BurstCursor {
    int32_t burst = 0; // 1-based
    double start = 0;
    int32_t points = 0;
    void fetch(Channel& channel, int32_t b) {
        burst = b;
        const double rate = vb::CDbl(channel.property("SampleRate"));
        const double base = channel.BurstBase(b);
        // Moves the start back onto the sample grid: at 100 samples per second a base of 0.256
        // becomes floor(25.6) / 100 = 0.25. Without a positive rate there is no grid and the base
        // is used as it is.
        start = rate > 0 ? std::floor(rate * base) / rate : base;
        points = channel.BurstPoints(b);
    }
};

// Holds references to the working list and the data modes and fills in the modes' output fields,
// so both must outlive it. The output list is its own and is cleared when it is destroyed.
class Writer {
  public:
    Writer(ChannelsCollection& working, std::vector<DataModeInfo>& modes, bool addtime)
        : working_(working), modes_(modes), addtime_(addtime) {}

    bool write(const std::string& path) {
        // The order matters: the outputs of all modes are laid out first, then the headers of all
        // outputs are written, and only then does data move. A false from any step ends the write
        // there.
        output_.Init();
        for (std::size_t d = 0; d < modes_.size(); ++d)
            if (!addOutputs(int32_t(d + 1), modes_[d]))
                return false;
        const auto outputs = output_.members();
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            outputs[k]->setProperty("OutputType", Variant(std::string("DatASCII")));
            // The first output starts the file with "WRITE"; the rest append their headers to it.
            // Using "WRITE" again would start the file over.
            if (!outputs[k]->WriteHeader(path, k == 0 ? "WRITE" : "APPEND") ||
                !outputs[k]->WriteNumPoints())
                return false;
        }
        // Progress is counted in scans, with a histogram counting as one. The sum is a double
        // because the scans of several modes together can exceed the range of int32_t.
        for (const DataModeInfo& m : modes_)
            total_ += m.ChanType == "SEQUENTIAL" ? double(m.Points) : 1.0;
        objects::ProgressScope progress;
        for (std::size_t d = 0; d < modes_.size(); ++d) {
            const bool ok = modes_[d].ChanType == "SEQUENTIAL"
                                ? writeSequence(int32_t(d + 1), modes_[d])
                                : writeHistogram(modes_[d]);
            if (!ok)
                return false;
        }
        return true;
    }

    ~Writer() { output_.Clear(); }

  private:
    // Both lookups take 1-based positions, as stored in Members, Outputs, TimeChannel and
    // TimeStampOutput.
    std::shared_ptr<Channel> member(int32_t index) { return working_.Item(Variant(index)); }
    std::shared_ptr<Channel> output(int32_t index) { return output_.Item(Variant(index)); }

    // Outputs is filled in the order of Members, and writeSequence relies on that: entry i of one
    // is the copy of entry i of the other. The time stamp channel is kept out of Outputs and has
    // its own field.
    bool addOutputs(int32_t number, DataModeInfo& m) {
        m.OutputCount = m.ChannelCount;
        m.Outputs.clear();
        // The translator lays out the channels of one data mode side by side.
        auto copy = [&](int32_t index) {
            // Add appends, so the count right after it is the position of the new output.
            output_.Add(Variant(vb::ObjectRef(member(index))));
            auto c = output(output_.Count());
            c->setProperty("DataType", Variant(std::string("FLOAT_32BIT")));
            c->setProperty("DataMode", Variant(number));
            m.Outputs.push_back(output_.Count());
        };
        // A data mode that is not sequential holds exactly one channel and gets no time stamps,
        // even when they were asked for.
        if (m.ChanType != "SEQUENTIAL") {
            copy(m.Members.front());
            return true;
        }
        if (addtime_) {
            // Added before the members so that the time stamps stand in front of the data.
            addTimeStampChannel(number, m);
            m.OutputCount = m.ChannelCount + 1;
        }
        for (int32_t index : m.Members)
            copy(index);
        return true;
    }

    // Creates the output for the times: dimension 2 takes whole seconds since 1970 and dimension 3
    // the fraction, the same order in which SplitSeconds fills a pair.
    void addTimeStampChannel(int32_t number, DataModeInfo& m) {
        output_.AddNew("TIMHIS", 3);
        m.TimeStampOutput = output_.Count();
        auto c = output(m.TimeStampOutput);
        c->setProperty("ChanType", Variant(std::string("SEQUENTIAL")));
        c->setProperty("DataType", Variant(std::string("UTC_TIME")));
        const char* units[] = {"", "sec", "sec"};
        const char* labels[] = {"", "Seconds since 1970/1/1", "Fractional Seconds"};
        for (int32_t d = 1; d <= 3; ++d) {
            c->setDimensionProperty("Units", d, -1, Variant(std::string(units[d - 1])));
            c->setDimensionProperty("Labels", d, -1, Variant(std::string(labels[d - 1])));
        }
        // These are only axis limits: one hour from the start for the seconds, and 0 to 1 for the
        // fraction.
        c->setDimensionProperty("UserMin", 2, -1, Variant(double(m.Start.seconds)));
        c->setDimensionProperty("UserMax", 2, -1, Variant(double(m.Start.seconds) + 3600));
        c->setDimensionProperty("UserMin", 3, -1, Variant(0.0));
        c->setDimensionProperty("UserMax", 3, -1, Variant(1.0));
        c->setProperty("SampleRate", Variant(m.SampleRate));
        c->setProperty("BaseTime", Variant(0.0));
        c->setProperty("ChanName", Variant(m.TimeStampName));
        c->setProperty("DataModeNum", Variant(number));
        c->setProperty("DataMode", Variant(number));
        // Must equal the scans of the members, since writeSequence writes one pair for each scan
        // it copies.
        c->setProperty("NumPoints", Variant(m.Points));
    }

    // Passes the progress on and returns the answer; a false makes the callers stop, and so ends
    // the whole write.
    bool report(int32_t number, double done) {
        return objects::shell().UpdateProgress("Writing DataMode #" + std::to_string(number) +
                                                   " of " + std::to_string(modes_.size()),
                                               done, total_, false, true);
    }

    bool writeSequence(int32_t number, DataModeInfo& m) {
        const auto first = member(m.Members.front());
        // The members are read from where they stand, so they are all set to the first scan before
        // the loop.
        for (int32_t index : m.Members)
            member(index)->SetPosition(0);
        BurstCursor cursor;
        if (m.IsBurst)
            cursor.fetch(*first, 1);
        // Starts with room for eight values per scan in a full chunk; the copy loop enlarges it
        // for channels with more.
        vb::Array values = vb::Array::vector(vb::VarType::Single, 0, kChunk * 8);
        vb::Array pairs = vb::Array::vector(vb::VarType::Double, 0, kChunk * 2 - 1);
        // The number of the next scan within its burst, or within the whole channel when there are
        // no bursts. It lives here so that it carries on from one chunk to the next.
        double k = 0;
        int32_t position = 0;
        if (m.Points == 0) {
            first->GetScaledBuffer(values, 0);
            output(m.Outputs.front())->PutScaledBuffer(values, 0);
        }
        while (position < m.Points) {
            // A channel of 5000 scans goes over as 2048, 2048 and 904.
            const int32_t chunk = std::min(m.Points - position, kChunk);
            if (!report(number, scanSum_ + chunk))
                return false;
            // The times of a chunk are written before the members' data for the same scans.
            if (m.TimeStampOutput > 0 && !writeTimes(m, cursor, k, position, chunk, pairs))
                return false;
            for (std::size_t i = 0; i < m.Members.size(); ++i) {
                auto source = member(m.Members[i]);
                // One dimension is not counted as data: 2 dimensions give one value per scan and 4
                // give three. The lower limit of 1 keeps the buffer from being sized to nothing.
                const int32_t perScan = std::max(vb::CLng(source->property("NumDims")) - 1, 1);
                // The array only grows. With nine values per scan a full chunk needs 18432 places,
                // more than the 16385 it starts with.
                if (values.ubound() + 1 < chunk * perScan)
                    values = vb::Array::vector(vb::VarType::Single, 0, chunk * perScan - 1);
                const int32_t got = source->GetScaledBuffer(values, chunk);
                // A short read or a short write fails the export, as the channels would otherwise
                // no longer line up scan by scan.
                if (got != chunk || output(m.Outputs[i])->PutScaledBuffer(values, got) != got)
                    return false;
            }
            position += chunk;
            scanSum_ += chunk;
        }
        return true;
    }

    bool writeTimes(DataModeInfo& m, BurstCursor& cursor, double& k, int32_t position,
                    int32_t chunk, vb::Array& pairs) {
        auto data = pairs.values<double>();
        // Puts an offset from the start time into the second place of each pair, taken from the
        // setup's time channel if there is one and otherwise counted from the sample interval.
        // SplitSeconds then turns the offsets into pairs in place.
        if (m.TimeChannel >= 1) {
            auto timeChannel = member(m.TimeChannel);
            vb::Array times = vb::Array::vector(vb::VarType::Single, 0, chunk - 1);
            if (timeChannel->GetScaledBuffer(times, chunk) != chunk)
                return false;
            // The time channel is itself a member and is copied by writeSequence afterwards. The
            // read above moved it on, so it is put back to the start of this chunk.
            timeChannel->SetPosition(position);
            auto t = times.values<float>();
            for (int32_t s = 0; s < chunk; ++s)
                data[std::size_t(2 * s + 1)] = double(t[std::size_t(s)]);
        } else {
            const auto first = member(m.Members.front());
            for (int32_t s = 0; s < chunk; ++s) {
                // The offset uses k before it is raised, so the first scan of a burst falls on the
                // burst's start. Without a positive rate the interval is 0 and adds nothing.
                double offset = k * m.SampleInterval;
                k += 1;
                if (m.IsBurst) {
                    offset += cursor.start;
                    if (k >= cursor.points) {
                        k = 0;
                        cursor.fetch(*first, cursor.burst + 1);
                    }
                }
                data[std::size_t(2 * s + 1)] = offset;
            }
        }
        SplitSeconds(m.Start.seconds, m.Start.fraction, data.data(), chunk);
        return output(m.TimeStampOutput)->PutDoubleBuffer(pairs, chunk) == chunk;
    }

    bool writeHistogram(DataModeInfo& m) {
        auto source = member(m.Members.front());
        auto copy = output(m.Outputs.front());
        source->SetPosition(0);
        copy->SetPosition(0);
        // As with sequential data, one dimension is not an index: NumDims of 3 gives two bin
        // indexes.
        const int32_t n = std::clamp(vb::CLng(source->property("NumDims")) - 1, 1, kMaxBinIndices);
        vb::Array indexes = vb::Array::vector(vb::VarType::Long, 0, kMaxBinIndices - 1);
        std::vector<int32_t> corner(static_cast<std::size_t>(n)), last;
        // One past the bin count in each dimension; for 10 by 20 bins the corner is (11, 21).
        for (int32_t d = 0; d < n; ++d)
            corner[std::size_t(d)] = source->NumBins(d + 1) + 1;
        double value = 0;
        while (source->GetNextBinValue(value, indexes, n)) {
            if (!copy->PutBinValue(value, indexes, n))
                return false;
            auto i = indexes.values<int32_t>();
            // Keeps the indexes of the latest bin for the comparison after the loop. With no bins
            // at all it stays empty, differs from the corner, and the corner is still written.
            last.assign(i.begin(), i.begin() + n);
        }
        // The corner bin tells the reader how large the histogram is.
        if (last != corner) {
            auto i = indexes.values<int32_t>();
            std::copy(corner.begin(), corner.end(), i.begin());
            if (!copy->PutBinValue(0.0, indexes, n))
                return false;
        }
        scanSum_ += 1;
        // The mode's number comes from its place in modes_, so m must be a reference to the
        // element itself and not to a copy.
        return report(int32_t(&m - modes_.data()) + 1, scanSum_);
    }

    ChannelsCollection& working_;
    std::vector<DataModeInfo>& modes_;
    bool addtime_;
    ChannelsCollection output_;
    double total_ = 0, scanSum_ = 0;
};

} // namespace

ChannelNameParts ParseChannelName(const std::string& name) {
    ChannelNameParts parts;
    parts.Name = name;
    const std::size_t at = name.find('@');
    if (at == std::string::npos)
        return parts;
    parts.Prefix = name.substr(0, at);
    const std::size_t dot = name.find('.', at + 1);
    if (dot == std::string::npos)
        return parts;
    parts.Name = name.substr(at + 1, dot - at - 1);
    const std::string rest = name.substr(dot + 1);
    const std::size_t underscore = rest.find('_');
    if (underscore != std::string::npos && rest.compare(0, underscore, "RN") == 0) {
        int64_t run = 0;
        // Reads digits up to the first other character. The value is held at INT32_MAX, so a long
        // row of digits cannot overflow.
        for (std::size_t i = underscore + 1;
             i < rest.size() && std::isdigit((unsigned char)rest[i]); ++i)
            run = std::min<int64_t>(run * 10 + (rest[i] - '0'), INT32_MAX);
        parts.RunNumber = int32_t(run);
    }
    return parts;
}

// Day zero of VB dates, 25569 days before 1970, which makes -2209161600 seconds. It serves as the
// start time when no source has a usable one.
StartTime ZeroStartTime() {
    return {daysFromCivil(1899, 12, 30) * 86400, 0.0};
}

// Accepts "2024-03-05T14:30:00.5+01:00" as well as "20240305143000". Without a zone offset the
// text is taken as UTC, and other text left at the end is ignored.
std::optional<StartTime> ParseTimeText(std::string_view text) {
    const auto year = takeNumber(text, 4);
    skipChar(text, '-');
    const auto month = takeNumber(text, 2);
    skipChar(text, '-');
    const auto day = takeNumber(text, 2);
    if (!skipChar(text, 'T'))
        skipChar(text, ' ');
    const auto hour = takeNumber(text, 2);
    skipChar(text, ':');
    const auto minute = takeNumber(text, 2);
    skipChar(text, ':');
    const auto second = takeNumber(text, 2);
    // The parts are checked together here: once one has failed, those after it may have been read
    // from the wrong place.
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The comparison adds 1 to the 28 days of February in a leap year. A second of 60 is refused.
    if (*month < 1 || *month > 12 || *day < 1 ||
        *day > kDays[*month - 1] + (*month == 2 && leapYear(*year)) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    StartTime t;
    t.seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
    if (skipChar(text, '.')) {
        std::string digits = "0.";
        while (!text.empty() && std::isdigit((unsigned char)text.front())) {
            digits += text.front();
            text.remove_prefix(1);
        }
        // The length check means that a point with no digits after it gives 0.
        t.fraction = digits.size() > 2 ? std::strtod(digits.c_str(), nullptr) : 0.0;
    }
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const bool ahead = text.front() == '+';
        text.remove_prefix(1);
        const auto hours = takeNumber(text, 2);
        skipChar(text, ':');
        const auto minutes = takeNumber(text, 2);
        if (!hours || !minutes)
            return std::nullopt;
        const int64_t offset = (int64_t(*hours) * 60 + *minutes) * 60;
        // A zone ahead of UTC is subtracted: 14:30 at +01:00 is 13:30 UTC.
        t.seconds += ahead ? -offset : offset;
    }
    return t;
}

// Each pair comes in with an offset in its second place and leaves as whole seconds and fraction.
// Start 100 with fraction 0.75 and offset 2.5 gives 3.25, so the pair becomes 103 and 0.25.
void SplitSeconds(int64_t startSeconds, double startFraction, double* pairs, int32_t count) {
    for (int32_t s = 0; s < count; ++s) {
        // The large start seconds are added only after the split: near 1.7e9 a double resolves
        // only about 2e-7, which would blur the fraction.
        const double t = startFraction + pairs[2 * s + 1];
        const double whole = std::floor(t);
        pairs[2 * s + 1] = t - whole;
        pairs[2 * s] = double(startSeconds) + whole;
    }
}

// Walks the list in order and changes it too: each channel that is written gets its DataModeNum
// set.
std::vector<DataModeInfo> GroupIntoDataModes(ChannelsCollection& list) {
    const auto channels = list.members();
    std::vector<ChannelNameParts> names;
    // Prefixes and run suffixes take part in the grouping only when all channels have a prefix;
    // one plain name turns them off for the whole list.
    bool allPrefixed = !channels.empty();
    for (const auto& c : channels) {
        names.push_back(ParseChannelName(c->text("ChanName")));
        allPrefixed = allPrefixed && !names.back().Prefix.empty();
    }
    std::vector<DataModeInfo> modes;
    int32_t lastJoined = 0; // the working-list index of the channel added last
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Channel& c = *channels[i];
        const std::string type = c.text("ChanType");
        if (type != "SEQUENTIAL" && type != "HISTOGRAM" && type != "HISTANDSEQ")
            continue; // not written
        // The first channel has no predecessor to compare with, so this also guards the channels[i
        // - 1] below.
        bool newMode = i == 0;
        if (!newMode) {
            Channel& p = *channels[i - 1];
            // Channels of one data mode share its scans: another time base
            // (the runs of one file, which may differ in length) starts a
            // data mode of its own, whatever the names say.
            newMode = vb::CDbl(c.property("SampleRate")) != vb::CDbl(p.property("SampleRate")) ||
                      firstBurstStart(c) != firstBurstStart(p) ||
                      vb::CLng(c.property("RunNum")) != vb::CLng(p.property("RunNum")) ||
                      c.NumBursts() != p.NumBursts() ||
                      vb::CLng(c.property("NumPoints")) != vb::CLng(p.property("NumPoints"));
            if (allPrefixed)
                newMode = newMode || names[i].Prefix != names[i - 1].Prefix ||
                          names[i].RunNumber != names[i - 1].RunNumber;
        }
        // A channel joins only the data mode of the channel just before it, and
        // only a sequential one; every histogram is a data mode of its own.
        newMode = newMode || modes.empty() || lastJoined != int32_t(i) || type != "SEQUENTIAL" ||
                  modes.back().ChanType != "SEQUENTIAL";
        if (newMode) {
            DataModeInfo m;
            m.DataModeType = c.text("DataModeType");
            m.ChanType = type;
            m.SampleRate = vb::CDbl(c.property("SampleRate"));
            m.SampleInterval = m.SampleRate > 0 ? 1 / m.SampleRate : 0;
            m.IsBurst = c.IsBurst();
            // A histogram has one point here, whatever its NumPoints says; the scan loop is not
            // used for it.
            m.Points = type == "SEQUENTIAL" ? vb::CLng(c.property("NumPoints")) : 1;
            const int32_t number = int32_t(modes.size()) + 1;
            // Data modes not told apart by prefix and run are named by number:
            // a prefix could name two of them alike.
            // A name without a run suffix is of the run the channel says.
            const int32_t run = c.text("ChanName").find(".RN_") == std::string::npos
                                    ? vb::CLng(c.property("RunNum"))
                                    : names[i].RunNumber;
            m.TimeStampName = allPrefixed ? names[i].Prefix + "@TimeStamp.RN_" + std::to_string(run)
                                          : "DM_" + std::to_string(number) + "@TimeStamp";
            // The start time is taken from the channel that opens the mode and holds for all its
            // members.
            m.Start = runStartTime(c);
            modes.push_back(std::move(m));
        }
        DataModeInfo& m = modes.back();
        // Members are 1-based for Item, while i counts from 0.
        m.Members.push_back(int32_t(i) + 1);
        m.ChannelCount += 1;
        c.setProperty("DataModeNum", Variant(int32_t(modes.size())));
        if (isSetupTimeChannel(c, names[i].Name))
            m.TimeChannel = int32_t(i) + 1;
        // Equals the next channel's i, so that channel can join. A skipped type leaves it behind
        // and forces a new mode.
        lastJoined = int32_t(i) + 1;
    }
    return modes;
}

bool SaveChannelsToASCII(ChannelsCollection& cl, const std::string& outname, bool addtime) {
    ChannelsCollection working;
    working.Init();
    working.AddList(cl);
    // A cancel while the channels were copied leaves the copy short.
    if (working.Count() < cl.Count()) {
        working.Delete();
        return false;
    }
    // The modes refer to channels by position in working, so working is deleted only after the
    // write.
    std::vector<DataModeInfo> modes = GroupIntoDataModes(working);

    // The kernel writes the file under a hidden name and puts it in place
    // whole when the run finishes it; one it could not finish (a full disk)
    // replaces nothing, and what it says names the user's file.
    bool written = false;
    objects::OutputRun run;
    {
        // The inner block ends the writer, and with it clears the output channels, before the run
        // is finished.
        Writer writer(working, modes, addtime);
        written = writer.write(outname);
    }
    // finish stands on the left so that it is called after a failed write as well.
    const bool ok = run.finish(written) && written;
    working.Delete();
    return ok;
}

} // namespace shell::modASCII
