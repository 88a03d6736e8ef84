#include "stream.h"

#include "tzwin32/replacing_file.h"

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

// The bytes read, fewer than n only at the end of the file; -1 (errno set)
// when the file answered an error, which no count of bytes may hide: zeros
// taken for the bytes of a record would be written back as its bytes.
ssize_t preadFully(int fd, uint8_t* out, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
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
    openError_ = 0;
    if (access == Access::Existing && endsWithSic(name) && openSplit(name))
        return true;
    if (access == Access::Create) {
        // Written beside its name, which it gets at the close only when whole.
        created_ = std::make_unique<tzwin32::ReplacingFile>(name);
        fd_ = created_->descriptor();
        writable_ = fd_ >= 0;
        failure_ = created_->reason();
        if (fd_ < 0) {
            openError_ = created_->error();
            created_.reset();
        }
    } else {
        fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        writable_ = fd_ >= 0;
        if (fd_ < 0)
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            openError_ = errno;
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
    if (!cache_) {
        cacheStorage_.resize(kCacheBytes + kCacheLine);
        const auto address = reinterpret_cast<uintptr_t>(cacheStorage_.data());
        cache_ = cacheStorage_.data() + (kCacheLine - address % kCacheLine) % kCacheLine;
    }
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

bool QufStream::finish() {
    const bool flushed = flush();
    bool whole = true;
    if (created_) {
        if (!flushed)
            created_->fail(writeError_);
        whole = created_->commit();
        failure_ = created_->reason();
        created_.reset();
        fd_ = -1;
    }
    close();
    return whole && flushed;
}

void QufStream::close() {
    flush();
    // A created file closed without finish() was not written whole.
    if (created_) {
        created_->discard();
        created_.reset();
        fd_ = -1;
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (partFd_ >= 0)
        ::close(partFd_);
    fd_ = partFd_ = -1;
    split_ = writable_ = false;
    position_ = size_ = 0;
    cacheLength_ = 0;
    partStarts_.clear();
    gathered_.clear();
    gathered_.shrink_to_fit();
    gatherOrigin_ = gatherLow_ = gatherHigh_ = 0;
    writeFailed_ = false;
    writeError_ = 0;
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
            std::memcpy(out + done, cache_ + at, take);
            done += take;
            position_ += take;
            continue;
        }
        if (n - done >= kCacheBytes) {
            ssize_t r = readAt(out + done, n - done, position_);
            if (r < 0)
                break;
            done += static_cast<size_t>(r);
            position_ += static_cast<uint64_t>(r);
            break;
        }
        if (!fillCache(position_) || position_ >= cacheStart_ + cacheLength_)
            break;
    }
    return done;
}

const uint8_t* QufStream::peek(uint32_t offset, size_t n) {
    if (split_ || fd_ < 0 || n > kCacheBytes)
        return nullptr;
    if (offset < cacheStart_ || offset + n > cacheStart_ + cacheLength_) {
        if (!fillCache(offset) || offset + n > cacheStart_ + cacheLength_)
            return nullptr;
    }
    position_ = uint64_t(offset) + n;
    return cache_ + (offset - cacheStart_);
}

// Fills the read-ahead with the file's bytes from `from`, or from the cache
// line that holds it when no writes are gathered (a read-back of gathered
// bytes from their own start needs no system call). False when the file
// cannot be read; the read-ahead is then empty.
bool QufStream::fillCache(uint64_t from) {
    const uint64_t start = gatherLow_ == gatherHigh_ ? from - from % kCacheLine : from;
    const ssize_t r = readAt(cache_, kCacheBytes, start);
    cacheStart_ = start;
    cacheLength_ = r < 0 ? 0 : size_t(r);
    return r >= 0;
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
        if (r < 0)
            break;
        done += static_cast<size_t>(r);
        position_ += static_cast<uint64_t>(r);
        if (static_cast<size_t>(r) < want)
            break;
    }
    return done;
}

