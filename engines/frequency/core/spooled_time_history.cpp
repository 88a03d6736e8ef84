/*
 * Keeps a long record of float samples in a scratch file while holding a single block of it in
 * memory. The nested writer's WriteData and Put both end in PutValues, which gathers points in the
 * block and marks the changed stretch dirty; Flush writes that stretch out, and View and Get bring
 * points back through Load, which flushes first. The first failed file operation is latched in
 * error_, after which puts, flushes and reads are refused.
 */
#include "spooled_time_history.h"
#include "tzwin32/entries.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace morvath {

namespace {

constexpr std::size_t kPointBytes = sizeof(float);

off_t Offset(std::size_t point) {
    return static_cast<off_t>(point * kPointBytes);
}

} // namespace

// The helper reports failure as a negative errno value; this turns it into the -1 and errno form
// of system calls.
int NewScratchFile(int folder) {
    const int file = tzwin32::makeUnnamedFileAt(folder, 0600);
    if (file < 0) {
        errno = -file;
        return -1;
    }
    return file;
}

// A block of 0 points is raised to 1, because PutValues and Get step by blockPoints_ and would
// never advance.
SpooledTimeHistory::SpooledTimeHistory(int file, std::size_t blockPoints)
    : writer_(*this), file_(file), blockPoints_(std::max<std::size_t>(blockPoints, 1)) {}

SpooledTimeHistory::~SpooledTimeHistory() {
    if (file_ >= 0)
        ::close(file_);
}

bool SpooledTimeHistory::Allocate() {
    if (block_)
        return true;
    // Whole huge pages where the system gives them: a first touch per 2 MiB
    // instead of per 4 KiB, and nothing written before the values.
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 1000 points are
    // 4000 bytes and take one 2 MiB page, the default block takes two.
    const std::size_t bytes = (blockPoints_ * kPointBytes + kHugePage - 1) / kHugePage * kHugePage;
    block_.reset(static_cast<float*>(std::aligned_alloc(kHugePage, bytes)));
    if (!block_) {
        errno = ENOMEM;
        return Failed(true);
    }
    ::madvise(block_.get(), bytes, MADV_HUGEPAGE);
    return true;
}

// Always returns false, so callers can return its result directly. Only the first failure is kept,
// and an errno of 0 becomes EIO so that error_ cannot stay 0 after one.
bool SpooledTimeHistory::Failed(bool write) {
    if (error_ == 0) {
        error_ = errno != 0 ? errno : EIO;
        errorWasWrite_ = write;
    }
    return false;
}

// pwrite may take fewer bytes than asked, so the loop goes on from done until the whole run is
// out.
bool SpooledTimeHistory::Write(const float* values, std::size_t at, std::size_t count) {
    const char* bytes = reinterpret_cast<const char*>(values);
    const std::size_t total = count * kPointBytes;
    for (std::size_t done = 0; done < total;) {
        const ssize_t n = ::pwrite(file_, bytes + done, total - done, Offset(at) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing has met a full disk.
            if (n == 0)
                errno = ENOSPC;
            return Failed(true);
        }
        done += std::size_t(n);
    }
    return true;
}

bool SpooledTimeHistory::Flush() {
    if (error_ != 0)
        return false;
    if (dirtyFrom_ >= dirtyTo_)
        return true;
    // The dirty range counts points of the history, so blockStart_ is taken off to index the
    // block: with the block at 1000 and [1200, 1500) dirty, 300 values from index 200 go to byte
    // 4800.
    if (!Write(block_.get() + (dirtyFrom_ - blockStart_), dirtyFrom_, dirtyTo_ - dirtyFrom_))
        return false;
    dirtyFrom_ = dirtyTo_ = 0;
    return true;
}

template <typename Value>
bool SpooledTimeHistory::PutValues(std::size_t at, const Value* values, std::size_t count) {
    if (error_ != 0)
        return false;
    if (count == 0)
        return true;
    // Each piece fits a block, so the recursion goes one level deep. Pieces stored before a
    // failure stay.
    if (count > blockPoints_) {
        // Longer than a block: a block at a time.
        for (std::size_t done = 0; done < count; done += blockPoints_)
            if (!PutValues(at + done, values + done, std::min(blockPoints_, count - done)))
                return false;
        return true;
    }
    const std::size_t end = at + count;
    const std::size_t blockEnd = blockStart_ + blockCount_;
    const bool inside = blockCount_ > 0 && at >= blockStart_ && end <= blockEnd;
    // Only a put starting exactly at the block's end can extend it, so the block never has a hole.
    // With blockStart_ 100, blockCount_ 3 and blockPoints_ 8, 5 values at 103 end at 108 and fit;
    // 6 would flush and start a new block at 103.
    const bool appended = blockCount_ > 0 && at == blockEnd && end - blockStart_ <= blockPoints_;
    if (!inside && !appended) {
        if (!Flush())
            return false;
        blockStart_ = at;
        blockCount_ = 0;
    }
    if (end - blockStart_ > blockCount_)
        blockCount_ = end - blockStart_;
    if (!Allocate())
        return false;
    // Stored as the data file stores them, converted on the way in.
    std::transform(values, values + count, block_.get() + (at - blockStart_),
                   [](Value v) { return static_cast<float>(v); });
    // One range covers all changes: [100, 110) dirty and a put to [130, 140) give [100, 140). The
    // points between are valid in the block, so writing them again does no harm.
    if (dirtyFrom_ >= dirtyTo_) {
        dirtyFrom_ = at;
        dirtyTo_ = end;
    } else {
        dirtyFrom_ = std::min(dirtyFrom_, at);
        dirtyTo_ = std::max(dirtyTo_, end);
    }
    points_ = std::max(points_, end);
    return true;
}

