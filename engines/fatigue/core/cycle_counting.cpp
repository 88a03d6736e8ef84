/*
 * Derives the bin values of both histograms from the reader's extremes, then runs the history
 * through the rainflow counter and adds each closed cycle to its cell. The reader's minimum,
 * maximum and largestIndex must be set beforehand, as Find_Largest_Data does for a sampled
 * history.
 */
#include "cycle_counting.h"

namespace fatigue {

bool CountCycles(cls_datachan& reader, cls_histogram& cycles, cls_histogram& damage,
                 ProgressSink& progress) {
    progress.Text("rainflow counting");
    const int32_t rows = cycles.Rows();
    const int32_t cols = cycles.Cols();
    const float minimum = reader.minimum;
    const float maximum = reader.maximum;
    const double rangeWidth = (static_cast<double>(maximum) - minimum) / rows;
    const double meanWidth = (static_cast<double>(maximum) - minimum) / cols;
    for (cls_histogram* h : {&cycles, &damage}) {
        h->binWidth = rangeWidth;
        // A range bin is represented by its upper edge: with width 10, a range of 25 falls in bin
        // 3, whose value is 30.
        for (int32_t i = 1; i <= rows && i < static_cast<int32_t>(h->rangeValues.size()); ++i)
            h->rangeValues[i] = static_cast<float>(rangeWidth * i);
        for (int32_t j = 1; j <= cols && j < static_cast<int32_t>(h->meanValues.size()); ++j)
            h->meanValues[j] = static_cast<float>(meanWidth * j + minimum);
    }
    cycles.maximumCell = 0;
    cycles.total = 0;

    reader.InitWrapAround(reader.largestIndex);
    cls_RF counter;
    counter.gate = static_cast<float>(rangeWidth);
    counter.InitRF(rows);
    const EqualBins rangeBins(rangeWidth, rows), meanBins(meanWidth, cols);
    RunRainflowPass(reader, counter, progress, [&](const cls_RF& c) {
        if (!c.CycleClosed())
            return;
        int32_t i = rangeBins.Bin(c.range);
        int32_t j = meanBins.Bin(static_cast<double>(c.mean) - minimum);
        cycles.Add(i, j, 1.0);
    });
    // A cancelled pass ends here too, with the counts gathered so far.
    return true;
}

} // namespace fatigue
