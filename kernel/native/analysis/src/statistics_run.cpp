// Statistics: one pass over each input channel's X range, a results object
// per channel in "StatsChannels" (element d of every key is dimension d: 0 the
// x axis, 1 and up the data columns) and the table of the chosen statistics.
#include <algorithm>
#include <map>

#include "analysis_run.h"
#include "exports.h"
#include "moments.h"
#include "table_text.h"

namespace kelo_analysis {
namespace {

using Record = std::map<std::string, std::string>;

// What measure gathers for one data column and store then writes out.
struct ColumnResult {
    Moments moments;
    std::string label, units;
    double userMin = 0, userMax = 0;
};

// Works in three stages: run() checks every input, then measures and stores the channels one by
// one, and writeTable builds the table from the records that store left behind. A channel's
// results are kept as soon as it is finished, so a run cancelled later leaves those of the
// channels before it.
class StatisticsRun {
  public:
    explicit StatisticsRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        // A setting of 0 becomes 1 and one of 40 becomes 17, the number of significant digits that
        // is enough to tell any two doubles apart.
        digits_ = std::clamp(wholeOf(run_.analysis(), "SignificantDigits", 6), 1, 17);
        std::vector<ChannelSpan> spans;
        // A double, so that the sum over many long channels cannot overflow a 32-bit count.
        double total = 0;
        for (KeloHandle channel : run_.inputs()) {
            spans.push_back(run_.span(channel));
            const ChannelSpan& s = spans.back();
            if (s.chanType != "SEQUENTIAL" && s.chanType != "MESSAGE")
                return run_.error("Statistics needs sequential channels; " + s.name + " is " +
                                  s.chanType);
            total += s.points();
        }
        // Cleared only after every channel has passed the type check: a refused run leaves the
        // earlier results in place.
        keloObjectClear(run_.analysis(), "StatsChannels", nullptr, -1);
        run_.progress().start(run_.root(), "Running Statistics");
        std::vector<Record> records;
        double done = 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            std::vector<ColumnResult> columns;
            if (!measure(spans[i], columns, done, total))
                return false;
            if (!store(int32_t(i), spans[i], columns, records))
                return false;
        }
        return writeTable(records);
    }

  private:
    // Reads the range once in blocks and feeds each column's Moments. An empty range skips the
    // loop and succeeds, with Moments that were given no samples.
    bool measure(const ChannelSpan& s, std::vector<ColumnResult>& columns, double& done,
                 double total) {
        columns.resize(std::size_t(s.columns));
        for (int32_t c = 0; c < s.columns; ++c) {
            ColumnResult& column = columns[std::size_t(c)];
            // Dimension 0 is the x axis, so data column c is dimension c + 1.
            const KeloHandle dim = dimensionOf(s.channel, c + 1);
            column.label = textOf(dim, "AxisLabel");
            column.units = textOf(dim, "AxisUnits");
            column.userMin = realOf(dim, "UserMin", 0);
            column.userMax = realOf(dim, "UserMax", 0);
            // The band is set before the first add, so that it is in place for every sample.
            column.moments.setUserBand(column.userMin, column.userMax);
        }
        std::vector<double> values, column;
        for (int32_t at = s.firstScan; at < s.endScan;) {
            const int32_t got = run_.read(s, at, kReadPoints, values);
            // A read of nothing ends the run; going on would repeat the same read without end.
            if (got == 0)
                return false;
            // A single column already lies in one piece and is added without a copy.
            if (s.columns == 1) {
                columns[0].moments.add(values.data(), got, at);
            } else {
                column.resize(std::size_t(got));
                for (int32_t c = 0; c < s.columns; ++c) {
                    // The values come scan by scan with the columns interleaved: with three
                    // columns, scan 2 of the block and column 1 are at 2 * 3 + 1 = 7.
                    for (int32_t k = 0; k < got; ++k)
                        column[std::size_t(k)] = values[std::size_t(k) * s.columns + c];
                    // at goes along as the index of the block's first sample, so the minimum and
                    // maximum indexes come back as scan numbers of the channel, which store needs
                    // to look up their times. The branch for one column does the same.
                    columns[std::size_t(c)].moments.add(column.data(), got, at);
                }
            }
            at += got;
            // Counted in scans whatever the number of columns, to match the total that run() made
            // from points().
            done += got;
            if (!run_.progress().report(done, total))
                return run_.error("Statistics cancelled");
        }
        return true;
    }

