// Reads a file line by line through a buffer of its own. A line ends at LF,
// CR LF, CR CR LF or a lone CR; a last line without a line end is read too.
// A UTF-8 byte-order mark at the start of the file is no part of its first
// line (spreadsheets write one before a "CSV UTF-8" file).
// The buffer grows to hold a long line, up to kMaxLineBytes; a longer line
// stops the reader with TooLong.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ascii {

constexpr int64_t kMaxLineBytes = 4 * 1024 * 1024;

class LineReader {
  public:
    enum class Status { Line, End, TooLong, Failed };

    explicit LineReader(int32_t slot = -1, int64_t bufferBytes = 65536)
        : slot_(slot), bufferBytes_(bufferBytes) {}

    void attach(int32_t slot) {
        slot_ = slot;
        seek(0);
    }
    // The next read starts at byte position of the file; buffered bytes go.
    void seek(int64_t position);
    // The next line, without its line end; valid until the next call.
    Status next(std::string_view& line);
    bool nextLine(std::string_view& line) { return next(line) == Status::Line; }
    // The next `bytes` bytes at once, for a line whose length is known;
    // valid until the next call. False when the file ends before them.
    bool take(size_t bytes, const char*& start) {
        if (end_ - begin_ < bytes && !takeFilling(bytes))
            return false;
        start = buffer_.data() + begin_;
        begin_ += bytes;
        consumed_ += int64_t(bytes);
        return true;
    }
    // Byte offset of the first byte not yet returned (the start of the next line).
    int64_t consumed() const { return consumed_; }
    // Lines read from now on have their decimal commas made points (see
    // MakeDecimalPoints), so that their fields split and parse as usual.
    // The bytes are changed as they are read, a buffer at a time: lines taken
    // with take() are changed too.
    void setDecimalComma(bool on);
    bool decimalComma() const { return decimalComma_; }

  private:
    bool fill();
    // Fills until `bytes` bytes are buffered; false at the end of the file.
    bool takeFilling(size_t bytes);

    int32_t slot_;
    int64_t bufferBytes_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    // File offset of buffer_[begin_].
    int64_t consumed_ = 0;
    bool atEnd_ = false;
    bool decimalComma_ = false;
    // Bytes before this one of the buffer have their decimal commas made
    // points; the last byte read waits for the byte after it.
    size_t converted_ = 0;
    void makeDecimalPoints();
    // Steps over a byte-order mark at the start of the file.
    void skipByteOrderMark();
    Status line(size_t from, size_t to, size_t ending, std::string_view& text);
};

} // namespace ascii
