// One run per analysis type; each returns 1 on success and 0 after its errors
// have been reported on the analysis object.
#pragma once

#include <keloapi.h>

#include <cstdint>

namespace morvath {

int32_t RunFftAnalysis(KeloHandle analysis);
int32_t RunAutoPower(KeloHandle analysis);
int32_t RunFrequencyResponse(KeloHandle analysis);
int32_t RunFilterDesign(KeloHandle analysis);
int32_t RunResampling(KeloHandle analysis);

} // namespace morvath
