// The keyword-style header: key=value lines named after the DM_ keywords, first
// for the file, then per channel, ended by "DM_Start=". Keys it does not know
// are kept as file or channel keywords, so every keyword put reaches the file
// and comes back.
#include "ascii_file.h"

#include "keloapi_binding.h"
#include "listed_text.h"
#include "text/fields.h"
#include "text/numbers.h"
#include "told_once.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ascii {

namespace {

// Header lines read before the channels are known: the file's texts and up to
// 1000 file keywords fit.
constexpr int64_t kHeaderLines = 2000;
// The most lines the writer writes for one channel: nine of its own, a label
// and a unit per dimension, bins and their two limits per binned axis, two
// histogram switches, rate, time base and run, two ranges of two lines, and
// its keywords.
constexpr int64_t kChannelHeaderLines = 9 + 2 * framework::kMaxDimensions +
                                        3 * framework::kMaxBinnedDimensions + 2 + 3 + 4 +
                                        int64_t(framework::kMaxKeywords);

// The key table; entries 1 and 4 have a doubled first letter on purpose, so
// that DM_Directory and DM_FileName stay ordinary file keywords.
const char* const kKeys[] = {"DDM_DIRECTORY",  "DM_FILESTEM",     "DM_EXTENSION",
                             "DDM_FILENAME",   "DM_OPERATOR",     "DM_TESTTITLE",
                             "DM_FILEDATE",    "DM_RUNDATE",      "DM_LOGICALCHAN",
                             "DM_CHANNAME",    "DM_MEASURAND",    "DM_DATAMODETYPE",
                             "DM_DATAMODE",    "DM_NUMDIMS",      "DM_AXISUNITS",
                             "DM_AXISLABEL",   "DM_MAXVALUE",     "DM_MINVALUE",
                             "DM_NUMPOINTS",   "DM_TIMEBASE",     "DM_SAMPLERATE",
                             "DM_USERMAX",     "DM_USERMIN",      "DM_NUMLOGCHANS",
                             "DM_START",       "DM_FINISH",       "DM_NUMDATAMODES",
                             "DM_CHANTYPE",    "DM_NUMBINS",      "DM_MAXBINUPPER",
                             "DM_MINBINLOWER", "DM_SPARCEMATRIX", "DM_COLUMNISDIMENSION1",
                             "DM_NUMBERTYPE",  "DM_RUNNUM"};

// Each value is the one-based place of its key in kKeys, the same number MatchKeloKey returns, so
// 0 stays free for an unknown key. Adding or moving an entry in the table shifts these values with
// it. Places without a name here, such as 7 for DM_FILEDATE, are still matched, which keeps those
// keys out of the keywords.
enum Key {
    kOperator = 5,
    kTestTitle = 6,
    kLogicalChan = 9,
    kChanName = 10,
    kDataModeType = 12,
    kDataMode = 13,
    kNumDims = 14,
    kAxisUnits = 15,
    kAxisLabel = 16,
    kMaxValue = 17,
    kMinValue = 18,
    kNumPoints = 19,
    kTimeBase = 20,
    kSampleRate = 21,
    kUserMax = 22,
    kUserMin = 23,
    kNumLogChans = 24,
    kStart = 25,
    kNumDataModes = 27,
    kChanType = 28,
    kNumBins = 29,
    kMaxBinUpper = 30,
    kMinBinLower = 31,
    kSparceMatrix = 32,
    kColumnIsDimension1 = 33,
    kNumberType = 34,
    kRunNum = 35,
};

// The cast matters: toupper is undefined for a negative char, which a letter outside ASCII can be.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Bounds the copy of a value that a known key is read from. Unknown keys bypass it and pass their
// whole value on as a keyword.
constexpr size_t kValueLimit = 255;
constexpr size_t kHeaderLineLimit = 255;

// Header texts stay on their line.
std::string oneLine(std::string text) {
    // A line break inside a title or a label would otherwise start a new header line when the file
    // is read back. One character replaces one, so the length stays the same.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// The limit covers key and value together: "DM_TestTitle=" takes 13 characters, which leaves 242
// for the title.
std::string cutLine(const std::string& text) {
    return oneLine(text.size() > kHeaderLineLimit ? text.substr(0, kHeaderLineLimit) : text);
}

} // namespace

// Gives the one-based table place of the key, 0 for a key not in the table, and -1 for a line
// without "=", where key and value are left untouched. The value is a view into the line, not a
// copy. "DM_AxisLabel.Dim2= Load" is compared as DM_AXISLABEL, returns 16, and gives the key
// "DM_AxisLabel.Dim2" and the value "Load".
int32_t iflist_type::MatchKeloKey(std::string_view line, std::string& key,
                                  std::string_view& value) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return -1;
    std::string_view full = line.substr(0, equals);
    value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    // Without a dot find gives npos, and substr then takes the whole key.
    std::string_view cut = full.substr(0, full.find('.'));
    std::string cutUpper = upper(cut);
    for (int32_t i = 0; i < int32_t(std::size(kKeys)); ++i)
        if (cutUpper == kKeys[i]) {
            // A known key keeps its suffix, because ReadKeloHeader takes the dimension from its
            // last character and tells DM_MaxValue from DM_MaxValue.Dim1 by it.
            key = std::string(full);
            return i + 1;
        }
    key = std::string(cut);
    return 0;
}

