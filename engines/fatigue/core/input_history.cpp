/*
 * Reads a sampled channel block by block, finds its extremes and delivers it as a closed cycle
 * that starts and ends at a chosen point. The order is OpenHistory, Find_Largest_Data,
 * InitWrapAround, then the NextWrapAround calls, which share the buffer, bufferSlot, position and
 * valuesDelivered. Without a source, a three-value cycle built from the extremes replaces the
 * samples. LoadHistogram is a separate route that fills a histogram from a ready rainflow matrix
 * and derives the extremes from it.
 */
#include "input_history.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fatigue {

void cls_datachan::OpenConstantAmplitude() {
    // A null source is what marks constant amplitude for the other methods.
    source = nullptr;
    kind = "TH";
    filePath = "Constant Amplitude";
    channelType = "SEQUENTIAL";
    channelNumber = 1;
    dimensions = 2;
    channelName = "CA Strain";
    sampleRate = 1.0f;
    axisLabel = "Strain";
    axisUnits = "microstrain";
    testTitle = "TestTitle";
    timeSliceText = "N/A";
    pointCount = 2;
    firstPoint = 1;
    lastPoint = 2;
    duration = 1.0f;
    hoursPerPass = 0;
    buffer_.clear();
}

bool cls_datachan::OpenHistory(SampleSource* historySource, int32_t points, int32_t dims) {
    source = historySource;
    kind = "TH";
    dimensions = dims;
    int32_t columns = dims > 1 ? dims - 1 : 1;
    // The block is divided among the data columns, one fewer than the dimensions: with three
    // dimensions the buffer holds half as many points as with two.
    bufferPoints = kReadBlockValues / columns;
    if (bufferPoints < 1)
        bufferPoints = 1;
    buffer_.assign(bufferPoints, 0.0f);
    pointCount = points;
    firstPoint = 1;
    lastPoint = points;
    // The points enclose points - 1 intervals, so 101 points at a rate of 10 last 10. The sample
    // rate must be set before this call.
    duration = static_cast<float>((points - 1) / static_cast<double>(sampleRate));
    AcqTime = duration;
    if (points < 2)
        return false;
    hoursPerPass = duration / 3600.0f;
    return true;
}

bool cls_datachan::MayHoldExtreme(const float* stored, int32_t count, float high, float low) const {
    // Four lanes at a time, in any order: only whether a value passes the
    // extremes is asked here, the block is searched in order when one does.
    // Two sets of lanes, so that one compare need not wait for the other.
    typedef float Lanes __attribute__((vector_size(16)));
    const Lanes highs = {high, high, high, high}, lows = {low, low, low, low};
    // Lanes start at the known extremes, so a lane ends beyond them just when some value passed
    // them.
    Lanes top[2] = {highs, highs}, bottom[2] = {lows, lows};
    int32_t k = 0;
    for (; k + 8 <= count; k += 8)
        for (int set = 0; set < 2; ++set) {
            Lanes v;
            std::memcpy(&v, stored + k + 4 * set, sizeof v);
            v = scale * v + offset;
            top[set] = v > top[set] ? v : top[set];
            bottom[set] = v < bottom[set] ? v : bottom[set];
        }
    bool beyond = false;
    for (int set = 0; set < 2; ++set)
        for (int lane = 0; lane < 4; ++lane)
            beyond = beyond || top[set][lane] > high || bottom[set][lane] < low;
    for (; k < count; ++k) {
        const float v = Scaled(stored[k]);
        beyond = beyond || v > high || v < low;
    }
    return beyond;
}

void cls_datachan::CloseInput() {
    buffer_.clear();
}