size_t QufStream::write(const void* buffer, size_t n) {
    if (split_ || fd_ < 0 || !writable_ || writeFailed_)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    if (gatherHigh_ > gatherLow_ && gather(in, n)) {
        done = n;
    } else if (flush()) {
        // What does not join the gathered bytes goes after them, so the file
        // sees the writes in the order they were made.
        if (n <= kGatherBytes - kGapBytes) {
            // Room before the write for links patched into earlier records.
            gatherOrigin_ = position_ - std::min<uint64_t>(position_, kGapBytes);
            gatherLow_ = gatherHigh_ = position_;
            gather(in, n);
            done = n;
        } else {
            done = writeThrough(in, n, position_);
        }
    }
    // Keep the read-ahead equal to the file where the write overlaps it.
    uint64_t writeEnd = position_ + done;
    uint64_t cacheEnd = cacheStart_ + cacheLength_;
    if (done > 0 && position_ < cacheEnd && writeEnd > cacheStart_) {
        uint64_t from = std::max(position_, cacheStart_);
        uint64_t to = std::min(writeEnd, cacheEnd);
        std::memcpy(cache_ + (from - cacheStart_), in + (from - position_),
                    static_cast<size_t>(to - from));
    }
    position_ += done;
    size_ = std::max(size_, position_);
    return done;
}

// The file's bytes at `at` as written so far: gathered bytes over what the
// file holds, and zeros between the file's end and gathered bytes past it.
ssize_t QufStream::readAt(uint8_t* out, size_t n, uint64_t at) {
    // Reading back the record just written needs no system call.
    if (at >= gatherLow_ && at < gatherHigh_ && (at + n <= gatherHigh_ || gatherHigh_ >= size_)) {
        const size_t take = size_t(std::min<uint64_t>(n, gatherHigh_ - at));
        std::memcpy(out, gathered_.data() + (at - gatherOrigin_), take);
        return ssize_t(take);
    }
    ssize_t r = preadFully(fd_, out, n, at);
    if (r < 0)
        return readFailed(errno);
    if (gatherLow_ == gatherHigh_ || at >= gatherHigh_ || at + n <= gatherLow_)
        return r;
    const uint64_t from = std::max(at, gatherLow_);
    const uint64_t to = std::min(at + n, gatherHigh_);
    if (from - at > uint64_t(r))
        std::memset(out + r, 0, size_t(from - at) - size_t(r));
    std::memcpy(out + (from - at), gathered_.data() + (from - gatherOrigin_), size_t(to - from));
    return std::max(r, ssize_t(to - at));
}

// Adds the write to the gathered bytes when it fits in their window and lies
// at most kGapBytes from them; the bytes between come from the file, which
// holds them as they are.
bool QufStream::gather(const uint8_t* in, size_t n) {
    const uint64_t from = position_, to = position_ + n;
    if (from < gatherOrigin_ || to > gatherOrigin_ + kGatherBytes)
        return false;
    if (to < gatherLow_ && gatherLow_ - to > kGapBytes)
        return false;
    if (from > gatherHigh_ && from - gatherHigh_ > kGapBytes)
        return false;
    if (gathered_.size() < kGatherBytes)
        gathered_.resize(kGatherBytes);
    if (to < gatherLow_ && !fillFromFile(to, gatherLow_))
        return false;
    if (from > gatherHigh_ && !fillFromFile(gatherHigh_, from))
        return false;
    std::memcpy(gathered_.data() + (from - gatherOrigin_), in, n);
    gatherLow_ = std::min(gatherLow_, from);
    gatherHigh_ = std::max(gatherHigh_, to);
    return true;
}

bool QufStream::fillFromFile(uint64_t from, uint64_t to) {
    uint8_t* out = gathered_.data() + (from - gatherOrigin_);
    const size_t n = size_t(to - from);
    const ssize_t r = preadFully(fd_, out, n, from);
    if (r < 0) {
        readFailed(errno);
        return false;
    }
    // Past the file's end a write leaves zeros.
    std::memset(out + r, 0, n - size_t(r));
    return true;
}

// A file being written reads back its own records to link them: one it could
// not read is not known to be whole, so the write fails as a failed write
// does (finish() keeps the old file and says why).
ssize_t QufStream::readFailed(int error) {
    if (created_ && !writeFailed_) {
        writeFailed_ = true;
        writeError_ = error;
    }
    return -1;
}

size_t QufStream::writeThrough(const uint8_t* in, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            writeError_ = r < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(r);
    }
    return done;
}

bool QufStream::flush() {
    if (writeFailed_)
        return false;
    if (gatherLow_ == gatherHigh_ || fd_ < 0)
        return true;
    const size_t n = size_t(gatherHigh_ - gatherLow_);
    const size_t done =
        writeThrough(gathered_.data() + (gatherLow_ - gatherOrigin_), n, gatherLow_);
    // Bytes the caller was told were written are lost: every later write
    // fails, so the failure cannot pass unnoticed.
    writeFailed_ = done < n;
    gatherLow_ = gatherHigh_ = 0;
    return !writeFailed_;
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
