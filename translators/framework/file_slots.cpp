#include "file_slots.h"

#include "keloapi_binding.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace framework {

namespace {

struct FileSlot {
    int descriptor = -1;
    // For a created file: the name it gets at its close, and where it is meanwhile.
    std::string finalName;
    std::string temporaryName;
};

// Never destroyed: files still open when the library unloads are closed by it.
std::array<FileSlot, kFileSlots + 1>& slots = *new std::array<FileSlot, kFileSlots + 1>();

int32_t freeSlot() {
    for (int32_t i = 1; i <= kFileSlots; ++i)
        if (slots[size_t(i)].descriptor < 0)
            return i;
    ShowDllMessage("too many files", 0);
    return -1;
}

FileSlot* slotOf(int32_t slot) {
    if (slot < 1 || slot > kFileSlots || slots[size_t(slot)].descriptor < 0)
        return nullptr;
    return &slots[size_t(slot)];
}

} // namespace

int32_t FileOpenRead(const std::string& name) {
    int32_t slot = freeSlot();
    if (slot < 0)
        return -1;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    slots[size_t(slot)] = FileSlot{fd, {}, {}};
    return slot;
}

int32_t FileCreate(const std::string& name) {
    int32_t slot = freeSlot();
    if (slot < 0)
        return -1;
    std::filesystem::path target(name);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (target.filename().empty())
        return -1;
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0644);
    slots[size_t(slot)] = FileSlot{fd, name, pattern};
    return slot;
}

int64_t FileRead(int32_t slot, void* buffer, int64_t count) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(s->descriptor, static_cast<char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t FileReadAt(int32_t slot, void* buffer, int64_t count, int64_t position) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || count < 0 || position < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(s->descriptor, static_cast<char*>(buffer) + done, size_t(count - done),
                            off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t FileWrite(int32_t slot, const void* buffer, int64_t count) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        ssize_t n =
            ::write(s->descriptor, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done;
        done += n;
    }
    return done;
}

int64_t FileSeek(int32_t slot, int64_t position) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || position < 0)
        return -1;
    return ::lseek(s->descriptor, off_t(position), SEEK_SET);
}

int64_t FilePos(int32_t slot) {
    FileSlot* s = slotOf(slot);
    return s == nullptr ? -1 : ::lseek(s->descriptor, 0, SEEK_CUR);
}

int64_t FileSize(int32_t slot) {
    FileSlot* s = slotOf(slot);
    struct stat info {};
    if (s == nullptr || ::fstat(s->descriptor, &info) != 0)
        return -1;
    return info.st_size;
}

bool FileReplaceHead(int32_t slot, int64_t oldBytes, const std::string& head) {
    FileSlot* s = slotOf(slot);
    int64_t size = FileSize(slot);
    if (s == nullptr || s->temporaryName.empty() || oldBytes < 0 || size < oldBytes)
        return false;
    if (int64_t(head.size()) == oldBytes)
        return ::pwrite(s->descriptor, head.data(), head.size(), 0) == ssize_t(head.size());
    std::filesystem::path target(s->finalName);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    bool ok = ::write(fd, head.data(), head.size()) == ssize_t(head.size());
    std::vector<char> chunk(1 << 20);
    for (int64_t at = oldBytes; ok && at < size;) {
        ssize_t n = ::pread(s->descriptor, chunk.data(), chunk.size(), off_t(at));
        ok = n > 0 && ::write(fd, chunk.data(), size_t(n)) == n;
        at += n;
    }
    if (!ok) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    ::close(s->descriptor);
    ::unlink(s->temporaryName.c_str());
    s->descriptor = fd;
    s->temporaryName = pattern;
    return true;
}

void FileClose(int32_t slot) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr)
        return;
    bool failed = ::close(s->descriptor) != 0;
    if (!failed && !s->temporaryName.empty())
        failed = ::rename(s->temporaryName.c_str(), s->finalName.c_str()) != 0;
    if (failed) {
        if (!s->temporaryName.empty())
            ::unlink(s->temporaryName.c_str());
        ShowDllMessage("closeVesk failed", 0);
    }
    *s = FileSlot{};
}

void FileDiscard(int32_t slot) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr)
        return;
    ::close(s->descriptor);
    if (!s->temporaryName.empty())
        ::unlink(s->temporaryName.c_str());
    *s = FileSlot{};
}

} // namespace framework