bool cls_datachan::Find_Largest_Data(ProgressSink& progress) {
    maximum = -1e20f;
    minimum = 1e20f;
    // The placeholder extremes remain in this case, so constant-amplitude extremes have to be set
    // after such a call.
    if (!source)
        return true;
    // Points are numbered from 1, while Seek takes an offset from 0.
    source->Seek(firstPoint - 1);
    progress.Text("finding max/min");
    int32_t done = 0;
    while (done < pointCount) {
        int32_t want = std::min(bufferPoints, pointCount - done);
        int32_t got = source->Read(want, buffer_.data());
        // A short channel ends the scan, and the extremes found so far stand.
        if (got <= 0)
            break;
        // The first block is searched regardless, because its first value seeds both extremes.
        // Later blocks are searched if they hold a new extreme.
        const bool search = done == 0 || MayHoldExtreme(buffer_.data(), got, maximum, minimum);
        for (int32_t k = 0; search && k < got; ++k) {
            float v = Scaled(buffer_[k]);
            int32_t index = done + k + 1;
            if (index == 1) {
                maximum = minimum = v;
                maximumIndex = minimumIndex = index;
            } else if (v > maximum) {
                maximum = v;
                maximumIndex = index;
            } else if (v < minimum) {
                minimum = v;
                minimumIndex = index;
            }
        }
        done += got;
        progress.Update(done, pointCount);
        if (progress.Cancelled())
            return false;
    }
    // On equal magnitudes the maximum's index is taken, unlike the constant-amplitude cycle, where
    // the minimum leads.
    largestIndex = std::fabs(minimum) > std::fabs(maximum) ? minimumIndex : maximumIndex;
    return true;
}

void cls_datachan::InitWrapAround(int32_t start) {
    valuesDelivered = 0;
    bufferSlot = 0;
    if (!source) {
        // On equal magnitudes the minimum leads.
        bool maximumLeads = std::fabs(maximum) > std::fabs(minimum);
        constantFirst = maximumLeads ? maximum : minimum;
        constantSecond = maximumLeads ? minimum : maximum;
        valuesToDeliver = 3;
        return;
    }
    // A start outside the channel falls back to the first point.
    if (start < firstPoint || start > lastPoint)
        start = firstPoint;
    source->Seek(start - 1);
    position = start;
    // Every point once, plus the start again to close the cycle: points 1 to 5 from 4 give 4, 5,
    // 1, 2, 3, 4, which is six values.
    valuesToDeliver = lastPoint - firstPoint + 2;
}

// True means the end was reached and value is unchanged; valuesDelivered has gone up even then.
bool cls_datachan::NextWrapAroundValue(float& value) {
    valuesDelivered += 1;
    if (!source) {
        if (valuesDelivered > 3)
            return true;
        value = valuesDelivered == 2 ? constantSecond : constantFirst;
        return false;
    }
    if (valuesDelivered > valuesToDeliver)
        return true;
    int32_t slot = bufferSlot;
    // Slot 0 means the buffer is used up or was dropped at a wrap, so it is refilled first.
    if (slot == 0) {
        int32_t got = source->Read(bufferPoints, buffer_.data());
        // A channel shorter than it claims ends the pass rather than
        // delivering stale values.
        if (got <= 0)
            return true;
    }
    value = Scaled(buffer_[slot]);
    bufferSlot = slot + 1 == bufferPoints ? 0 : slot + 1;
    position += 1;
    if (position > lastPoint) {
        position = firstPoint;
        // What remains in the buffer lies past the last point. Resetting the slot forces a fresh
        // read from the first point.
        bufferSlot = 0;
        source->Seek(firstPoint - 1);
    }
    return false;
}

int32_t cls_datachan::NextWrapAroundValues(float* values, int32_t limit) {
    if (limit <= 0)
        return 0;
    int32_t n = 0;
    // Refills, the end of delivery and the wrap at the last point are left to the single-value
    // method, so the bulk copy below needs no source access.
    if (bufferSlot == 0 || valuesDelivered >= valuesToDeliver || position >= lastPoint) {
        if (NextWrapAroundValue(values[0]))
            return 0;
        n = 1;
    }
    if (bufferSlot == 0)
        return n; // a wrap, or the constant-amplitude cycle
    // Stops one short of the last point, so the wrap goes through the single-value path. From
    // position 5 with last point 10 at most five values are copied, points 5 to 9.
    const int32_t run = std::min({limit - n, bufferPoints - bufferSlot,
                                  valuesToDeliver - valuesDelivered, lastPoint - position});
    if (run <= 0)
        return n;
    // Four lanes at a time: the same product and sum as Scaled, value by value.
    typedef float Lanes __attribute__((vector_size(16)));
    const float* stored = buffer_.data() + bufferSlot;
    float* out = values + n;
    int32_t k = 0;
    for (; k + 4 <= run; k += 4) {
        Lanes v;
        // Copying through memcpy avoids any alignment demand on the buffer.
        std::memcpy(&v, stored + k, sizeof v);
        v = scale * v + offset;
        std::memcpy(out + k, &v, sizeof v);
    }
    for (; k < run; ++k)
        out[k] = Scaled(stored[k]);
    valuesDelivered += run;
    position += run;
    bufferSlot += run;
    // A full buffer wraps to slot 0, which makes the next call refill it.
    if (bufferSlot == bufferPoints)
        bufferSlot = 0;
    return n + run;
}

