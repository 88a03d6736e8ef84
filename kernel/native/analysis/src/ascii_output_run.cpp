// AsciiOutput: the input channels as delimited text in the file "Output",
// the form the program puts on the clipboard. With "OutputMetaData" three
// heading rows (file, channel name, units); with "AddTimeChannel" a first
// column of the first channel's times. Row r holds scan r of each channel's
// X range, so no sample is lost when the channels differ in rate or length;
// a channel that has ended leaves its cells empty. The file is written whole
// beside its place and renamed there, so a cancel leaves an older one as it was.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis_run.h"
#include "exports.h"
#include "table_text.h"
#include "tzwin32/replacing_file.h"

namespace kelo_analysis {
namespace {

constexpr int kTimeDigits = 10;
constexpr int kValueDigits = 7;
constexpr int32_t kRowsPerBlock = 1 << 14;

class AsciiOutputRun {
  public:
    explicit AsciiOutputRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        const KeloHandle a = run_.analysis();
        if (run_.output().empty())
            return run_.error("No output file is given");
        for (KeloHandle channel : run_.inputs()) {
            spans_.push_back(run_.span(channel));
            const ChannelSpan& s = spans_.back();
            if (s.chanType != "SEQUENTIAL")
                return run_.error("Only sequential channels can be written as text; " + s.name +
                                  " is " + s.chanType);
        }
        delimiter_ = textOf(a, "Delimeter");
        if (delimiter_.empty())
            delimiter_ = "\t";
        const bool withTime = flagOf(a, "AddTimeChannel", true);
        int32_t rows = 0;
        for (const ChannelSpan& s : spans_)
            rows = std::max(rows, s.points());

        const std::filesystem::path target = run_.output();
        tzwin32::ReplacingFile file(target);
        std::ofstream out;
        if (file.ok())
            out.open(file.temporary(), std::ios::binary | std::ios::trunc);
        if (!out)
            return run_.error("Cannot write " + target.string() +
                              (file.ok() ? "" : ": " + file.reason()));
        if (flagOf(a, "OutputMetaData", true))
            for (const auto& row : channelHeadings(spans_, withTime))
                writeRow(out, row);

        run_.progress().start(run_.root(), ("Writing " + target.filename().string()).c_str());
        std::vector<std::vector<double>> values(spans_.size());
        std::vector<double> times;
        bool ok = true;
        for (int32_t at = 0; at < rows && ok; at += kRowsPerBlock) {
            const int32_t count = std::min(kRowsPerBlock, rows - at);
            for (std::size_t c = 0; c < spans_.size() && ok; ++c) {
                const ChannelSpan& s = spans_[c];
                const int32_t want = std::min(count, s.points() - at);
                values[c].clear();
                if (want > 0 && run_.read(s, s.firstScan + at, want, values[c]) != want)
                    ok = run_.healthy() ? run_.error("Cannot read " + s.name) : false;
            }
            if (ok && withTime)
                ok = firstChannelTimes(at, count, times);
            for (int32_t r = 0; r < count && ok; ++r)
                writeScan(out, at + r, r, withTime ? &times : nullptr, values);
            if (ok && !run_.progress().report(at + count, rows)) {
                keloObjectWarn(a, "Writing the text was cancelled.");
                ok = false;
            }
        }
        if (!ok)
            return false; // the old file stays
        out.close();
        if (!out)
            file.fail(errno);
        if (!file.commit())
            return run_.error("Cannot write " + target.string() + ": " + file.reason());
        return true;
    }

  private:
    // Times of `count` rows from `at` on: the first channel's scans, and past
    // its end the scans that would follow at its rate.
    bool firstChannelTimes(int32_t at, int32_t count, std::vector<double>& times) {
        const ChannelSpan& first = spans_.front();
        times.assign(std::size_t(count), 0);
        const int32_t inside = std::max(0, std::min(count, first.points() - at));
        if (inside > 0) {
            std::vector<int32_t> scans(static_cast<std::size_t>(inside));
            for (int32_t r = 0; r < inside; ++r)
                scans[std::size_t(r)] = first.firstScan + at + r;
            if (!keloChannelScanToTime(first.channel, inside, scans.data(), times.data(), "STRICT"))
                return run_.error("Cannot read the times of " + first.name);
        }
        const double step = first.sampleRate > 0 ? 1 / first.sampleRate : 1;
        double last = inside > 0 ? times[std::size_t(inside - 1)]
                                 : run_.timeOfScan(first.channel, std::max(0, first.endScan - 1)) +
                                       (at - first.points()) * step;
        for (int32_t r = inside; r < count; ++r)
            times[std::size_t(r)] = (last += step);
        return true;
    }

    void writeScan(std::ofstream& out, int32_t row, int32_t inBlock,
                   const std::vector<double>* times,
                   const std::vector<std::vector<double>>& values) {
        line_.clear();
        bool firstCell = true;
        auto cell = [&](const std::string& text) {
            if (!firstCell)
                line_ += delimiter_;
            firstCell = false;
            line_ += text;
        };
        if (times)
            cell(numberText((*times)[std::size_t(inBlock)], kTimeDigits));
        for (std::size_t c = 0; c < spans_.size(); ++c) {
            const ChannelSpan& s = spans_[c];
            const bool present = row < s.points();
            for (int32_t k = 0; k < s.columns; ++k)
                cell(present
                         ? numberText(values[c][std::size_t(inBlock) * s.columns + k], kValueDigits)
                         : std::string());
        }
        line_ += "\r\n";
        out << line_;
    }

    void writeRow(std::ofstream& out, const std::vector<std::string>& row) {
        line_.clear();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                line_ += delimiter_;
            line_ += row[i];
        }
        line_ += "\r\n";
        out << line_;
    }

    AnalysisRun run_;
    std::vector<ChannelSpan> spans_;
    std::string delimiter_, line_;
};

} // namespace

int32_t runAsciiOutput(KeloHandle analysis) {
    return AsciiOutputRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
