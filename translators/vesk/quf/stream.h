// The byte stream under a Quf file: an ordinary file, or a split set whose
// numbered parts in one directory read as one file. Offsets are u32 file
// positions; a split set is read-only.
#pragma once

#include "tzwin32/replacing_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quf {

class QufStream {
  public:
    enum class Access {
        // Read and write when allowed, else read only; never creates a file.
        Existing,
        // Creates the file, or empties an existing one, for reading and writing.
        Create,
    };
    enum class Origin { Begin, Current, End };

    QufStream() = default;
    QufStream(const QufStream&) = delete;
    QufStream& operator=(const QufStream&) = delete;
    ~QufStream();

    // A name ending in ".sic" (any case) opens the split set of its directory
    // when that set has a part 0; otherwise the named file itself.
    bool open(const std::string& name, Access access);
    // A created file is written under a temporary name beside its own: close()
    // drops it (the old file of the name stays), finish() puts it in place
    // and answers whether it is there whole; failure() then says why not.
    void close();
    bool finish();
    const std::string& failure() const { return failure_; }
    // The errno of the last open that failed (0 when it did not).
    int openError() const { return openError_; }

    // Bytes delivered; fewer than asked at the end of the data.
    size_t read(void* buffer, size_t n);
    // The n bytes at offset, read into the read-ahead when they are not there
    // yet: valid until the next call on the stream. Null when they cannot be
    // had that way (a split set, more than the read-ahead holds, the end of
    // the file); read() then gets them.
    const uint8_t* peek(uint32_t offset, size_t n);
    // peek() for bytes the read-ahead already holds, without a call; null
    // when it does not hold them all.
    const uint8_t* peekHeld(uint32_t offset, size_t n) {
        if (offset < cacheStart_ || offset + n > cacheStart_ + cacheLength_)
            return nullptr;
        position_ = uint64_t(offset) + n;
        return cache_ + (offset - cacheStart_);
    }
    // Bytes written; 0 for a split set or a file opened read-only, or once a
    // write has failed (for a created file, also once a read of it failed).
    // Small writes are gathered (reads see them) and reach the file in order
    // when they no longer join up, at flush() and close().
    size_t write(const void* buffer, size_t n);
    // Puts the gathered writes into the file; false when that failed, now or
    // before.
    bool flush();
    // The errno value of the write that failed; 0 while none did.
    int writeError() const { return writeFailed_ ? writeError_ : 0; }
    // The new position, or -1 when it cannot be reached.
    int64_t seek(int64_t offset, Origin origin);
    uint32_t tell() const { return static_cast<uint32_t>(position_); }
    uint64_t size() const { return size_; }
    bool isSplit() const { return split_; }
    bool isWritable() const { return writable_; }

    // The name of part i of a split set in directory (which ends in '/' or is empty).
    static std::string partName(const std::string& directory, int part);

  private:
    bool openSplit(const std::string& name);
    size_t readOrdinary(uint8_t* out, size_t n);
    size_t readSplit(uint8_t* out, size_t n);
    bool selectPart(size_t part);
    ssize_t readAt(uint8_t* out, size_t n, uint64_t at);
    ssize_t readFailed(int error);
    bool gather(const uint8_t* in, size_t n);
    bool fillFromFile(uint64_t from, uint64_t to);
    bool fillCache(uint64_t from);
    size_t writeThrough(const uint8_t* in, size_t n, uint64_t at);

    static constexpr size_t kCacheBytes = 256 * 1024;
    static constexpr size_t kCacheLine = 64;
    // A data record is about 2 KB and its link is patched in the record
    // before: a syscall for each cost more than the values' conversion.
    static constexpr size_t kGatherBytes = 1024 * 1024;
    static constexpr size_t kGapBytes = 64 * 1024;
    static constexpr int kMaxParts = 256;

    int fd_ = -1;
    bool split_ = false;
    bool writable_ = false;
    uint64_t position_ = 0;
    uint64_t size_ = 0;

    // Read-ahead of an ordinary file, kept equal to the file on every write.
    // It starts on a cache line, as its file offset does when nothing is
    // gathered: the kernel's copy into it then runs on aligned lines, which
    // a long read notices.
    std::vector<uint8_t> cacheStorage_;
    uint8_t* cache_ = nullptr;
    uint64_t cacheStart_ = 0;
    size_t cacheLength_ = 0;

    // Writes not yet in the file: bytes gatherLow_ .. gatherHigh_, kept in a
    // window of kGatherBytes that starts at gatherOrigin_.
    std::vector<uint8_t> gathered_;
    uint64_t gatherOrigin_ = 0;
    uint64_t gatherLow_ = 0;
    uint64_t gatherHigh_ = 0;
    bool writeFailed_ = false;
    int writeError_ = 0;
    std::unique_ptr<tzwin32::ReplacingFile> created_;
    std::string failure_;
    int openError_ = 0;

    // Split set: directory, cumulative part sizes (entry 0 = 0), open part.
    std::string directory_;
    std::vector<uint64_t> partStarts_;
    int partFd_ = -1;
    size_t openPart_ = 0;
};

} // namespace quf
