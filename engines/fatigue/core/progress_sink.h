// Where the computations report progress. The engine forwards it to its Kelo
// progress object; tests and benchmarks use the silent default.
#pragma once

#include <string>

namespace fatigue {

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void Text(const std::string&) {}
    virtual void Update(double /*done*/, double /*total*/) {}
    // True once the user has asked to stop: the counting passes end early.
    virtual bool Cancelled() const { return false; }
};

inline ProgressSink& SilentProgress() {
    static ProgressSink silent;
    return silent;
}

} // namespace fatigue
