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

// Before the entry `name` is made in the folder open as `folder`, with the
// token that the entry holds (a hold, its draft, a hidden folder's token
// file), or, for a temporary file, the token of the hold beside it, by
// which alone its removal knows it later. The lists are kept in the user's
// cache folder, reached only through its handle (OpenUserCacheFolder).
void making(int folder, const std::string& name, const std::string& token = {});
// Once it is removed or renamed.
void gone(int folder, const std::string& name);

// What a list names to remove: the folder's path, the name there, its
// token. Answers 1 when it removed it, 0 where nothing of the list's is
// there, -1 where the removal failed (the disk's error).
using Remover =
    std::function<int(const std::string& folder, const std::string& name, const std::string&)>;

// Each list of a copy of this machine whose process ended, with every name
// it made and did not see gone: `remove` is asked to remove it. A list goes once all it names went; one whose removal
// failed (an error of the disk) stays for the next start. Lists that never
// got their first lines (a kill as they were made) go too. The number of
// names removed.
int clearLeft(const Remover& remove);

// The same for the one list that names `token`, whatever machine its copy
// ran on (a home several machines share): for a write that took over that
// copy's hold, judged ended. False when no list names it.
bool clearLeftOf(const std::string& token, const Remover& remove);

// Whether a list of this user's names the token `token` of a hold.
bool recorded(const std::string& token);

} // namespace tzwin32::open_writes

#endif
