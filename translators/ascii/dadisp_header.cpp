// The header of the DADiSP signal-analysis program: upper-case keyword lines,
// ended by "DATA", then the samples of all series interlaced.
#include "ascii_file.h"

#include "text/numbers.h"

#include <cctype>

namespace ascii {

namespace {

// Order matters: a keyword's index is the first entry it begins with.
const char* const kDadispKeys[] = {
    "DATASET", "VERSION",  "NUM_SERIES", "SERIES",     "CHAN_NAME", "DATE",
    "TIME",    "INTERVAL", "VERT_UNITS", "HORZ_UNITS", "COMMENT",   "FILE_TYPE",
    "DATA",    "NUM_SIGS", "NUM_SAMPS",  "MAX_VAL",    "MIN_VAL",   "STORAGE_MODE"};

// Each value is one more than the keyword's place in kDadispKeys, because MatchDadispKeyword
// returns i + 1 and keeps 0 for no match. NUM_SERIES stands at place 2 and so gives 3; a keyword
// inserted in the table shifts the values after it here.
enum DadispKey {
    kNumSeries = 3,
    kSeries = 4,
    kChanName = 5,
    kInterval = 8,
    kVertUnits = 9,
    kHorzUnits = 10,
    kComment = 11,
    kFileType = 12,
    kData = 13,
    kNumSigs = 14,
    kNumSamps = 15,
    kMaxVal = 16,
    kMinVal = 17,
};

// Upper-cases text but takes part as it stands, so the letters of part must be capitals for a
// match.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

// WriteDADISPHeader cuts its lists and the comment to this many characters, keyword included, so
// what follows the keyword stays within the 255 characters that MatchDadispKeyword keeps.
constexpr size_t kListLineLimit = 255;

} // namespace

// Returns the place plus one of the first table entry that the upper-cased first word begins with,
// or 0. "Data" gives 13, while "DATASET" gives 1 because that entry is tried before DATA. keyword
// keeps the case of the line, and rest is a view into line, valid no longer than the text under
// it.
int32_t iflist_type::MatchDadispKeyword(std::string_view line, std::string& keyword,
                                        std::string_view& rest) {
    size_t blank = line.find(' ');
    keyword = std::string(line.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    if (rest.size() > 255)
        rest = rest.substr(0, 255);
    std::string upper = keyword;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // A line that is empty or begins with a blank has no keyword.
    if (upper.empty())
        return 0;
    for (int32_t i = 0; i < int32_t(std::size(kDadispKeys)); ++i)
        if (upper.rfind(kDadispKeys[i], 0) == 0)
            return i + 1;
    return 0;
}

// Goes line by line until DATA or the end of the input. Lists and INTERVAL reach only the channels
// that exist when their line comes, so a count or a list of names has to stand before them.
bool iflist_type::ReadDADISPHeader() {
    header_.seek(0);
    Channels.clear();
    int32_t points = 0;
    double claim = 0; // NUM_SAMPS as written, which may pass what a channel holds
    std::string keyword;
    std::string_view line, rest;
    // Word a of the list for each channel a; a channel without a word keeps
    // what it had.
    auto eachWord = [&](auto&& apply) {
        std::vector<std::string_view> words = Words(rest);
        for (int32_t a = 1; a <= NumChannels() && size_t(a) <= words.size(); ++a)
            apply(channel(a), words[size_t(a - 1)]);
    };
    for (;;) {
        LineReader::Status status = header_.next(line);
        if (status == LineReader::Status::TooLong) {
            failure_ = "a header line is too long";
            return false;
        }
        if (status != LineReader::Status::Line)
            break;
        if (++HeaderLines > 100) {
            failure_ = "the header has more than 100 lines before DATA";
            return false;
        }
        int32_t index = MatchDadispKeyword(line, keyword, rest);
        std::optional<double> number = ParseHeaderNumber(rest);
        switch (index) {
        case kNumSeries:
        case kNumSigs:
            if (number && !makeChannels(roundToInt(*number)))
                return false;
            break;
        case kSeries:
        case kChanName:
            // Without a count before it, the list of names makes the channels, one per word. The
            // cap of kMaxChannels + 1 keeps the cast in range and still shows makeChannels a
            // number above the limit.
            if (NumChannels() == 0 && !makeChannels(int32_t(std::min<size_t>(
                                          Words(rest).size(), framework::kMaxChannels + 1))))
                return false;
            eachWord([](framework::ChannelHeader& c, std::string_view w) { c.Labels[1] = w; });
            break;
        case kInterval:
            // The header gives the step between samples and the channel holds the rate: 0.002
            // becomes 500. A step of zero or less is ignored, which also avoids a division by
            // zero.
            if (number && *number > 0)
                for (int32_t a = 1; a <= NumChannels(); ++a)
                    channel(a).SampleRate = float(1.0 / *number);
            break;
        case kVertUnits:
            eachWord([](framework::ChannelHeader& c, std::string_view w) {
                c.Units[1] = framework::cutText(w, 40);
            });
            break;
        case kHorzUnits:
            eachWord([](framework::ChannelHeader& c, std::string_view w) {
                c.Units[0] = framework::cutText(w, 40);
            });
            break;
        case kComment:
            TestTitle = framework::cutText(rest, 100);
            break;
        case kFileType:
            // The same rule as the probe: the type must name text, in any case.
            if (!containsIgnoringCase(rest, "ASCII")) {
                failure_ = "its FILE_TYPE is not ASCII";
                return false;
            }
            break;
        case kData:
            // Taken before another line is read, so that it marks the end of the DATA line, where
            // the samples begin.
            HeaderBytes = header_.consumed();
            break;
        case kNumSamps:
            if (number && *number >= 0) {
                points = roundToInt(*number);
                claim = *number;
            }
            break;
        case kMaxVal:
            eachWord([](framework::ChannelHeader& c, std::string_view w) {
                if (auto v = ParseHeaderNumber(w)) {
                    c.AbsMax = float(*v);
                    c.AbsKnown = true;
                }
            });
            break;
        case kMinVal:
            eachWord([](framework::ChannelHeader& c, std::string_view w) {
                if (auto v = ParseHeaderNumber(w))
                    c.AbsMin = float(*v);
            });
            break;
        default:
            break;
        }
        // The break inside the switch leaves just the switch; this one ends the loop, so that no
        // sample line is taken for a header line.
        if (index == kData)
            break;
    }
    // NUM_SAMPS may come before the channels are made, so its value is held back and given to all
    // of them here.
    for (int32_t a = 1; a <= NumChannels(); ++a) {
        channel(a).NumPoints = points;
        claimPoints(a, claim);
    }
    return true;
}

bool iflist_type::WriteDADISPHeader() {
    if (!HeaderPending)
        return false;
    // Stays set after the header: the histogram writer puts the same separator between its items.
    Separator = ',';
    const NumberFormat& format = options().Format;
    auto list = [&](const char* keyword, auto&& itemOf) {
        std::string line = keyword;
        for (int32_t i = 1; i <= NumChannels(); ++i)
            line += ListItem(i, itemOf(channel(i)), ',', true);
        if (line.size() > kListLineLimit)
            line.resize(kListLineLimit);
        return WriteLine(line);
    };
    // The header has one INTERVAL and one NUM_SAMPS for all series, so the first channel speaks
    // for the rest. A channel without a rate gives an interval of 1.
    const framework::ChannelHeader& first = channel(1);
    double interval = first.SampleRate > 0 ? 1.0 / first.SampleRate : 1.0;
    // NUM_SERIES goes first because the reader needs the channels before the lists, and DATA goes
    // last because it ends the header. The chain stops at the first line that fails.
    return WriteLine("NUM_SERIES " + std::to_string(NumChannels())) &&
           WriteLine("NUM_SAMPS " + std::to_string(first.NumPoints)) &&
           WriteLine("STORAGE_MODE INTERLACED") &&
           list("SERIES ", [](const framework::ChannelHeader& c) { return c.Labels[1]; }) &&
           list("VERT_UNITS ", [](const framework::ChannelHeader& c) { return c.Units[1]; }) &&
           WriteLine("INTERVAL " + NumberText(interval, format)) &&
           list("MAX_VAL ",
                [&](const framework::ChannelHeader& c) { return NumberText(c.AbsMax, format); }) &&
           list("MIN_VAL ",
                [&](const framework::ChannelHeader& c) { return NumberText(c.AbsMin, format); }) &&
           WriteLine("HORZ_UNITS Secs") && WriteLine("FILE_TYPE ASCII") &&
           WriteLine(("COMMENT " + ListItem(1, TestTitle, ',', true)).substr(0, kListLineLimit)) &&
           WriteLine("DATA");
}

} // namespace ascii