// Said once, as a caveat: the channels are read at the rate they had.
void iflist_type::tellRefusedRates(const std::vector<std::pair<int32_t, std::string>>& refused) {
    if (refused.empty())
        return;
    // The two lists run in step: what the header said, and what the channel is read with instead.
    std::vector<std::string> given, kept;
    for (const auto& [c, value] : refused) {
        std::string shown = ShownText(value);
        // The kernel's message line takes commas for its own.
        std::replace(shown.begin(), shown.end(), ',', ' ');
        given.push_back("channel " + std::to_string(c) + " the sample rate \"" + shown + "\"");
        char rate[32];
        // to_chars writes no closing zero, so the string is built from the start of the buffer to
        // written.ptr. The rate is taken from the channel after the header has been read, so a
        // usable DM_SampleRate further down is the one shown.
        const auto written = std::to_chars(rate, rate + sizeof rate, channel(c).SampleRate);
        kept.push_back("channel " + std::to_string(c) + " at " + std::string(rate, written.ptr));
    }
    const std::string text = FileName + ": its header gives " + datamode::listedWithAnd(given) +
                             "; a sample rate is a number above 0. The data are read with " +
                             datamode::listedWithAnd(kept) + " per second.";
    // Told where the user reads the file (a box, a line of a quiet run), as
    // a header's claim past its data is, not only among the debug messages.
    if (datamode::firstTelling(text, FileName))
        framework::reportError(CallerRef, text);
}

