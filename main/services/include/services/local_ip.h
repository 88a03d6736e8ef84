// The host's local IPv4 addresses, as the test-control drivers offer them
// for the unit connections. The list is rebuilt on request; the addresses
// come from a source that tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// What the host answered when asked for its name and addresses.
struct HostAddresses {
    bool nameRead = true;               // false: the host name could not be read
    int errorCode = 0;                  // the system's error code when it could not
    std::vector<std::string> addresses; // every address found, any family
};

class LocalAddressSource {
  public:
    virtual ~LocalAddressSource() = default;
    virtual HostAddresses lookUp() = 0;
};

// The host name from the system and the addresses of its network interfaces.
class SystemAddressSource : public LocalAddressSource {
  public:
    HostAddresses lookUp() override;
};

class LocalIPs {
  public:
    // report shows a failure to the user.
    explicit LocalIPs(std::function<void(const std::string&)> report);

    void setSource(std::shared_ptr<LocalAddressSource> source) { source_ = std::move(source); }

    // Rebuilds the list: the IPv4 addresses, each once, loopback addresses
    // only when the host has no other (a unit simulator on this machine is
    // then still reachable). On a failure the list stays empty.
    void EnumerateLocalIPs();
    int16_t LocalIPCount() const { return int16_t(list_.size()); }
    // 1-based; empty outside 1 to LocalIPCount.
    std::string LocalIPByIndex(int32_t index) const;

  private:
    std::function<void(const std::string&)> report_;
    std::shared_ptr<LocalAddressSource> source_;
    std::vector<std::string> list_;
};

} // namespace shell
