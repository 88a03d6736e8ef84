/*
 * Sets up the inputs, root object and output file name of an analysis, prepares one output clone
 * per input, and gives derived engines their checks, seeks and property helpers. Failures that are
 * reported go through error, which leaves a failed state that healthy shows. The constructor
 * cannot return a result, so callers must test healthy before they use the inputs. The input
 * checks return error's false on failure, so they can be chained in one condition.
 */
#include "base_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace timedomain {

std::string format(const char* pattern, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, pattern);
    // vsnprintf cuts the text at 1023 characters and ends it with a zero, so a longer message
    // loses its tail.
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

BaseIO::BaseIO(KeloHandle analysis) : analysis_(analysis) {
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &inputCount_)) {
        inputCount_ = 0;
        error("There are no input channels to analyze.");
        return;
    }
    // No return here: the root object and output name are still read, so their errors are reported
    // in the same go.
    if (inputCount_ < 1)
        error("There are no input channels to analyze!\n");
    if (!keloObjectGetObject(analysis, "KELO", nullptr, -1, &root_)) {
        root_ = 0;
        propertyError("KeloContext");
    }
    char output[4096];
    if (keloObjectGetString(analysis, "Output", nullptr, -1, output, sizeof output))
        outputFile_ = output;
    else
        propertyError("Output");
    // Cloning needs a valid root_, so the inputs are filled only when the steps above succeeded.
    if (!healthy())
        return;

    for (int32_t i = 0; i < inputCount_; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            propertyError("ChanObject Init");
            break;
        }
        inputs_.push_back(channel);
        OwnedHandle clone(keloObjectClone(root_, channel));
        int32_t dims = 0;
        if (!clone || !keloObjectGetSize(clone.get(), "Dimensions", nullptr, -1, &dims)) {
            error("BaseIO: Number of dimensions from clone failed");
            break;
        }
        // The output keeps the input's header but no stored range, and float data.
        for (int32_t d = 0; d < dims; ++d) {
            KeloHandle dim = 0;
            if (!keloObjectGetObject(clone.get(), "Dimensions", nullptr, d, &dim)) {
                propertyError("Dim error");
                continue;
            }
            keloObjectClear(dim, "MinValue", nullptr, -1);
            keloObjectClear(dim, "MaxValue", nullptr, -1);
        }
        keloObjectSetCString(clone.get(), "DataType", nullptr, -1, "FLOAT_32BIT");
        outputs_.push_back(std::move(clone));
    }
}

bool BaseIO::error(const std::string& text) {
    keloObjectError(analysis_, text.c_str());
    // State 2 has the low bit clear, which is what healthy tests, and nothing in this class sets
    // it back to 1.
    state_ = 2;
    return false;
}

bool BaseIO::propertyError(const char* name) {
    return error(format("Property \"%s\" is not valid!", name));
}

bool BaseIO::seekTo(KeloHandle channel, int32_t scan) {
    if (scan <= 0)
        return seekExact(channel, 0);
    // Seeks one before and reads that value, so the next read starts at scan.
    if (!keloChannelDataSeek(channel, scan - 1, "POSITION_ABSOLUTE"))
        return error(format("Dataseek failed!: file index: %d", scan));
    float scratch = 0;
    // A read that yields nothing returns false without an error, so callers can tell the end of
    // the data from a failed seek by testing healthy.
    return keloChannelGetDataFloat(channel, 1, &scratch) == 1;
}

bool BaseIO::seekExact(KeloHandle channel, int32_t scan) {
    if (!keloChannelDataSeek(channel, scan, "POSITION_ABSOLUTE"))
        return error(format("Dataseek failed!: file index: %d", scan));
    return true;
}

int32_t BaseIO::readValues(KeloHandle channel, float* values, int32_t count) {
    int32_t read = keloChannelGetDataFloat(channel, count, values);
    // A negative result becomes 0, which the burst reading loop takes as the end of the data, and
    // a result above count is cut to the number asked for.
    return read < 0 ? 0 : std::min(read, count);
}

bool BaseIO::checkSameNumPoints() {
    // Needs at least one input. A first channel without a readable NumPoints counts as 0; a later
    // one without it counts as equal to the first.
    const int32_t first = longOr(input(0), "NumPoints", 0);
    for (KeloHandle channel : inputs_)
        if (longOr(channel, "NumPoints", first) != first)
            return error("All channels must have the same number of points!");
    return true;
}

