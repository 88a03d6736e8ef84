// Live reading: the unit's data image, read through a cache of one 512-byte
// sector. The fetcher is the transport (the live server's socket in the
// library, a recorded image in tests).
#pragma once

#include "byte_source.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ovix {

class SectorFetcher {
  public:
    virtual ~SectorFetcher() = default;
    // The 512 bytes of the image at offset (a multiple of 512); false when the
    // unit did not answer.
    virtual bool fetch(int64_t offset, uint8_t* sector) = 0;
};

class LiveSource : public ByteSource {
  public:
    explicit LiveSource(std::unique_ptr<SectorFetcher> fetcher) : fetcher_(std::move(fetcher)) {}
    bool seek(int64_t offset) override;
    size_t read(void* buffer, size_t count) override;
    // Positions are 32-bit addresses of the unit's memory.
    int64_t size() const override { return int64_t(1) << 32; }

  private:
    std::unique_ptr<SectorFetcher> fetcher_;
    std::array<uint8_t, 512> cache_{};
    int64_t cachedSector_ = -1;
};

// The fetcher that asks the live server listening at socketPath.
std::unique_ptr<SectorFetcher> connectLiveServer(const std::string& socketPath, std::string& error);

} // namespace ovix
