// The channel list's table text: one line per channel ended by CR LF, cells
// separated by one tab. A cell never holds a tab or a line break (each
// becomes a blank), since either would shift the table.
//
// Cells arrive as bytes with Perl's flag of whether they are UTF-8. The text
// is UTF-8 when any cell is; a cell of single bytes is then widened from
// Latin-1, as Perl's own concatenation does, so the text is the same
// byte for byte as the kernel's join would make it.
#pragma once

#include <cstddef>
#include <string>

namespace kelo_table {

class TableText {
  public:
    // upgradeLatin1: widen cells that are not UTF-8 (the second pass of a
    // table that mixes both kinds).
    explicit TableText(bool upgradeLatin1 = false) : upgrade_(upgradeLatin1) {}

    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    void cell(const char* bytes, std::size_t length, bool utf8);
    void emptyCell() { separate(); }
    void endRow() {
        text_ += "\r\n";
        first_ = true;
    }

    const std::string& text() const { return text_; }
    bool anyUtf8() const { return anyUtf8_; }
    // A cell of single bytes above 0x7F was taken as it stands.
    bool anyLatin1High() const { return anyLatin1High_; }
    // The two together need the second pass with upgradeLatin1.
    bool mixed() const { return anyUtf8_ && anyLatin1High_ && !upgrade_; }

  private:
    void separate() {
        if (!first_)
            text_ += '\t';
        first_ = false;
    }

    std::string text_;
    bool upgrade_;
    bool first_ = true;
    bool anyUtf8_ = false;
    bool anyLatin1High_ = false;
};

} // namespace kelo_table
