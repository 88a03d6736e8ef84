// The header of the Ovix field computer's text exports: five-letter keys padded
// to the "=" in column ten, one group of lines per channel (or per histogram
// axis), ended by "START=".
#include "ascii_file.h"

#include "text/numbers.h"

#include <cctype>

namespace ascii {

namespace {

// The order is binding: the place of a key here, counted from one, is its OvixKey value.
const char* const kOvixKeys[] = {"STIME", "ETIME", "DMODE", "TDESC", "OPERA", "SRATE", "NCHAN",
                                 "CHNUM", "CTYPE", "UNITS", "CDESC", "FSMAX", "FSMIN", "SCMUL",
                                 "SCOFF", "NBINS", "START", "FINIS", "MTYPE", "BTYPE"};

// One-based places in kOvixKeys, as returned by MatchOvixKey. Keys without a name here, such as
// STIME, CTYPE and BTYPE, are recognised and then dropped by the reader's default case, so they do
// not turn into keywords.
enum OvixKey {
    kEtime = 2,
    kDmode = 3,
    kTdesc = 4,
    kOpera = 5,
    kSrate = 6,
    kNchan = 7,
    kChnum = 8,
    kUnits = 10,
    kCdesc = 11,
    kFsmax = 12,
    kFsmin = 13,
    kNbins = 16,
    kStartKey = 17,
    kFinis = 18,
    kMtype = 19,
};

// The most upper and the most lower limits remembered while reading; further ones still reach the
// channel's user range.
constexpr size_t kFullScaleValues = 7;

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// The length for units when reading, and for descriptions when writing.
std::string cut40(const std::string& text) {
    return framework::cutText(text, 40);
}

// "KEY" padded so that "=" stands in the tenth column.
std::string keyLine(const char* key, const std::string& value) {
    std::string line(key);
    // The five letters get four blanks, so CHNUM becomes "CHNUM    =" with the sign in column ten.
    // MatchOvixKey looks at the first five characters, so the padding does not disturb it.
    line.resize(9, ' ');
    return line + "=" + value;
}

// The value of a channel keyword that parses as a number, when there is one.
std::optional<double> numericKeyword(const framework::ChannelHeader& chan,
                                     const std::string& name) {
    // A missing keyword and one that is not a number look the same to the caller, which then keeps
    // its default.
    if (const framework::KeywordEntry* entry = chan.Keywords.find(name))
        return ParseHeaderNumber(entry->Value);
    return std::nullopt;
}

} // namespace

// The return values are those of MatchKeloKey: the one-based place, 0 for an unknown key, -1
// without "=". The key is the line's first five characters, so the "FINISH=" that the writer puts
// is matched as FINIS.
int32_t iflist_type::MatchOvixKey(std::string_view line, std::string& key,
                                  std::string_view& value) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return -1;
    key = std::string(line.substr(0, 5));
    value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    // The comparison ignores case, while the key handed back keeps the case it has in the file.
    std::string upperKey = upper(key);
    for (int32_t i = 0; i < int32_t(std::size(kOvixKeys)); ++i)
        if (upperKey == kOvixKeys[i])
            return i + 1;
    return 0;
}

