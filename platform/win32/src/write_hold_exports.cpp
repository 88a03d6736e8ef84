// The write's hold and the link rules of the replacement path, for the
// kernel's writer (KELO::ReplacedFile, through FFI::Platypus): one piece of
// code judges, takes and clears holds, and makes the hidden folder a write
// goes through, for both writers. Texts are copied out as exported_text.h
// says.
#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "exported_text.h"
#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

namespace {

// Never destroyed: a hold still held at the process's end is abandoned by
// the hold's own exit handler, its temporary first (given up by a
// destructor at exit, it would leave that temporary named by no hold).
std::map<int, std::unique_ptr<tzwin32::WriteHold>>& holds() {
    static auto* all = new std::map<int, std::unique_ptr<tzwin32::WriteHold>>;
    return *all;
}

} // namespace

using tzwin32::copyOut;

#define TZ_HOLD_EXPORT extern "C" __attribute__((visibility("default")))

// Takes the hold of `name` in the folder open as `folder`: a positive id,
// or minus the errno value (EBUSY with the words in `words`).
TZ_HOLD_EXPORT int tz_hold_take(int folder, const char* name, char* words, int size) {
    static int next = 0;
    auto hold = std::make_unique<tzwin32::WriteHold>();
    std::string inUse;
    if (const int refused = hold->take(folder, name ? name : "", &inUse); refused != 0) {
        copyOut(inUse, words, size);
        return -refused;
    }
    holds()[++next] = std::move(hold);
    return next;
}

// Makes the hidden folder the write of hold `id` goes through in the folder
// open as `folder`, named in the hold before it is made, the user's own
// (0700), and has the hold lock it: its descriptor (the caller's to close),
// with its name in `name`, or minus the errno value that refused it. Files
// made in it get no more than the mode of `file` (the file written there).
TZ_HOLD_EXPORT int tz_temporary_folder(int folder, int id, const char* file, char* name, int size) {
    const auto found = holds().find(id);
    if (found == holds().end())
        return -EBADF;
    std::string made;
    const int held = tzwin32::makeTemporaryFolder(folder, *found->second, made, file ? file : "");
    copyOut(made, name, size);
    return held;
}

TZ_HOLD_EXPORT void tz_hold_refresh(int id) {
    if (const auto found = holds().find(id); found != holds().end())
        found->second->refresh();
}

// 1, with the words, when the hold of `id` is no longer the write's own
// (removed, or taken over by another copy); 0 while it is.
TZ_HOLD_EXPORT int tz_hold_lost(int id, char* words, int size) {
    const auto found = holds().find(id);
    const std::string lost = found == holds().end() ? std::string() : found->second->lost();
    copyOut(lost, words, size);
    return lost.empty() ? 0 : 1;
}

// Gives the hold up; the id means nothing afterwards. 1, with the words,
// when the hold file could not be removed; 0.
TZ_HOLD_EXPORT int tz_hold_release(int id, char* words, int size) {
    const auto found = holds().find(id);
    const std::string left = found == holds().end() ? std::string() : found->second->release();
    if (found != holds().end())
        holds().erase(found);
    copyOut(left, words, size);
    return left.empty() ? 0 : 1;
}

// 1, with the words, when another write of `name` in `folder` goes on; 0.
TZ_HOLD_EXPORT int tz_hold_in_use(int folder, const char* name, char* words, int size) {
    const std::string inUse = tzwin32::holdInUse(folder, name ? name : "");
    copyOut(inUse, words, size);
    return inUse.empty() ? 0 : 1;
}

// Clears an abandoned hold of `name` and its temporary: the number removed.
TZ_HOLD_EXPORT int tz_hold_clear_abandoned(int folder, const char* name) {
    return tzwin32::clearAbandoned(folder, name ? name : "");
}

// Removes the temporary named `temporary` in `folder`, open as `held`: 0,
// or the errno value that kept it there.
TZ_HOLD_EXPORT int tz_remove_temporary(int folder, const char* temporary, int held) {
    return temporary ? tzwin32::removeHiddenFolder(folder, temporary, held) : 0;
}

// The file a write of `path` replaces, in `file`: 0, or 1 with the refusal
// in `refusal` where a link on the way may not be followed.
TZ_HOLD_EXPORT int tz_replaced_file(const char* path, char* file, int fileSize, char* refusal,
                                    int refusalSize) {
    const std::string why = tzwin32::linkRefusal(path ? path : "");
    copyOut(why, refusal, refusalSize);
    copyOut(tzwin32::replacedFile(path ? path : "").string(), file, fileSize);
    return why.empty() ? 0 : 1;
}
