// Moving through a channel's data: the burst list, positioning at a point and
// reading the next values block by block.
#include "quv_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quvreader {

namespace {

// The first burst whose last element is not below value (none: end).
template <typename Last>
std::vector<QuvBurst>::const_iterator burstOf(const std::vector<QuvBurst>& bursts, double value,
                                              Last last) {
    return std::partition_point(bursts.begin(), bursts.end(),
                                [&](const QuvBurst& b) { return last(b) < value; });
}

double pointOfRawIndex(const QuvChannelReader& c, double x) {
    auto b = burstOf(c.bursts, x, [](const QuvBurst& b) { return b.firstRawIndex + b.points - 1; });
    return b == c.bursts.end() ? 0 : x - b->firstRawIndex + b->firstPoint;
}

// Takes output as the block in hand: its first point and its rows, in
// engineering units from now on. Only the first raw index and the values
// column are read, so the other columns of the block stay undecoded.
bool takeBlock(QuvChannelReader& c, quv_handle output) {
    uint32_t rows = output ? quv_output_get_rows(output) : 0;
    double x0 = rows ? quv_output_get_value(output, 0, 0) : 0;
    double start = c.burst ? pointOfRawIndex(c, x0) : std::trunc(x0);
    // A block that starts at no point a channel can have (beyond 2^53, or not
    // a number) is as unreadable as a damaged one.
    if (rows == 0 || !(std::fabs(start) < 0x1p53)) {
        c.dropOutput();
        c.block = -1;
        c.blockStart = 0;
        c.blockRows = 0;
        return false;
    }
    c.output = output;
    c.record = nullptr;
    // The spigot moved past the block it just gave.
    c.block = quv_spigot_tell(c.spigot.get()) - 1;
    c.blockStart = int64_t(start);
    quv_spigot_transform_output(c.spigot.get(), output);
    c.blockRows = rows;
    c.reseek = false;
    return true;
}

// Doubles to floats; also built for AVX2, picked when the library is loaded.
__attribute__((target_clones("avx2", "default"))) void
narrow(float* __restrict out, const double* __restrict from, int64_t n) {
    for (int64_t k = 0; k < n; ++k)
        out[k] = float(from[k]);
}

template <typename T> void fill(void* buffer, int32_t at, int64_t n, T value) {
    std::fill_n(static_cast<T*>(buffer) + at, n, value);
}

// Whether every raw index of the channel is below x: the point follows the
// last block (or the channel has none). Not found by a search also when a
// block cannot be read, so the last block itself is looked at. Fetching it
// replaces the spigot's output: the block in hand is fetched again when read.
bool afterLastBlock(QuvChannelReader& c, double x) {
    quv_handle spigot = c.spigot.get();
    int64_t blocks = quv_spigot_seek(spigot, -1);
    if (blocks == 0)
        return true;
    if (c.hasOutput())
        c.leave();
    quv_spigot_seek(spigot, blocks - 1);
    quv_handle last = quv_spigot_get(spigot);
    uint32_t rows = last ? quv_output_get_rows(last) : 0;
    return rows > 0 && quv_output_get_value(last, 0, rows - 1) < x;
}

// The burst list built block by block: a burst starts where dimension 2 falls.
class BurstScan {
  public:
    explicit BurstScan(QuvChannelReader& c) : c_(c) {}

    void row(double rawIndex, double base, double relative) {
        bool starts = first_;
        if (relative < previous_) {
            current_.points = rows_;
            c_.bursts.push_back(current_);
            starts = true;
        }
        if (starts) {
            current_ = QuvBurst{rawIndex, double(points_), 0, -relative, base};
            rows_ = 0;
            first_ = false;
        }
        rows_ += 1;
        ++points_;
        previous_ = relative;
    }
    // n rows more of the burst in hand, dimension 2 ending at last.
    void continueBurst(uint32_t n, double last) {
        rows_ += n;
        points_ += n;
        if (n > 0)
            previous_ = last;
    }
    int64_t points() const { return points_; }
    void finish() {
        if (rows_ != 0) {
            current_.points = rows_;
            c_.bursts.push_back(current_);
        }
        c_.points = uint32_t(points_);
    }

