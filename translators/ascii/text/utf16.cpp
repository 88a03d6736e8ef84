#include "utf16.h"

#include "file_slots.h"

#include <cerrno>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace ascii {

namespace {

bool writeAll(int descriptor, const char* p, size_t n) {
    while (n > 0) {
        ssize_t done = ::write(descriptor, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= size_t(done);
    }
    return true;
}

struct Converter {
    iconv_t cd;
    explicit Converter(const char* from) : cd(iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

// The text of the file in slot after its 2-byte mark, as UTF-8 into
// descriptor. A unit that is no character (a lone surrogate) becomes U+FFFD.
bool transcode(int32_t slot, bool bigEndian, int descriptor) {
    Converter converter(bigEndian ? "UTF-16BE" : "UTF-16LE");
    if (converter.cd == iconv_t(-1))
        return false;
    std::vector<char> in(size_t(1) << 16), out(size_t(1) << 17);
    size_t held = 0; // bytes of an incomplete character kept from the last block
    int64_t position = 2;
    for (;;) {
        int64_t got =
            framework::FileReadAt(slot, in.data() + held, int64_t(in.size() - held), position);
        if (got < 0)
            return false;
        position += got;
        size_t left = held + size_t(got);
        const bool last = got == 0;
        char* from = in.data();
        while (left > 0) {
            char* to = out.data();
            size_t room = out.size();
            size_t result = iconv(converter.cd, &from, &left, &to, &room);
            if (!writeAll(descriptor, out.data(), size_t(to - out.data())))
                return false;
            if (result != size_t(-1) || errno == E2BIG)
                continue;
            if (errno == EINVAL && !last)
                break;
            // Not a character, or cut off by the end of the file.
            if (!writeAll(descriptor, "\xEF\xBF\xBD", 3))
                return false;
            const size_t skip = left < 2 ? left : 2;
            from += skip;
            left -= skip;
        }
        if (last)
            return true;
        for (size_t i = 0; i < left; ++i)
            in[i] = from[i];
        held = left;
    }
}

} // namespace

int32_t OpenTextForReading(const std::string& name) {
    int32_t slot = framework::FileOpenRead(name);
    if (slot < 0)
        return slot;
    unsigned char mark[2] = {};
    if (framework::FileReadAt(slot, mark, 2, 0) != 2)
        return slot;
    const bool little = mark[0] == 0xFF && mark[1] == 0xFE,
               big = mark[0] == 0xFE && mark[1] == 0xFF;
    if (!little && !big)
        return slot;
    int descriptor = ::memfd_create("text", MFD_CLOEXEC);
    const bool made = descriptor >= 0 && transcode(slot, big, descriptor);
    framework::FileClose(slot);
    if (!made) {
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    return framework::FileOpenDescriptor(descriptor);
}

} // namespace ascii
