// Append: the input channels joined end to end by name. Channels of the same
// name (compared without case) become one output channel holding their data
// in input order on the time base of the first; differently named channels
// become separate output channels of the same file.
#include <algorithm>
#include <cctype>

#include "analysis_run.h"
#include "exports.h"

namespace kelo_analysis {
namespace {

// Joins channels in two passes over shared state. The first pass checks each input and sorts it
// into a group by lowercased name; the second writes one output channel per group, copying the
// members' data block by block. The groups must be complete before writing starts, because the
// total for the progress report and the layout of each output channel come from them. An input
// that cannot be joined therefore ends the run before the output file is touched.
struct Group {
    std::string key;
    // Holds at least one span, since a group is created together with its first member. That
    // member sets the columns, sample rate and header that the rest must fit.
    std::vector<ChannelSpan> members;
};

std::string lowered(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

class AppendRun {
  public:
    explicit AppendRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy() || !group())
            return false;
        // A double, as the points of several channels together can exceed what an int32_t holds.
        double total = 0;
        for (const Group& g : groups_)
            for (const ChannelSpan& s : g.members)
                total += s.points();
        run_.progress().start(run_.root(), "Appending channels");
        double done = 0;
        // Only group 0 starts a new file; the later ones are appended to it, so the order of the
        // groups is the order in the file.
        for (std::size_t i = 0; i < groups_.size(); ++i)
            if (!write(groups_[i], i == 0, done, total))
                return false;
        // Five inputs under two names give "5 channels appended into 2 channels".
        keloObjectSetCString(run_.analysis(), "ResultString", nullptr, -1,
                             (std::to_string(run_.inputs().size()) + " channels appended into " +
                              std::to_string(groups_.size()) + " channels")
                                 .c_str());
        return true;
    }

  private:
    bool group() {
        for (KeloHandle channel : run_.inputs()) {
            ChannelSpan s = run_.span(channel);
            // Appending joins whole channels.
            s.firstScan = 0;
            // Replaces the end that the X range gave; a missing or negative count becomes 0, so
            // the channel adds no points.
            s.endScan = std::max(0, wholeOf(channel, "NumPoints", 0));
            if (s.chanType != "SEQUENTIAL" && s.chanType != "MESSAGE")
                return run_.error("Cannot append " + s.name + ": it is a " + s.chanType +
                                  " channel");
            if (s.bursts)
                return run_.error("Cannot append " + s.name + ": it has bursts");
            const std::string key = lowered(s.name);
            // A linear search over a vector keeps the groups in the order in which their names
            // first appear among the inputs.
            auto found = std::find_if(groups_.begin(), groups_.end(),
                                      [&](const Group& g) { return g.key == key; });
            if (found == groups_.end()) {
                groups_.push_back({key, {s}});
                continue;
            }
            // This reference points into the vector that push_back below may reallocate, so it
            // must not be used after that call.
            const ChannelSpan& first = found->members.front();
            if (s.columns != first.columns)
                return run_.error("Cannot append " + s.name + " of " + s.file + " to " +
                                  first.file + ": their data columns differ");
            if (s.sampleRate != first.sampleRate)
                return run_.error("Cannot append " + s.name + " of " + s.file + " to " +
                                  first.file + ": their sample rates differ");
            found->members.push_back(s);
        }
        return true;
    }

    // The output keeps the input's number type only when every member shares it.
    void chooseDataType(const Group& g, KeloHandle out) {
        const KeloHandle first = g.members.front().channel;
        const std::string type = textOf(first, "DataType");
        // One member with another type, scale or offset is enough to leave the float type set by
        // outputChannelLike.
        for (const ChannelSpan& s : g.members)
            if (textOf(s.channel, "DataType") != type ||
                realOf(s.channel, "Scale", 1) != realOf(first, "Scale", 1) ||
                realOf(s.channel, "Offset", 0) != realOf(first, "Offset", 0))
                return;
        if (!type.empty())
            keloObjectSetCString(out, "DataType", nullptr, -1, type.c_str());
    }

    // The caller's done is passed by reference and runs on through all groups, so progress does
    // not start again with each output channel.
    bool write(const Group& g, bool firstGroup, double& done, double total) {
        OwnedHandle out = run_.outputChannelLike(g.members.front().channel);
        if (!out)
            return false;
        chooseDataType(g, out.get());
        if (!run_.writeHeader(out.get(), firstGroup))
            return false;
        std::vector<double> values;
        for (const ChannelSpan& s : g.members)
            for (int32_t at = s.firstScan; at < s.endScan;) {
                const int32_t got = run_.read(s, at, kReadPoints, values);
                // Inside the loop points are still due, so a read of 0 ends the run as a failure.
                // A short read is fine: the next one starts after the points received.
                if (got == 0 || !run_.writeData(out.get(), got, values.data()))
                    return false;
                at += got;
                done += got;
                if (!run_.progress().report(done, total))
                    return run_.error("Append cancelled");
            }
        return true;
    }

    AnalysisRun run_;
    std::vector<Group> groups_;
};

} // namespace

int32_t runAppend(KeloHandle analysis) {
    return AppendRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