// Reads line by line from the top until DM_Start=. The count DM_NumLogChans makes the channels,
// DM_LogicalChan selects one, and the keys after it fill that channel, so the keys must come in
// this order. HeaderBytes is set at DM_Start=, and the edges of sparse histograms are filled in
// last, once counts and limits are known. A false return leaves the channels as far as they were
// read.
bool iflist_type::ReadKeloHeader() {
    header_.seek(0);
    Channels.clear();
    int32_t c = 0; // the header's current channel
    // Every header the writer writes is read: 2000 lines, and as many as it
    // writes for each channel the header gives.
    int64_t lineLimit = kHeaderLines;
    std::string key;
    std::string_view line, whole;
    std::vector<std::pair<int32_t, std::string>> refusedRates; // channel, the value given
    for (;;) {
        LineReader::Status status = header_.next(line);
        if (status == LineReader::Status::TooLong) {
            failure_ = "a header line is too long";
            return false;
        }
        if (status != LineReader::Status::Line) {
            failure_ = "the header ends before its DM_Start= line";
            return false;
        }
        // Counted before the key is matched, so blank lines and lines without "=" use up the limit
        // too.
        if (++HeaderLines > lineLimit) {
            failure_ = "the header has more than " + std::to_string(lineLimit) + " lines";
            return false;
        }
        int32_t index = MatchKeloKey(line, key, whole);
        // This also passes over the blank line that WriteKeloHeader puts before each channel.
        if (index < 0)
            continue;
        // The fields take this shortened copy, while keywords are given the whole value, as the
        // writer does not cut keyword lines either.
        std::string value(whole.substr(0, std::min(whole.size(), kValueLimit)));
        std::optional<double> number = ParseHeaderNumber(value);
        // Where an unknown key belongs depends on its place: before the first DM_LogicalChan it is
        // the file's, after it the current channel's.
        if (index == 0) {
            if (c == 0)
                AssignKeyWordGeneral(key, whole);
            else
                AssignKeyWord(key, whole);
            continue;
        }
        // The refused rates are told here and not at their own lines, so that one message covers
        // all channels and shows the rates finally in force.
        if (index == kStart) {
            HeaderBytes = header_.consumed();
            tellRefusedRates(refusedRates);
            break;
        }
        if (index == kOperator) {
            Operator = framework::cutText(value, 50);
            continue;
        }
        if (index == kTestTitle) {
            TestTitle = framework::cutText(value, 100);
            continue;
        }
        if (index == kNumLogChans) {
            // A value that is not a number fails here as well, since no channel could be made from
            // it.
            if (!number || *number < 1 || *number > framework::kMaxChannels) {
                failure_ = "DM_NumLogChans is not a channel count";
                return false;
            }
            if (!makeChannels(roundToInt(*number)))
                return false;
            // Worked out from the base again, not added to the old limit, so a repeated count does
            // not pile up allowances.
            lineLimit = kHeaderLines + int64_t(NumChannels()) * kChannelHeaderLines;
            // A count given again starts the channels over.
            c = 0;
            continue;
        }
        if (index == kLogicalChan) {
            // Before DM_NumLogChans there are no channels, so a DM_LogicalChan that comes too
            // early fails here.
            if (!number || *number < 1 || roundToInt(*number) > NumChannels()) {
                failure_ = "DM_LogicalChan names no channel of DM_NumLogChans";
                return false;
            }
            c = roundToInt(*number);
            // AssignKeyWord is given no channel number, so the object's current channel has to
            // move together with c.
            SetCurrentLogicalChannel(c);
            continue;
        }
        // The remaining keys describe a channel: without one they mean nothing.
        if (c == 0)
            continue;
        // From here on c is at least 1, and the key is one from the table. It is therefore not
        // empty, and taking its last character below is sound.
        framework::ChannelHeader& chan = channel(c);
        // Axis keys take their dimension from the key's last character.
        std::optional<double> last =
            ParseHeaderNumber(std::string_view(key).substr(key.size() - 1));
        // "DM_AxisUnits.Dim3" gives 3. Without a digit at the end, units and labels go to
        // dimension 2 and the bin keys to axis 1. A digit such as 0 or 9 still gets through here,
        // so the cases that index an array check k themselves.
        int32_t k = last ? roundToInt(*last) : (index == kAxisUnits || index == kAxisLabel ? 2 : 1);
        std::string upperValue = upper(value);
        switch (index) {
        case kChanName:
            chan.ChanName = value;
            break;
        case kDataModeType:
            chan.DataModeType = framework::cutText(value, DM_TYPE_MAX_LENGTH);
            break;
        case kDataMode:
            // The first DM_DataMode of a channel wins: setting Column to 1 marks it as taken, and
            // later ones are passed over.
            if (chan.Column == 0 && number) {
                chan.DataMode = roundToInt(*number);
                chan.Column = 1;
            }
            break;
        case kNumDims:
            if (number) {
                int32_t n = roundToInt(*number);
                // Labels and Units are indexed up to NumDims when the header is written, so a
                // larger count must not get into the channel.
                if (n < 1 || n > framework::kMaxDimensions) {
                    failure_ = "DM_NumDims is outside 1..7";
                    return false;
                }
                chan.NumDims = n;
            }
            break;
        case kNumPoints:
            // A negative count is ignored and zero is kept. claimPoints gets the number as the
            // header gives it, before it is rounded to an integer.
            if (number && *number >= 0) {
                chan.NumPoints = roundToInt(*number);
                claimPoints(c, *number);
            }
            break;
        case kRunNum:
            if (number)
                chan.RunNumber = roundToInt(*number);
            break;
        case kTimeBase:
            if (number)
                chan.BaseTime = float(*number);
            break;
        case kSampleRate:
            // Times are points divided by the rate: none, a negative one or
            // NaN would put every point at a time no plot can show.
            if (number && *number > 0)
                chan.SampleRate = float(*number);
            else
                refusedRates.emplace_back(c, value);
            break;
        case kMaxValue:
            // MatchKeloKey drops what follows the dot, so "DM_MaxValue.Dim1" arrives here too. The
            // plain key alone sets the channel's maximum.
            if (number && upper(key) == "DM_MAXVALUE") {
                chan.AbsMax = float(*number);
                chan.AbsKnown = true;
            }
            break;
        case kMinValue:
            if (number && upper(key) == "DM_MINVALUE") {
                chan.AbsMin = float(*number);
                chan.AbsKnown = true;
            }
            break;
        case kUserMax:
            // One of the two limits is enough to set UserSet; the other then keeps the value it
            // had.
            if (number) {
                chan.UserMax = float(*number);
                chan.UserSet = true;
            }
            break;
        case kUserMin:
            if (number) {
                chan.UserMin = float(*number);
                chan.UserSet = true;
            }
            break;
        case kChanType:
            // Whatever is not HISTOGRAM counts as a sequence, which covers the SEQUENTIAL that the
            // writer puts.
            chan.ChannelType =
                upperValue == "HISTOGRAM" ? DM_CHANNEL_HISTOGRAM : DM_CHANNEL_SEQUENCE;
            break;
        case kNumberType:
            // The value 1 is a mark for UTC_TIME, not a width. WriteKeloHeader turns the same
            // three numbers back into these words, and an unknown word is taken as 32.
            chan.ChannelBits = upperValue == "FLOAT_64BIT" ? 64 : upperValue == "UTC_TIME" ? 1 : 32;
            break;
        case kSparceMatrix:
            chan.SparceMatrix = upperValue == "YES";
            break;
        case kColumnIsDimension1:
            chan.ColumnIsDimension1 = upperValue == "YES";
            break;
        case kAxisLabel:
            if (k >= 1 && k <= framework::kMaxDimensions)
                chan.Labels[size_t(k - 1)] = value;
            break;
        case kAxisUnits:
            if (k >= 1 && k <= framework::kMaxDimensions)
                chan.Units[size_t(k - 1)] = framework::cutText(value, 40);
            break;
        case kNumBins:
            // A dimension past the binned axes is ignored, not refused; a bad bin count on a valid
            // axis ends the reading.
            if (k < 1 || k > framework::kMaxBinnedDimensions)
                break;
            if (number) {
                int32_t bins = roundToInt(*number);
                if (bins < 0 || bins > kMaxHeaderBins) {
                    failure_ = "DM_NumBins is outside 0.." + std::to_string(kMaxHeaderBins);
                    return false;
                }
                chan.BinsInDimension[size_t(k - 1)] = bins;
            }
            // Until limits arrive the edges are simply numbered: 4 bins have 5 edges, set to 1, 2,
            // 3, 4 and 5. This overwrites earlier edges, so DM_NumBins has to come before
            // DM_MinBinLower and DM_MaxBinUpper of the same axis.
            for (int32_t j = 1; j <= chan.bins(k) + 1; ++j)
                chan.setBinEdge(k, j, float(j));
            break;
        case kMinBinLower:
            if (number)
                chan.setBinEdge(k, 1, float(*number));
            break;
        case kMaxBinUpper:
            // The upper limit is the edge after the last bin, so the place it is stored at depends
            // on the bin count known at this moment.
            if (number)
                chan.setBinEdge(k, chan.bins(k) + 1, float(*number));
            break;
        default: // the file-level keys that are read and ignored
            break;
        }
    }
    // A sparse histogram's edges are spread evenly between its outer edges; a
    // matrix brings its own.
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        framework::ChannelHeader& chan = channel(i);
        if (chan.ChannelType != DM_CHANNEL_HISTOGRAM || !chan.SparceMatrix)
            continue;
        // The last dimension holds the counts and has no bins, so a histogram of 3 dimensions has
        // the axes 1 and 2.
        for (int32_t k = 1; k < chan.NumDims && k <= framework::kMaxBinnedDimensions; ++k) {
            int32_t b = chan.bins(k);
            // An axis without bins would make the step below a division by zero.
            if (b < 1)
                continue;
            double lower = chan.binEdge(k, 1);
            // With limits 0 and 10 and 4 bins the step is 2.5, and edges 1 to 4 become 0, 2.5, 5
            // and 7.5. Edge 5 already holds 10 and is left alone. Each edge is worked out from the
            // lower limit in double, so rounding does not add up along the axis.
            double step = (double(chan.binEdge(k, b + 1)) - lower) / b;
            for (int32_t j = 1; j <= b; ++j)
                chan.setBinEdge(k, j, float(lower + (j - 1) * step));
        }
    }
    return true;
}