bool SpooledTimeHistory::Put(std::size_t at, const float* values, std::size_t count) {
    return PutValues(at, values, count);
}

bool SpooledTimeHistory::Put(std::size_t at, const double* values, std::size_t count) {
    return PutValues(at, values, count);
}

// count must not exceed blockPoints_. The flush comes first because the read overwrites the block
// and pread would miss points not yet in the file.
bool SpooledTimeHistory::Load(std::size_t start, std::size_t count) {
    if (!Flush())
        return false;
    // The block counts as empty until the read is complete, so a failed read leaves no half-filled
    // points that pass for valid.
    blockCount_ = 0;
    if (!Allocate())
        return false;
    char* bytes = reinterpret_cast<char*>(block_.get());
    const std::size_t total = count * kPointBytes;
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::pread(file_, bytes + done, total - done, Offset(start) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failed(false);
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    // Past the file's end lie points the file never took: they read as the
    // zeros a file's gap reads as.
    std::fill(bytes + done, bytes + total, char(0));
    blockStart_ = start;
    blockCount_ = count;
    return true;
}

const float* SpooledTimeHistory::View(std::size_t at, std::size_t count) {
    if (error_ != 0 || at > points_ || count > points_ - at || count > blockPoints_)
        return nullptr;
    const std::size_t end = at + count;
    const bool inside = blockCount_ > 0 && at >= blockStart_ && end <= blockStart_ + blockCount_;
    if (!inside) {
        // Walking backwards, the block that ends where this read ends holds
        // the reads to come; else the one that starts here.
        const bool backwards = blockCount_ > 0 && at < blockStart_;
        // With blocks of 1000 and the block at 5000, a read of 200 points at 4800 ends at 5000 and
        // loads [4000, 5000), so the next four such reads backwards need no file access. Near the
        // front the start stops at 0.
        const std::size_t start =
            backwards ? (end > blockPoints_ ? end - blockPoints_ : 0) : at;
        if (!Load(start, std::min(blockPoints_, points_ - start)))
            return nullptr;
    }
    return block_.get() + (at - blockStart_);
}

// Copies piece by piece, since View gives at most a block. A failure can leave values partly
// filled: with 2500 points and blocks of 1000, asking for 3000 copies 2000 first.
bool SpooledTimeHistory::Get(std::size_t at, float* values, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(blockPoints_, count - done);
        const float* viewed = View(at + done, n);
        if (!viewed)
            return false;
        std::copy_n(viewed, n, values + done);
        done += n;
    }
    // Needed for a count of 0, where the loop never runs and has checked neither range nor error.
    return error_ == 0 && at <= points_ && count <= points_ - at;
}

void SpooledTimeHistory::Release(std::size_t end) {
    // released_ marks how far the file is already punched, so a call frees just the stretch after
    // it. A refused punch leaves the mark, and a later call tries that stretch again.
    end = std::min(end, points_);
    // Nothing is lost where the system cannot: the file goes whole at the end.
    if (end > released_ &&
        ::fallocate(file_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, Offset(released_),
                    Offset(end - released_)) == 0)
        released_ = end;
}

// The flush must precede the cut: dirty points written afterwards could lengthen the file again.
bool SpooledTimeHistory::Resize(std::size_t points) {
    if (!Flush())
        return false;
    if (::ftruncate(file_, Offset(points)) != 0)
        return Failed(true);
    points_ = points;
    released_ = std::min(released_, points);
    // A block of [1000, 1500) keeps 200 points when the record is cut to 1200, and none when it is
    // cut to 800.
    if (blockStart_ + blockCount_ > points)
        blockCount_ = points > blockStart_ ? points - blockStart_ : 0;
    // ReadFloats computes points_ - readAt_ unsigned, so a cursor left beyond the new end would
    // wrap to a huge count.
    writeAt_ = std::min(writeAt_, points_);
    readAt_ = std::min(readAt_, points_);
    return true;
}

bool SpooledTimeHistory::GetUserMin(double& value) const {
    if (hasUserRange_)
        value = userMin_;
    return hasUserRange_;
}

