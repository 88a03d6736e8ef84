// Settings that make each analysis type run over a strain history in
// microstrain, for the tables of tests that run every type.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace analysis_settings {

struct Setting {
    const char* name;
    std::variant<double, std::string> value;
};
using Settings = std::vector<Setting>;

inline Settings with(Settings base, const Settings& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The constants of a steel (SAE 1045) in MPa.
inline const Settings steel = {{"E", 200000.0}, {"SU", 725.0}, {"KP", 1258.0}, {"NP", 0.208},
                               {"SFP", 948.0},  {"B", -0.092}, {"EFP", 0.26},  {"C", -0.445}};
inline const Settings stressLife = {{"E", 200000.0}, {"SU", 725.0}, {"SLI", 1200.0}, {"SLS", -0.1}};
inline const Settings loadLife = {{"LLI", 1e5}, {"LLS", -0.2}};
inline const Settings weldLife = {
    {"E", 200000.0},      {"SU", 600.0},        {"BS5400Constant", 2000.0},
    {"BS5400Slope", 3.0}, {"BS5400Delta", 0.0}, {"STDEV", 0.0}};
inline const Settings crackGrowth = {{"E", 200000.0}, {"SU", 600.0}, {"SY", 400.0},
                                     {"CGI", 1e-11},  {"CGE", 3.0},  {"TSI", 2.0},
                                     {"CSI", 100.0},  {"AI", 0.001}, {"Width", 0.1}};
inline const Settings timeHistory = {{"TriggerType", std::string("Gate")}};
inline const Settings burstHistory = {{"TriggerType", std::string("WhenTrue")},
                                      {"PreTriggerLength", 0.05},
                                      {"PostTriggerLength", 0.05}};

} // namespace analysis_settings
