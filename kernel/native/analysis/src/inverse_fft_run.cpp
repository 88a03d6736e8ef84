// IFFT: each input spectrum (lines 0 .. n/2 of an FFT analysis, complex or
// real) back into the time record it stands for, one output channel each.
#include <algorithm>
#include <cctype>

#include "analysis_run.h"
#include "exports.h"
#include "inverse_fft.h"

namespace kelo_analysis {
namespace {

// Turns spectra back into time records, one output channel for each input. All inputs are checked
// before the first is inverted, so an unsuitable one ends the run before any output is written.
// Each spectrum is then read completely into memory, transformed in one piece and written as float
// data, with its sample rate derived from the line spacing. One transform object serves all
// channels in turn.
bool isHertz(std::string units) {
    std::transform(units.begin(), units.end(), units.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The whole text must match: "Hz" and "HZ" pass, "kHz" and an empty unit do not.
    return units == "hz";
}

class InverseFftRun {
  public:
    explicit InverseFftRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        std::vector<ChannelSpan> spans;
        for (KeloHandle channel : run_.inputs()) {
            ChannelSpan s = run_.span(channel);
            // The whole spectrum: a part of it would stand for another record.
            s.firstScan = 0;
            s.endScan = std::max(0, wholeOf(channel, "NumPoints", 0));
            const std::string xUnits = textOf(dimensionOf(channel, 0), "AxisUnits");
            if (s.chanType != "SEQUENTIAL" || !isHertz(xUnits))
                return run_.error(s.name + " is not a spectrum: its x axis is in '" + xUnits +
                                  "' and not in Hz");
            if (s.columns > 2)
                return run_.error(s.name + " has more than a real and an imaginary part");
            if (s.points() < 2)
                return run_.error(s.name + " has fewer than two lines");
            spans.push_back(s);
        }
        run_.progress().start(run_.root(), "Calculating Inverse FFT");
        tzmath::ComplexFft fft;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (!invert(fft, spans[i], i == 0))
                return false;
            // Progress counts finished channels, not points, so a cancel takes effect between two
            // channels.
            if (!run_.progress().report(double(i + 1), double(spans.size())))
                return run_.error("Inverse FFT cancelled");
        }
        return true;
    }

  private:
    bool invert(tzmath::ComplexFft& fft, const ChannelSpan& s, bool first) {
        tzmath::ComplexVector lines;
        lines.reserve(std::size_t(s.points()));
        std::vector<double> block;
        // Counting from 0 gives the scan number directly, because run() set firstScan to 0.
        for (int32_t at = 0; at < s.points();) {
            const int32_t got = run_.read(s, at, kReadPoints, block);
            if (got == 0)
                return false;
            for (int32_t k = 0; k < got; ++k)
                lines.emplace_back(block[std::size_t(k * s.columns)],
                                   s.columns == 2 ? block[std::size_t(2 * k + 1)] : 0.0);
            at += got;
        }
        // A span owns no data, so fft and lines must stay alive and unchanged until the record is
        // written at the end.
        const std::span<const double> record = inverseFft(fft, lines);
        // The spectrum's "SampleRate" is lines per Hz: its line spacing is 1 / it.
        const double lineSpacing = s.sampleRate > 0 ? 1 / s.sampleRate : 1;
        OwnedHandle out(keloChannelCreate(run_.root(), "TIMHIS", 2));
        if (!out)
            return run_.error("Cannot create an output channel");
        const KeloHandle c = out.get();
        keloObjectSetCString(c, "ChanType", nullptr, -1, "SEQUENTIAL");
        keloObjectSetCString(c, "ChanName", nullptr, -1, s.name.c_str());
        keloObjectSetCString(c, "DataType", nullptr, -1, "FLOAT_32BIT");
        keloObjectSetDouble(c, "BaseTime", nullptr, -1, 0);
        // n samples spaced 1 / rate apart last 1 / line spacing seconds, hence rate = n * spacing.
        // A spectrum with 2 lines per Hz has a spacing of 0.5 Hz; a record of 1024 samples then
        // runs at 512 per second and lasts 2 seconds.
        keloObjectSetDouble(c, "SampleRate", nullptr, -1, double(record.size()) * lineSpacing);
        if (KeloHandle x = dimensionOf(c, 0)) {
            keloObjectSetCString(x, "AxisLabel", nullptr, -1, "Time");
            keloObjectSetCString(x, "AxisUnits", nullptr, -1, "sec");
        }
        const KeloHandle yIn = dimensionOf(s.channel, 1);
        // The values keep the label and units of the spectrum's own value axis; no unit is
        // converted.
        if (KeloHandle y = dimensionOf(c, 1)) {
            keloObjectSetCString(y, "AxisLabel", nullptr, -1, textOf(yIn, "AxisLabel").c_str());
            keloObjectSetCString(y, "AxisUnits", nullptr, -1, textOf(yIn, "AxisUnits").c_str());
        }
        // The header goes first, and no data is written if it fails. writeFloats matches the
        // "FLOAT_32BIT" type set above.
        return run_.writeHeader(c, first) &&
               run_.writeFloats(c, int32_t(record.size()), record.data());
    }

    AnalysisRun run_;
};

} // namespace

int32_t runInverseFft(KeloHandle analysis) {
    return InverseFftRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
