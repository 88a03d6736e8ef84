// A filter whose coefficients are given (from a coefficient file, or the
// pass-through pair), and the reader of the filter coefficient file.
#pragma once

#include "digital_filter.h"

#include <string>

namespace morvath {

class CustomFilter : public DigitalFilter {
  public:
    // The pass-through filter: a = [1], b = [1].
    CustomFilter();
    CustomFilter(const std::vector<double>& denominator, const std::vector<double>& numerator);

    bool Design() override { return true; }
    bool IsStable() const override;
    virtual bool SetCoefficients(const std::vector<double>& denominator,
                                 const std::vector<double>& numerator);
};

// Reads "FilterCoeffFile, Version 2.0" files (a=[...] and b=[...] lists) or a
// bare list (count, three skipped numbers, count numerator values). Lists are
// bounded (a longer one is refused), and a denominator whose first value is 0
// is refused because every output would divide by it.
bool ReadFilterCoefficientFile(const std::string& path, std::vector<double>& denominator,
                               std::vector<double>& numerator);

// Most coefficients a list may hold: beyond any order the designs accept.
inline constexpr std::size_t kMaxCoefficients = 100000;

} // namespace morvath
