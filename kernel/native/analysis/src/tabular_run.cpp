// Tabular: one page of the input channels as table text. Three heading rows
// (file, channel name, units), then one row per scan of the first channel
// (per message, when it is a message channel) with its x in column 0 and
// every data column of every channel beside it (a message channel's column
// holds its message text); a channel without a sample or message at that x
// leaves its cell empty. The page puts
// the asked-for x in its middle, so paging up from a page's first row finds
// earlier rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis_run.h"
#include "exports.h"
#include "table_text.h"

namespace kelo_analysis {
namespace {

constexpr int kTimeDigits = 10;
constexpr int kValueDigits = 7;

class TabularRun {
  public:
    explicit TabularRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        const KeloHandle a = run_.analysis();
        for (KeloHandle channel : run_.inputs()) {
            spans_.push_back(run_.span(channel));
            const ChannelSpan& s = spans_.back();
            if (s.chanType != "SEQUENTIAL" && s.chanType != "MESSAGE")
                return run_.error("A table pages sequential channels; " + s.name + " is " +
                                  s.chanType);
        }
        const int32_t lines = std::clamp(wholeOf(a, "NumLines", 500), 1, 100000);
        const double x = realOf(a, "XLower", 0);
        const ChannelSpan& first = spans_.front();

        // A message channel's rows are its messages, with their times.
        messages_.resize(spans_.size());
        for (std::size_t i = 0; i < spans_.size(); ++i)
            if (spans_[i].chanType == "MESSAGE" && !readMessages(spans_[i], messages_[i]))
                return false;

        double minTime = HUGE_VAL, maxTime = -HUGE_VAL;
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            const ChannelSpan& s = spans_[i];
            if (s.chanType == "MESSAGE") {
                if (!messages_[i].times.empty()) {
                    minTime = std::min(minTime, messages_[i].times.front());
                    maxTime = std::max(maxTime, messages_[i].times.back());
                }
            } else if (s.points() > 0) {
                minTime = std::min(minTime, run_.timeOfScan(s.channel, s.firstScan));
                maxTime = std::max(maxTime, run_.timeOfScan(s.channel, s.endScan - 1));
            }
        }
        if (minTime > maxTime)
            minTime = maxTime = 0;

        std::vector<double> times;
        if (first.chanType == "MESSAGE") {
            const std::vector<double>& all = messages_.front().times;
            const int32_t n = int32_t(all.size());
            const int32_t at = int32_t(std::lower_bound(all.begin(), all.end(), x) - all.begin());
            int32_t start = std::max(0, std::min(at, n - 1) - lines / 2);
            const int32_t end = std::min(n, start + lines);
            start = std::max(0, end - lines);
            times.assign(all.begin() + start, all.begin() + end);
        } else if (!pageTimes(first, x, lines, times)) {
            return false;
        }

        TableRows rows = channelHeadings(spans_, true);
        for (double t : times)
            rows.push_back({numberText(t, kTimeDigits)});
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            if (spans_[i].chanType == "MESSAGE")
                addMessages(messages_[i], times, rows);
            else if (!addColumns(i, times, rows))
                return false;
        }

