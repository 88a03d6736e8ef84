/*
 * Turns tags, channels, sample blocks and histograms into a binary container: an 8-byte header,
 * then records of a four-letter type, a 32-bit length and a payload. Each call builds its payload
 * in memory and passes it to record(), which collects bytes in pending_ and hands them to the file
 * in large pieces. Groups, tests and channels return ids that later calls refer to. The first
 * failure stays in error_ and turns later records into no-ops, so a caller can check once, at
 * finish(), which must come last to commit the file.
 */
#include "quv/quv_writer.h"

#include "format.h"
#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quv {

namespace {

class Payload {
  public:
    // Copies the value's bytes in host byte order without padding. Callers name T explicitly
    // because it fixes the width on disk.
    template <typename T> void put(T value) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &value, sizeof(T));
        bytes.insert(bytes.end(), b, b + sizeof(T));
    }
    // A 32-bit length and then the characters, with no terminator: "seq" takes 7 bytes.
    void text(const std::string& s) {
        put<uint32_t>(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void tags(const WriterTags& tags) {
        put<uint32_t>(uint32_t(tags.size()));
        for (const WriterTag& t : tags) {
            text(t.name);
            // A negative group marks an inline value. Otherwise only the group's id is written and
            // t.value is ignored.
            if (t.group < 0) {
                put<uint8_t>(format::kTagValue);
                text(t.value);
            } else {
                put<uint8_t>(format::kTagGroup);
                put<uint32_t>(uint32_t(t.group));
            }
        }
    }
    std::vector<uint8_t> bytes;
};

} // namespace

namespace {
// A threshold, not a limit: record() appends a whole record before comparing, so the buffer can
// grow past 64 KiB.
constexpr std::size_t kPendingBytes = 1 << 16;
} // namespace

Writer::Writer(std::string path) : file_(std::make_unique<tzwin32::ReplacingFile>(path)) {
    if (!file_->ok()) {
        fail("cannot create the file: " + file_->reason());
        return;
    }
    pending_.append(format::kMagic, 4);
    Payload header;
    header.put<uint16_t>(format::kVersion);
    // Fills the header up to 8 bytes, after 4 of magic and 2 of version; the first record starts
    // there.
    header.put<uint16_t>(0);
    pending_.append(header.bytes.begin(), header.bytes.end());
}

// An unfinished file is discarded; the old one stays.
Writer::~Writer() = default;

// Keeps the first reason, since later failures may only follow from it.
void Writer::fail(std::string reason) {
    if (error_.empty())
        error_ = std::move(reason);
}

// The array reference accepts only literals of four characters plus the terminator, which is why
// "END " carries a space.
void Writer::record(const char (&type)[5], const std::vector<uint8_t>& payload) {
    if (!error_.empty())
        return;
    if (payload.size() > UINT32_MAX)
        return fail("a record is larger than 4 GiB");
    // Counts the payload alone: a GRUP record with its 4-byte id has length 4 but occupies 12
    // bytes.
    uint32_t length = uint32_t(payload.size());
    pending_.append(type, 4);
    pending_.append(reinterpret_cast<const char*>(&length), 4);
    pending_.append(payload.begin(), payload.end());
    if (pending_.size() >= kPendingBytes)
        flushPending();
}

void Writer::flushPending() {
    if (error_.empty() && !file_->write(pending_))
        fail("cannot write the file: " + file_->reason());
    // Emptied after a failed write too; the writer is in error by then and takes no more records.
    pending_.clear();
}

void Writer::fileTags(const WriterTags& tags) {
    Payload p;
    p.tags(tags);
    record("FTAG", p.bytes);
}

// Stores each chunk as a DBLK of one row and one byte column, laid out as block() does it. Two
// chunks give one GRUP and two DBLK records.
int32_t Writer::group(const std::vector<std::string>& chunks) {
    uint32_t id = nextStream_++;
    // Groups and channels share one id sequence, and block() indexes this vector by id, so a group
    // needs an entry as well.
    dimensionsOf_.push_back(0);
    Payload p;
    p.put<uint32_t>(id);
    record("GRUP", p.bytes);
    for (const std::string& chunk : chunks) {
        Payload b;
        b.put<uint32_t>(id);
        b.put<uint32_t>(1);
        b.put<uint32_t>(1);
        b.put<double>(0);
        b.put<double>(0);
        b.put<uint8_t>(format::kBytes);
        b.put<uint32_t>(uint32_t(chunk.size()));
        b.bytes.insert(b.bytes.end(), chunk.begin(), chunk.end());
        record("DBLK", b.bytes);
    }
    return int32_t(id);
}

uint32_t Writer::test(const WriterTags& tags) {
    uint32_t id = nextTest_++;
    Payload p;
    p.put<uint32_t>(id);
    p.tags(tags);
    record("TEST", p.bytes);
    return id;
}

