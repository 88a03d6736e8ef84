/*
 * Computes a damage value for each input from its rainflow cycles and stores a comparison table as
 * text on the analysis object. Reversals go from the detector into the rainflow counter, which
 * passes the cycles through a callback to the damage sum of the current channel. When a channel
 * ends, its residue is added and a row with damage, cycles and seconds is kept. The table is made
 * once all rows are there.
 */
#include "relative_damage_io.h"

#include <cmath>
#include <cstring>

#include "rainflow.h"
#include "relative_damage.h"
#include "reversal_detector.h"

namespace timedomain {

namespace {

std::string textOf(KeloHandle object, const char* name) {
    char text[4096] = "";
    if (!keloObjectGetString(object, name, nullptr, -1, text, sizeof text))
        return {};
    return text;
}

} // namespace

RelativeDamageIO::RelativeDamageIO(KeloHandle analysis) : BaseIO(analysis) {
    if (!healthy())
        return;
    if (!keloObjectGetDouble(analysis, "Hysteresis", nullptr, -1, &hysteresis_) || hysteresis_ < 0)
        propertyError("Hysteresis");
    // Written as a negated test so that NaN is refused too, which a test for <= 0 would let
    // through.
    if (!keloObjectGetDouble(analysis, "DamageExponent", nullptr, -1, &exponent_) ||
        !(exponent_ > 0))
        propertyError("DamageExponent");
    int32_t byRows = 0;
    // The result is not checked: ByRows is optional, and a failed read is not reported.
    keloObjectGetBool(analysis, "ByRows", nullptr, -1, &byRows);
    byRows_ = byRows != 0;
    acquisitionTime_ = textOf(analysis, "TimeToUse") == "AcqTime";
}

bool RelativeDamageIO::run() {
    if (!healthy() || !checkSequential())
        return false;
    progress_.start(root(), "Running Relative Damage");
    // The counter bins into a matrix it must have; the damage takes the cycles.
    CycleMatrix unused(MatrixType::RangeOnly, MatrixBins{false, 0, 1, 1, {}});
    RainflowCounter counter(unused);
    std::vector<ChannelDamage> table;
    std::vector<float> values(kBlockValues);
    // Progress runs over all channels together: with inputs of 1000 and 3000 points, 500 points
    // into the second it reports 1500 of 4000.
    double done = 0, total = 0;
    for (KeloHandle channel : inputs_)
        total += longOr(channel, "NumPoints", 0);
    for (KeloHandle channel : inputs_) {
        DamageSum sum(exponent_);
        counter.reset();
        // The callback takes no captures, so the sum it adds to travels as the context pointer.
        // That sum lives for one turn of the loop, so the sink has to be set again for each
        // channel.
        counter.setCycleSink(
            [](void* context, const CyclePair* cycles, size_t count) {
                static_cast<DamageSum*>(context)->addCycles(cycles, count);
            },
            &sum);
        const int32_t numPoints = longOr(channel, "NumPoints", 0);
        // A channel that cannot be positioned is skipped but still gets its row; the reported
        // error makes run return false at the end.
        if (numPoints > 0 && seekExact(channel, 0)) {
            ReversalDetector detector;
            int32_t position = 0;
            for (;;) {
                const int32_t count = readValues(channel, values.data(), kBlockValues);
                if (count == 0)
                    break;
                position += count;
                detector.process(values.data(), count, hysteresis_, position >= numPoints);
                counter.pushReversals(detector.reversals());
                if (!progress_.report(done + position, total))
                    return false;
            }
        }
        done += numPoints;
        // Must follow the last block, as the residue is final only then.
        sum.addResidue(counter.residue());
        ChannelDamage row;
        row.name = textOf(channel, "ChanName");
        row.file = textOf(channel, "FileName");
        row.damage = sum.damage();
        row.cycles = sum.cycles();
        // The chosen elapsed time of the channel, else the span of its samples.
        row.seconds = doubleOr(channel, acquisitionTime_ ? "AcqTime" : "RunTime", 0);
        // Covers a time that is absent, zero, negative or NaN. 5000 points at a rate of 500 then
        // give 10 seconds; without a usable rate the time stays 0.
        if (!(row.seconds > 0)) {
            const double rate = doubleOr(channel, "SampleRate", 0);
            row.seconds = rate > 0 ? numPoints / rate : 0;
        }
        table.push_back(std::move(row));
    }
    // The last channel's sum is already destroyed, so the counter must not keep a pointer to it.
    counter.setCycleSink(nullptr, nullptr);
    const std::string text = RelativeDamageTable(table, byRows_);
    if (!keloObjectSetCString(analysis(), "ResultString", nullptr, -1, text.c_str()))
        return propertyError("ResultString");
    return healthy();
}

} // namespace timedomain
