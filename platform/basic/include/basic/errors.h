// Errors of scripts: run-time errors are vb::Error with the run time's
// numbers; a script that does not compile raises a CompileError, which also
// carries the line.
#pragma once

#include <cstdint>
#include <string>

#include "vbrt/error.h"

namespace basic {

inline constexpr int32_t errReturnWithoutGoSub = 3;
inline constexpr int32_t errOutOfMemory = 7;
inline constexpr int32_t errArrayFixed = 10;
inline constexpr int32_t errResumeWithoutError = 20;
inline constexpr int32_t errOutOfStackSpace = 28;
inline constexpr int32_t errSubNotDefined = 35;
inline constexpr int32_t errObjectNotSet = 91;
inline constexpr int32_t errForNotInitialized = 92;
inline constexpr int32_t errInvalidPatternString = 93;
inline constexpr int32_t errInvalidUseOfNull = 94;
inline constexpr int32_t errInternal = 51;
inline constexpr int32_t errBadFileNumber = 52;
inline constexpr int32_t errFileNotFound = 53;
inline constexpr int32_t errBadFileMode = 54;
inline constexpr int32_t errFileAlreadyOpen = 55;
inline constexpr int32_t errDeviceIO = 57;
inline constexpr int32_t errFileAlreadyExists = 58;
inline constexpr int32_t errBadRecordLength = 59;
inline constexpr int32_t errDiskFull = 61;
inline constexpr int32_t errInputPastEnd = 62;
inline constexpr int32_t errBadRecordNumber = 63;
inline constexpr int32_t errBadFileName = 64;
inline constexpr int32_t errTooManyFiles = 67;
inline constexpr int32_t errPathFileAccess = 75;
inline constexpr int32_t errPathNotFound = 76;
inline constexpr int32_t errPermissionDenied = 70;
inline constexpr int32_t errDllLoad = 48;
inline constexpr int32_t errDllFunction = 453;
inline constexpr int32_t errNamedArgumentNotFound = 448;
// Dialog dlg (the statement) when the user cancels the dialog.
inline constexpr int32_t errDialogCancelled = 102;
inline constexpr int32_t errCompile = 1002;

class CompileError : public vb::Error {
  public:
    CompileError(int line, std::string description, int32_t number = errCompile)
        : vb::Error(number, "Tazmero Basic", std::move(description)), line_(line) {}
    int line() const { return line_; }

  private:
    int line_;
};

// A name declared twice in one procedure or module: the compile error with
// the run time's number 10.
inline CompileError duplicateDeclaration(int line) {
    return CompileError(line, "Duplicate declaration in current scope", 10);
}

inline CompileError syntaxError(int line, const std::string& what) {
    return CompileError(line, "Syntax error: " + what);
}

// The run time's text for an error number, including the interpreter's own.
std::string errorText(int32_t number);
// Raises a run-time error with its standard text.
[[noreturn]] void raiseError(int32_t number);
// Raises the error of a write that failed with the system's error `error`:
// 61 when the disk (or the space the file may take) is full, 57 for the
// device's I/O error, 75 otherwise.
[[noreturn]] void raiseWriteError(int error);

} // namespace basic
