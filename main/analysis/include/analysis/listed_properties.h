// Material, component and weld-class data move between an analysis and a
// file object by a list property of the analysis ("MatPropList",
// "WeldPropList") that names the properties that make them up.
#pragma once

#include <string>

#include "objects/kelo_object.h"

namespace analysis {

// Sets each property that the list of listOwner names on `to` to the typed
// value of the same property of `from`. A name that `from` lacks is skipped,
// so `to` keeps its own value (a file that holds less changes less). The
// number of properties copied; 0 when an object is missing.
int32_t CopyListedProperties(objects::keloObject& listOwner, const std::string& listName,
                             objects::keloObject& from, objects::keloObject& to);

// Why `file` cannot be read as an object file (a material, component or
// weld-class file), in the user's words: "the file does not exist", "the
// file ends early: it was not written whole", ... Empty when it can be read.
std::string ObjectFileProblem(const std::string& file);
// What a dialog says when `file` was not loaded: the file, why, and that the
// dialog keeps its values.
std::string NotLoadedMessage(const std::string& file);

} // namespace analysis
