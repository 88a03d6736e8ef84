// Decoding data blocks into outputs, and the transform to engineering units.
#include "byte_reader.h"
#include "format.h"
#include "model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace quv {

// Rebuilds the pointers the C record shows. A column with entries in raw shows those, any other
// its numbers. It must run again after anything that can move the vectors, such as decoding a
// column; pointers of a column still undecoded are not yet meaningful.
void Output::seal() {
    columns.resize(values.size());
    for (size_t c = 0; c < values.size(); ++c) {
        columns[c].values = raw[c].empty() ? values[c].data() : nullptr;
        columns[c].raw = raw[c].empty() ? nullptr : raw[c].data();
    }
    record.columnCount = uint32_t(columns.size());
    record.columns = columns.data();
}

namespace {

// Simple loops over whole columns, which the compiler vectorises; the hot
// ones also for AVX2, picked when the library is loaded.
#define QUV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

template <typename T> void widenTo(const uint8_t* p, uint32_t rows, double* __restrict to) {
    for (uint32_t r = 0; r < rows; ++r) {
        T v;
        // Copied rather than read through a cast pointer, because columns follow one-byte encoding
        // marks and so may start at any address.
        std::memcpy(&v, p + size_t(r) * sizeof(T), sizeof(T));
        to[r] = double(v);
    }
}

QUV_VECTOR_CLONES void widenFloats(const uint8_t* p, uint32_t rows, double* to) {
    widenTo<float>(p, rows, to);
}
QUV_VECTOR_CLONES void widenShorts(const uint8_t* p, uint32_t rows, double* to) {
    widenTo<int16_t>(p, rows, to);
}

// The same widening with the transform applied on the way: the arithmetic
// of widening and then scaling, in one pass.
template <typename T>
void widenScaledTo(const uint8_t* p, uint32_t rows, double* __restrict to, double scale,
                   double offset) {
    for (uint32_t r = 0; r < rows; ++r) {
        T v;
        std::memcpy(&v, p + size_t(r) * sizeof(T), sizeof(T));
        to[r] = double(v) * scale + offset;
    }
}

QUV_VECTOR_CLONES void widenScaledFloats(const uint8_t* p, uint32_t rows, double* to, double scale,
                                         double offset) {
    widenScaledTo<float>(p, rows, to, scale, offset);
}
QUV_VECTOR_CLONES void widenScaledShorts(const uint8_t* p, uint32_t rows, double* to, double scale,
                                         double offset) {
    widenScaledTo<int16_t>(p, rows, to, scale, offset);
}

// An exact test on purpose: a scale even slightly off 1 must still be applied.
bool isIdentity(double scale, double offset) {
    return scale == 1.0 && offset == 0.0;
}

// Picks the loop once per column, not per row. Floats and shorts go to the versions cloned for
// AVX2, the other types to the plain template.
template <typename T>
void widen(const uint8_t* p, uint32_t rows, double* to, double scale, double offset) {
    if (isIdentity(scale, offset)) {
        if constexpr (std::is_same_v<T, float>)
            widenFloats(p, rows, to);
        else if constexpr (std::is_same_v<T, int16_t>)
            widenShorts(p, rows, to);
        else
            widenTo<T>(p, rows, to);
    } else {
        if constexpr (std::is_same_v<T, float>)
            widenScaledFloats(p, rows, to, scale, offset);
        else if constexpr (std::is_same_v<T, int16_t>)
            widenScaledShorts(p, rows, to, scale, offset);
        else
            widenScaledTo<T>(p, rows, to, scale, offset);
    }
}

// Bytes per row of a fixed-width encoding; 0 for the others.
size_t widthOf(uint8_t encoding) {
    switch (encoding) {
    case format::kFloat64:
        return 8;
    case format::kFloat32:
        return 4;
    case format::kInt16:
        return 2;
    case format::kInt32:
        return 4;
    default:
        return 0;
    }
}

// Reads one row in place, for valueAt, without widening the rest of the column.
template <typename T> double storedAt(const uint8_t* p, uint32_t row) {
    T v;
    std::memcpy(&v, p + size_t(row) * sizeof(T), sizeof(T));
    return double(v);
}

// Blocks hold at most kMaxBlockRows rows, so a row number fits 32 bits.
QUV_VECTOR_CLONES void fillLinear(double* __restrict to, int32_t n, double start, double step) {
    // Each value is computed from its row number and not by adding step to the one before, so
    // rounding errors do not pile up over a long block, and valueAt can use the same formula for a
    // single row.
    for (int32_t r = 0; r < n; ++r)
        to[r] = start + double(r) * step;
}

void fillLinear(std::vector<double>& values, double start, double step) {
    fillLinear(values.data(), int32_t(values.size()), start, step);
}

QUV_VECTOR_CLONES void scaleColumn(double* __restrict v, size_t n, double scale, double offset) {
    for (size_t r = 0; r < n; ++r)
        v[r] = v[r] * scale + offset;
}

} // namespace

