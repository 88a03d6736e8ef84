// Where the bytes of an Ovix file come from: a file on disk, or the data
// image of a running unit, fetched 512-byte sector by sector from the live
// server. The readers see only seek and read and do not know which it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ovix {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // False for a negative offset or one the source cannot reach.
    virtual bool seek(int64_t offset) = 0;
    // Bytes read from the current offset (fewer at the end of the data).
    virtual size_t read(void* buffer, size_t count) = 0;
    // Size in bytes; a live unit answers the largest offset it may serve.
    virtual int64_t size() const = 0;
    int64_t position() const { return position_; }

  protected:
    int64_t position_ = 0;
};

// Opens path read-only; null when it cannot be opened.
std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& error);

// The unit behind the live server at socketPath; null when it cannot be reached.
std::unique_ptr<ByteSource> openLiveSource(const std::string& socketPath, std::string& error);

} // namespace ovix
