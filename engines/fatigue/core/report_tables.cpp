/*
 * Closes the table being built and files its text in the report slot that its name selects.
 */
#include "report_tables.h"

#include <strings.h>

namespace fatigue {

void ReportTables::EndTable(const std::string& name) {
    std::string text = work_;
    work_.clear();
    // Each table line ends in two characters, \r\n; an empty table has nothing to cut.
    if (text.size() > 1)
        text.resize(text.size() - 2); // the final line break
    if (strcasecmp(name.c_str(), "LE_Results") == 0)
        results = text;
    else if (strcasecmp(name.c_str(), "LE_Material") == 0)
        material = text;
    else if (strcasecmp(name.c_str(), "LE_Notes") == 0)
        notes = text;
}

} // namespace fatigue
