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

// The text of the file in a slot after its 2-byte mark, as UTF-8, made a
// block at a time as far as the reads ask: the probe of a large file that
// is no text (a binary file that happens to start with FF FE) converts its
// first lines, not the whole file. A unit that is no character (a lone
// surrogate) becomes U+FFFD.
class Transcoding : public framework::MadeBytes {
  public:
    Transcoding(int32_t source, bool bigEndian)
        : source_(source), cd_(iconv_open("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE")) {}
    ~Transcoding() override {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
        framework::FileClose(source_);
    }
    Transcoding(const Transcoding&) = delete;
    Transcoding& operator=(const Transcoding&) = delete;

    bool ok() const { return cd_ != iconv_t(-1); }

    bool extend(int descriptor, int64_t bytes) override {
        while (!failed_ && !done_ && made_ < bytes)
            failed_ = !block(descriptor);
        return !failed_;
    }

  private:
    bool put(int descriptor, const char* p, size_t n) {
        made_ += int64_t(n);
        return writeAll(descriptor, p, n);
    }

    // Converts the next block of the source and appends it.
    bool block(int descriptor) {
        int64_t got = framework::FileReadAt(source_, in_.data() + held_,
                                            int64_t(in_.size() - held_), position_);
        if (got < 0)
            return false;
        position_ += got;
        size_t left = held_ + size_t(got);
        const bool last = got == 0;
        char* from = in_.data();
        while (left > 0) {
            char* to = out_.data();
            size_t room = out_.size();
            size_t result = iconv(cd_, &from, &left, &to, &room);
            if (!put(descriptor, out_.data(), size_t(to - out_.data())))
                return false;
            if (result != size_t(-1) || errno == E2BIG)
                continue;
            if (errno == EINVAL && !last)
                break;
            // Not a character, or cut off by the end of the file.
            if (!put(descriptor, "\xEF\xBF\xBD", 3))
                return false;
            const size_t skip = left < 2 ? left : 2;
            from += skip;
            left -= skip;
        }
        // The bytes of a character the block cut keep for the next one.
        for (size_t i = 0; i < left; ++i)
            in_[i] = from[i];
        held_ = left;
        done_ = last;
        return true;
    }

    int32_t source_;
    iconv_t cd_;
    std::vector<char> in_ = std::vector<char>(size_t(1) << 16);
    std::vector<char> out_ = std::vector<char>(size_t(1) << 17);
    size_t held_ = 0;      // bytes of an incomplete character kept from the last block
    int64_t position_ = 2; // in the source: after the mark
    int64_t made_ = 0;     // bytes appended so far
    bool done_ = false, failed_ = false;
};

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
    // The source slot is the transcoding's from now on.
    auto text = std::make_unique<Transcoding>(slot, big);
    int descriptor = text->ok() ? ::memfd_create("text", MFD_CLOEXEC) : -1;
    if (descriptor < 0)
        return -1;
    return framework::FileOpenDescriptor(descriptor, std::move(text));
}

} // namespace ascii
