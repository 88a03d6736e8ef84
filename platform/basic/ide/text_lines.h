// The IDE keeps a window's text with CR LF line ends (as the host reads and
// writes it); the editor widget works with LF. These convert texts and caret
// offsets between the two and find lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace basic::ide {

// Any mix of CR LF, CR and LF becomes CR LF.
std::string toCrLf(std::string_view text);
std::string toLf(std::string_view text);
// Offset in the CR LF text -> offset in the LF text, and back.
int lfOffset(std::string_view crLfText, int offset);
int crLfOffset(std::string_view lfText, int offset);
// The line (from 1) of an offset of the CR LF text, and the offset where a line starts.
int lineAt(std::string_view crLfText, int offset);
int lineStart(std::string_view crLfText, int line);
// Where the lines of a text went when it became another, so a breakpoint
// or a stop stays on the statement it was set at: for each line of
// `before` (from 1, at [line - 1]) its line in `after`, 0 when it was
// removed. Lines kept as they were are matched (the longest common run of
// lines); between two of them, changed lines pair up in order.
std::vector<int> followLines(std::string_view before, std::string_view after);
// The number of lines, the last one counted also when empty.
int lineCount(std::string_view text);

// The name or member chain (a.b.c) around an offset, for Quick Watch.
std::string wordAt(std::string_view crLfText, int offset);

} // namespace basic::ide