        keloObjectSetDouble(a, "MinTime", nullptr, -1, minTime);
        keloObjectSetDouble(a, "MaxTime", nullptr, -1, maxTime);
        keloObjectSetDouble(a, "XLower", nullptr, -1, times.empty() ? x : times.front());
        keloObjectSetDouble(a, "XUpper", nullptr, -1, times.empty() ? x : times.back());
        keloObjectSetCString(a, "TableString", nullptr, -1, tableText(rows, false).c_str());
        return true;
    }

  private:
    struct Messages {
        std::vector<double> times;
        std::vector<std::string> texts;
    };

    // The times of the page: scans [start, end) of the first channel, kept in
    // pageScans_.
    bool pageTimes(const ChannelSpan& first, double x, int32_t lines, std::vector<double>& times) {
        int32_t at = first.firstScan;
        keloChannelTimeToScan(first.channel, 1, &x, &at, "UPPER");
        at = std::clamp(at, first.firstScan, std::max(first.firstScan, first.endScan - 1));
        int32_t start = std::max(first.firstScan, at - lines / 2);
        const int32_t end = std::min(first.endScan, start + lines);
        start = std::max(first.firstScan, end - lines);

        std::vector<int32_t>& scans = pageScans_;
        for (int32_t s = start; s < end; ++s)
            scans.push_back(s);
        times.assign(scans.size(), 0.0);
        if (!scans.empty() && !keloChannelScanToTime(first.channel, int32_t(scans.size()),
                                                     scans.data(), times.data(), "STRICT"))
            return run_.error("Cannot read the times of " + first.name);
        return true;
    }

    bool readMessages(const ChannelSpan& s, Messages& m) {
        if (!keloObjectCallSub(s.channel, "ReadMessages"))
            return run_.error("Cannot read the messages of " + s.name);
        int32_t n = 0;
        keloObjectGetSize(s.channel, "MessageTimes", nullptr, -1, &n);
        for (int32_t i = 0; i < n; ++i) {
            m.times.push_back(realOf(s.channel, "MessageTimes", 0, i));
            std::string text = textOf(s.channel, "MessageTexts", i);
            // A cell of table text holds no tab or line break.
            std::replace_if(
                text.begin(), text.end(),
                [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
            m.texts.push_back(std::move(text));
        }
        return true;
    }

    // The message of a channel at each of the page's times: the first one
    // within half a sample of the first channel (exactly at it for messages).
    void addMessages(const Messages& m, const std::vector<double>& times, TableRows& rows) const {
        const ChannelSpan& first = spans_.front();
        const double tolerance =
            first.chanType == "MESSAGE" ? 0 : (first.sampleRate > 0 ? 0.5 / first.sampleRate : 0.5);
        for (std::size_t r = 0; r < times.size(); ++r) {
            auto at = std::lower_bound(m.times.begin(), m.times.end(), times[r] - tolerance);
            const bool found = at != m.times.end() && *at <= times[r] + tolerance;
            rows[r + 3].push_back(found ? m.texts[std::size_t(at - m.times.begin())]
                                        : std::string());
        }
    }

    // The values of input channel i at the page's times, read in one piece.
    bool addColumns(std::size_t i, const std::vector<double>& times, TableRows& rows) {
        const ChannelSpan& s = spans_[i];
        const std::size_t n = times.size();
        // The page is made of the first channel's scans: only the other
        // channels look theirs up (two trips through the kernel of a page's
        // length each).
        std::vector<int32_t> scans = i == 0 ? pageScans_ : std::vector<int32_t>(n);
        std::vector<double> scanTimes = times;
        if (i > 0 && n &&
            !keloChannelTimeToScan(s.channel, int32_t(n), times.data(), scans.data(), "STRICT"))
            return run_.error("Cannot find the scans of " + s.name);
        if (i > 0 && n &&
            !keloChannelScanToTime(s.channel, int32_t(n), scans.data(), scanTimes.data(), "STRICT"))
            return run_.error("Cannot read the times of " + s.name);
        const double tolerance = s.sampleRate > 0 ? 0.5 / s.sampleRate : 0.5;
        int32_t low = s.endScan, high = s.firstScan - 1;
        for (std::size_t r = 0; r < n; ++r)
            if (scans[r] >= s.firstScan && scans[r] < s.endScan) {
                low = std::min(low, scans[r]);
                high = std::max(high, scans[r]);
            }
        std::vector<double> values;
        if (high >= low && run_.read(s, low, high - low + 1, values) != high - low + 1)
            return false;
        for (std::size_t r = 0; r < n; ++r) {
            const bool present = scans[r] >= low && scans[r] <= high &&
                                 std::fabs(scanTimes[r] - times[r]) <= tolerance;
            for (int32_t c = 0; c < s.columns; ++c)
                rows[r + 3].push_back(
                    present ? numberText(values[std::size_t(scans[r] - low) * s.columns + c],
                                         kValueDigits)
                            : std::string());
        }
        return true;
    }

    AnalysisRun run_;
    std::vector<ChannelSpan> spans_;
    std::vector<Messages> messages_;
    std::vector<int32_t> pageScans_;
};

} // namespace

int32_t runTabular(KeloHandle analysis) {
    return TabularRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
