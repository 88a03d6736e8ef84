#include "staged_values.h"
#include "tzwin32/entries.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace framework {

// One unnamed file in a folder, holding the blocks of every channel staged
// there by this translator.
class ScratchFile {
  public:
    explicit ScratchFile(int descriptor) : descriptor_(descriptor) {}
    ~ScratchFile() { ::close(descriptor_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    int descriptor() const { return descriptor_; }

    // A new block of `bytes` at the end of the file, reading as zeros; -1
    // (errno set) when the disk refuses it, or when the file is no longer
    // as long as it was made: a disk that lost values already written must
    // not hide that under a block that reads as zeros where they were.
    int64_t reserve(int64_t bytes) {
        std::lock_guard<std::mutex> hold(mutex_);
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0)
            return -1;
        if (status.st_size != end_) {
            errno = EIO;
            return -1;
        }
        if (::ftruncate(descriptor_, off_t(end_ + bytes)) != 0)
            return -1;
        const int64_t at = end_;
        end_ += bytes;
        return at;
    }

    // The disk space of a block no channel holds any more (where the file
    // system frees a range; the file keeps its length).
    void giveBack(int64_t at, int64_t bytes) {
        (void)::fallocate(descriptor_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(at),
                          off_t(bytes));
    }

  private:
    std::mutex mutex_;
    int64_t end_ = 0;
    int descriptor_;
};

namespace {

// Blocks grow from 4 KiB to 512 KiB: a channel of a few points takes little
// room, a long one few blocks.
constexpr int64_t kFirstBlock = 512; // points
constexpr int kDoublings = 7;
constexpr int64_t kLargestBlock = kFirstBlock << kDoublings;
constexpr int64_t kGrowingPoints = kFirstBlock * ((int64_t(1) << kDoublings) - 1);

size_t blockOf(int64_t point) {
    if (point >= kGrowingPoints)
        return size_t(kDoublings + (point - kGrowingPoints) / kLargestBlock);
    size_t block = 0;
    while (kFirstBlock * ((int64_t(2) << block) - 1) <= point)
        ++block;
    return block;
}

int64_t blockStart(size_t block) {
    if (block >= size_t(kDoublings))
        return kGrowingPoints + int64_t(block - kDoublings) * kLargestBlock;
    return kFirstBlock * ((int64_t(1) << block) - 1);
}

int64_t blockPoints(size_t block) {
    return block >= size_t(kDoublings) ? kLargestBlock : kFirstBlock << block;
}

std::shared_ptr<ScratchFile> makeScratchFile(const std::string& where) {
    const int descriptor = tzwin32::makeUnnamedFile(where, 0600);
    return descriptor < 0 ? nullptr : std::make_shared<ScratchFile>(descriptor);
}

// The scratch file of a folder, made at its first channel.
std::shared_ptr<ScratchFile> scratchFileIn(const std::string& where) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<ScratchFile>> files;
    std::lock_guard<std::mutex> hold(mutex);
    for (auto it = files.begin(); it != files.end();)
        it = it->second.expired() ? files.erase(it) : std::next(it);
    if (auto known = files[where].lock())
        return known;
    auto made = makeScratchFile(where);
    if (made)
        files[where] = made;
    return made;
}

// Moves `total` bytes between the file at `at` and `bytes` with `move`
// (pread or pwrite); false when the file gave or took fewer, errno then
// telling why (ENOSPC or EIO for nothing moved).
template <typename Bytes, typename Move>
bool moveAll(int descriptor, Bytes bytes, int64_t total, int64_t at, Move move, int none) {
    for (int64_t done = 0; done < total;) {
        ssize_t n = move(descriptor, bytes + done, size_t(total - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = none;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

StagedValues::StagedValues(StagedValues&& other) noexcept
    : blocks_(std::move(other.blocks_)), file_(std::move(other.file_)), points_(other.points_),
      largest_(other.largest_), least_(other.least_), greatest_(other.greatest_) {}

StagedValues& StagedValues::operator=(StagedValues&& other) noexcept {
    if (this != &other) {
        release();
        blocks_ = std::move(other.blocks_);
        file_ = std::move(other.file_);
        points_ = other.points_;
        largest_ = other.largest_;
        least_ = other.least_;
        greatest_ = other.greatest_;
    }
    return *this;
}

StagedValues::~StagedValues() {
    release();
}

void StagedValues::release() {
    if (file_)
        for (size_t b = 0; b < blocks_.size(); ++b)
            if (blocks_[b] >= 0)
                file_->giveBack(blocks_[b], blockPoints(b) * int64_t(sizeof(double)));
    blocks_.clear();
    file_.reset();
}

bool StagedValues::open(const std::string& folder) {
    release();
    file_ = scratchFileIn(folder.empty() ? "." : folder);
    points_ = 0;
    largest_ = 0;
    least_ = 1;
    greatest_ = 0;
    return file_ != nullptr;
}

bool StagedValues::write(int64_t point, const double* values, int64_t count) {
    if (!file_ || point < 0 || count < 0)
        return false;
    for (int64_t done = 0; done < count;) {
        const int64_t at = point + done;
        const size_t block = blockOf(at);
        if (blocks_.size() <= block)
            blocks_.resize(block + 1, -1);
        if (blocks_[block] < 0) {
            blocks_[block] = file_->reserve(blockPoints(block) * int64_t(sizeof(double)));
            if (blocks_[block] < 0)
                return false;
        }
        const int64_t within = at - blockStart(block);
        const int64_t n = std::min(count - done, blockPoints(block) - within);
        if (!moveAll(file_->descriptor(), reinterpret_cast<const char*>(values + done),
                     n * int64_t(sizeof(double)), blocks_[block] + within * int64_t(sizeof(double)),
                     ::pwrite, ENOSPC))
            return false;
        done += n;
    }
    for (int64_t i = 0; i < count; ++i)
        if (std::isfinite(values[i])) {
            largest_ = std::max(largest_, std::fabs(values[i]));
            if (least_ > greatest_)
                least_ = greatest_ = values[i];
            least_ = std::min(least_, values[i]);
            greatest_ = std::max(greatest_, values[i]);
        }
    points_ = std::max(points_, point + count);
    return true;
}

int64_t StagedValues::read(int64_t point, double* values, int64_t count) const {
    if (!file_ || point < 0 || count < 0)
        return 0;
    count = std::min(count, points_ - point);
    if (count <= 0)
        return 0;
    for (int64_t done = 0; done < count;) {
        const int64_t at = point + done;
        const size_t block = blockOf(at);
        const int64_t within = at - blockStart(block);
        const int64_t n = std::min(count - done, blockPoints(block) - within);
        if (block >= blocks_.size() || blocks_[block] < 0) {
            // Points skipped over, never stored: zeros.
            std::fill(values + done, values + done + n, 0.0);
        } else if (!moveAll(file_->descriptor(), reinterpret_cast<char*>(values + done),
                            n * int64_t(sizeof(double)),
                            blocks_[block] + within * int64_t(sizeof(double)), ::pread, EIO)) {
            // Every block is as long as it was made (its tail reads as
            // zeros), so the file ends nowhere inside one: a short read is
            // a fault of the disk, not the end of the values.
            return -1;
        }
        done += n;
    }
    return count;
}

} // namespace framework
