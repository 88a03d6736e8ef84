// The base of every channel the engine holds in memory: three describing texts
// and a point count.
#pragma once

#include <cstdint>
#include <string>

namespace morvath {

// Keeps the name, label and units a channel is described with behind virtual accessors, so that a
// derived class can compute an answer instead of returning the stored one, as SpectrumChannel does
// for its units and its point count.
class ResultChannel {
  public:
    ResultChannel(std::string name = "TimeHistory", std::string label = "", std::string units = "")
        : name_(std::move(name)), label_(std::move(label)), units_(std::move(units)) {}
    virtual ~ResultChannel() = default;
    ResultChannel(const ResultChannel&) = default;
    ResultChannel& operator=(const ResultChannel&) = default;

    virtual std::string GetName() const { return name_; }
    virtual std::string GetLabel() const { return label_; }
    virtual std::string GetUnits() const { return units_; }
    virtual int32_t GetNumPoints() const { return numPoints_; }
    virtual void SetName(const std::string& name) { name_ = name; }
    virtual void SetLabel(const std::string& label) { label_ = label; }
    virtual void SetUnits(const std::string& units) { units_ = units; }
    virtual void SetNumPoints(int32_t n) { numPoints_ = n; }

  protected:
    // The units exactly as they were set. SpectrumChannel builds its decorated text from these,
    // because calling its own GetUnits there would recurse.
    const std::string& RawUnits() const { return units_; }

  private:
    std::string name_;
    std::string label_;
    std::string units_;
    int32_t numPoints_ = 0;
};

} // namespace morvath