// Writes in the order ReadKeloHeader depends on: file lines and file keywords, the channel count,
// then one group per channel, and DM_Start= at the end. It returns false when no header is pending
// as well as when a line could not be written.
bool iflist_type::WriteKeloHeader() {
    if (!HeaderPending)
        return false;
    const NumberFormat& format = options().Format;
    auto number = [&](double v) { return NumberText(v, format); };
    auto line = [&](const std::string& text) { return WriteLine(cutLine(text)); };
    // Keywords go out at full length, with line breaks replaced but without the cut that the other
    // lines get.
    auto keywordLine = [&](const framework::KeywordEntry& e) {
        return WriteLine(oneLine(e.Name + "=" + e.Value));
    };
    if (!line("DM_TestTitle=" + TestTitle) || !line("DM_Operator=" + Operator))
        return false;
    // These must stand before the first DM_LogicalChan, or the reader would give them to a
    // channel.
    for (const framework::KeywordEntry& entry : FileKeywords.entries())
        if (!keywordLine(entry))
            return false;
    if (!line("DM_NumLogChans=" + std::to_string(NumChannels())) ||
        !line("DM_NumDataModes=" + std::to_string(FormatRecords.size())))
        return false;
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        const framework::ChannelHeader& chan = channel(i);
        // The group is collected first and written in one loop, so a failed write is checked in
        // one place.
        std::vector<std::string> lines;
        lines.push_back("");
        lines.push_back("DM_LogicalChan=" + std::to_string(i));
        // A channel of neither type gets no line here, and the same holds for an unlisted
        // ChannelBits below.
        if (chan.ChannelType == DM_CHANNEL_SEQUENCE)
            lines.push_back("DM_ChanType=SEQUENTIAL");
        else if (chan.ChannelType == DM_CHANNEL_HISTOGRAM)
            lines.push_back("DM_ChanType=HISTOGRAM");
        if (chan.ChannelBits == 1)
            lines.push_back("DM_NumberType=UTC_TIME");
        else if (chan.ChannelBits == 32)
            lines.push_back("DM_NumberType=FLOAT_32BIT");
        else if (chan.ChannelBits == 64)
            lines.push_back("DM_NumberType=FLOAT_64BIT");
        if (!chan.ChanName.empty())
            lines.push_back("DM_ChanName=" + chan.ChanName);
        if (chan.ChannelType == DM_CHANNEL_SEQUENCE)
            lines.push_back("DM_NumPoints=" + std::to_string(chan.NumPoints));
        lines.push_back("DM_NumDims=" + std::to_string(chan.NumDims));
        lines.push_back("DM_DataMode=" + std::to_string(chan.DataMode));
        lines.push_back("DM_DataModeType=" + chan.DataModeType);
        for (int32_t k = 1; k <= chan.NumDims; ++k)
            lines.push_back("DM_AxisLabel.Dim" + std::to_string(k) + "=" +
                            chan.Labels[size_t(k - 1)]);
        for (int32_t k = 1; k <= chan.NumDims; ++k)
            lines.push_back("DM_AxisUnits.Dim" + std::to_string(k) + "=" +
                            chan.Units[size_t(k - 1)]);
        if (chan.ChannelType == DM_CHANNEL_HISTOGRAM) {
            // One axis fewer than there are dimensions, as the last one holds the counts: 3
            // dimensions give 2 axes.
            int32_t axes = std::min(chan.NumDims - 1, framework::kMaxBinnedDimensions);
            for (int32_t k = 1; k <= axes; ++k)
                lines.push_back("DM_NumBins.Dim" + std::to_string(k) + "=" +
                                std::to_string(chan.bins(k)));
            // The limits follow the bin counts because the reader renumbers the edges at
            // DM_NumBins and places the upper limit by that count.
            for (int32_t k = 1; k <= axes; ++k) {
                lines.push_back("DM_MinBinLower.Dim" + std::to_string(k) + "=" +
                                number(chan.binEdge(k, 1)));
                lines.push_back("DM_MaxBinUpper.Dim" + std::to_string(k) + "=" +
                                number(chan.binEdge(k, chan.bins(k) + 1)));
            }
            // The layout comes from the writing options, not from what the channel was read with.
            // More than 3 dimensions are marked sparse whatever the option says.
            if (options().SparceMatrix || chan.NumDims > 3)
                lines.push_back("DM_SparceMatrix=Yes");
            if (options().ColumnIsDimension1 && chan.NumDims == 3)
                lines.push_back("DM_ColumnIsDimension1=Yes");
        }
        lines.push_back("DM_SampleRate=" + number(chan.SampleRate));
        lines.push_back("DM_TimeBase=" + number(chan.BaseTime));
        lines.push_back("DM_RunNum=" + number(chan.RunNumber));
        if (chan.AbsKnown) {
            lines.push_back("DM_MaxValue=" + number(chan.AbsMax));
            lines.push_back("DM_MinValue=" + number(chan.AbsMin));
        }
        // For a histogram the user range is left out, even when it is set.
        if (chan.UserSet && chan.ChannelType == DM_CHANNEL_SEQUENCE) {
            lines.push_back("DM_UserMax=" + number(chan.UserMax));
            lines.push_back("DM_UserMin=" + number(chan.UserMin));
        }
        for (const std::string& text : lines)
            if (!line(text))
                return false;
        // Still within this channel's group, so the reader hands these keywords back to the same
        // channel.
        for (const framework::KeywordEntry& entry : chan.Keywords.entries())
            if (!keywordLine(entry))
                return false;
    }
    return line("") && line("DM_Start=");
}

} // namespace ascii
