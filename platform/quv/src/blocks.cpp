// Decoding data blocks into outputs, and the transform to engineering units.
#include "byte_reader.h"
#include "format.h"
#include "model.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quv {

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

template <typename T> void widen(ByteReader& in, uint32_t rows, std::vector<double>& out) {
    const uint8_t* p = in.bytes(size_t(rows) * sizeof(T));
    if (!p)
        return;
    out.resize(rows);
    if constexpr (std::is_same_v<T, float>)
        widenFloats(p, rows, out.data());
    else if constexpr (std::is_same_v<T, int16_t>)
        widenShorts(p, rows, out.data());
    else
        widenTo<T>(p, rows, out.data());
}

// Blocks hold at most kMaxBlockRows rows, so a row number fits 32 bits.
QUV_VECTOR_CLONES void fillLinear(double* __restrict to, int32_t n, double start, double step) {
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

bool decodeBlock(const FileData& file, const BlockEntry& block, std::vector<uint8_t>& scratch,
                 Output& output, std::string& reason) {
    scratch.resize(block.length);
    if (block.length > 0 && !file.readAt(block.offset, scratch.data(), block.length)) {
        reason = "a data block cannot be read";
        return false;
    }
    const uint8_t* data = scratch.data();
    ByteReader in(data, block.length);
    uint32_t rows = block.rows;
    output.values.resize(block.columns);
    output.raw.resize(block.columns);
    output.linear.assign(block.columns, {false, {0.0, 0.0}});
    output.bytes.clear();
    // Entries point into bytes, so their offsets are fixed up once it is full.
    std::vector<std::pair<size_t, size_t>> spans;
    for (uint32_t c = 0; c < block.columns && !in.failed(); ++c) {
        std::vector<double>& values = output.values[c];
        output.raw[c].clear();
        uint8_t encoding = in.u8();
        switch (encoding) {
        case format::kLinear: {
            double start = in.f64(), step = in.f64();
            output.linear[c] = {true, {start, step}};
            values.resize(rows);
            fillLinear(values, start, step);
            break;
        }
        case format::kFloat64:
            widen<double>(in, rows, values);
            break;
        case format::kFloat32:
            widen<float>(in, rows, values);
            break;
        case format::kInt16:
            widen<int16_t>(in, rows, values);
            break;
        case format::kInt32:
            widen<int32_t>(in, rows, values);
            break;
        case format::kBytes: {
            values.clear();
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
    if (in.failed() || in.remaining() != 0) {
        reason = "a data block is damaged";
        return false;
    }
    size_t next = 0;
    for (auto& entries : output.raw)
        for (quv_raw_entry& e : entries)
            e.bytes = output.bytes.data() + spans[next++].first;
    output.record.rows = rows;
    output.transformed = false;
    output.seal();
    return true;
}

void transform(const StreamData& stream, Output& output) {
    if (output.transformed)
        return;
    for (size_t c = 0; c < output.values.size() && c < stream.scale.size(); ++c) {
        double scale = stream.scale[c], offset = stream.offset[c];
        if (scale == 1.0 && offset == 0.0)
            continue;
        std::vector<double>& values = output.values[c];
        if (c < output.linear.size() && output.linear[c].first) {
            auto& [start, step] = output.linear[c].second;
            start = start * scale + offset;
            step *= scale;
            fillLinear(values, start, step);
        } else {
            scaleColumn(values.data(), values.size(), scale, offset);
        }
    }
    output.transformed = true;
}

} // namespace quv
