/*
 * Appends one cell to the text, turning tabs and line breaks into blanks, and notes whether UTF-8
 * or high single bytes went by, which mixed() reads afterwards.
 */
#include "table_text.h"

#include <cstring>

namespace kelo_table {

void TableText::cell(const char* bytes, std::size_t length, bool utf8) {
    separate();
    if (utf8)
        anyUtf8_ = true;
    const std::size_t start = text_.size();
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so blanking byte by byte cannot
    // split one.
    if (utf8 || !upgrade_) {
        text_.append(bytes, length);
        char* p = text_.data() + start;
        char* end = p + length;
        for (; p != end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\t' || c == '\r' || c == '\n')
                *p = ' ';
            else if (c >= 0x80 && !utf8)
                anyLatin1High_ = true;
        }
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\t' || c == '\r' || c == '\n') {
            text_ += ' ';
        } else if (c < 0x80) {
            text_ += char(c);
        } else {
            anyLatin1High_ = true;
            // 0xE9 becomes 0xC3 0xA9.
            text_ += char(0xC0 | (c >> 6));
            text_ += char(0x80 | (c & 0x3F));
        }
    }
}

} // namespace kelo_table
