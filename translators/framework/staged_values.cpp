#include "staged_values.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace framework {

StagedValues::StagedValues(StagedValues&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), points_(other.points_),
      largest_(other.largest_) {}

StagedValues& StagedValues::operator=(StagedValues&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        points_ = other.points_;
        largest_ = other.largest_;
    }
    return *this;
}

StagedValues::~StagedValues() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool StagedValues::open(const std::string& folder) {
    const std::string where = folder.empty() ? "." : folder;
    descriptor_ = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        // File systems without unnamed files: a named one, unlinked at once.
        std::string pattern = where + "/.staged.XXXXXX";
        descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ >= 0)
            ::unlink(pattern.c_str());
    }
    points_ = 0;
    largest_ = 0;
    return descriptor_ >= 0;
}

bool StagedValues::write(int64_t point, const double* values, int64_t count) {
    if (descriptor_ < 0 || point < 0 || count < 0)
        return false;
    const char* bytes = reinterpret_cast<const char*>(values);
    int64_t total = count * int64_t(sizeof(double)), done = 0;
    while (done < total) {
        ssize_t n = ::pwrite(descriptor_, bytes + done, size_t(total - done),
                             off_t(point * int64_t(sizeof(double)) + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // nothing written: no room
            return false;
        }
        done += n;
    }
    for (int64_t i = 0; i < count; ++i)
        if (std::isfinite(values[i]))
            largest_ = std::max(largest_, std::fabs(values[i]));
    points_ = std::max(points_, point + count);
    return true;
}

int64_t StagedValues::read(int64_t point, double* values, int64_t count) const {
    if (descriptor_ < 0 || point < 0 || count < 0)
        return 0;
    count = std::min(count, points_ - point);
    if (count <= 0)
        return 0;
    char* bytes = reinterpret_cast<char*>(values);
    int64_t total = count * int64_t(sizeof(double)), done = 0;
    while (done < total) {
        ssize_t n = ::pread(descriptor_, bytes + done, size_t(total - done),
                            off_t(point * int64_t(sizeof(double)) + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Every point below points_ was written (gaps as holes that read as
        // zeros), so the file ends nowhere before them: a short read is a
        // fault of the disk, not the end of the values.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        done += n;
    }
    return done / int64_t(sizeof(double));
}

} // namespace framework
