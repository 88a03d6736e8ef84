/*
 * Answers questions about one channel from its keywords, its histogram and its burst list, and
 * writes results into buffers the exports have already checked for null. Most functions first
 * branch on the channel's kind, because a rainflow residue, a histogram and a plain sequence keep
 * their points in different places. The position field is shared state: positioning sets it, and
 * the bin readers continue from it and move it on. A false answer means the channel has no such
 * value.
 */
#include "answers.h"

#include "bounded_copy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quvreader {

bool dataModeType(QuvChannelReader& c, char* buffer, int32_t length) {
    std::optional<std::string> text = c.keywords.text("quv_ch/kavro:datamode_type", 80);
    if (!text)
        return false;
    // Cuts a suffix after a slash, so "rainflow/x" becomes "rainflow". Without a slash find gives
    // npos and the whole text stays.
    std::string mode = text->substr(0, text->find('/'));
    static const std::pair<const char*, const char*> kCodes[] = {
        {"time_history", "TIMHIS"},       {"burst_history", "BRSHIS"},
        {"time_at_level", "TIMLEV"},      {"peak_valley", "PEKVAL"},
        {"event_slice", "EVENTSLICE"},    {"peak_valley_slice", "PVSLICE"},
        {"peak_valley_matrix", "PVMATR"}, {"rainflow", "RANFLW"},
        {"message_log", "MESSAGE"},
    };
    // A mode that is not in the table is answered under its own name.
    std::string answer = mode;
    for (const auto& [quv, code] : kCodes) {
        if (mode == quv) {
            answer = code;
            if (answer == "TIMLEV") {
                // One axis gives "TIMLEV 1D". More axes, or a channel that is no histogram, give
                // "TIMLEV_MD".
                bool oneAxis =
                    c.histogramKind && quv_histogram_get_num_dims(c.histogram.get()) == 1;
                answer += oneAxis ? " 1D" : "_MD";
            }
            break;
        }
    }
    datamode::copyBounded(buffer, length, answer);
    return true;
}

bool sampleRate(QuvChannelReader& c, float* rate) {
    std::string mode = c.keywords.text("quv_ch/kavro:datamode_type", 80).value_or("");
    // Points of these modes are not evenly spaced in time, so the rate is 1 whatever the keywords
    // say.
    if (mode == "peak_valley" || mode == "peak_valley_slice" || mode == "event_slice" ||
        c.type == kTypeMessage) {
        *rate = 1.0f;
        return true;
    }
    std::optional<std::string> text = c.keywords.text("quv_ch/core:sample_rate", 40);
    if (!text) {
        // Without the tag the time axis says it: its scale is the seconds
        // between two points (a unit's run files may come without the tag).
        float derived = c.timeScale > 0 ? float(1 / c.timeScale) : 0.0f;
        // A time scale of 0.02 s gives 50. The negated comparison also refuses NaN, and isfinite
        // refuses a scale so small that its inverse overflows a float.
        if (c.type != kTypeSequential || !(derived > 0) || !std::isfinite(derived))
            return false;
        *rate = derived;
        return true;
    }
    std::optional<double> value = parseDouble(*text);
    if (!value)
        return false;
    *rate = float(*value);
    return true;
}

namespace {

// Days from 1970-01-01 to a Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the end of the year and lets one
    // formula serve all months.
    y -= m <= 2;
    // Rounds down for negative years too, so yoe stays within 0 to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // That date gives era 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

} // namespace

