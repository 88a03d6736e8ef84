// The parts of the control binders that need no control: the import of the
// channel selection into an analysis object and the position of a LIST
// property's value among its limits.
#pragma once

#include <cstdint>
#include <string>

#include "objects/kelo_object.h"

namespace analysis {

// The object's "Channels" become copies of the selected channels, in order,
// each with the selection's X range; false, with the object untouched, when
// nothing is selected.
bool ImportSelectedChannels(objects::keloObject& obj);

// The position (from 1) of the last limit equal to the value's text; 0 when
// none is, or when the property is not a LIST.
int16_t LimitIndex(objects::keloObject& obj, const std::string& prop);
// A LIST property takes its limit at index; otherwise nothing changes.
void SetLimitIndex(objects::keloObject& obj, const std::string& prop, int32_t index);

} // namespace analysis
