// The folder resolution of the replacement path, for the kernel's writer
// (KELO::ReplacedFile, through FFI::Platypus): one piece of code resolves a
// target's folder, judges the links on the way and makes the hidden folder
// for both writers. The descriptors answered are the caller's to close.
// Texts are copied into the caller's buffer of `size` bytes, cut to fit,
// always terminated.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "tzwin32/held_folder.h"
#include "tzwin32/replacing_file.h"

namespace {

void copyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    const size_t length = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

#define TZ_FOLDER_EXPORT extern "C" __attribute__((visibility("default")))

// Holds the folder of `path` (a link at its own name followed where
// `followLast`): the folder's descriptor, with the file a write replaces in
// `file` and its name in the folder in `name`; or minus the errno value that
// stopped it, with the words of a link that is not followed in `refusal`
// (EACCES then), `file` still set.
TZ_FOLDER_EXPORT int tz_folder_hold(const char* path, int followLast, char* file, int fileSize,
                                    char* name, int nameSize, char* refusal, int refusalSize) {
    tzwin32::HeldFolder place(path ? path : "", followLast != 0);
    copyText(place.file().string(), file, fileSize);
    copyText(place.name(), name, nameSize);
    copyText(place.refusal(), refusal, refusalSize);
    if (!place.refusal().empty())
        return -EACCES;
    if (place.folder() < 0)
        return -(place.error() != 0 ? place.error() : EBADF);
    return place.release();
}

// Makes the hidden folder "<stem>.writing-XXXXXX" of the user's own in the
// folder open as `folder` and holds it: its descriptor, with its name in
// `name`, or minus the errno value that refused it.
TZ_FOLDER_EXPORT int tz_temporary_folder(int folder, const char* stem, char* name, int nameSize) {
    std::string made;
    const int held = tzwin32::makeTemporaryFolder(folder, stem ? stem : "", made);
    copyText(made, name, nameSize);
    return held;
}
