// Rosette: strain and stress components of rosette strain gauges. The input
// channels come in threes, one rosette each (gauges a, b, c); every chosen
// output of every rosette is a channel of the output file, written side by
// side a block at a time.
#include <algorithm>
#include <cmath>

#include "analysis_run.h"
#include "exports.h"
#include "rosette.h"

namespace kelo_analysis {
namespace {

// Ties the key of an analysis flag to the RosetteChoices member it sets, so that one loop in run()
// can read the whole table through the member pointer.
struct Setting {
    const char* key;
    bool RosetteChoices::*member;
};

// The output flags of the analysis, in the order the outputs are written.
const Setting kChoices[] = {
    {"OutputAxialStrain", &RosetteChoices::axialStrain},
    {"OutputPrincipalStrain", &RosetteChoices::principalStrain},
    {"OutputTensileStrain", &RosetteChoices::strainRotations},
    {"OutputShearStrain", &RosetteChoices::shearStrains},
    {"OutputVonMisesStress", &RosetteChoices::vonMises},
    {"OutputAxialStress", &RosetteChoices::axialStress},
    {"OutputPrincipalStress", &RosetteChoices::principalStress},
    {"OutputTensileStress", &RosetteChoices::stressRotations},
    {"OutputShearStress", &RosetteChoices::shearStresses},
};

// One object serves one run: spans_ only grows and written_ is never reset. run() checks the
// settings first, then checkInputs fills spans_ three to a rosette, and writeRosette takes each
// group of three in turn. The settings and inputs are thus refused before the first header is
// written.
class RosetteRun {
  public:
    explicit RosetteRun(KeloHandle analysis) : run_(analysis) {}

    bool run() {
        if (!run_.healthy())
            return false;
        const KeloHandle a = run_.analysis();
        // Left unset here: each matching branch assigns it and the last one returns, so it has a
        // value wherever it is read.
        RosetteType type;
        const std::string typeText = textOf(a, "RosetteType");
        if (typeText == "Rectangular")
            type = RosetteType::Rectangular;
        else if (typeText == "Delta")
            type = RosetteType::Delta;
        else if (typeText == "None")
            type = RosetteType::None;
        else
            return run_.error("Unknown rosette type '" + typeText + "'");
        RosetteChoices choices;
        bool any = false;
        // The flag is read and stored on the left of ||, so it is read for every setting. With any
        // on the left, the first chosen output would short-circuit the rest and leave their
        // members unset.
        for (const Setting& s : kChoices)
            any = (choices.*s.member = flagOf(a, s.key, false)) || any;
        if (!any)
            return run_.error("No rosette output is chosen");
        std::vector<double> angles;
        std::string problem;
        // The angles are read and checked only when an output per angle is chosen; a run of
        // principal strains alone is not stopped by a bad angle range.
        if ((choices.strainRotations || choices.shearStrains || choices.stressRotations ||
             choices.shearStresses) &&
            !rosetteAngles(realOf(a, "BeginAngle", 0), realOf(a, "EndAngle", 0),
                           realOf(a, "AngleIncrement", 0), angles, problem))
            return run_.error(problem);
        const std::vector<RosetteOutput> outputs = rosetteOutputs(choices, angles);
        material_.modulus = realOf(a, "Modulus", 0);
        material_.poisson = realOf(a, "PoissonRatio", 0);
        const bool stresses = std::any_of(outputs.begin(), outputs.end(), [](const auto& o) {
            return o.unit == RosetteUnit::Stress;
        });
        // The test is put as a negated "above 0" so that NaN, for which every comparison is false,
        // is refused too. Strain-only runs need no modulus and skip it.
        if (stresses && !(material_.modulus > 0 && std::isfinite(material_.modulus)))
            return run_.error("The elastic modulus must be above 0");
        // Checked for strain outputs as well. Both ends are excluded, so 0.5 itself is refused,
        // and NaN fails here in the same way.
        if (!(material_.poisson > -1 && material_.poisson < 0.5))
            return run_.error("Poisson's ratio must lie above -1 and below 0.5");
        // Only the exact text "ksi" gives ksi; any other text is labelled MPa. This picks the
        // label and converts no value.
        stressUnits_ = textOf(a, "ModulusUnits") == "ksi" ? "ksi" : "MPa";
        if (!checkInputs())
            return false;
        const std::size_t rosettes = spans_.size() / 3;
        // Counts the scans of the first gauge of each rosette, as the three are read together:
        // rosettes of 1000 and 500 scans give 1500, not 4500. writeRosette adds to done in the
        // same measure.
        int32_t total = 0;
        for (std::size_t r = 0; r < rosettes; ++r)
            total += spans_[3 * r].points();
        run_.progress().start(run_.root(), "Rosette Analysis");
        int32_t done = 0;
        for (std::size_t r = 0; r < rosettes; ++r)
            if (!writeRosette(type, r, rosettes > 1, outputs, done, total))
                return false;
        // Two rosettes with four outputs each read "2 rosettes, 8 channels".
        keloObjectSetCString(a, "ResultString", nullptr, -1,
                             (std::to_string(rosettes) +
                              (rosettes == 1 ? " rosette, " : " rosettes, ") +
                              std::to_string(rosettes * outputs.size()) + " channels")
                                 .c_str());
        return true;
    }

