#include "vbrt/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace vb {

namespace {

// Converts with glibc's iconv; a character the target lacks becomes "?" and an
// invalid input byte is skipped as one "?".
std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::string(in);
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    std::string out;
    char buffer[256];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, size_t(dst - buffer));
        if (r == size_t(-1) && errno != E2BIG) {
            out += '?';
            // Skip one whole UTF-8 character (or one byte of another encoding).
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8")
                while (skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                    ++skip;
            src += skip;
            left -= skip;
        }
    }
    return out;
}

} // namespace

std::string toSystemCodePage(std::string_view utf8) {
    return convert(utf8, "WINDOWS-1252", "UTF-8");
}

std::string fromSystemCodePage(std::string_view bytes) {
    return convert(bytes, "UTF-8", "WINDOWS-1252");
}

} // namespace vb
