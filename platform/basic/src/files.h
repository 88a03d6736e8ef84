// The files a script opens with Open ... As #n: text files read line by
// line or written with CR LF line ends, as other programs on Windows read
// them. A file opened For Output is written to a temporary file beside it
// and takes its place on Close, so a script that fails part-way leaves the
// old file whole.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace basic {

enum class FileMode { Input, Output, Append };

class FileTable {
  public:
    FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable(); // closes every file

    void Open(const std::string& path, FileMode mode, int32_t number);
    // Writes text as it stands; Print supplies the line ends.
    void Write(int32_t number, const std::string& text);
    // The next line without its line end (CR LF, CR or LF).
    std::string ReadLine(int32_t number);
    bool AtEnd(int32_t number);
    // Ignores a number that is not open.
    void Close(int32_t number);
    void CloseAll();
    // The lowest number not open: 1 to 255, or 256 to 511 in the upper range.
    int32_t FreeFile(bool upperRange) const;

    // Column after the last Print to the file, for the 14-column zones of ",".
    std::size_t& column(int32_t number);

  private:
    struct File {
        std::string path;
        std::string temporaryPath; // Output: renamed to path on Close
        FileMode mode = FileMode::Input;
        std::FILE* stream = nullptr;
        std::size_t column = 0;
    };
    File& file(int32_t number);
    void finish(File& f);
    std::map<int32_t, File> files_;
};

} // namespace basic