// Works in two passes. The loop collects the lines, and a second loop then sets data types, labels
// and bin edges, which depend on mode, matrix type, bin counts and full scale together. The loop
// leans on the order of the lines: DMODE before NCHAN, since it decides what NCHAN counts, SRATE
// before the channels that take it over, and CHNUM before the lines describing a channel.
bool iflist_type::ReadOvixHeader() {
    DataLines = 0;
    header_.seek(0);
    Channels.clear();
    // The lines of a histogram axis carry no axis number, so units, descriptions and binLines
    // count them: the second UNITS line belongs to axis 2.
    int32_t mode = 0, c = 0, units = 0, descriptions = 0, binLines = 0;
    std::vector<double> maxima, minima;
    // SRATE is read before there is a channel to hold it, so the rate waits here.
    double rate = 0;
    std::string matrixType;
    std::string key;
    std::string_view line, whole;
    // Null until the first CHNUM has been read, which keeps the describing lines from asking for
    // channel 0.
    auto axisChannel = [&]() -> framework::ChannelHeader* {
        return c >= 1 && c <= NumChannels() ? &channel(c) : nullptr;
    };
    for (;;) {
        LineReader::Status status = header_.next(line);
        if (status == LineReader::Status::TooLong) {
            failure_ = "a header line is too long";
            return false;
        }
        if (status != LineReader::Status::Line)
            break;
        if (++HeaderLines > 500) {
            failure_ = "the header has more than 500 lines";
            return false;
        }
        int32_t index = MatchOvixKey(line, key, whole);
        if (index < 0)
            continue;
        std::string value(whole.substr(0, std::min<size_t>(whole.size(), 255)));
        std::optional<double> number = ParseHeaderNumber(value);
        // Worked out anew for each line, so a DMODE line takes effect from the line after it.
        bool histogramMode = mode >= 4 && mode <= 6;
        switch (index) {
        case 0:
            // Unknown keys before the first CHNUM are the file's keywords, later ones belong to
            // the current channel.
            if (c == 0)
                AssignKeyWordGeneral(key, whole);
            else if (axisChannel())
                AssignKeyWord(key, whole);
            break;
        case kEtime:
            AssignKeyWordGeneral("DM_ElapsedTime", whole);
            break;
        case kDmode:
            if (number)
                mode = roundToInt(*number);
            break;
        case kTdesc:
            TestTitle = framework::cutText(value, 100);
            break;
        case kOpera:
            Operator = framework::cutText(value, 50);
            break;
        case kSrate:
            if (number)
                rate = *number;
            break;
        case kNchan:
            if (!number)
                break;
            // NCHAN has two meanings. Below mode 4 it is the number of channels, and that includes
            // mode 0, when no DMODE was given. In modes 4 to 6 it is the number of axes of a
            // single histogram.
            if (mode < 4) {
                if (!makeChannels(roundToInt(*number)))
                    return false;
                // The channel groups that follow describe the channels just made.
                c = 0;
            } else if (histogramMode) {
                int32_t axes = roundToInt(*number);
                if (axes < 1 || axes > framework::kMaxBinnedDimensions) {
                    failure_ = "NCHAN gives more histogram axes than a channel holds";
                    return false;
                }
                makeChannels(1);
                framework::ChannelHeader& chan = channel(1);
                // One more dimension than axes, for the counts: NCHAN 2 gives 3 dimensions.
                chan.NumDims = axes + 1;
                chan.SparceMatrix = true;
                // Selected here because CHNUM does not do it in the histogram modes.
                SetCurrentLogicalChannel(1);
                chan.SampleRate = float(rate);
                chan.ChannelType = DM_CHANNEL_HISTOGRAM;
            }
            break;
        case kChnum:
            if (mode < 4) {
                // The number on the line is not used. Groups are taken in the order they stand, so
                // channels numbered 5 and 9 become 1 and 2, and c does not go past the last
                // channel made.
                if (c < NumChannels()) {
                    ++c;
                    SetCurrentLogicalChannel(c);
                    channel(c).SampleRate = float(rate);
                }
            } else {
                // In a histogram each CHNUM group describes an axis of the same channel.
                c = 1;
            }
            break;
        case kUnits:
            if (framework::ChannelHeader* chan = axisChannel()) {
                // For time data the text belongs to dimension 2, the one holding the measured
                // values. For a histogram it goes to the next axis.
                int32_t a = histogramMode ? ++units : 2;
                if (a >= 1 && a <= framework::kMaxDimensions)
                    chan->Units[size_t(a - 1)] = cut40(value);
            }
            break;
        case kCdesc:
            if (framework::ChannelHeader* chan = axisChannel()) {
                // Counted apart from the units, so an axis that lacks one of the two lines shifts
                // only that kind.
                int32_t a = histogramMode ? ++descriptions : 2;
                if (a >= 1 && a <= framework::kMaxDimensions)
                    chan->Labels[size_t(a - 1)] = value;
            }
            break;
        case kFsmax:
        case kFsmin:
            if (framework::ChannelHeader* chan = axisChannel(); chan && number) {
                // The limit is kept twice. The list has one entry per line, for the axes of mode
                // 6, while the channel's user range holds the latest one: FSMAX lines of 100 and
                // 50 leave {100, 50} in maxima and 50 in UserMax.
                std::vector<double>& list = index == kFsmax ? maxima : minima;
                if (list.size() < kFullScaleValues)
                    list.push_back(*number);
                (index == kFsmax ? chan->UserMax : chan->UserMin) = float(*number);
                chan->UserSet = true;
            }
            break;
        case kNbins:
            // The counts go to channel 1, so NCHAN must have made it before. The edges wait until
            // the loop is done, as the limits may still be to come.
            if (number && NumChannels() >= 1) {
                int32_t a = histogramMode ? ++binLines : 2;
                int32_t bins = roundToInt(*number);
                if (bins < 0 || bins > kMaxHeaderBins) {
                    failure_ = "NBINS is outside 0.." + std::to_string(kMaxHeaderBins);
                    return false;
                }
                if (a >= 1 && a <= framework::kMaxBinnedDimensions)
                    channel(1).BinsInDimension[size_t(a - 1)] = bins;
            }
            break;
        case kStartKey:
            HeaderBytes = header_.consumed();
            break;
        case kFinis:
            break;
        case kMtype:
            matrixType = upper(value.substr(0, 2));
            // These two types have two axes but are announced with one. NCHAN 1 gives 2
            // dimensions, and this makes them 3. MTYPE therefore has to follow NCHAN, which would
            // set the dimensions anew.
            if ((matrixType == "RM" || matrixType == "TF") && NumChannels() >= 1 &&
                channel(1).NumDims < framework::kMaxDimensions)
                channel(1).NumDims += 1;
            break;
        default:
            break;
        }
        // The breaks inside the switch leave only the switch, so the end of the header is tested
        // again here to leave the loop.
        if (index == kStartKey || index == kFinis)
            break;
    }
    // Without a usable DMODE the data are taken as time histories.
    if (mode == 0)
        mode = 2;
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        framework::ChannelHeader& chan = channel(i);
        // The index of the last dimension, which the histogram modes label as the counts.
        size_t last = size_t(chan.NumDims - 1);
        const char* type = matrixType == "RM"   ? "RangeMean"
                           : matrixType == "RO" ? "RangeOnly"
                           : matrixType == "TF" ? "ToFrom"
                                                : nullptr;
        switch (mode) {
        case 1:
            chan.DataModeType = DM_TYPE_PEKVAL;
            break;
        case 2:
        case 3:
            chan.DataModeType = DM_TYPE_TIMHIS;
            break;
        case 4:
        case 5:
            chan.Labels[last] = "Counts";
            chan.Units[last].clear();
            chan.DataModeType = mode == 4 ? DM_TYPE_RANFLW : DM_TYPE_PVMATR;
            // Gives for example "RF_RangeMean" in mode 4 and "PVM_RangeMean" in mode 5, from which
            // WriteOvixHeader finds the matrix type again. An unknown type sets no keyword.
            if (type)
                chan.Keywords.assign("DM_HistType", std::string(mode == 4 ? "RF_" : "PVM_") + type);
            break;
        case 6:
            chan.Labels[last] = "Counts";
            chan.Units[last].clear();
            chan.DataModeType = DM_TYPE_TIMLEV;
            chan.Keywords.assign("DM_HistType", "TAL");
            break;
        default:
            break;
        }
        if (mode == 4 || mode == 5) {
            // These modes have one full-scale range for both axes, and the edges below are all
            // derived from it.
            double span = double(chan.UserMax) - chan.UserMin;
            int32_t b1 = chan.bins(1), b2 = chan.bins(2);
            // Copied first, because both axis labels are built from it and Labels[0] is
            // overwritten on the way.
            std::string label = chan.Labels[0];
            // Sets b + 1 evenly spaced edges across the span: from -50 with a span of 100 and 4
            // bins they are -50, -25, 0, 25 and 50. With no bins the loop does not start, so there
            // is no division by zero.
            auto spread = [&](int32_t k, int32_t b, double from) {
                for (int32_t j = 1; b > 0 && j <= b + 1; ++j)
                    chan.setBinEdge(k, j, float(from + (j - 1) * span / b));
            };
            if (matrixType == "RM") {
                // A range is a difference and starts at 0, while a mean lies between the limits.
                // Full scale -50 to 50 gives a range axis of 0 to 100 and a mean axis of -50 to
                // 50.
                spread(1, b1, 0);
                spread(2, b2, chan.UserMin);
                chan.Labels[1] = "Mean -  " + label;
                chan.Labels[0] = "Range - " + label;
                // One UNITS line serves both axes.
                chan.Units[1] = chan.Units[0];
            } else if (matrixType == "RO") {
                spread(1, b1, 0);
                chan.Labels[0] = "Range - " + label;
            } else if (matrixType == "TF") {
                // This matrix is square: the second axis takes the bin count of the first,
                // whatever a second NBINS line said.
                chan.BinsInDimension[1] = b1;
                spread(1, b1, chan.UserMin);
                spread(2, b1, chan.UserMin);
                chan.Labels[1] = "To -  " + label;
                chan.Labels[0] = "From - " + label;
                chan.Units[1] = chan.Units[0];
            }
        } else if (mode == 6) {
            // Here every axis has its own pair of limits. The loop ends at the first axis without
            // a complete pair, and the axes from there on keep the edges they had.
            for (int32_t k = 1;
                 k < chan.NumDims && size_t(k) <= maxima.size() && size_t(k) <= minima.size();
                 ++k) {
                int32_t b = chan.bins(k);
                for (int32_t j = 1; b > 0 && j <= b + 1; ++j)
                    chan.setBinEdge(
                        k, j,
                        float(minima[size_t(k - 1)] +
                              (j - 1) * (maxima[size_t(k - 1)] - minima[size_t(k - 1)]) / b));
            }
        }
        // The header gives no number of points.
        chan.NumPoints = 0;
    }
    return true;
}

