#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quf {

namespace {

bool endsWithSic(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".sic") == 0;
}

// The directory that selects a split set: the name up to its last '/' (or,
// for names written the old way, its last '\').
std::string directoryOf(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        slash = name.rfind('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

ssize_t preadFully(int fd, uint8_t* out, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

QufStream::~QufStream() {
    close();
}

std::string QufStream::partName(const std::string& directory, int part) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "quf%05d.sic", part);
    return directory + tail;
}

bool QufStream::open(const std::string& name, Access access) {
    close();
    if (access == Access::Existing && endsWithSic(name) && openSplit(name))
        return true;
    if (access == Access::Create) {
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        writable_ = fd_ >= 0;
    } else {
        fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        writable_ = fd_ >= 0;
        if (fd_ < 0)
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0)
        return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    position_ = 0;
    cache_.resize(kCacheBytes);
    cacheLength_ = 0;
    return true;
}

bool QufStream::openSplit(const std::string& name) {
    std::string directory = directoryOf(name);
    std::vector<uint64_t> starts{0};
    for (int part = 0; part < kMaxParts; ++part) {
        std::error_code error;
        std::filesystem::path path(partName(directory, part));
        if (!std::filesystem::is_regular_file(path, error))
            break;
        uint64_t bytes = std::filesystem::file_size(path, error);
        if (error)
            break;
        starts.push_back(starts.back() + bytes);
    }
    if (starts.size() < 2)
        return false;
    split_ = true;
    writable_ = false;
    directory_ = directory;
    partStarts_ = std::move(starts);
    size_ = partStarts_.back();
    position_ = 0;
    return true;
}

void QufStream::close() {
    if (fd_ >= 0)
        ::close(fd_);
    if (partFd_ >= 0)
        ::close(partFd_);
    fd_ = partFd_ = -1;
    split_ = writable_ = false;
    position_ = size_ = 0;
    cacheLength_ = 0;
    partStarts_.clear();
}

size_t QufStream::read(void* buffer, size_t n) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (split_)
        return readSplit(out, n);
    if (fd_ < 0)
        return 0;
    return readOrdinary(out, n);
}

size_t QufStream::readOrdinary(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (position_ >= cacheStart_ && position_ < cacheStart_ + cacheLength_) {
            size_t at = static_cast<size_t>(position_ - cacheStart_);
            size_t take = std::min(n - done, cacheLength_ - at);
            std::memcpy(out + done, cache_.data() + at, take);
            done += take;
            position_ += take;
            continue;
        }
        if (n - done >= kCacheBytes) {
            ssize_t r = preadFully(fd_, out + done, n - done, position_);
            done += static_cast<size_t>(r);
            position_ += static_cast<uint64_t>(r);
            break;
        }
        ssize_t r = preadFully(fd_, cache_.data(), kCacheBytes, position_);
        if (r <= 0)
            break;
        cacheStart_ = position_;
        cacheLength_ = static_cast<size_t>(r);
    }
    return done;
}

const uint8_t* QufStream::peek(uint32_t offset, size_t n) {
    if (split_ || fd_ < 0 || n > kCacheBytes)
        return nullptr;
    if (offset < cacheStart_ || offset + n > cacheStart_ + cacheLength_) {
        ssize_t r = preadFully(fd_, cache_.data(), kCacheBytes, offset);
        if (r < 0)
            return nullptr;
        cacheStart_ = offset;
        cacheLength_ = size_t(r);
        if (n > cacheLength_)
            return nullptr;
    }
    position_ = uint64_t(offset) + n;
    return cache_.data() + (offset - cacheStart_);
}

bool QufStream::selectPart(size_t part) {
    if (partFd_ >= 0 && openPart_ == part)
        return true;
    if (partFd_ >= 0)
        ::close(partFd_);
    partFd_ = ::open(partName(directory_, static_cast<int>(part)).c_str(), O_RDONLY | O_CLOEXEC);
    openPart_ = part;
    return partFd_ >= 0;
}

size_t QufStream::readSplit(uint8_t* out, size_t n) {
    size_t done = 0;
    for (size_t part = 0; part + 1 < partStarts_.size() && done < n; ++part) {
        uint64_t begin = partStarts_[part], end = partStarts_[part + 1];
        if (position_ < begin || position_ >= end)
            continue;
        if (!selectPart(part))
            break;
        size_t want = static_cast<size_t>(std::min<uint64_t>(n - done, end - position_));
        ssize_t r = preadFully(partFd_, out + done, want, position_ - begin);
        done += static_cast<size_t>(r);
        position_ += static_cast<uint64_t>(r);
        if (static_cast<size_t>(r) < want)
            break;
    }
    return done;
}

size_t QufStream::write(const void* buffer, size_t n) {
    if (split_ || fd_ < 0 || !writable_)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_ + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    // Keep the read-ahead equal to the file where the write overlaps it.
    uint64_t writeEnd = position_ + done;
    uint64_t cacheEnd = cacheStart_ + cacheLength_;
    if (done > 0 && position_ < cacheEnd && writeEnd > cacheStart_) {
        uint64_t from = std::max(position_, cacheStart_);
        uint64_t to = std::min(writeEnd, cacheEnd);
        std::memcpy(cache_.data() + (from - cacheStart_), in + (from - position_),
                    static_cast<size_t>(to - from));
    }
    position_ += done;
    size_ = std::max(size_, position_);
    return done;
}

int64_t QufStream::seek(int64_t offset, Origin origin) {
    if (!split_ && fd_ < 0)
        return -1;
    int64_t target = offset;
    if (origin == Origin::Current)
        target = static_cast<int64_t>(position_) + offset;
    else if (origin == Origin::End)
        target = static_cast<int64_t>(size_) + offset;
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX))
        return -1;
    if (split_ && static_cast<uint64_t>(target) >= size_)
        return -1;
    position_ = static_cast<uint64_t>(target);
    return target;
}

} // namespace quf