bool BaseIO::checkSameSampleRate() {
    // Rates are compared exactly, with no tolerance.
    const double first = doubleOr(input(0), "SampleRate", 0);
    for (KeloHandle channel : inputs_)
        if (doubleOr(channel, "SampleRate", first) != first)
            return error("All channels must have the same sample rate!");
    return true;
}

bool BaseIO::checkSequential() {
    for (KeloHandle channel : inputs_) {
        KeloText type;
        if (!type.read(channel, "ChanType"))
            return propertyError("ChanType");
        if (type.str() != "SEQUENTIAL")
            return error("Input channels must be sequential!");
        // A channel whose NumDims cannot be read passes as two-dimensional.
        if (longOr(channel, "NumDims", 2) > 2)
            return error("Input channels must not be tensors!");
    }
    return true;
}

bool BaseIO::checkNoBursts() {
    for (KeloHandle channel : inputs_)
        if (hasBursts(channel))
            return error("Input channels have bursts!");
    return true;
}

int32_t BaseIO::longOr(KeloHandle object, const char* name, int32_t fallback) {
    int32_t value = fallback;
    return keloObjectGetLong(object, name, nullptr, -1, &value) ? value : fallback;
}

double BaseIO::doubleOr(KeloHandle object, const char* name, double fallback) {
    double value = fallback;
    return keloObjectGetDouble(object, name, nullptr, -1, &value) ? value : fallback;
}

void BaseIO::copyDouble(KeloHandle from, KeloHandle to, const char* name) {
    double value = 0;
    if (keloObjectGetDouble(from, name, nullptr, -1, &value))
        keloObjectSetDouble(to, name, nullptr, -1, value);
}

void BaseIO::copyString(KeloHandle from, KeloHandle to, const char* name) {
    KeloText text;
    if (text.read(from, name))
        keloObjectSetCString(to, name, nullptr, -1, text.c_str());
}

namespace {

KeloHandle dimension(KeloHandle channel, int32_t d) {
    KeloHandle dim = 0;
    return keloObjectGetObject(channel, "Dimensions", nullptr, d, &dim) ? dim : 0;
}

} // namespace

bool BaseIO::setDimensionText(KeloHandle channel, int32_t d, const char* name, const char* text) {
    KeloHandle dim = dimension(channel, d);
    return dim != 0 && keloObjectSetCString(dim, name, nullptr, -1, text);
}

void BaseIO::setBinLimits(KeloHandle channel, int32_t d, const BinAxis& axis) {
    // The dimension is looked up once: each lookup is a kernel call.
    KeloHandle dim = dimension(channel, d);
    if (dim == 0)
        return;
    keloObjectSetLong(dim, "NumBins", nullptr, -1, axis.numBins());
    // With edges 0, 5 and 10 (two bins) the passes write lower limits 1 to 3 and upper limits 0 to
    // 2, both as 0, 5, 10. Slot 0 thus gets no lower limit and slot 3 no upper one, as both are
    // open-ended.
    for (int32_t k = 1; k <= axis.numBins() + 1; ++k) {
        keloObjectSetDouble(dim, "LowerBinLimits", nullptr, k, axis.edge(k - 1));
        keloObjectSetDouble(dim, "UpperBinLimits", nullptr, k - 1, axis.edge(k - 1));
    }
}

void BaseIO::deleteOutputFile() const {
    keloObjectDeleteFile(root_, outputFile_.c_str());
}

const char* BaseIO::startOutputFile() const {
    int32_t append = 0;
    if (keloObjectGetBool(analysis_, "Append", nullptr, -1, &append) && append != 0)
        return "APPEND";
    // The delete makes this a once-per-run call: a second one would remove headers already
    // written.
    deleteOutputFile();
    return "WRITE";
}

// A failure is already reported when the empty handle comes back, so callers only test the handle
// and return.
OwnedHandle BaseIO::createChannel(const char* dataModeType, int32_t numDims) {
    OwnedHandle channel(keloChannelCreate(root_, dataModeType, numDims));
    if (!channel)
        error(format("Could not create a %s output channel!", dataModeType));
    return channel;
}

} // namespace timedomain