// Checks the layout of the whole block but decodes only byte entries. For numeric columns it notes
// where the data starts, and materialise() or valueAt() reads it when asked. The output may be a
// used one, so everything kept from the last block is reset. On false, reason is set and the
// output must not be used.
bool decodeBlock(const FileData& file, const BlockEntry& block, Output& output,
                 std::string& reason) {
    output.encoded.resize(block.length);
    if (block.length > 0 && !file.readAt(block.offset, output.encoded.data(), block.length)) {
        reason = "a data block cannot be read";
        return false;
    }
    const uint8_t* data = output.encoded.data();
    ByteReader in(data, block.length);
    uint32_t rows = block.rows;
    output.values.resize(block.columns);
    output.raw.resize(block.columns);
    output.linear.assign(block.columns, {false, {0.0, 0.0}});
    // New entries also drop the ready marks and any scale left by transform() on the previous
    // block.
    output.pending.assign(block.columns, {});
    output.bytes.clear();
    // Entries point into bytes, so their offsets are fixed up once it is full.
    std::vector<std::pair<size_t, size_t>> spans;
    for (uint32_t c = 0; c < block.columns && !in.failed(); ++c) {
        // An empty raw list is what marks a column as numeric elsewhere, so entries of an earlier
        // block must go.
        output.raw[c].clear();
        Output::Pending& pending = output.pending[c];
        uint8_t encoding = in.u8();
        pending.encoding = encoding;
        // Taken after the encoding byte, so it is the offset of the column's first data byte.
        pending.at = in.at();
        switch (encoding) {
        case format::kLinear: {
            double start = in.f64(), step = in.f64();
            output.linear[c] = {true, {start, step}};
            break;
        }
        case format::kFloat64:
        case format::kFloat32:
        case format::kInt16:
        case format::kInt32:
            // Only steps over the data: 1000 rows of Int16 skip 2000 bytes. A block too short for
            // that makes the reader fail, which is tested after the loop.
            in.bytes(size_t(rows) * widthOf(encoding));
            break;
        case format::kBytes: {
            output.values[c].clear();
            pending.ready = true;
            // All the lengths come first, four bytes each, followed by the entries back to back.
            const uint8_t* lengths = in.bytes(size_t(rows) * 4);
            if (!lengths)
                break;
            auto& entries = output.raw[c];
            entries.resize(rows);
            for (uint32_t r = 0; r < rows; ++r) {
                uint32_t n;
                std::memcpy(&n, lengths + size_t(r) * 4, 4);
                size_t at = in.at();
                if (!in.bytes(n))
                    break;
                // The offset is noted before the insert below, which may move the buffer.
                spans.emplace_back(output.bytes.size(), n);
                output.bytes.insert(output.bytes.end(), data + at, data + at + n);
                entries[r] = {nullptr, n};
            }
            break;
        }
        default:
            reason = "a data block has an unknown column encoding";
            return false;
        }
    }
    // Bytes left over count as damage just as missing ones do. This must come before the fix-up
    // below: a column cut short has more entries than spans, and the loop would run past the end
    // of spans.
    if (in.failed() || in.remaining() != 0) {
        reason = "a data block is damaged";
        return false;
    }
    // Spans were added column by column and row by row. This walk has the same order, and numeric
    // columns add nothing as their raw lists are empty, so one running index matches each entry to
    // its span.
    size_t next = 0;
    for (auto& entries : output.raw)
        for (quv_raw_entry& e : entries)
            e.bytes = output.bytes.data() + spans[next++].first;
    output.record.rows = rows;
    output.transformed = false;
    output.seal();
    return true;
}

