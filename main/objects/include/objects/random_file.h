// Random: one binary file read and written as byte arrays at absolute or
// relative positions. Misuse and system failures are automation errors with
// the source "Win32File Object" and the numbers of W32F_Errors. While the
// object holds a file open, no other open of it through this class succeeds
// (an exclusive lock stands for the original's share mode 0).
#pragma once

#include <cstdint>
#include <string>

#include "vbrt/array.h"
#include "vbrt/variant.h"

namespace objects {

enum W32F_Errors : int32_t {
    W32F_UNKNOWN_ERROR = 45600,
    W32F_FILE_ALREADY_OPEN = 45601,
    W32F_PROBLEM_OPENING_FILE = 45602,
    W32F_FILE_ALREADY_CLOSED = 45603,
    W32F_Problem_seeking = 45604,
};

class Random : public vb::Object {
  public:
    ~Random() override;
    std::string className() const override { return "Random"; }

    int32_t filenumber = 0; // the caller's; never used here
    int32_t FileHandle() const;
    const std::string& filename() const;
    bool IsOpen() const { return fd_ != -1; }
    bool AutoFlush() const;
    void setAutoFlush(bool on);
    void OpenFile(const std::string& sfilename);
    void CreateDataFile(const std::string& sfilename);
    void CloseFile();
    // Bytes 0..ByteCount-1; what lies beyond the end of the file stays 0.
    vb::Variant ReadBytes(int32_t byteCount);
    void WriteBytes(const vb::Array& dataBytes);
    void WriteString(const std::string& str);
    void Flush();
    void SeekAbsolute(int32_t highPos, int32_t lowPos);
    void SeekRelative(int32_t offset);

    // The system's text for an error code ("Unknown Error." when it has none).
    static std::string SystemErrorText(int code);

  private:
    [[noreturn]] void RaiseError(int32_t number, const std::string& argument) const;
    void open(const std::string& name, int flags);
    void requireOpen() const;

    int fd_ = -1;
    std::string name_;
    bool autoFlush_ = false;
    int lastError_ = 0; // errno after the most recent system call
};

} // namespace objects
