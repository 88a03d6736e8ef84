// MetaData: the chosen metadata of each input channel as a table, one column
// per item ("ByRows" turns it: one row per item). An item is a channel key
// ("SampleRate") or a key of one of its dimensions ("Dimension1.AxisUnits").
#include <cstdlib>

#include "analysis_run.h"
#include "exports.h"
#include "table_text.h"

namespace kelo_analysis {
namespace {

std::string itemValue(KeloHandle channel, const std::string& item) {
    const std::string prefix = "Dimension";
    if (item.compare(0, prefix.size(), prefix) == 0) {
        const std::size_t dot = item.find('.');
        if (dot != std::string::npos && dot > prefix.size()) {
            const int32_t d = std::atoi(item.substr(prefix.size(), dot - prefix.size()).c_str());
            const KeloHandle dim = dimensionOf(channel, d);
            return dim ? textOf(dim, item.substr(dot + 1).c_str()) : std::string();
        }
    }
    return textOf(channel, item.c_str());
}

} // namespace

int32_t runMetaData(KeloHandle analysis) {
    AnalysisRun run(analysis);
    if (!run.healthy())
        return 0;
    const std::vector<std::string> items = textsOf(analysis, "Items");
    TableRows rows(1, items);
    for (KeloHandle channel : run.inputs()) {
        rows.emplace_back();
        for (const std::string& item : items)
            rows.back().push_back(itemValue(channel, item));
    }
    const std::string table = tableText(rows, flagOf(analysis, "ByRows", true));
    keloObjectSetCString(analysis, "TableString", nullptr, -1, table.c_str());
    return 1;
}

} // namespace kelo_analysis