// Decodes one column at most once, with any scale that transform() left for it. It does not renew
// the record's pointers, so callers must seal() afterwards.
void Output::materialise(size_t c) {
    if (c >= pending.size() || pending[c].ready)
        return;
    Pending& p = pending[c];
    uint32_t rows = record.rows;
    std::vector<double>& to = values[c];
    to.resize(rows);
    const uint8_t* from = encoded.data() + p.at;
    switch (p.encoding) {
    case format::kLinear:
        // Start and step already carry the transform, so p.scale and p.offset play no part here.
        fillLinear(to, linear[c].second.first, linear[c].second.second);
        break;
    case format::kFloat64:
        widen<double>(from, rows, to.data(), p.scale, p.offset);
        break;
    case format::kFloat32:
        widen<float>(from, rows, to.data(), p.scale, p.offset);
        break;
    case format::kInt16:
        widen<int16_t>(from, rows, to.data(), p.scale, p.offset);
        break;
    case format::kInt32:
        widen<int32_t>(from, rows, to.data(), p.scale, p.offset);
        break;
    default:
        break;
    }
    p.ready = true;
}

void Output::materialiseAll() {
    for (size_t c = 0; c < pending.size(); ++c)
        materialise(c);
    seal();
}

double Output::valueAt(size_t c, uint32_t row) const {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (c >= pending.size() || row >= record.rows)
        return kNone;
    const Pending& p = pending[c];
    // Once decoded, the values vector is what counts, since transform() may have scaled it in
    // place. Byte entries are also marked ready but have no number to give.
    if (p.ready)
        return raw[c].empty() && row < values[c].size() ? values[c][row] : kNone;
    const uint8_t* from = encoded.data() + p.at;
    double v;
    switch (p.encoding) {
    case format::kLinear:
        // As the column would be filled.
        return linear[c].second.first + double(int32_t(row)) * linear[c].second.second;
    case format::kFloat64:
        v = storedAt<double>(from, row);
        break;
    case format::kFloat32:
        v = storedAt<float>(from, row);
        break;
    case format::kInt16:
        v = storedAt<int16_t>(from, row);
        break;
    case format::kInt32:
        v = storedAt<int32_t>(from, row);
        break;
    default:
        return kNone;
    }
    // The same arithmetic as in widen(), so a value read singly follows the same rule as one read
    // from the whole column.
    return isIdentity(p.scale, p.offset) ? v : v * p.scale + p.offset;
}

// Turns an output to engineering units once, by the cheapest way for each column: a linear one
// gets a new start and step, a decoded one is scaled in place, and one still encoded only
// remembers the scale.
void transform(const StreamData& stream, Output& output) {
    if (output.transformed)
        return;
    for (size_t c = 0; c < output.values.size() && c < stream.scale.size(); ++c) {
        double scale = stream.scale[c], offset = stream.offset[c];
        if (isIdentity(scale, offset))
            continue;
        std::vector<double>& values = output.values[c];
        Output::Pending& pending = output.pending[c];
        if (c < output.linear.size() && output.linear[c].first) {
            auto& [start, step] = output.linear[c].second;
            // The offset belongs to start alone, as step is a difference. With start 10, step 2,
            // scale 0.5 and offset 1 they become 6 and 1; row 3 then gives 9, the same as raw 16 x
            // 0.5 + 1.
            start = start * scale + offset;
            step *= scale;
            // The column was filled from the old start and step, so it is filled again.
            if (pending.ready)
                fillLinear(values, start, step);
        } else if (pending.ready) {
            scaleColumn(values.data(), values.size(), scale, offset);
        } else {
            // Applied when the column is decoded.
            pending.scale = scale;
            pending.offset = offset;
        }
    }
    // Set even if no column needed scaling; decodeBlock clears it for the next block.
    output.transformed = true;
}

} // namespace quv
