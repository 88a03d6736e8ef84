// The shell's side of the analysis framework's services, over Application.
#pragma once

#include <memory>

#include "analysis/analysis_services.h"

namespace shell {

class Application;

std::unique_ptr<analysis::AnalysisServices> makeAnalysisShell(Application& app);

} // namespace shell