// Writes one CHNUM group. bins must hold as many counts as axes says, and may be null when axes is
// 0, as it is for time data.
bool iflist_type::WriteOvixBlock(int32_t number, int32_t type, const std::string& units,
                                 const std::string& matrixType, int32_t axes, const int32_t* bins,
                                 double fullScaleMax, double fullScaleMin,
                                 const std::string& description) {
    const NumberFormat& format = options().Format;
    // MTYPE goes ahead of the group, and an empty type leaves the line out.
    if (!matrixType.empty() && !WriteLine(keyLine("MTYPE", matrixType)))
        return false;
    // The blank line has no "=", so the reader passes over it.
    if (!WriteLine("") || !WriteLine(keyLine("CHNUM", std::to_string(number))) ||
        !WriteLine(keyLine("CTYPE", std::to_string(type))) || !WriteLine(keyLine("UNITS", units)) ||
        !WriteLine(keyLine("CDESC", description)) ||
        !WriteLine(keyLine("FSMAX", NumberText(fullScaleMax, format))) ||
        !WriteLine(keyLine("FSMIN", NumberText(fullScaleMin, format))))
        return false;
    // One NBINS and BTYPE pair per axis, in axis order, because the reader tells the axes apart by
    // counting NBINS lines.
    for (int32_t a = 0; a < axes; ++a)
        if (!WriteLine(keyLine("NBINS", std::to_string(bins[a]))) ||
            !WriteLine(keyLine("BTYPE", "EVEN")))
            return false;
    return true;
}

