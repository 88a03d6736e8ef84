/*
 * Reads an edit job from the analysis object and streams each input channel through it into a
 * cloned output channel. The constructor collects segments, inputs and outputs, and run() then
 * checks the inputs, writes the headers and copies the data block by block. Input q belongs to
 * output q throughout. Errors are reported on the analysis object and remembered in state_, so
 * callers ask healthy() after construction and run only if it holds.
 */
#include "channel_editor.h"

#include <cstdio>

namespace timedomain {

namespace {

constexpr int32_t kBlockValues = 10000;

// The pattern must hold exactly one %s here and one %d in the overload below. Text past 1023
// characters is cut off, not written beyond the buffer.
std::string formatted(const char* pattern, const char* text) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, pattern, text);
    return buffer;
}

std::string formatted(const char* pattern, int32_t number) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, pattern, number);
    return buffer;
}

} // namespace

// A failed property does not end construction: reading goes on, so one attempt can report several
// errors. After an error the lists may be incomplete, and inputs_ can be one longer than outputs_
// when a clone fails, which is why run() needs a healthy editor.
ChannelEditor::ChannelEditor(KeloHandle analysis) : analysis_(analysis) {
    int32_t channelCount = 0;
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &channelCount))
        propertyError("NumChannels");
    if (!keloObjectGetObject(analysis, "KELO", nullptr, -1, &root_))
        propertyError("KeloContext");
    KeloText output;
    if (output.read(analysis, "Output"))
        outputFile_ = output.str();
    else
        propertyError("OutputFile");
    int32_t segmentCount = 0;
    if (!keloObjectGetSize(analysis, "XLower", nullptr, -1, &segmentCount))
        propertyError("NumSegments");

    for (int32_t i = 0; i < segmentCount; ++i)
        readSegment(i, segmentCount);
    for (const std::string& overlap : overlapErrors(segments_))
        error(overlap);

    // Clones are made through the context object, so without it no channel is set up.
    for (int32_t i = 0; i < channelCount && root_ != 0; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            propertyError("ChanObject Init");
            break;
        }
        keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
        inputs_.push_back(channel);
        OwnedHandle clone(keloObjectClone(root_, channel));
        if (!clone) {
            error("Could not copy an input channel!");
            break;
        }
        keloObjectSetCString(clone.get(), "DataType", nullptr, -1, "FLOAT_32BIT");
        // The output's count is what the edit writes: a header that kept the
        // input's count would claim points a deletion took out.
        keloObjectSetLong(clone.get(), "NumPoints", nullptr, -1, 0);
        outputs_.push_back(std::move(clone));
    }
}

// A segment is stored only once all the properties its operation needs have been read. On a
// failure it is left out of segments_, and the recorded error keeps the editor from being healthy.
bool ChannelEditor::readSegment(int32_t i, int32_t segmentCount) {
    EditSegment segment;
    if (!keloObjectGetDouble(analysis_, "XLower", nullptr, i, &segment.xLower))
        return propertyError("XLower");
    if (!keloObjectGetDouble(analysis_, "XUpper", nullptr, i, &segment.xUpper))
        return propertyError("XUpper");
    // Bounds of 0 and 0 stand for the whole channel and become -DBL_MAX and DBL_MAX. This has to
    // come before the overlap check and the conversion to scans, which both work on the widened
    // bounds.
    widenWholeChannel(segment);
    KeloText operation;
    if (!operation.read(analysis_, "Operation", i))
        return propertyError("Operation");
    segment.operation = operation.str();
    // Only these three operations carry parameters. Others, such as DELETE or INTERPOLATE, are
    // stored with the default scale and offset.
    if (segment.operation == "POKE") {
        if (!keloObjectGetDouble(analysis_, "Offset", nullptr, i, &segment.offset))
            return propertyError("Offset");
    } else if (segment.operation == "SCALEOFFSET") {
        if (!keloObjectGetDouble(analysis_, "Scale", nullptr, i, &segment.scale))
            return propertyError("Scale");
        if (!keloObjectGetDouble(analysis_, "Offset", nullptr, i, &segment.offset))
            return propertyError("Offset");
    } else if (segment.operation == "INSERT") {
        if (segmentCount > 1)
            error("Insert data cannot be combined with other operations");
        if (!keloObjectGetObject(analysis_, "ClipboardData", nullptr, -1, &clipboard_) ||
            clipboard_ == 0) {
            // insertClipboard takes 0 to mean that there is nothing to insert, so no leftover
            // handle may stay here.
            clipboard_ = 0;
            return propertyError("ClipboardData");
        }
    }
    segments_.push_back(segment);
    return true;
}

// The error state is final, as nothing sets state_ back to 1. Returning false lets a caller report
// and leave in one statement.
bool ChannelEditor::error(const std::string& text) {
    keloObjectError(analysis_, text.c_str());
    state_ = 2;
    return false;
}

bool ChannelEditor::propertyError(const char* name) {
    return error(formatted("Property \"%s\" is not valid!", name));
}

// The inputs are checked before writeHeaders because that step may delete the output file; a
// rejected input leaves the file as it was. editChannel returns nothing, so its failures reach the
// result through healthy().
bool ChannelEditor::run() {
    if (!checkInputs() || !writeHeaders())
        return false;
    for (int32_t q = 0; q < static_cast<int32_t>(inputs_.size()); ++q)
        editChannel(q);
    return healthy();
}

