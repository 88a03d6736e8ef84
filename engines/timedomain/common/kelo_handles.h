// Ownership of what keloapi hands out: a created, opened or cloned handle is
// deleted, and a text from keloObjectGetNewString is freed, on every path.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <utility>

namespace timedomain {

class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(KeloHandle handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, 0));
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    KeloHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    void reset(KeloHandle handle = 0) {
        if (handle_ != 0)
            keloObjectDelete(handle_);
        handle_ = handle;
    }

  private:
    KeloHandle handle_ = 0;
};

// A text property read with keloObjectGetNewString; nullopt-like when unread.
class KeloText {
  public:
    KeloText() = default;
    KeloText(const KeloText&) = delete;
    KeloText& operator=(const KeloText&) = delete;
    ~KeloText() { keloObjectDeleteString(text_); }

    // True when the property was read.
    bool read(KeloHandle object, const char* name, int32_t index = -1) {
        keloObjectDeleteString(text_);
        text_ = nullptr;
        char* text = nullptr;
        if (!keloObjectGetNewString(object, name, nullptr, index, &text))
            return false;
        text_ = text;
        return true;
    }
    bool valid() const { return text_ != nullptr; }
    const char* c_str() const { return text_ ? text_ : ""; }
    std::string str() const { return c_str(); }

  private:
    char* text_ = nullptr;
};

// The kernel reads a channel stored without bursts as one burst over all its
// points, so "IsBurst", not "NumBursts", tells a burst channel.
inline bool hasBursts(KeloHandle channel) {
    int32_t isBurst = 0;
    if (keloObjectGetBool(channel, "IsBurst", nullptr, -1, &isBurst))
        return isBurst != 0;
    int32_t count = 0;
    return keloObjectGetLong(channel, "NumBursts", nullptr, -1, &count) && count > 0;
}

// The run's progress object. When the run ends, the progress shown goes back
// to empty and zero before the object is deleted.
class ProgressHandle {
  public:
    ProgressHandle() = default;
    ProgressHandle(const ProgressHandle&) = delete;
    ProgressHandle& operator=(const ProgressHandle&) = delete;
    ~ProgressHandle() { reset(); }

    void start(KeloHandle root, const char* title) {
        reset();
        handle_.reset(keloProgressNew(root, title));
        lastPercent_ = -1;
    }
    // False when the user asked to stop. Without a progress object (the kernel
    // could not make one) the run goes on unshown. The kernel is asked once
    // per whole percent: each call is a round trip through the kernel that
    // costs as much as counting some thousand samples, and a block is far
    // less than a percent of a long channel.
    bool report(double done, double total) {
        if (!handle_ || cancelled_)
            return !cancelled_;
        const double share = total > 0 ? done / total : 1.0;
        const auto percent =
            static_cast<int32_t>(share > 0 ? (share < 1 ? share : 1.0) * 100 : 0.0);
        if (percent == lastPercent_)
            return true;
        lastPercent_ = percent;
        if (keloProgress(handle_.get(), done, total) == 0)
            cancelled_ = true;
        return !cancelled_;
    }
    // True once the user asked to stop.
    bool cancelled() const { return cancelled_; }
    void reset() {
        if (handle_) {
            keloObjectSetCString(handle_.get(), "ProgressText", nullptr, -1, "");
            keloProgress(handle_.get(), 0, 100);
        }
        handle_.reset();
    }

  private:
    OwnedHandle handle_;
    bool cancelled_ = false;
    int32_t lastPercent_ = -1; // the percent last shown; -1 before the first call
};

} // namespace timedomain