bool cls_datachan::LoadHistogram(cls_histogram& histogram, const RainflowMatrix& matrix,
                                 bool& binOverflow, ProgressSink& progress) {
    progress.Text("reading histogram");
    const int32_t rows = rangeBins;
    const int32_t cols = meanBins;
    // A histogram that already has this shape keeps its counts, and the cells below add to them.
    if (histogram.Rows() != rows || histogram.Cols() != cols)
        histogram.Allocate(rows, cols);
    // Levels missing from the list count as 0.
    auto middle = [](const std::vector<double>& list, int32_t k) {
        return k < static_cast<int32_t>(list.size()) ? list[k] : 0.0;
    };
    if (matrix.layout == 3) {
        // From-to levels run along the first dimension and serve as mean values.
        if (histogram.meanValues.size() < static_cast<size_t>(rows) + 1)
            histogram.meanValues.resize(rows + 1, 0.0f);
        for (int32_t k = 1; k <= rows; ++k)
            histogram.meanValues[k] =
                static_cast<float>(scale * middle(matrix.middle0, k) + offset);
        // Row 1 stands for zero range, matching the row number |from - to| + 1 used below.
        for (int32_t k = 1; k <= rows; ++k)
            histogram.rangeValues[k] = histogram.meanValues[k] - histogram.meanValues[1];
    } else {
        // A range is a difference of two values, so the offset cancels and just the scale applies.
        for (int32_t k = 1; k <= rows; ++k)
            histogram.rangeValues[k] = static_cast<float>(scale * middle(matrix.middle0, k));
        for (int32_t k = 1; k <= cols; ++k)
            histogram.meanValues[k] =
                matrix.layout == 2 ? static_cast<float>(scale * middle(matrix.middle1, k) + offset)
                                   : 0.0f;
    }

    int32_t topRow = 0, topCol = 0;
    size_t done = 0;
    for (const MatrixCell& cell : matrix.cells) {
        int32_t i = cell.i, j = cell.j;
        if (i == 0 || j == 0 || i > rows || j > cols) {
            binOverflow = true;
            continue;
        }
        if (matrix.layout == 1)
            j = 1;
        else if (matrix.layout == 3) {
            int32_t from = i, to = j;
            // From level 2 to level 6 gives row 5 and mean level 4. An odd sum is rounded down to
            // the lower level.
            i = std::abs(from - to) + 1;
            j = (from + to) / 2;
            // A from-to matrix wider in one dimension can map outside the
            // cycle matrix; such cells are dropped like any other overflow.
            if (i > rows || j < 1 || j > cols) {
                binOverflow = true;
                continue;
            }
        }
        histogram.Add(i, j, cell.value);
        // Remembers the first cell with a positive count in the highest occupied row; further
        // cells of that row do not replace it.
        if (cell.value > 0 && i > topRow) {
            topRow = i;
            topCol = j;
        }
        progress.Update(static_cast<double>(++done), static_cast<double>(matrix.cells.size()));
        if (progress.Cancelled())
            return false;
    }
    if (topRow > 0) {
        // The extremes come from the largest occupied range about its mean: range 400 at mean 50
        // gives 250 and -150.
        float half = histogram.rangeValues[topRow] * 0.5f;
        float m = histogram.meanValues[topCol];
        maximum = m + half;
        minimum = m - half;
    } else {
        maximum = minimum = 0;
    }
    // Average width per row, taken from the last row's value.
    histogram.binWidth = rows > 0 ? histogram.rangeValues[rows] / rows : 0.0;
    return true;
}

} // namespace fatigue