  private:
    QuvChannelReader& c_;
    double previous_ = -1e30;
    double rows_ = 0;
    int64_t points_ = 0;
    bool first_ = true;
    QuvBurst current_;
};

bool numericColumn(quv_handle output, int32_t column) {
    return quv_output_get_linear(output, column, nullptr, nullptr) ||
           quv_output_get_column(output, column) != nullptr;
}

} // namespace

void buildBursts(QuvChannelReader& c) {
    if (c.burstsBuilt || !c.burst)
        return;
    quv_handle spigot = c.spigot.get();
    int64_t remembered = quv_spigot_tell(spigot);
    quv_spigot_seek(spigot, -1);
    quv_spigot_seek(spigot, 0);
    // A few bytes of a column stored as a start and a step can describe
    // millions of rows, so such columns are taken whole, not row by row. A
    // stored burst takes bytes of the file, so a list longer than the file
    // has bytes (a falling step column) is cut there, and the points stop
    // where a point number no longer fits the kernel's count.
    const size_t maxBursts = size_t(std::max<int64_t>(c.file ? c.file->bytes : 0, 1));
    constexpr int64_t kMaxPoints = std::numeric_limits<int32_t>::max();
    BurstScan scan(c);
    while (quv_handle output = quv_spigot_get(spigot)) {
        uint32_t rows = quv_output_get_rows(output);
        if (rows == 0)
            continue;
        if (scan.points() + int64_t(rows) > kMaxPoints)
            break;
        // Transformed on a copy, so that the spigot's own output stays raw.
        QuvRef copy = QuvRef::own(quv_copy(output));
        quv_spigot_transform_output(spigot, copy.get());
        quv_handle r = copy.get();
        double start = 0, step = 0;
        if (quv_output_get_linear(r, 2, &start, &step)) {
            if (!numericColumn(output, 0))
                continue;
            if (!(step < 0)) {
                // Dimension 2 never falls inside the block: one look at its first row.
                scan.row(quv_output_get_value(output, 0, 0), quv_output_get_value(r, 0, 0),
                         quv_output_get_value(r, 2, 0));
                scan.continueBurst(rows - 1, quv_output_get_value(r, 2, rows - 1));
                continue;
            }
            if (c.bursts.size() + rows > maxBursts)
                break;
            for (uint32_t row = 0; row < rows; ++row)
                scan.row(quv_output_get_value(output, 0, row), quv_output_get_value(r, 0, row),
                         quv_output_get_value(r, 2, row));
            continue;
        }
        // Dimension 2 is stored, so the rows are bounded by the file.
        const double* relative = quv_output_get_column(r, 2);
        const double* rawIndex = relative ? quv_output_get_column(output, 0) : nullptr;
        const double* base = rawIndex ? quv_output_get_column(r, 0) : nullptr;
        if (!base)
            continue;
        for (uint32_t row = 0; row < rows; ++row)
            scan.row(rawIndex[row], base[row], relative[row]);
    }
    scan.finish();
    quv_spigot_seek(spigot, remembered);
    // The spigot's output is gone; the block in hand must be fetched again.
    if (c.hasOutput())
        c.leave();
    c.burstsBuilt = true;
}

