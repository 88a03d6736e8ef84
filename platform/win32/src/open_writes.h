// The files a copy of the program holds, and the names it makes beside a
// file for a moment while it takes the file's hold (a hold's content under a
// private name, on a file system that makes no file without a name), kept
// in a small list of this copy's own in the user's cache folder from before
// each hold or name is made until it is gone: a copy killed meanwhile
// leaves the list, and the next start removes what it names. The list is
// there only while something is out.
#ifndef TZWIN32_OPEN_WRITES_H
#define TZWIN32_OPEN_WRITES_H

#include <functional>
#include <string>

#include "tzwin32/liveness.h"

namespace tzwin32::open_writes {

// Before the entry `name` is made in the folder open as `folder`.
void making(int folder, const std::string& name);
// Once it is removed or renamed.
void gone(int folder, const std::string& name);

// Each list of a copy of this machine whose process ended, with every name
// it made and did not see gone: `remove` is asked to remove it (the writer's
// mark, the folder's path, the name) and answers whether it did. The lists
// go once read. The number of names removed.
int clearLeft(
    const std::function<bool(const ProcessMark&, const std::string&, const std::string&)>& remove);

} // namespace tzwin32::open_writes

#endif
