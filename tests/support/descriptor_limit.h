// The descriptors this process holds, and a scope that lets it open only a
// few more: a run that holds a file open per channel fails under it.
#pragma once

#include <sys/resource.h>

#include <filesystem>

namespace descriptors {

inline int open() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Lowers the soft descriptor limit to what is open now and `room` more, for
// the scope's life.
class Limit {
  public:
    explicit Limit(int room) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(open() + room);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~Limit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

  private:
    rlimit saved_{};
};

} // namespace descriptors
