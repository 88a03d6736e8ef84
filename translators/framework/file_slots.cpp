#include "file_slots.h"

#include "keloapi_binding.h"
#include "tzwin32/replacing_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace framework {

namespace {

struct FileSlot {
    int descriptor = -1;
    // A created file, written beside its name until its close gives it the name.
    std::unique_ptr<tzwin32::ReplacingFile> created;
    // Bytes made as they are first read.
    std::unique_ptr<MadeBytes> made;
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

// The slot's bytes up to `end` are there to read.
bool made(FileSlot& s, int64_t end) {
    return !s.made || s.made->extend(s.descriptor, end);
}

// Closes what a slot holds and frees it. A maker goes after the slot is
// free: it may close slots of its own.
void release(FileSlot& s) {
    std::unique_ptr<MadeBytes> maker = std::move(s.made);
    s = FileSlot{};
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
    slots[size_t(slot)] = FileSlot{fd, nullptr, nullptr};
    return slot;
}

int32_t FileOpenDescriptor(int descriptor, std::unique_ptr<MadeBytes> maker) {
    int32_t slot = descriptor < 0 ? -1 : freeSlot();
    if (slot < 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    slots[size_t(slot)] = FileSlot{descriptor, nullptr, std::move(maker)};
    return slot;
}

namespace {
thread_local std::string createFailure;
} // namespace

std::string TakeFileCreateFailure() {
    return std::exchange(createFailure, std::string());
}

int32_t FileCreate(const std::string& name) {
    createFailure.clear();
    int32_t slot = freeSlot();
    if (slot < 0) {
        createFailure = "too many files are open";
        return -1;
    }
    auto created = std::make_unique<tzwin32::ReplacingFile>(name);
    if (!created->ok()) {
        createFailure = created->reason();
        return -1;
    }
    const int fd = created->descriptor();
    slots[size_t(slot)] = FileSlot{fd, std::move(created), nullptr};
    return slot;
}

namespace {

// Reads up to count bytes with `next(into, bytes, done)`; fewer only at the
// end of the file. A read error answers -1, and spoils a created file: what
// a writer reads back of its own file (a block it goes on with, a header it
// moves) would otherwise go back into the file as zeros.
template <typename Next> int64_t readAll(FileSlot& s, void* buffer, int64_t count, Next next) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = next(static_cast<char*>(buffer) + done, size_t(count - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (s.created)
                s.created->fail(errno);
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

int64_t FileRead(int32_t slot, void* buffer, int64_t count) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || count < 0)
        return -1;
    if (s->made && !made(*s, ::lseek(s->descriptor, 0, SEEK_CUR) + count))
        return -1;
    return readAll(*s, buffer, count, [s](char* into, size_t bytes, int64_t) {
        return ::read(s->descriptor, into, bytes);
    });
}

int64_t FileReadAt(int32_t slot, void* buffer, int64_t count, int64_t position) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || count < 0 || position < 0 || !made(*s, position + count))
        return -1;
    return readAll(*s, buffer, count, [s, position](char* into, size_t bytes, int64_t done) {
        return ::pread(s->descriptor, into, bytes, off_t(position + done));
    });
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
        if (n <= 0) {
            // A short write spoils the file for good, whatever the format does next.
            if (s->created)
                s->created->fail(n < 0 ? errno : ENOSPC);
            return done;
        }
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
    if (s == nullptr || !made(*s, INT64_MAX) || ::fstat(s->descriptor, &info) != 0)
        return -1;
    return info.st_size;
}

bool FileReplaceHead(int32_t slot, int64_t oldBytes, const std::string& head) {
    FileSlot* s = slotOf(slot);
    int64_t size = FileSize(slot);
    // A file a write already spoilt stays spoilt: a rewrite would hide the gap.
    if (s == nullptr || !s->created || !s->created->ok() || oldBytes < 0 || size < oldBytes)
        return false;
    if (int64_t(head.size()) == oldBytes) {
        if (::pwrite(s->descriptor, head.data(), head.size(), 0) == ssize_t(head.size()))
            return true;
        s->created->fail(errno);
        return false;
    }
    // It takes over from the write going on: that one is no other write of the file.
    auto rewritten =
        std::make_unique<tzwin32::ReplacingFile>(s->created->target(), s->created.get());
    bool ok = rewritten->write(head);
    std::vector<char> chunk(1 << 20);
    int readError = 0;
    for (int64_t at = oldBytes; ok && at < size;) {
        ssize_t n = ::pread(s->descriptor, chunk.data(), chunk.size(), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = errno;
        ok = n > 0 && rewritten->write(std::string_view(chunk.data(), size_t(n)));
        at += n;
    }
    if (!ok) {
        // The file as it was stays open; what the rewrite met spoils it too.
        s->created->fail(rewritten->error() != 0 ? rewritten->error()
                         : readError != 0        ? readError
                                                 : EIO);
        return false;
    }
    s->descriptor = rewritten->descriptor();
    s->created = std::move(rewritten);
    return true;
}

bool FileFlush(int32_t slot, std::string* reason) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr || !s->created)
        return s != nullptr;
    if (s->created->ok() && ::fsync(s->descriptor) != 0 && errno != EINVAL)
        s->created->fail(errno);
    if (!s->created->ok() && reason)
        *reason = s->created->reason();
    return s->created->ok();
}

bool FileClose(int32_t slot, std::string* reason) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr)
        return true;
    bool closed = true;
    std::string why;
    if (s->created) {
        closed = s->created->commit();
        why = s->created->reason();
    } else {
        ::close(s->descriptor); // a file that was only read has nothing to lose
    }
    release(*s);
    if (!closed) {
        if (reason)
            *reason = why;
        else
            ShowDllMessage("closeVesk failed", 0);
    }
    return closed;
}

void FileFail(int32_t slot, int error) {
    FileSlot* s = slotOf(slot);
    if (s != nullptr && s->created)
        s->created->fail(error);
}

void FileDiscard(int32_t slot) {
    FileSlot* s = slotOf(slot);
    if (s == nullptr)
        return;
    if (s->created)
        s->created->discard();
    else
        ::close(s->descriptor);
    release(*s);
}

} // namespace framework
