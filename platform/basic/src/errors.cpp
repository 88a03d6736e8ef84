/*
 * Turns error numbers into the exceptions a running script sees. A number is paired with its
 * message text and thrown as a vb::Error, so number and wording stay together wherever the
 * interpreter raises one. Failed file writes come in as errno values and are first mapped to one
 * of those numbers, then go out by the same route, except where a too-large file needs wording of
 * its own.
 */
#include "basic/errors.h"

#include <cerrno>
#include <sys/resource.h>

namespace basic {

std::string errorText(int32_t number) {
    switch (number) {
    case errReturnWithoutGoSub:
        return "Return without GoSub";
    case errOutOfMemory:
        return "Out of memory";
    case errInternal:
        return "Internal error";
    case errArrayFixed:
        return "This array is fixed or temporarily locked";
    case errResumeWithoutError:
        return "Resume without error";
    case errOutOfStackSpace:
        return "Out of stack space";
    case errSubNotDefined:
        return "Sub or Function not defined";
    case errBadFileNumber:
        return "Bad file name or number";
    case errFileNotFound:
        return "File not found";
    case errBadFileMode:
        return "Bad file mode";
    case errFileAlreadyOpen:
        return "File already open";
    case errDeviceIO:
        return "Device I/O error";
    case errFileAlreadyExists:
        return "File already exists";
    case errBadRecordLength:
        return "Bad record length";
    case errDiskFull:
        return "Disk full";
    case errInputPastEnd:
        return "Input past end of file";
    case errBadRecordNumber:
        return "Bad record number";
    case errBadFileName:
        return "Bad file name";
    case errTooManyFiles:
        return "Too many files";
    case errPathFileAccess:
        return "Path/File access error";
    case errPathNotFound:
        return "Path not found";
    case errPermissionDenied:
        return "Permission denied";
    case errDllLoad:
        return "Error in loading DLL";
    case errNamedArgumentNotFound:
        return "Named argument not found";
    case errDllFunction:
        return "Specified DLL function not found";
    case errDialogCancelled:
        return "Dialog cancelled";
    case errObjectNotSet:
        return "Object variable or With block variable not set";
    case errForNotInitialized:
        return "For loop not initialized";
    case errInvalidUseOfNull:
        return "Invalid use of Null";
    case errInvalidPatternString:
        return "Invalid pattern string";
    case 429:
        return "ActiveX component can't create object";
    case 457:
        return "This key is already associated with an element of this collection";
    default:
        // Numbers without a case above get their text from the run time's own table, so a case
        // here takes precedence over it.
        return vb::standardErrorText(number);
    }
}

// Does not return: callers such as requireFrame dereference a pointer right after the check that
// calls this.
void raiseError(int32_t number) {
    throw vb::Error(number, "Tazmero Basic", errorText(number));
}

// Takes the errno value as an argument, so the getrlimit call below cannot disturb it. Every path
// ends in a throw.
void raiseWriteError(int error) {
    // A file past its file system's own limit (FAT: 4 GiB) keeps the number
    // scripts test for a full disk, and says what it is.
    if (error == EFBIG) {
        // A limit set on the program (ulimit -f) is no limit of the disk's.
        rlimit limit{};
        // rlim_cur is the soft limit, the one the system enforces. If the query fails or no limit
        // is set, the disk's wording below is used; the number is the same either way.
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            throw vb::Error(errDiskFull, "Tazmero Basic",
                            "File larger than the program may write (ulimit -f)");
        throw vb::Error(errDiskFull, "Tazmero Basic", "File larger than its disk allows");
    }
    // Another write of the file going on (in this or another copy).
    if (error == EBUSY)
        raiseError(errPermissionDenied);
    // EMFILE is the process's own limit on open files, ENFILE the whole system's; a script sees
    // one error for both.
    if (error == EMFILE || error == ENFILE)
        raiseError(errTooManyFiles);
    if (error == EIO)
        raiseError(errDeviceIO);
    // A used-up quota (EDQUOT) counts as a full disk, even if the disk itself has room left.
    const bool full = error == ENOSPC || error == EDQUOT;
    // Whatever is not matched above ends as a path/file access error, EACCES for example.
    raiseError(full ? errDiskFull : errPathFileAccess);
}

} // namespace basic