bool SpooledTimeHistory::GetUserMax(double& value) const {
    if (hasUserRange_)
        value = userMax_;
    return hasUserRange_;
}

double SpooledTimeHistory::GetBurstStartTime(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].start : 0.0;
}

int32_t SpooledTimeHistory::GetBurstPreTriggerLength(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].preTrigger : 0;
}

int32_t SpooledTimeHistory::BurstPoints(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].points : -1;
}

bool SpooledTimeHistory::SeekData(uint32_t point) {
    if (point > points_)
        return false;
    readAt_ = point;
    return true;
}

// The end of the record and a failed read both give 0; Error() tells them apart.
int32_t SpooledTimeHistory::ReadFloats(uint32_t n, float* buffer) {
    const std::size_t count = std::min<std::size_t>(n, points_ - readAt_);
    if (count == 0 || !Get(readAt_, buffer, count))
        return 0;
    readAt_ += count;
    return static_cast<int32_t>(count);
}

bool SpooledTimeHistory::HistoryWriter::CreateChannel(const std::string&, bool complex) {
    if (complex)
        return false;
    SpooledTimeHistory& h = history_;
    // Old dirty points are dropped unwritten, since the channel they belong to is being discarded.
    // An earlier error_ is not cleared and makes the call fail.
    h.blockCount_ = h.dirtyFrom_ = h.dirtyTo_ = 0;
    // A fresh file has nothing to drop.
    if (h.error_ == 0 && h.points_ > 0 && ::ftruncate(h.file_, 0) != 0)
        return h.Failed(true);
    h.points_ = h.writeAt_ = h.readAt_ = h.released_ = 0;
    h.sampleRate_ = h.baseTime_ = 0.0;
    h.xLabel_.clear();
    h.xUnits_.clear();
    h.hasUserRange_ = false;
    h.bursts_.clear();
    h.SetName("");
    h.SetLabel("");
    h.SetUnits("");
    return h.error_ == 0;
}

bool SpooledTimeHistory::HistoryWriter::SetChanName(const std::string& name) {
    history_.SetName(name);
    return true;
}

bool SpooledTimeHistory::HistoryWriter::SetXScale(double start, double step) {
    // As the output writer records it: a step of 0 is taken as 1.
    history_.baseTime_ = start;
    history_.sampleRate_ = 1.0 / (step == 0.0 ? 1.0 : step);
    return true;
}

bool SpooledTimeHistory::HistoryWriter::SetXAxisText(const std::string& label,
                                                     const std::string& units) {
    history_.xLabel_ = label;
    history_.xUnits_ = units;
    return true;
}

bool SpooledTimeHistory::HistoryWriter::SetYAxisText(const std::string& label,
                                                     const std::string& units) {
    history_.SetLabel(label);
    history_.SetUnits(units);
    return true;
}

// The reservation may lengthen the file but leaves points_ alone, so reserved points do not count
// as written.
bool SpooledTimeHistory::HistoryWriter::WriteHeader(int32_t points) {
    if (points < 0 || history_.error_ != 0)
        return false;
    // A file system that cannot reserve room says so at the writes instead.
    if (points > 0 && ::fallocate(history_.file_, 0, 0, Offset(std::size_t(points))) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return history_.Failed(true);
    return true;
}

bool SpooledTimeHistory::HistoryWriter::WriteData(const std::vector<double>& values) {
    if (values.empty())
        return false;
    SpooledTimeHistory& h = history_;
    // GetNumPoints returns an int32_t, so the record is held within INT32_MAX points before
    // anything is stored.
    if (h.writeAt_ + values.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    // Stored as the data file stores them: the backward pass reads floats.
    if (!h.Put(h.writeAt_, values.data(), values.size()))
        return false;
    h.writeAt_ += values.size();
    return true;
}

bool SpooledTimeHistory::HistoryWriter::WriteUserRange(double userMin, double userMax) {
    history_.hasUserRange_ = true;
    history_.userMin_ = userMin;
    history_.userMax_ = userMax;
    return true;
}

int32_t SpooledTimeHistory::HistoryWriter::AddOutputBurst(double baseTime, int32_t points,
                                                          int32_t preTrigger) {
    history_.bursts_.push_back({baseTime, points, preTrigger});
    return 1;
}

// Positions past the written points are refused, so WriteData overwrites or appends but leaves no
// gap.
bool SpooledTimeHistory::HistoryWriter::SeekOutput(int32_t point) {
    if (point < 0 || static_cast<std::size_t>(point) > history_.points_)
        return false;
    history_.writeAt_ = static_cast<std::size_t>(point);
    return true;
}

// The sign is tested before the cast, which would turn -1 into an enormous size.
bool SpooledTimeHistory::HistoryWriter::SetWrittenPoints(int32_t points) {
    return points >= 0 && history_.Resize(static_cast<std::size_t>(points));
}

} // namespace morvath