    // The results object of one channel, kept by the analysis in "StatsChannels".
    bool store(int32_t index, const ChannelSpan& s, const std::vector<ColumnResult>& columns,
               std::vector<Record>& records) {
        // Writes the channel's numbers twice: in full to a results object kept under the channel's
        // input index, and as text to one record per data column for writeTable.
        OwnedHandle results(keloObjectNew(run_.root(), "KELO::Analysis::StatsChannel"));
        if (!results)
            return run_.error("Cannot create the statistics results object");
        const KeloHandle h = results.get();
        const bool empty = s.points() == 0;
        // endScan is one past the last scan: a range from 0 to 1000 ends at scan 999. An empty
        // range takes firstScan, so that the last scan does not fall before the first, and both of
        // its times are 0 without a lookup.
        const int32_t lastScan = empty ? s.firstScan : s.endScan - 1;
        const double xLower = empty ? 0 : run_.timeOfScan(s.channel, s.firstScan);
        const double xUpper = empty ? 0 : run_.timeOfScan(s.channel, lastScan);
        keloObjectSetCString(h, "FileName", nullptr, 0, s.file.c_str());

        auto setText = [&](const char* key, int32_t d, const std::string& value) {
            keloObjectSetCString(h, key, nullptr, d, value.c_str());
        };
        auto setReal = [&](const char* key, int32_t d, double value) {
            keloObjectSetDouble(h, key, nullptr, d, value);
        };
        auto setWhole = [&](const char* key, int32_t d, int64_t value) {
            keloObjectSetLong(h, key, nullptr, d, int32_t(value));
        };
        // Dimension 0: the x axis and the range read.
        const KeloHandle xAxis = dimensionOf(s.channel, 0);
        setText("ChanName", 0, s.name);
        setText("AxisLabel", 0, textOf(xAxis, "AxisLabel"));
        setText("AxisUnits", 0, textOf(xAxis, "AxisUnits"));
        // On the x axis the smallest value, the time it occurs and the lower end of the range are
        // one and the same number, and likewise at the upper end.
        for (const char* key : {"XLower", "MinValue", "MinTime"})
            setReal(key, 0, xLower);
        for (const char* key : {"XUpper", "MaxValue", "MaxTime"})
            setReal(key, 0, xUpper);
        setWhole("MinScan", 0, s.firstScan);
        setWhole("MaxScan", 0, lastScan);

        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Element 0 of each key is taken by the x axis, so the columns start at 1.
            const int32_t d = int32_t(c) + 1;
            const ColumnResult& column = columns[c];
            const Moments& m = column.moments;
            const int32_t minScan = int32_t(m.minimumIndex()), maxScan = int32_t(m.maximumIndex());
            const double minTime = empty ? 0 : run_.timeOfScan(s.channel, minScan);
            const double maxTime = empty ? 0 : run_.timeOfScan(s.channel, maxScan);
            // Samples divided by samples per second: 250 overloads at 1000 per second make 0.25. A
            // rate of 0 gives 0 rather than a division by zero.
            const double overloadTime = s.sampleRate > 0 ? double(m.overloads()) / s.sampleRate : 0;
            setText("ChanName", d, s.name);
            setText("AxisLabel", d, column.label);
            setText("AxisUnits", d, column.units);
            // One list feeds both the object and the record, so a statistic added here reaches
            // both under the same key.
            const std::pair<const char*, double> reals[] = {{"XLower", xLower},
                                                            {"XUpper", xUpper},
                                                            {"MaxValue", m.maximum()},
                                                            {"MinValue", m.minimum()},
                                                            {"MaxTime", maxTime},
                                                            {"MinTime", minTime},
                                                            {"Mean", m.mean()},
                                                            {"StdDev", m.standardDeviation()},
                                                            {"Variance", m.variance()},
                                                            {"RMS", m.rms()},
                                                            {"Kurtosis", m.kurtosis()},
                                                            {"Skewness", m.skewness()},
                                                            {"CrestFactor", m.crestFactor()},
                                                            {"UserMax", column.userMax},
                                                            {"UserMin", column.userMin},
                                                            {"OverloadTime", overloadTime}};
            // Texts and whole numbers go into the record as they are; only the reals below are cut
            // to the chosen digits. The keys must match those in "OutputTemplate", or writeTable
            // finds no value for them.
            Record record{{"FileName", s.file},
                          {"ChanName", s.name},
                          {"AxisLabel", column.label},
                          {"AxisUnits", column.units},
                          {"MaxScan", std::to_string(maxScan)},
                          {"MinScan", std::to_string(minScan)},
                          {"OverloadCounts", std::to_string(m.overloads())}};
            for (const auto& [key, value] : reals) {
                // The object gets the unrounded value; the rounding applies to the table text
                // alone.
                setReal(key, d, value);
                record[key] = numberText(value, digits_);
            }
            setWhole("MaxScan", d, maxScan);
            setWhole("MinScan", d, minScan);
            setWhole("OverloadCounts", d, m.overloads());
            // Records pile up channel by channel and, within a channel, column by column, which
            // sets the order of the table.
            records.push_back(std::move(record));
        }
        if (!keloObjectSetObject(run_.analysis(), "StatsChannels", nullptr, index, h))
            return run_.error("Cannot keep the statistics results");
        return true;
    }

    // One row of headings and one row per data column; "ByRows" turns it.
    bool writeTable(const std::vector<Record>& records) {
        // Takes the columns in the order of "OutputTemplate", for the headings and the records
        // alike, so each value stays under its heading.
        const KeloHandle a = run_.analysis();
        const std::vector<std::string> chosen = textsOf(a, "OutputTemplate");
        // Each statistic is headed by the display choice of its limit.
        std::map<std::string, std::string> headings;
        // Starts at 0, so that the loop has nothing to do if no size is given; the headings are
        // then the plain keys.
        int32_t limits = 0;
        keloObjectGetSize(a, "OutputTemplate", "Limits", -1, &limits);
        for (int32_t n = 0; n < limits; ++n) {
            char limit[256], shown[256];
            // Limit n and display choice n belong together. A pair that cannot be read in full is
            // passed over, and its statistic is headed by its key.
            if (keloObjectGetString(a, "OutputTemplate", "Limits", n, limit, sizeof limit) &&
                keloObjectGetString(a, "OutputTemplate", "DisplayChoices", n, shown, sizeof shown))
                headings[limit] = shown;
        }
        TableRows rows(1);
        for (const std::string& key : chosen) {
            const auto found = headings.find(key);
            rows[0].push_back(found == headings.end() ? key : found->second);
        }
        for (const Record& record : records) {
            rows.emplace_back();
            for (const std::string& key : chosen) {
                const auto found = record.find(key);
                // A chosen key that the record lacks still fills its cell, so the later cells of
                // the row do not shift to the left.
                rows.back().push_back(found == record.end() ? "NA" : found->second);
            }
        }
        const std::string table = tableText(rows, flagOf(a, "ByRows", false));
        keloObjectSetCString(a, "TableString", nullptr, -1, table.c_str());
        // The same text serves as the run's result.
        keloObjectSetCString(a, "ResultString", nullptr, -1, table.c_str());
        return true;
    }

    AnalysisRun run_;
    int digits_ = 6;
};

} // namespace

int32_t runStatistics(KeloHandle analysis) {
    return StatisticsRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
