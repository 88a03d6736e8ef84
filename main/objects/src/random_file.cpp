/*
 * Gives scripts a binary file through POSIX descriptors, with errors raised under the W32F
 * numbers. OpenFile and CreateDataFile both go through open(), which takes an exclusive lock and
 * sets fd_ only once everything has worked; an fd_ of -1 means closed. Reads, writes and relative
 * seeks share the descriptor's one position, so each goes on from where the last call ended. A
 * failed system call leaves its code in lastError_, from which RaiseError builds its message.
 */
#include "objects/random_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "automation/type_library.h"
#include "tzwin32/held_folder.h"
#include "vbrt/code_page.h"

namespace objects {

namespace {
constexpr const char* source = "Win32File Object";
constexpr const char* lineEnd = "\r\n";
} // namespace

// Closing the descriptor also frees the lock. A failure of close is not reported, since a
// destructor must not throw.
Random::~Random() {
    if (fd_ != -1)
        ::close(fd_);
}

std::string Random::SystemErrorText(int code) {
    char buffer[256];
    // The GNU form of strerror_r may return a fixed text and leave buffer untouched, so the
    // returned pointer is read, not the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || !*text)
        return "Unknown Error.";
    return text;
}

void Random::RaiseError(int32_t number, const std::string& argument) const {
    std::string system;
    if (lastError_ != 0)
        system = std::string(lineEnd) + "Error " + std::to_string(lastError_) + lineEnd +
                 SystemErrorText(lastError_);
    // No case has a break: each relies on raiseError not returning. The seek case leaves out
    // system because its callers already put the code in argument.
    switch (number) {
    case W32F_FILE_ALREADY_OPEN:
        automation::raiseError(number, source,
                               "The file '" + argument + "' is already open." + system);
    case W32F_PROBLEM_OPENING_FILE:
        automation::raiseError(number, source, "Error opening '" + argument + "'." + system);
    case W32F_FILE_ALREADY_CLOSED:
        automation::raiseError(number, source, "There is no open file.");
    case W32F_Problem_seeking:
        automation::raiseError(number, source, "Seek Error." + std::string(lineEnd) + argument);
    default:
        automation::raiseError(W32F_UNKNOWN_ERROR, source,
                               "Unknown error." + (argument.empty() ? "" : " " + argument) +
                                   system);
    }
}

void Random::requireOpen() const {
    if (fd_ == -1)
        RaiseError(W32F_FILE_ALREADY_CLOSED, "");
}

int32_t Random::FileHandle() const {
    requireOpen();
    return fd_;
}

const std::string& Random::filename() const {
    requireOpen();
    return name_;
}

bool Random::AutoFlush() const {
    requireOpen();
    return autoFlush_;
}

void Random::setAutoFlush(bool on) {
    requireOpen();
    autoFlush_ = on;
}

void Random::open(const std::string& name, int flags) {
    if (fd_ != -1)
        RaiseError(W32F_FILE_ALREADY_OPEN, name_);
    // Opened in the folder judged, through its handle, never through a link
    // the rules do not follow nor one put at its name since.
    const tzwin32::HeldFolder place(name);
    int fd = -1;
    if (!place.ok())
        lastError_ = place.refusal().empty() ? place.error() : EACCES;
    else if ((fd = ::openat(place.folder(), place.name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                            0666)) == -1)
        lastError_ = errno;
    else
        lastError_ = 0;
    // LOCK_NB refuses at once instead of waiting. The lock belongs to this one opening of the
    // file, so a second Random on the same file is refused even within the same process.
    if (fd != -1 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastError_ = errno;
        ::close(fd);
        fd = -1;
    }
    if (fd == -1)
        RaiseError(W32F_PROBLEM_OPENING_FILE, name);
    // Emptying an existing file waits for the lock, so a file another object
    // holds is never cut.
    if ((flags & O_TRUNC) == 0 && (flags & O_WRONLY) && ::ftruncate(fd, 0) != 0) {
        lastError_ = errno;
        ::close(fd);
        RaiseError(W32F_PROBLEM_OPENING_FILE, name);
    }
    fd_ = fd;
    name_ = name;
}

void Random::OpenFile(const std::string& sfilename) {
    open(sfilename, O_RDWR | O_CREAT);
}

void Random::CreateDataFile(const std::string& sfilename) {
    open(sfilename, O_WRONLY | O_CREAT);
}

void Random::CloseFile() {
    requireOpen();
    ::close(fd_);
    lastError_ = 0;
    fd_ = -1;
    name_.clear();
    // The setting does not outlive the file: after the next open it has to be turned on again.
    autoFlush_ = false;
}

vb::Variant Random::ReadBytes(int32_t byteCount) {
    requireOpen();
    if (byteCount < 0)
        RaiseError(W32F_UNKNOWN_ERROR, "ReadBytes: a negative count.");
    // The upper bound is inclusive: a count of 4 gives 0 to 3, and a count of 0 gives 0 to -1, an
    // empty array for which read is not called.
    vb::Array bytes = vb::Array::vector(vb::VarType::Byte, 0, byteCount - 1);
    auto data = bytes.values<uint8_t>();
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            lastError_ = errno;
            RaiseError(W32F_UNKNOWN_ERROR, "ReadFile failed on '" + name_ + "'.");
        }
        if (n == 0)
            break; // end of file: the rest stays 0
        done += std::size_t(n);
    }
    return bytes;
}

void Random::WriteBytes(const vb::Array& dataBytes) {
    requireOpen();
    auto data = dataBytes.values<uint8_t>();
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than it was offered, so the loop goes on from done until all
        // are out.
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lastError_ = errno;
            RaiseError(W32F_UNKNOWN_ERROR, "WriteFile failed on '" + name_ + "'.");
        }
        done += std::size_t(n);
    }
    if (autoFlush_)
        Flush();
}

void Random::WriteString(const std::string& str) {
    std::string bytes = vb::toSystemCodePage(str);
    vb::Array a = vb::Array::vector(vb::VarType::Byte, 0, int32_t(bytes.size()) - 1);
    std::memcpy(a.values<uint8_t>().data(), bytes.data(), bytes.size());
    WriteBytes(a);
}

void Random::Flush() {
    requireOpen();
    if (::fsync(fd_) != 0) {
        lastError_ = errno;
        RaiseError(W32F_UNKNOWN_ERROR, "FlushFileBuffers failed on '" + name_ + "'.");
    }
}

void Random::SeekAbsolute(int32_t highPos, int32_t lowPos) {
    requireOpen();
    // lowPos is the unsigned lower half of the position, so it is widened through uint32_t:
    // highPos 0 with lowPos -1 is 4294967295, and highPos 1 with lowPos 0 is 4294967296.
    off_t position = off_t(int64_t(highPos) * 4294967296LL + int64_t(uint32_t(lowPos)));
    if (::lseek(fd_, position, SEEK_SET) == -1) {
        lastError_ = errno;
        std::string code = std::to_string(lastError_);
        RaiseError(W32F_Problem_seeking, "Error " + code + "." + lineEnd + code);
    }
}

void Random::SeekRelative(int32_t offset) {
    requireOpen();
    if (::lseek(fd_, off_t(offset), SEEK_CUR) == -1) {
        lastError_ = errno;
        std::string code = std::to_string(lastError_);
        RaiseError(W32F_Problem_seeking, "Error " + code + "." + lineEnd + code);
    }
}

} // namespace objects