  private:
    // Appends the spans in input order, which is what lets run() and writeRosette find rosette r
    // at 3 * r. Stops at the first channel that does not fit, with its error set.
    bool checkInputs() {
        const auto& inputs = run_.inputs();
        if (inputs.size() % 3 != 0)
            return run_.error("A rosette has three gauges: " + std::to_string(inputs.size()) +
                              " channels do not make whole rosettes");
        for (KeloHandle channel : inputs) {
            spans_.push_back(run_.span(channel));
            const ChannelSpan& s = spans_.back();
            if (s.chanType != "SEQUENTIAL")
                return run_.error(s.name + " is not a sequential channel");
            if (s.bursts)
                return run_.error(s.name + " has bursts; the rosette reads continuous channels");
            if (s.columns != 1)
                return run_.error(s.name + " has more than one data column");
            // Steps back to the first gauge of the current three: with 6 spans the last index is
            // 5, and 5 - 5 % 3 = 3. That first gauge is compared with itself and passes.
            const ChannelSpan& first = spans_[spans_.size() - 1 - (spans_.size() - 1) % 3];
            if (s.sampleRate != first.sampleRate || s.points() != first.points())
                return run_.error("The gauges of a rosette must share their sample rate and "
                                  "length: " +
                                  s.name + " differs from " + first.name);
        }
        return true;
    }

    // Makes one output channel after the rosette's first gauge. strainUnits_ must already hold
    // that gauge's units, so writeRosette sets it before the call. The handle is empty when the
    // channel cannot be made, and the caller tests for that.
    OwnedHandle describe(const ChannelSpan& gauge, const RosetteOutput& o, bool numbered,
                         std::size_t rosette) {
        OwnedHandle out = run_.outputChannelLike(gauge.channel);
        if (!out)
            return out;
        const std::string name =
            numbered ? "R" + std::to_string(rosette + 1) + " " + o.name : o.name;
        keloObjectSetCString(out.get(), "ChanName", nullptr, -1, name.c_str());
        // The output starts at the x of the first scan read, not at the start of the gauge's file.
        // An empty range has no such scan and takes 0.
        keloObjectSetDouble(out.get(), "BaseTime", nullptr, -1,
                            gauge.points() ? run_.timeOfScan(gauge.channel, gauge.firstScan) : 0);
        if (KeloHandle dim = dimensionOf(out.get(), 1)) {
            const std::string units = o.unit == RosetteUnit::Stress    ? stressUnits_
                                      : o.unit == RosetteUnit::Degrees ? std::string("deg")
                                                                       : strainUnits_;
            keloObjectSetCString(dim, "AxisLabel", nullptr, -1, o.name.c_str());
            keloObjectSetCString(dim, "AxisUnits", nullptr, -1, units.c_str());
            keloObjectSetDouble(dim, "UserMin", nullptr, -1, 0);
            keloObjectSetDouble(dim, "UserMax", nullptr, -1, 0);
        }
        return out;
    }

    // Writes the headers of all of this rosette's outputs before any data, then goes through the
    // range block by block.
    bool writeRosette(RosetteType type, std::size_t r, bool numbered,
                      const std::vector<RosetteOutput>& outputs, int32_t& done, int32_t total) {
        const ChannelSpan* gauges = &spans_[3 * r];
        strainUnits_ = textOf(dimensionOf(gauges[0].channel, 1), "AxisUnits");
        // A copy for each rosette: the modulus and Poisson's ratio are shared, while the strain
        // scale follows the units of this rosette's own first gauge.
        RosetteMaterial material = material_;
        material.strainScale = strainScaleOfUnits(strainUnits_);
        RosetteCalculator calculator(type, material, outputs);
        std::vector<OwnedHandle> channels;
        for (const RosetteOutput& o : outputs) {
            channels.push_back(describe(gauges[0], o, numbered, r));
            // The last argument is true for the first header of the whole run only; written_
            // outlives this call, so later rosettes pass false.
            if (!channels.back() || !run_.writeHeader(channels.back().get(), !written_))
                return false;
            written_ = true;
        }
        std::vector<double> blocks[3];
        std::vector<std::vector<double>> results;
        const int32_t points = gauges[0].points();
        for (int32_t at = 0; at < points;) {
            int32_t got = kReadPoints;
            for (int g = 0; g < 3; ++g) {
                // The shortest of the three reads sets the block. If they give 1000, 1000 and 800
                // values, 800 are computed and the next round reads all three again from 800
                // further on. Each gauge counts from its own firstScan, which may differ between
                // them.
                got = std::min(
                    got, run_.read(gauges[g], gauges[g].firstScan + at, kReadPoints, blocks[g]));
                // Without this stop a read of nothing would leave the position unchanged and the
                // loop would never end.
                if (got == 0)
                    return false;
            }
            calculator.compute(blocks[0].data(), blocks[1].data(), blocks[2].data(),
                               std::size_t(got), results);
            // results[k] belongs to outputs[k] and so to channels[k], which was filled in the same
            // order.
            for (std::size_t k = 0; k < channels.size(); ++k)
                if (!run_.writeFloats(channels[k].get(), got, results[k].data()))
                    return false;
            at += got;
            done += got;
            if (!run_.progress().report(done, total))
                return run_.error("Rosette analysis cancelled");
        }
        return true;
    }

    AnalysisRun run_;
    std::vector<ChannelSpan> spans_;
    RosetteMaterial material_;
    std::string stressUnits_, strainUnits_;
    bool written_ = false;
};

} // namespace

int32_t runRosette(KeloHandle analysis) {
    return RosetteRun(analysis).run() ? 1 : 0;
}

} // namespace kelo_analysis
