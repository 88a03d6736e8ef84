/*
 * Holds a filter with given coefficients and reads such coefficients from a text file in one of
 * two layouts. The reader tries the version line first and otherwise starts again at the top and
 * takes the file as a bare list of numerator values. Nothing is computed from the coefficients, so
 * Design has no work to do and stability is judged from the denominator alone.
 */
#include "custom_filter.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morvath {

CustomFilter::CustomFilter() : CustomFilter({1.0}, {1.0}) {}

CustomFilter::CustomFilter(const std::vector<double>& denominator,
                           const std::vector<double>& numerator)
    : DigitalFilter(4, 0, 0.0, 1.0) {
    // Replaces the single zero coefficient that the base constructor makes for order 0.
    a_ = denominator;
    b_ = numerator;
}

bool CustomFilter::IsStable() const {
    // A lone coefficient means no feedback, hence no poles to check.
    if (a_.size() == 1)
        return true;
    return IsStablePolynomial(a_);
}

bool CustomFilter::SetCoefficients(const std::vector<double>& denominator,
                                   const std::vector<double>& numerator) {
    a_ = denominator;
    b_ = numerator;
    // Reset follows the new coefficients and makes the next block fit the histories to their
    // lengths.
    Reset();
    return Design();
}

namespace {

// The number at the start of a token (0 when there is none); trailing "]" or
// ";" are ignored. strtod is locale-bound, so the token goes through a
// classic-locale stream instead.
double TokenValue(const std::string& token, std::size_t from) {
    std::istringstream in(token.substr(from));
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

// Reads tokens split at white space until one holds "]" or the input ends: "a=[1.0 -0.5]" gives
// 1.0 from the first token and -0.5 from the second.
bool ReadList(std::istream& in, const std::string& start, std::vector<double>& values) {
    std::string token;
    if (!(in >> token) || token.rfind(start, 0) != 0)
        return false;
    values.assign(1, TokenValue(token, start.size()));
    while (token.find(']') == std::string::npos && in >> token) {
        if (values.size() >= kMaxCoefficients)
            return false;
        values.push_back(TokenValue(token, 0));
    }
    return true;
}

// Where only LF ends a line, a CR LF file leaves the CR on it, and the comparison with the version
// line would fail.
std::string WithoutCr(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

// On false the two lists may hold part of a file, so the caller must not use them.
bool ReadFilterCoefficientFile(const std::string& path, std::vector<double>& denominator,
                               std::vector<double>& numerator) {
    if (path.empty())
        return false;
    std::ifstream file(path);
    if (!file)
        return false;
    file.imbue(std::locale::classic());
    std::string line;
    std::getline(file, line);
    if (WithoutCr(line) == "FilterCoeffFile, Version 2.0") {
        if (!std::getline(file, line) || line.rfind("{", 0) != 0)
            return false;
        if (!std::getline(file, line) || line.rfind("Desc=", 0) != 0)
            return false;
        if (!ReadList(file, "a=[", denominator) || !ReadList(file, "b=[", numerator))
            return false;
    } else {
        // Reading the first line may have set the end or fail state, which would block the reads
        // that follow.
        file.clear();
        file.seekg(0);
        double count = 0.0;
        // The count is read as a real number so that 2.5 is refused instead of being cut to 2; the
        // negated test also refuses NaN.
        if (!(file >> count) || !(count >= 1.0) || count > kMaxCoefficients ||
            count != std::floor(count))
            return false;
        double skipped;
        for (int i = 0; i < 3; ++i)
            if (!(file >> skipped))
                return false;
        denominator.assign(1, 1.0);
        numerator.assign(static_cast<std::size_t>(count), 0.0);
        for (double& v : numerator)
            if (!(file >> v))
                return false;
    }
    return !denominator.empty() && denominator[0] != 0.0;
}

} // namespace morvath
