// Calculator: one new channel computed from the equation over the input
// channels it names, a block of samples at a time.
#include <algorithm>

#include "analysis_run.h"
#include "equation.h"
#include "exports.h"
#include "table_text.h"

namespace kelo_analysis {
namespace {

// Equations kept in "RecentEquations", newest first.
constexpr std::size_t kRecentEquations = 10;

// Evaluates one equation over the inputs it names and writes the result as a single output
// channel. The inputs are checked and their spans collected first; the output header, the block
// loop and the result text all rely on those spans, and on the first of them for length and time
// base. The equation is remembered only once all data is written, so a failed or cancelled run
// leaves the recent list alone.
class CalculatorRun {
  public:
    explicit CalculatorRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        const KeloHandle a = run_.analysis();
        const std::string text = textOf(a, "Equation");
        std::string problem;
        auto equation = Equation::parse(text, int(run_.inputs().size()), problem);
        if (!equation)
            return run_.error("Equation: " + problem);
        // An equation of constants alone is refused because the length and time base of the output
        // come from the first channel used; spans_ would be empty.
        if (equation->channelsUsed().empty())
            return run_.error("The equation uses no input channel (Chan1 to Chan" +
                              std::to_string(run_.inputs().size()) + ")");
        // One interval for each input, used or not, so that the position in the list is the
        // input's index. A rate of 200 gives 0.005; a rate of 0 or less gives 1.
        std::vector<double> intervals;
        for (KeloHandle channel : run_.inputs()) {
            const double rate = realOf(channel, "SampleRate", 1);
            intervals.push_back(rate > 0 ? 1 / rate : 1);
        }
        equation->setSampleIntervals(std::move(intervals));
        if (!checkInputs(*equation))
            return false;
        OwnedHandle out = describeOutput();
        if (!out || !run_.writeHeader(out.get(), true))
            return false;
        if (!compute(*equation, out.get()))
            return false;
        remember(text);
        keloObjectSetCString(a, "ResultString", nullptr, -1,
                             (textOf(out.get(), "ChanName") + " = " + text + ": " +
                              std::to_string(spans_.front().points()) + " points")
                                 .c_str());
        return true;
    }

  private:
    // The channels of one equation are read side by side, so they must match.
    bool checkInputs(const Equation& equation) {
        // Channel indices count from 0 but the equation's names from 1: index 0 is reported as
        // "Chan1".
        for (int c : equation.channelsUsed()) {
            spans_.push_back(run_.span(run_.inputs()[std::size_t(c)]));
            const ChannelSpan& s = spans_.back();
            const std::string name = "Chan" + std::to_string(c + 1) + " (" + s.name + ")";
            if (s.chanType != "SEQUENTIAL")
                return run_.error(name + " is not a sequential channel");
            if (s.bursts)
                return run_.error(name + " has bursts; the calculator reads continuous channels");
            if (s.columns != 1)
                return run_.error(name + " has more than one data column");
            const ChannelSpan& first = spans_.front();
            if (s.sampleRate != first.sampleRate)
                return run_.error(name + " is sampled at " + numberText(s.sampleRate, 10) +
                                  "/s and " + first.name + " at " +
                                  numberText(first.sampleRate, 10) +
                                  "/s: the channels of an equation must share their sample rate");
            // Only the number of points within the X range is compared, not the start times:
            // samples are paired by their position in the range.
            if (s.points() != first.points())
                return run_.error(name + " has " + std::to_string(s.points()) + " points and " +
                                  first.name + " " + std::to_string(first.points()) +
                                  ": the channels of an equation must be equally long");
        }
        // Keeps the same order as spans_, so used_[k] is the input index of spans_[k]; compute()
        // depends on that pairing.
        used_ = equation.channelsUsed();
        return true;
    }