uint32_t Writer::channel(const std::string& name, int64_t testId,
                         const std::vector<WriterDimension>& dimensions, const WriterTags& tags) {
    uint32_t id = nextStream_++;
    dimensionsOf_.push_back(uint32_t(dimensions.size()));
    Payload p;
    p.put<uint32_t>(id);
    // Only the sign is checked here; whether the test exists is left to the reader.
    p.put<uint32_t>(testId < 0 ? format::kNoTest : uint32_t(testId));
    p.text(name);
    p.put<uint32_t>(uint32_t(dimensions.size()));
    for (const WriterDimension& d : dimensions) {
        p.put<double>(d.scale);
        p.put<double>(d.offset);
        p.tags(d.tags);
    }
    p.tags(tags);
    record("CHAN", p.bytes);
    return id;
}

void Writer::block(uint32_t channel, uint32_t rows, const std::vector<WriterColumn>& columns) {
    if (channel >= dimensionsOf_.size() || columns.size() != dimensionsOf_[channel] || rows == 0 ||
        rows > format::kMaxBlockRows)
        return fail("a block does not match its channel");
    Payload p;
    p.put<uint32_t>(channel);
    p.put<uint32_t>(rows);
    p.put<uint32_t>(uint32_t(columns.size()));
    // The first and last value of column 0 precede the columns. A linear column of 10 rows from 30
    // with step 1 gives 30 and 39. A byte column leaves both at 0.
    double first = 0, last = 0;
    const WriterColumn& c0 = columns[0];
    if (c0.encoding == WriterColumn::Linear) {
        first = c0.start;
        last = c0.start + double(rows - 1) * c0.step;
    } else if (c0.encoding != WriterColumn::Bytes && c0.numbers.size() == rows) {
        first = c0.numbers.front();
        last = c0.numbers.back();
    }
    p.put<double>(first);
    p.put<double>(last);
    // Columns of a start and a step take 17 bytes whatever their rows.
    size_t stored = size_t(std::count_if(columns.begin(), columns.end(), [](const WriterColumn& c) {
        return c.encoding != WriterColumn::Linear;
    }));
    // Eight bytes is the widest number, so this covers numeric columns; byte columns may still
    // make the vector grow.
    p.bytes.reserve(p.bytes.size() + size_t(rows) * 8 * stored);
    for (const WriterColumn& c : columns) {
        p.put<uint8_t>(c.encoding);
        switch (c.encoding) {
        case WriterColumn::Linear:
            p.put<double>(c.start);
            p.put<double>(c.step);
            break;
        case WriterColumn::Bytes:
            if (c.entries.size() != rows)
                return fail("a column has the wrong number of rows");
            // All lengths come before all contents: "ab" and "c" are stored as 2, 1, "abc".
            for (const std::string& e : c.entries)
                p.put<uint32_t>(uint32_t(e.size()));
            for (const std::string& e : c.entries)
                p.bytes.insert(p.bytes.end(), e.begin(), e.end());
            break;
        default:
            if (c.numbers.size() != rows)
                return fail("a column has the wrong number of rows");
            for (double v : c.numbers) {
                switch (c.encoding) {
                case WriterColumn::Float64:
                    p.put<double>(v);
                    break;
                case WriterColumn::Float32:
                    p.put<float>(float(v));
                    break;
                case WriterColumn::Int16:
                    // Written as a negated range so that NaN, which fails both comparisons, is
                    // rejected too.
                    if (!(v >= -32768 && v <= 32767))
                        return fail("a value does not fit a 16-bit column");
                    // Rounds halves away from zero, so 2.5 becomes 3. The range check above keeps
                    // the rounded value within 16 bits.
                    p.put<int16_t>(int16_t(std::lround(v)));
                    break;
                default:
                    if (!(v >= -2147483648.0 && v <= 2147483647.0))
                        return fail("a value does not fit a 32-bit column");
                    p.put<int32_t>(int32_t(std::llround(v)));
                    break;
                }
            }
        }
    }
    record("DBLK", p.bytes);
}

void Writer::histogram(uint32_t channel, const std::vector<WriterAxis>& axes,
                       const std::vector<double>& values) {
    Payload p;
    p.put<uint32_t>(channel);
    p.put<uint32_t>(uint32_t(axes.size()));
    // The product of the bin counts: axes of 3 and 4 bins require 12 values, and no axes require
    // none.
    size_t total = axes.empty() ? 0 : 1;
    for (const WriterAxis& a : axes) {
        if (a.lower.size() != a.upper.size())
            return fail("a histogram axis has unequal bounds");
        p.put<uint32_t>(uint32_t(a.lower.size()));
        for (double v : a.lower)
            p.put<double>(v);
        for (double v : a.upper)
            p.put<double>(v);
        total *= a.lower.size();
    }
    if (values.size() != total)
        return fail("a histogram has the wrong number of values");
    for (double v : values)
        p.put<double>(v);
    record("HIST", p.bytes);
}

bool Writer::finish(std::string* error) {
    record("END ", {});
    flushPending();
    if (error_.empty() && !file_->commit())
        fail("cannot write the file: " + file_->reason());
    file_->discard();
    // Also assigned on success, when it clears whatever the caller's string held.
    if (error)
        *error = error_;
    return error_.empty();
}

} // namespace quv