bool position(QuvChannelReader& c, uint32_t p) {
    if (c.burst)
        buildBursts(c);
    if (p >= c.points || !c.spigot)
        return false;
    if (c.blockStart <= int64_t(p) && int64_t(p) < c.blockStart + c.blockRows) {
        c.position = p;
        return true;
    }
    // Reading on from the end of the block in hand, as a caller reading the
    // channel in order does: the next block is the one, without a search.
    quv_handle spigot = c.spigot.get();
    if (!c.burst && c.hasOutput() && !c.reseek && int64_t(p) >= c.blockStart + c.blockRows &&
        quv_spigot_tell(spigot) == c.block + 1) {
        int64_t held = c.block;
        // A point before the next block's start lies in the gap after the
        // block in hand: Read fills it with NaN up to that block.
        if (takeBlock(c, quv_spigot_get(spigot)) && int64_t(p) < c.blockStart + c.blockRows) {
            c.position = p;
            return true;
        }
        // Not there: the block in hand stays as it was unless the search
        // below finds the point.
        quv_spigot_seek(spigot, held);
        takeBlock(c, quv_spigot_get(spigot));
    }
    double x = p;
    if (c.burst) {
        auto b =
            burstOf(c.bursts, x, [](const QuvBurst& b) { return b.firstPoint + b.points - 1; });
        if (b == c.bursts.end())
            return false;
        x = x - b->firstPoint + b->firstRawIndex;
    }
    int64_t block = 0, row = 0;
    if (!quv_binary_search(c.spigot.get(), 0, x, &block, &row)) {
        if (c.burst)
            return false;
        // A point no block holds is still valid to position at, since Read
        // answers it as when reading through: NaN up to the block after a
        // gap, nothing after the last block. So reading in pieces gives what
        // one whole read gives.
        if (quv_lower_bound(c.spigot.get(), 0, x, &block, &row)) {
            // A miss inside a block means raw indices off the points: refused.
            if (row != 0)
                return false;
        } else if (afterLastBlock(c, x)) {
            // Read finds no next block, as at the end of a read through.
            quv_spigot_seek(c.spigot.get(), -1);
            c.dropOutput();
            c.block = -1;
            c.blockStart = 0;
            c.blockRows = 0;
            c.reseek = false;
            c.position = p;
            return true;
        } else {
            return false;
        }
    }
    quv_spigot_seek(c.spigot.get(), block);
    if (!takeBlock(c, quv_spigot_get(c.spigot.get())))
        return false;
    c.position = p;
    return true;
}

int32_t read(QuvChannelReader& c, int32_t count, int width, void* buffer) {
    if (c.burst)
        buildBursts(c);
    if (c.rainflow) {
        int64_t n = std::min<int64_t>(count, int64_t(c.residue.size()) - c.residueIndex);
        n = std::max<int64_t>(n, 0);
        for (int64_t i = 0; i < n; ++i) {
            double v = c.residue[size_t(c.residueIndex + i)];
            if (width == 4)
                static_cast<float*>(buffer)[i] = float(v);
            else
                static_cast<double*>(buffer)[i] = v;
        }
        c.residueIndex += uint32_t(n);
        return int32_t(n);
    }
    if (c.histogramKind || c.message || !c.spigot)
        return -1;
    if (c.reseek && c.hasOutput()) {
        quv_spigot_seek(c.spigot.get(), c.block);
        takeBlock(c, quv_spigot_get(c.spigot.get()));
    }
    int64_t left = std::min<int64_t>(count, int64_t(c.points) - int64_t(c.position));
    int32_t result = 0;
    while (left > 0) {
        // The next block may also lie wholly behind the point (its first raw
        // index overlaps the block before): blocks are taken until one reaches it.
        bool ended = false;
        while (int64_t(c.position) >= c.blockStart &&
               int64_t(c.position) - c.blockStart >= c.blockRows) {
            if (!takeBlock(c, quv_spigot_get(c.spigot.get()))) {
                ended = true;
                break;
            }
        }
        if (ended)
            break;
        int64_t n;
        if (int64_t(c.position) < c.blockStart) {
            // Points missing between blocks read as NaN.
            n = std::min<int64_t>(c.blockStart - c.position, left);
            if (width == 4)
                fill(buffer, result, n, std::numeric_limits<float>::quiet_NaN());
            else
                fill(buffer, result, n, std::numeric_limits<double>::quiet_NaN());
        } else {
            int64_t i = int64_t(c.position) - c.blockStart;
            n = std::min<int64_t>(c.blockRows - i, left);
            double start = 0, step = 0;
            if (quv_output_get_linear(c.output, 1, &start, &step)) {
                // Only the rows asked for, not a block of millions decoded.
                for (int64_t k = 0; k < n; ++k) {
                    double v = quv_output_get_value(c.output, 1, uint32_t(i + k));
                    if (width == 4)
                        static_cast<float*>(buffer)[result + k] = float(v);
                    else
                        static_cast<double*>(buffer)[result + k] = v;
                }
            } else if (const double* values = quv_output_get_column(c.output, 1)) {
                if (width == 4)
                    narrow(static_cast<float*>(buffer) + result, values + i, n);
                else
                    std::memcpy(static_cast<double*>(buffer) + result, values + i, size_t(n) * 8);
            } else {
                break;
            }
        }
        c.position += uint32_t(n);
        result += int32_t(n);
        left -= n;
    }
    return result;
}

} // namespace quvreader