bool testDateTime(QuvChannelReader& c, int32_t* record) {
    std::optional<std::string> text = c.keywords.text("quv_test/core:start_time", 80);
    if (!text)
        return false;
    int year, month, day, hour, minute, second, zone = 0;
    int n = std::sscanf(text->c_str(), "%d-%d-%dT%d:%d:%d%d", &year, &month, &day, &hour, &minute,
                        &second, &zone);
    // The zone is optional: with six fields read it stays 0 and the time counts as UTC.
    if (n < 6)
        return false;
    // Seconds in 64 bits, so dates before 1970 and after 2038 come out right.
    int64_t seconds = daysFromCivil(year, month, day) * 86400 + int64_t(hour) * 3600 +
                      int64_t(minute) * 60 + second;
    int64_t magnitude = zone < 0 ? -int64_t(zone) : zone;
    // The zone is read as one number, hhmm. "+0530" arrives as 530 and gives 30 + 5 * 60 = 330
    // minutes, so 12:00 local becomes 06:30 UTC. The sign is taken off first and put back after
    // the split.
    int64_t minutes = (zone < 0 ? -1 : 1) * (magnitude % 100 + (magnitude / 100) * 60);
    seconds -= minutes * 60;
    std::time_t t = std::time_t(seconds);
    std::tm utc{};
    // gmtime_r gives null when the year does not fit its field.
    if (!gmtime_r(&t, &utc))
        return false;
    const int32_t fields[6] = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                               utc.tm_hour,        utc.tm_min,     utc.tm_sec};
    std::copy(fields, fields + 6, record);
    return true;
}

bool dimensionText(QuvChannelReader& c, int32_t dimension, const char* which, char* buffer,
                   int32_t length) {
    int64_t k;
    // In a histogram the last reported dimension, the bin contents, is keyword dimension 0 and
    // axis d is 2d - 1. With three reported dimensions 1, 2, 3 map to 1, 3, 0. Other channels just
    // count from 0.
    if (c.histogramKind)
        k = dimension == c.reportedDimensions ? 0 : 2 * int64_t(dimension) - 1;
    else
        k = int64_t(dimension) - 1;
    std::string key = "quv_dim_" + std::to_string(k) + "/" + which;
    return c.keywords.lookup(key.c_str(), buffer, length);
}

int32_t numberOfPoints(QuvChannelReader& c) {
    // Tested before the histogram, so a rainflow channel counts its residue points and not its
    // bins.
    if (c.rainflow)
        return int32_t(c.residue.size());
    // The two end bins, which reach to infinity, are not counted.
    if (c.histogramKind)
        return quv_histogram_get_num_bins(c.histogram.get(), 0) - 2;
    // Counts beyond what the kernel can number answer its largest count.
    auto count = [](int64_t n) { return int32_t(std::clamp<int64_t>(n, 0, INT32_MAX)); };
    // The keyword wins over counting. If it is missing or no integer, the points are counted after
    // buildBursts.
    if (std::optional<std::string> text = c.keywords.text("quv_ch/core:output_samples", 40))
        if (std::optional<int64_t> n = parseInteger(*text))
            return count(*n);
    buildBursts(c);
    return count(c.points);
}

int32_t runNumber(QuvChannelReader& c) {
    std::optional<std::string> text = c.keywords.text("quv_test/core:test_count", 40);
    std::optional<int64_t> n = text ? parseInteger(*text) : std::nullopt;
    return n ? int32_t(*n) : 0;
}

bool userRange(QuvChannelReader& c, float* maximum, float* minimum) {
    if (c.histogramKind || c.message)
        return false;
    // The minimum is written before the maximum is looked up, so on false it may already hold a
    // new value.
    for (auto [key, out] : {std::pair{"quv_dim_1/core:range_min", minimum},
                            std::pair{"quv_dim_1/core:range_max", maximum}}) {
        std::optional<std::string> text = c.keywords.text(key, 40);
        std::optional<double> v = text ? parseDouble(*text) : std::nullopt;
        if (!v)
            return false;
        *out = float(*v);
    }
    return true;
}

