/*
 * Serves a regular file as a byte source; the source object owns the descriptor and closes it. The
 * size is fixed at opening. Seeking only records an offset, and reading fetches from there and
 * moves on by what it got.
 */
#include "byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovix {

namespace {

class FileSource : public ByteSource {
  public:
    FileSource(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    bool seek(int64_t offset) override {
        if (offset < 0)
            return false;
        // An offset past the end is accepted here; the next read then returns 0.
        position_ = offset;
        return true;
    }
    size_t read(void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            // pread may deliver less than asked, so the loop asks for the rest. An interrupted
            // call is repeated; an error or the end leaves a short count.
            ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                                  off_t(position_ + int64_t(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        position_ += int64_t(done);
        return done;
    }
    int64_t size() const override { return size_; }

  private:
    int fd_;
    int64_t size_;
};

} // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, int64_t(info.st_size));
}

} // namespace ovix
