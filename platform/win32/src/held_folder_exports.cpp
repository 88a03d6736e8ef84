// The folder resolution of the replacement path, for the kernel's writer
// (KELO::ReplacedFile, through FFI::Platypus): one piece of code resolves a
// target's folder and judges the links on the way for both writers (the
// hidden folder is made with the write's hold, write_hold_exports.cpp). The
// descriptors answered are the caller's to close. Texts are copied out as
// exported_text.h says.
#include <cerrno>
#include <string>

#include "exported_text.h"
#include "tzwin32/held_folder.h"

using tzwin32::copyOut;

#define TZ_FOLDER_EXPORT extern "C" __attribute__((visibility("default")))

// Holds the folder of `path` (a link at its own name followed where
// `followLast`): the folder's descriptor, with the file a write replaces in
// `file` and its name in the folder in `name`; or minus the errno value that
// stopped it, with the words of a link that is not followed in `refusal`
// (EACCES then), `file` still set.
TZ_FOLDER_EXPORT int tz_folder_hold(const char* path, int followLast, char* file, int fileSize,
                                    char* name, int nameSize, char* refusal, int refusalSize) {
    tzwin32::HeldFolder place(path ? path : "", followLast != 0);
    copyOut(place.file().string(), file, fileSize);
    copyOut(place.name(), name, nameSize);
    copyOut(place.refusal(), refusal, refusalSize);
    if (!place.refusal().empty())
        return -EACCES;
    if (place.folder() < 0)
        return -(place.error() != 0 ? place.error() : EBADF);
    return place.release();
}
