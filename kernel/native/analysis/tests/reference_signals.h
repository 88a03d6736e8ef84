// The signals of reference/statistics_reference.txt with the statistics
// numpy and SciPy gave for them (reference/make_statistics_reference.py).
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kelo_analysis_test {

struct ReferenceSignal {
    std::string name;
    std::vector<float> values;
    std::map<std::string, double> expected; // mean, std, variance, rms, ...
};

// Reads records of three lines: a heading with a leading word, the name and the sample count; the
// samples; and the statistics as name=value pairs. If the file cannot be opened the result is
// empty, so callers should check the size.
inline std::vector<ReferenceSignal> referenceSignals() {
    std::ifstream in(std::string(TZ_SOURCE_DIR) +
                     "/kernel/native/analysis/tests/reference/statistics_reference.txt");
    std::vector<ReferenceSignal> signals;
    std::string line;
    while (std::getline(in, line)) {
        ReferenceSignal s;
        std::istringstream head(line);
        std::string word;
        std::size_t count = 0;
        // The leading word is read just to step over it; the count tells how many samples to take
        // from the next line.
        head >> word >> s.name >> count;
        std::getline(in, line);
        std::istringstream values(line);
        for (std::size_t i = 0; i < count; ++i) {
            values >> word;
            s.values.push_back(std::stof(word));
        }
        std::getline(in, line);
        std::istringstream checks(line);
        while (checks >> word) {
            const auto eq = word.find('=');
            // A word such as mean=0.5 is stored as 0.5 under "mean".
            s.expected[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
        }
        signals.push_back(std::move(s));
    }
    return signals;
}

} // namespace kelo_analysis_test