bool ChannelEditor::checkInputs() {
    for (KeloHandle channel : inputs_) {
        KeloText type;
        if (!type.read(channel, "ChanType") || type.str() != "SEQUENTIAL")
            return error("Input channels must be sequential!");
        if (hasBursts(channel))
            return error("Input channels must not have bursts!");
        int32_t dims = 0;
        if (keloObjectGetLong(channel, "NumDims", nullptr, -1, &dims) && dims > 2)
            return error("Input channels must not be tensors!");
    }
    return true;
}

// All headers go out before any data. Three outputs without Append are written as WRITE, APPEND,
// APPEND after the old file is deleted; with Append set all three use APPEND and the file is kept.
// An Append property that cannot be read leaves 0, which means a new file.
bool ChannelEditor::writeHeaders() {
    int32_t append = 0;
    keloObjectGetBool(analysis_, "Append", nullptr, -1, &append);
    if (append == 0)
        keloObjectDeleteFile(root_, outputFile_.c_str());
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (!keloChannelWriteHeader(outputs_[i].get(), outputFile_.c_str(),
                                    i == 0 && append == 0 ? "WRITE" : "APPEND"))
            // Data after a missing header would land in the wrong channel.
            return error("Could not write header!");
    return true;
}

// Moves the channel's read position. A failed seek is reported as an error, while a read that
// yields no value just returns false.
bool ChannelEditor::readOne(KeloHandle channel, int32_t scan, float& value) {
    if (!keloChannelDataSeek(channel, scan, "POSITION_ABSOLUTE"))
        return error(formatted("Dataseek failed!: file index: %d", scan));
    return keloChannelGetDataFloat(channel, 1, &value) == 1;
}

void ChannelEditor::editChannel(int32_t q) {
    KeloHandle input = inputs_[q];
    KeloHandle output = outputs_[q].get();
    int32_t numPoints = 0;
    keloObjectGetLong(input, "NumPoints", nullptr, -1, &numPoints);

    // The segments as scans of this channel, so channels of other sample
    // rates are cut at the same times; a failed conversion matches no scan.
    std::vector<ScanRange> ranges(segments_.size());
    std::vector<Neighbours> neighbours(segments_.size());
    for (size_t s = 0; s < segments_.size(); ++s) {
        int32_t scan = 0;
        if (keloChannelTimeToScan(input, 1, &segments_[s].xLower, &scan, "UPPER"))
            ranges[s].first = scan;
        if (keloChannelTimeToScan(input, 1, &segments_[s].xUpper, &scan, "LOWER"))
            ranges[s].last = scan;
        if (segments_[s].operation != "INTERPOLATE" || ranges[s].first > ranges[s].last)
            continue;
        // The line runs between the samples just outside the segment, where they exist.
        float value = 0;
        // Computed in 64 bits because a segment's last scan may be as large as INT32_MAX, where
        // adding 1 would overflow 32 bits. Scans 10 to 19 give neighbours 9 and 20; a segment from
        // scan 0 gives -1, which the range check drops.
        const int64_t before = static_cast<int64_t>(ranges[s].first) - 1;
        const int64_t after = static_cast<int64_t>(ranges[s].last) + 1;
        if (before >= 0 && before < numPoints &&
            readOne(input, static_cast<int32_t>(before), value))
            neighbours[s].before = value;
        if (after >= 0 && after < numPoints && readOne(input, static_cast<int32_t>(after), value))
            neighbours[s].after = value;
    }
    // The neighbour reads have moved the input's position, so without this seek the loop below
    // would start in the middle of the channel.
    if (!keloChannelDataSeek(input, 0, "POSITION_ABSOLUTE")) {
        error(formatted("Dataseek failed!: file index: %d", 0));
        return;
    }

    std::vector<float> values(kBlockValues);
    for (int32_t scanBase = 0;;) {
        const int32_t count = keloChannelGetDataFloat(input, kBlockValues, values.data());
        if (count < 1)
            return;
        EditedBlock block =
            editBlock(values.data(), count, scanBase, segments_, ranges, neighbours);
        // The edited block is split around the insertion point: with insertAt 2 and four values,
        // two are written, then the whole clipboard, then the other two.
        if (block.insertAt >= 0) {
            writeData(output, block.insertAt, block.values.data());
            insertClipboard(output);
            writeData(output, static_cast<int32_t>(block.values.size()) - block.insertAt,
                      block.values.data() + block.insertAt);
        } else {
            writeData(output, static_cast<int32_t>(block.values.size()), block.values.data());
        }
        // Advances by the samples read, not by those written, because the ranges are in input
        // scans. After a first block of 10000 the next starts at scan 10000 even if samples were
        // deleted.
        scanBase += count;
    }
}

void ChannelEditor::writeData(KeloHandle output, int32_t count, const float* data) {
    // A block can be empty after a deletion, and so can the part before an insertion at its start.
    // Such a piece is skipped, since a return of 0 from the write is reported as a failure.
    if (count > 0 && keloChannelSetDataFloat(output, count, data) == 0)
        error("Data write failed!");
}

void ChannelEditor::insertClipboard(KeloHandle output) {
    if (clipboard_ == 0)
        return;
    // The clipboard is read to its end for each output channel, so it has to be rewound for the
    // next one to receive the data too.
    keloChannelDataSeek(clipboard_, 0, "POSITION_ABSOLUTE");
    std::vector<float> values(kBlockValues);
    for (;;) {
        const int32_t count = keloChannelGetDataFloat(clipboard_, kBlockValues, values.data());
        if (count < 1)
            return;
        writeData(output, count, values.data());
    }
}

} // namespace timedomain
