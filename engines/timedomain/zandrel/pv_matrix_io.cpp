/*
 * Counts the ranges between consecutive reversals of each input into a matrix and writes one
 * histogram channel per input, all to the same output file. The constructor reads the bin
 * parameters and builds the matrix, which run clears and refills for each input. For one input the
 * header goes out first, then the blocks pass through the reversal detector into the pair counter,
 * and the gathered slots are written last. RainflowIO builds on the same constructor, header and
 * slot writer.
 */
#include "pv_matrix_io.h"

#include <vector>

namespace timedomain {

// A bad Append or MatrixType does not stop the reading, so several faulty properties are reported
// in one go. Each early return comes after a reported error, so counts_ is null only in an engine
// that is not healthy, and run checks that before using it.
PVMatrixIO::PVMatrixIO(KeloHandle analysis) : PeakValleyIO(analysis) {
    if (!healthy())
        return;
    if (!keloObjectGetBool(analysis, "Append", nullptr, -1, &append_))
        propertyError("Append");
    KeloText matrixType;
    if (matrixType.read(analysis, "MatrixType"))
        matrixTypeName_ = matrixType.str();
    else
        propertyError("MatrixType");
    KeloHandle dims = 0;
    if (!keloObjectGetObject(analysis, "Dimensions", nullptr, 0, &dims) || dims == 0) {
        propertyError("Dimesions");
        return;
    }
    if (!readBins(dims) || !healthy())
        return;

    matrixType_ = matrixTypeFromName(matrixTypeName_);
    histogramType_ = matrixType_ == MatrixType::RangeOnly   ? "PVM_RangeOnly"
                     : matrixType_ == MatrixType::RangeMean ? "PVM_RangeMean"
                                                            : "PVM_ToFrom";
    // Catches what readBins lets through: a NumBins of zero or less, and an edge table of unusable
    // size. A table with one edge, for example, arrives here as numBins 0.
    if (bins_.numBins <= 0 || bins_.numBins > kMaxBins) {
        error("NumBins out of range");
        return;
    }
    if (bins_.lowerBound > bins_.upperBound) {
        error("Lower bound greater than upper bound");
        return;
    }
    counts_ = std::make_unique<CycleMatrix>(matrixType_, bins_);
}

// LowerBound, UpperBound and NumBins must be readable even for user-defined bins, although the
// edge table then replaces them. Failures are collected and turned into the return value by the
// healthy() test below.
bool PVMatrixIO::readBins(KeloHandle dims) {
    KeloText binType;
    if (!binType.read(dims, "BinType"))
        propertyError("BinType");
    if (!keloObjectGetDouble(dims, "LowerBound", nullptr, -1, &bins_.lowerBound))
        propertyError("LowerBound");
    if (!keloObjectGetDouble(dims, "UpperBound", nullptr, -1, &bins_.upperBound))
        propertyError("UpperBound");
    if (!keloObjectGetLong(dims, "NumBins", nullptr, -1, &bins_.numBins) ||
        bins_.numBins > kMaxBins)
        propertyError("NumBins");
    if (!healthy() || binType.str() != "UserDefined")
        return healthy();

    // User-defined edges replace the bounds and the bin count.
    bins_.userDefined = true;
    int32_t count = 0;
    if (!keloObjectGetSize(dims, "BinUppers", nullptr, -1, &count))
        return propertyError("BinUppers");
    // The table holds the lowest edge as well as the upper ones, so it has one entry more than
    // there are bins: the edges 0, 10, 20, 50, 100 give 4 bins from 0 to 100.
    bins_.numBins = count - 1;
    if (count < 2 || count > kMaxBins + 1)
        return true; // refused as "NumBins out of range"; nothing read past the table
    bins_.binUppers.resize(count);
    for (int32_t j = 0; j < count; ++j)
        if (!keloObjectGetDouble(dims, "BinUppers", nullptr, j, &bins_.binUppers[j]))
            return propertyError("BinUppers");
    bins_.lowerBound = bins_.binUppers.front();
    bins_.upperBound = bins_.binUppers.back();
    return true;
}

bool PVMatrixIO::run() {
    if (!healthy() || !checkSequential())
        return false;
    progress_.start(root(), "Running PeakValley Matrix");
    for (int32_t i = 0; i < inputCount(); ++i) {
        pointsWritten_ = 0;
        currentInput_ = input(i);
        output_ = createChannel("PVMATR", counts_->kind());
        if (!output_)
            return false;
        // Header flag and counts are both per input; without the clear, a channel's histogram
        // would include the counts of the channels before it.
        headerPending_ = true;
        counts_->clear();
        const bool counted = countChannel();
        // Released before the result is looked at, so the output channel is closed on failure too.
        output_.reset();
        if (!counted)
            return false;
    }
    return true;
}

// The header is written before the points are looked at, so an empty channel still leaves a
// histogram header, without slots.
bool PVMatrixIO::countChannel() {
    const int32_t numPoints = longOr(currentInput_, "NumPoints", 0);
    if (!writeMatrixHeader())
        return false;
    if (numPoints == 0)
        return true;
    if (!seekExact(currentInput_, 0))
        return false;
    ReversalDetector detector;
    // Detector and pair counter are made anew for each channel, so no range is formed between the
    // last reversal of one channel and the first of the next.
    ReversalPairCounter pairs(*counts_);
    std::vector<float> values(kBlockValues);
    int32_t position = 0;
    for (;;) {
        const int32_t count = readValues(currentInput_, values.data(), kBlockValues);
        if (count == 0)
            break;
        position += count;
        detector.process(values.data(), count, hysteresis_, position >= numPoints);
        // The values come with the reversals, so a range whose first reversal
        // lies in an earlier block needs no seek back.
        pairs.add(detector.reversals());
        if (!progress_.report(position, numPoints))
            return false;
    }
    // Reached only when the channel was read to its end; a stop reported by progress_ returns
    // earlier and leaves the slots unwritten. Only nonzero slots are sent.
    return writeSlots(*counts_, false);
}

// The kind is the number of dimensions including the counts, so n is the number of bin axes, 1 or
// 2. Each value is matched by n entries in indices: counts of 3 at column 1, row 0 and 5 at column
// 1, row 2 become values 3, 5 and indices 1, 0, 1, 2. With one axis only the column is stored.
bool PVMatrixIO::writeSlots(const CycleMatrix& matrix, bool zeroSlotsToo) {
    // Gathered first and written in one call: one kernel call per slot cost
    // more than counting the whole channel.
    const int32_t n = matrix.kind() - 1;
    std::vector<double> values;
    std::vector<int32_t> indices;
    for (int32_t column = 0; column < matrix.first().slotCount(); ++column)
        for (int32_t row = 0; row < matrix.rowCount(); ++row) {
            const int32_t count = matrix.count(column, row);
            if (count == 0 && !zeroSlotsToo)
                continue;
            values.push_back(count);
            indices.push_back(column);
            if (n == 2)
                indices.push_back(row);
        }
    if (!keloChannelSetBinValues(output_.get(), static_cast<int32_t>(values.size()), values.data(),
                                 indices.data(), n))
        return error(format("Writing histogram failed! Output file: %s", outputFile()));
    return true;
}

namespace {

struct AxisText {
    const char* label;
    bool dataUnits;
};

} // namespace

// Acts once per input, because run raises headerPending_ for each new output channel and this
// clears it. All properties must be set on the output before the header is written at the end.
bool PVMatrixIO::writeMatrixHeader() {
    if (!headerPending_)
        return true;
    headerPending_ = false;
    KeloHandle out = output_.get();
    const CycleMatrix& matrix = *counts_;
    const int32_t kind = matrix.kind();
    copyString(currentInput_, out, "ChanName");
    keloObjectSetCString(out, "HistogramType", nullptr, -1, histogramType_.c_str());

    const BinAxis* axes[2] = {&matrix.first(), &matrix.second()};
    // Stops one short of kind: the last dimension holds the counts and has no bins.
    for (int32_t d = 0; d < kind - 1; ++d)
        setBinLimits(out, d, *axes[d]);

    KeloText units;
    KeloHandle dataDim = 0;
    // Dimension 1 of the input is its data axis. Its units label the bin axes, since ranges, means
    // and reversal values are all in the unit of the data.
    if (keloObjectGetObject(currentInput_, "Dimensions", nullptr, 1, &dataDim))
        units.read(dataDim, "AxisUnits");
    static constexpr AxisText rangeOnly[] = {{"Range", true}, {"Counts", false}};
    static constexpr AxisText rangeMean[] = {{"Range", true}, {"Mean", true}, {"Counts", false}};
    static constexpr AxisText fromTo[] = {{"From", true}, {"To", true}, {"Counts", false}};
    const AxisText* texts = matrixType_ == MatrixType::RangeOnly   ? rangeOnly
                            : matrixType_ == MatrixType::RangeMean ? rangeMean
                                                                   : fromTo;
    for (int32_t d = 0; d < kind; ++d) {
        setDimensionText(out, d, "AxisLabel", texts[d].label);
        setDimensionText(out, d, "AxisUnits", texts[d].dataUnits ? units.c_str() : "");
    }
    copyDouble(currentInput_, out, "RunTime");
    copyDouble(currentInput_, out, "AcqTime");

    if (!keloChannelWriteHeader(out, outputFile(), append_ ? "APPEND" : "WRITE"))
        return error(format("Write header create failed! Output file: %s", outputFile()));
    // The Append property decides only how the first header opens the file. From then on the mode
    // is APPEND, so the histograms of later inputs join the file instead of starting it over.
    append_ = 1;
    return true;
}

} // namespace timedomain