bool positionPoint(QuvChannelReader& c, int32_t point, int32_t mode) {
    // Unsigned arithmetic lets a relative move go back: position 10 and point -3 wrap round to 7.
    uint32_t target = mode != 0 ? uint32_t(point) + c.position : uint32_t(point);
    if (c.message)
        return false;
    if (c.rainflow) {
        // An absolute move to 0 also rewinds position, which nextBinValue walks by. Other moves
        // change residueIndex alone.
        if (point == 0 && mode == 0)
            c.position = 0;
        // A target equal to the size is accepted and stands just after the last residue point.
        if (target > c.residue.size())
            return false;
        c.residueIndex = target;
        return true;
    }
    if (c.histogramKind) {
        c.position = target;
        return true;
    }
    return position(c, target);
}

int32_t binsInDimension(QuvChannelReader& c, int32_t dimension) {
    if (!c.histogramKind)
        return 0;
    return std::max(quv_histogram_get_num_bins(c.histogram.get(), dimension - 1) - 2, 0);
}

bool binValue(QuvChannelReader& c, float* value, const int32_t* indices, int32_t count) {
    // indices must hold one entry per axis, so a shorter count is refused before the library reads
    // them.
    if (!c.histogramKind || count < 1 || count < quv_histogram_get_num_dims(c.histogram.get()))
        return false;
    // A bin outside the histogram does not exist.
    int64_t flat = quv_histogram_flatten_indices(c.histogram.get(), indices);
    if (flat < 0)
        return false;
    *value = float(quv_histogram_get_bin(c.histogram.get(), indices));
    // Leaves the position one past this bin, so after flat index 12 nextBinValue starts at 13.
    c.position = uint32_t(flat + 1);
    return true;
}

bool nextBinValue(QuvChannelReader& c, float* value, int32_t* indices, int32_t count) {
    int32_t axes = c.histogramKind ? quv_histogram_get_num_dims(c.histogram.get()) : 0;
    if (!c.histogramKind || count < 1 || count < axes)
        return false;
    // Sized by count, which is at least the number of axes. Entries beyond the axes reach the
    // caller as 0.
    std::vector<int32_t> found(size_t(count), 0);
    int64_t cursor = c.position;
    double v = quv_histogram_get_next_nonzero_bin(c.histogram.get(), &cursor, found.data());
    // The cursor and the indices are stored before the test for 0, so both change even when no
    // further nonzero bin is found.
    c.position = uint32_t(cursor);
    std::copy(found.begin(), found.end(), indices);
    if (v == 0)
        return false;
    *value = float(v);
    return true;
}

bool binPosition(QuvChannelReader& c, int32_t bin, int32_t dimension, int32_t kind,
                 float* position) {
    if (!c.histogramKind)
        return false;
    int32_t bins = quv_histogram_get_num_bins(c.histogram.get(), dimension - 1);
    // Three bins are the least, two end bins and one between them, as each end bin takes its width
    // from its neighbour. Here bin counts from 0 and includes the end bins.
    if (bins < 3 || bin < 0 || bin >= bins)
        return false;
    std::vector<double> lower(static_cast<size_t>(bins)), upper(static_cast<size_t>(bins));
    if (!quv_histogram_get_bin_bounds(c.histogram.get(), dimension - 1, lower.data(), upper.data()))
        return false;
    // The end bins reach to infinity; they are drawn as wide as their neighbours.
    size_t last = size_t(bins) - 1;
    // With inner bins 0 to 10 and 10 to 20, the first end bin becomes -10 to 0 and the last 20 to
    // 30. Without this the edges and middles of the end bins would not be finite.
    lower[0] = upper[0] - (upper[1] - lower[1]);
    upper[last] = lower[last] + (upper[last - 1] - lower[last - 1]);
    double answer;
    switch (kind) {
    case 0:
        answer = lower[size_t(bin)];
        break;
    case 1:
        answer = lower[size_t(bin)] + (upper[size_t(bin)] - lower[size_t(bin)]) * 0.5;
        break;
    case 2:
        answer = upper[size_t(bin)];
        break;
    default:
        return false;
    }
    *position = float(answer);
    return true;
}

} // namespace quvreader
