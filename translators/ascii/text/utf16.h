// Text files in UTF-16 (a spreadsheet's or PowerShell's "Unicode text",
// Python's "utf-16"): read as the UTF-8 file of the same text.
#pragma once

#include <cstdint>
#include <string>

namespace ascii {

// The slot of name for reading, as FileOpenRead gives it; a file that starts
// with a UTF-16 byte-order mark (either byte order) is read as its text in
// UTF-8, without the mark, made in memory that nobody else can reach as far
// as it is read (its size asks for all of it). -1 when the file cannot be
// opened or its text cannot be made.
int32_t OpenTextForReading(const std::string& name);

} // namespace ascii
