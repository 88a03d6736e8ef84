// Message channels: a time (column 0) and the bytes (column 1) per row, walked
// one message at a time across blocks.
#include "answers.h"

#include <algorithm>
#include <cstring>

namespace quvreader {

namespace {

// The block at index becomes the block in hand; false when there is none.
bool fetch(QuvChannelReader& c, int64_t block) {
    if (block < 0 || quv_spigot_seek(c.spigot.get(), block) != block) {
        c.dropOutput();
        return false;
    }
    quv_handle output = quv_spigot_get(c.spigot.get());
    const quv_output_record* r = output ? quv_output_get_struct(output) : nullptr;
    // A block without a time and a byte column per row is no message block.
    if (!r || r->rows == 0 || r->columnCount < 2 || !r->columns[0].values || !r->columns[1].raw) {
        c.dropOutput();
        return false;
    }
    c.output = output;
    c.record = r;
    c.block = block;
    c.reseek = false;
    return true;
}

// Every message export starts here: a message channel, its block in hand.
bool ready(QuvChannelReader& c) {
    if (!c.message || !c.spigot)
        return false;
    if (c.reseek && c.hasOutput()) {
        if (!fetch(c, c.block))
            return false;
        c.messageIndex = std::min<int64_t>(c.messageIndex, c.record->rows - 1);
    }
    return true;
}

bool current(QuvChannelReader& c) {
    return c.hasOutput() && c.record && c.messageIndex >= 0 &&
           c.messageIndex < int64_t(c.record->rows);
}

} // namespace

bool positionMessage(QuvChannelReader& c, int32_t mode, double time) {
    if (!ready(c))
        return false;
    c.pendingSteps = 0;
    int64_t block = 0, row = 0;
    switch (mode) {
    case 0:
        break;
    case 1:
        if (!quv_lower_bound(c.spigot.get(), 0, time, &block, &row))
            return false;
        break;
    case 2:
        if (!quv_upper_bound(c.spigot.get(), 0, time, &block, &row))
            return false;
        break;
    case 3:
        block = quv_spigot_seek(c.spigot.get(), -1) - 1;
        break;
    default:
        return false;
    }
    if (!fetch(c, block))
        return false;
    c.messageIndex = mode == 3 ? int64_t(c.record->rows) - 1 : row;
    return true;
}

bool messageInfo(QuvChannelReader& c, double* time, int32_t* size) {
    if (!ready(c) || !current(c))
        return false;
    *time = c.record->columns[0].values[c.messageIndex];
    *size = int32_t(c.record->columns[1].raw[c.messageIndex].length);
    return true;
}

bool messageData(QuvChannelReader& c, char* buffer, int32_t length) {
    if (!ready(c) || !current(c))
        return false;
    const quv_raw_entry& e = c.record->columns[1].raw[c.messageIndex];
    std::memcpy(buffer, e.bytes, std::min<size_t>(e.length, size_t(length)));
    return true;
}

int32_t messageAdvance(QuvChannelReader& c, int32_t steps) {
    if (!c.message || !c.spigot)
        return 0;
    int64_t left = steps;
    if (c.pendingSteps != 0) {
        int64_t p = c.pendingSteps;
        if ((p > 0) == (steps >= 0)) {
            // Still beyond the same end: nothing moves.
            c.pendingSteps = int32_t(std::clamp<int64_t>(p + steps, INT32_MIN, INT32_MAX));
            return c.pendingSteps;
        }
        left = p + steps;
        positionMessage(c, p < 0 ? 0 : 3, 0);
    }
    if (!ready(c))
        return 0;
    while (left > 0 && c.hasOutput()) {
        if (++c.messageIndex >= int64_t(c.record->rows)) {
            if (!fetch(c, c.block + 1))
                break;
            c.messageIndex = 0;
        }
        --left;
    }
    while (left < 0 && c.hasOutput()) {
        if (--c.messageIndex < 0) {
            if (!fetch(c, c.block - 1))
                break;
            c.messageIndex = int64_t(c.record->rows) - 1;
        }
        ++left;
    }
    c.pendingSteps = int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    return c.pendingSteps;
}

} // namespace quvreader