// Finds the mode from the first channel, writes the file lines, and then the groups that suit the
// mode: one per channel for time data, a single one for modes 4 and 5, one per axis for mode 6.
// With no header pending it writes the closing FINISH= line and returns false, so false does not
// always mean a failed write.
bool iflist_type::WriteOvixHeader() {
    // The data lines of this style are separated by blanks.
    Separator = ' ';
    if (!HeaderPending) {
        WriteLine("FINISH=");
        return false;
    }
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        framework::ChannelHeader& chan = channel(i);
        // FSMAX and FSMIN are written from the user range, so a channel without one borrows its
        // absolute limits. This changes the channel itself, though UserSet stays false.
        if (!chan.UserSet) {
            chan.UserMax = chan.AbsMax;
            chan.UserMin = chan.AbsMin;
        }
    }
    // Mode, times and rate are taken from channel 1 for the whole file, so there has to be one.
    framework::ChannelHeader& first = channel(1);
    int32_t mode = 2;
    if (first.ChannelType == DM_CHANNEL_SEQUENCE)
        mode = 2;
    if (first.ChannelType == DM_CHANNEL_HISTOGRAM)
        mode = 6;
    // The data mode type outranks the channel type: a histogram starts out as mode 6, but becomes
    // 4 when its type is RANFLW. A type not listed leaves the mode as it was.
    const std::pair<const char*, int32_t> modes[] = {{"TIMHIS", 2}, {"PEKVAL", 1}, {"BRSHIS", 3},
                                                     {"RANFLW", 4}, {"PVMATR", 5}, {"TIMLEV", 6}};
    for (const auto& [type, value] : modes)
        if (first.DataModeType == type)
            mode = value;
    std::string startTime, elapsed;
    for (const framework::KeywordEntry& e : FileKeywords.entries())
        if (framework::equalsIgnoringCase(e.Name, "RunDateTime"))
            startTime += e.Value;
    for (const framework::KeywordEntry& e : first.Keywords.entries())
        if (framework::equalsIgnoringCase(e.Name, "DM_ElapsedTime"))
            elapsed += e.Value;
    std::string rate = NumberText(first.SampleRate, options().Format);
    // The keyword's text replaces the channel's own rate as it stands, without passing through the
    // number format.
    for (const framework::KeywordEntry& e : first.Keywords.entries())
        if (framework::equalsIgnoringCase(e.Name, "DM_AcquisitionRate"))
            rate = e.Value;
    // NCHAN counts axes in mode 6, so 3 dimensions give 2. In modes 4 and 5 it is the channel
    // count, and the second axis of a matrix comes back through MTYPE.
    int32_t count = mode == 6 ? first.NumDims - 1 : NumChannels();
    // DMODE leads and SRATE comes before NCHAN, since ReadOvixHeader needs both when it makes the
    // channels.
    if (!WriteLine(keyLine("DMODE", std::to_string(mode))) ||
        !WriteLine(keyLine("STIME", startTime)) || !WriteLine(keyLine("ETIME", elapsed)) ||
        !WriteLine(keyLine("TDESC", TestTitle)) || !WriteLine(keyLine("OPERA", Operator)) ||
        !WriteLine(keyLine("SRATE", rate)) || !WriteLine(keyLine("NCHAN", std::to_string(count))))
        return false;
    // A block's number, type and description may come from channel keywords.
    auto blockFor = [&](framework::ChannelHeader& chan, int32_t dim, int32_t number,
                        const std::string& matrixType, int32_t axes, const int32_t* bins,
                        double fsMax, double fsMin) {
        // The keywords are looked up per dimension: a channel keyword Ovix_Chan.Dim2 with the
        // value 17 makes the CHNUM of a time channel 17 instead of its place in the file.
        std::string suffix = ".Dim" + std::to_string(dim);
        if (auto n = numericKeyword(chan, "Ovix_Chan" + suffix))
            number = roundToInt(*n);
        // Type 0 stands unless a keyword gives a number.
        int32_t type = 0;
        if (auto t = numericKeyword(chan, "Ovix_CTYPE" + suffix))
            type = roundToInt(*t);
        std::string description = cut40(chan.Labels[size_t(dim - 1)]);
        if (const framework::KeywordEntry* d = chan.Keywords.find("Ovix_CDESC" + suffix))
            description = cut40(d->Value);
        WriteOvixBlock(number, type, chan.Units[size_t(dim - 1)], matrixType, axes, bins, fsMax,
                       fsMin, description);
    };
    if (mode >= 1 && mode <= 3) {
        for (int32_t i = 1; i <= NumChannels(); ++i) {
            framework::ChannelHeader& chan = channel(i);
            // Dimension 2 holds the values of a time channel, and the reader puts UNITS and CDESC
            // back there.
            blockFor(chan, 2, i, "", 0, nullptr, chan.UserMax, chan.UserMin);
        }
    } else if (mode == 4 || mode == 5) {
        // Stays empty when no known DM_HistType is found, and the MTYPE line is then left out.
        // With several known ones the last counts.
        std::string matrixType;
        for (const framework::KeywordEntry& e : first.Keywords.entries()) {
            if (!framework::equalsIgnoringCase(e.Name, "DM_HistType"))
                continue;
            std::string v = upper(e.Value);
            if (v == "RF_RANGEONLY" || v == "PVM_RANGEONLY")
                matrixType = "RO";
            else if (v == "RF_RANGEMEAN" || v == "PVM_RANGEMEAN")
                matrixType = "RM";
            else if (v == "RF_TOFROM" || v == "PVM_TOFROM")
                matrixType = "TF";
        }
        int32_t bins[2] = {first.bins(1), first.bins(2)};
        // A single axis is written as RO whatever the keyword says, with its own outer edges as
        // full scale. With two axes the limits come from axis 2, because the reader lays that axis
        // from FSMIN to FSMAX and derives axis 1 from the same pair.
        if (first.NumDims == 2)
            blockFor(first, 1, 1, "RO", 1, bins, first.binEdge(1, bins[0] + 1),
                     first.binEdge(1, 1));
        else if (first.NumDims == 3)
            blockFor(first, 1, 1, matrixType, 2, bins, first.binEdge(2, bins[1] + 1),
                     first.binEdge(2, 1));
    } else if (mode == 6) {
        // Each axis becomes a group of its own, numbered by the axis, with its bin count and its
        // outer edges as FSMAX and FSMIN.
        for (int32_t k = 1; k < first.NumDims && k <= framework::kMaxBinnedDimensions; ++k) {
            int32_t bins[1] = {first.bins(k)};
            blockFor(first, k, k, "", 1, bins, first.binEdge(k, bins[0] + 1), first.binEdge(k, 1));
        }
    }
    // START= must be the last header line, as the reader takes the data to begin after it.
    return WriteLine("") && WriteLine("START=");
}

} // namespace ascii
