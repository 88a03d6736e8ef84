// The text tables of the fatigue reports and the three report slots that the
// result text channel carries as keywords.
#pragma once

#include <string>

namespace fatigue {

class ReportTables {
  public:
    void BeginTable() { work_.clear(); }
    void AddTableLine(const std::string& text) { work_ += text + "\r\n"; }
    void AddTableRow(const std::string& label, const std::string& value) {
        AddTableLine(label + "\t" + value);
    }
    // Stores the table under "LE_Results", "LE_Material" or "LE_Notes" (any
    // case); the text of any other name is discarded.
    void EndTable(const std::string& name);
    // Appends the material table to the results, as every report shows them.
    void AppendMaterialToResults() { results += material; }

    std::string results;  // "LE_Results"
    std::string material; // "LE_Material"
    std::string notes;    // "LE_Notes"

  private:
    std::string work_;
};

} // namespace fatigue