    OwnedHandle describeOutput() {
        const KeloHandle a = run_.analysis();
        const ChannelSpan& first = spans_.front();
        OwnedHandle out = run_.outputChannelLike(first.channel);
        if (!out)
            return out;
        std::string id = textOf(a, "ID");
        if (id.empty())
            id = "Calc";
        keloObjectSetCString(out.get(), "ChanName", nullptr, -1, id.c_str());
        keloObjectSetCString(out.get(), "FullDescription", nullptr, -1,
                             textOf(a, "Description").c_str());
        // The output starts at the first scan read, not at the start of the input channel, so a
        // limited X range keeps its place in time. An empty range has no such scan and gets 0.
        keloObjectSetDouble(out.get(), "BaseTime", nullptr, -1,
                            first.points() ? run_.timeOfScan(first.channel, first.firstScan) : 0);
        // Dimension 1 holds the data values; the x axis, dimension 0, stays as copied from the
        // first channel.
        if (KeloHandle dim = dimensionOf(out.get(), 1)) {
            keloObjectSetCString(dim, "AxisLabel", nullptr, -1, id.c_str());
            keloObjectSetCString(dim, "AxisUnits", nullptr, -1, textOf(a, "Units").c_str());
            keloObjectSetDouble(dim, "UserMin", nullptr, -1, realOf(a, "UserMin", 0));
            keloObjectSetDouble(dim, "UserMax", nullptr, -1, realOf(a, "UserMax", 0));
        }
        return out;
    }

    bool compute(Equation& equation, KeloHandle out) {
        const int32_t total = spans_.front().points();
        std::vector<std::vector<double>> blocks(spans_.size());
        // Sized for all inputs, since the equation addresses them by input index. Those it does
        // not use stay null.
        std::vector<const double*> inputs(run_.inputs().size(), nullptr);
        std::vector<double> result;
        // Called once, ahead of the first block and not between blocks.
        equation.reset();
        run_.progress().start(run_.root(), "Running Calculator");
        for (int32_t done = 0; done < total;) {
            int32_t got = kReadPoints;
            for (std::size_t k = 0; k < spans_.size(); ++k) {
                const ChannelSpan& s = spans_[k];
                // The block shrinks to the shortest read. If one channel returns 262144 points and
                // the next 100000, 100000 are evaluated, and both are read again from done +
                // 100000, so the channels stay in step.
                got = std::min(got, run_.read(s, s.firstScan + done, kReadPoints, blocks[k]));
                if (got == 0)
                    return false;
                // Set again for each block, because a read may reallocate the buffer and leave the
                // old pointer dangling.
                inputs[std::size_t(used_[k])] = blocks[k].data();
            }
            result.resize(std::size_t(got));
            equation.evaluate(inputs, got, result.data());
            if (!run_.writeData(out, got, result.data()))
                return false;
            done += got;
            if (!run_.progress().report(done, total))
                return run_.error("Calculator cancelled");
        }
        return true;
    }

    void remember(const std::string& text) {
        const KeloHandle a = run_.analysis();
        std::vector<std::string> recent = textsOf(a, "RecentEquations");
        // An equation already in the list is removed first, so using it again moves it to the
        // front and does not list it twice.
        recent.erase(std::remove(recent.begin(), recent.end(), text), recent.end());
        recent.insert(recent.begin(), text);
        // The minimum keeps resize from padding a short list with empty texts: 3 entries stay 3,
        // 11 are cut to 10.
        recent.resize(std::min(recent.size(), kRecentEquations));
        // Cleared before writing back, so that a stored list longer than the new one leaves no old
        // entries at its end.
        keloObjectClear(a, "RecentEquations", nullptr, -1);
        for (std::size_t i = 0; i < recent.size(); ++i)
            keloObjectSetCString(a, "RecentEquations", nullptr, int32_t(i), recent[i].c_str());
    }

    AnalysisRun run_;
    std::vector<ChannelSpan> spans_;
    std::vector<int> used_;
};

} // namespace

int32_t runCalculator(KeloHandle analysis) {
    return CalculatorRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
