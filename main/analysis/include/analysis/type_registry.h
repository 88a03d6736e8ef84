// The analysis types: each type's dialog window kind, the name of its defaults
// entry in the workspace, the script class that wraps it, and its data-mode
// code for the test-control programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_dialog.h"

namespace analysis {

struct AnalysisType {
    const char* name;          // type name, compared exactly
    const char* dialogKind;    // dialog window kind
    const char* defaultsEntry; // workspace object of the defaults
    const char* scriptClass;   // "" when scripts have none
};

// The 26 types that have a dialog, in the order of the tool commands.
const std::vector<AnalysisType>& analysisTypes();
const AnalysisType* findType(const std::string& name);

// modAnalysis.DefaultsName: the defaults entry; the name itself outside the table.
std::string DefaultsName(const std::string& type);
// modAnalysis.DialogForm: a new dialog of the type's kind, none outside the
// table or while the kind has no window.
std::unique_ptr<AnalysisDialog> DialogForm(const std::string& type);
// The data-mode code written by the type's engine ("" when it has none).
std::string DataModeCode(const std::string& type);

} // namespace analysis
