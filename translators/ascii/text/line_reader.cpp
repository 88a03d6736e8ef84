#include "line_reader.h"

#include "file_slots.h"

#include <cstring>

namespace ascii {

void LineReader::seek(int64_t position) {
    consumed_ = position < 0 ? 0 : position;
    begin_ = end_ = 0;
    atEnd_ = false;
}

// Moves the unread bytes to the front and reads more after them, growing the
// buffer when it is full. False at the end of the file or on a failure.
bool LineReader::fill() {
    if (atEnd_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < size_t(bufferBytes_))
        buffer_.resize(size_t(bufferBytes_));
    if (end_ == buffer_.size()) {
        if (int64_t(buffer_.size()) >= kMaxLineBytes + 2)
            return false;
        buffer_.resize(std::min<size_t>(buffer_.size() * 2, size_t(kMaxLineBytes + 2)));
    }
    int64_t got = framework::FileReadAt(slot_, buffer_.data() + end_,
                                        int64_t(buffer_.size() - end_), consumed_ + int64_t(end_));
    if (got <= 0) {
        atEnd_ = true;
        return false;
    }
    end_ += size_t(got);
    return true;
}

LineReader::Status LineReader::next(std::string_view& line) {
    size_t scan = begin_;
    for (;;) {
        const char* start = buffer_.data() + scan;
        size_t length = end_ - scan;
        // The first line end: a LF, or a CR before it (CR LF, CR CR LF, lone CR).
        // An empty buffer has no data pointer at all, and memchr must not see it.
        const char* hit =
            length > 0 ? static_cast<const char*>(std::memchr(start, '\n', length)) : nullptr;
        size_t before = hit != nullptr ? size_t(hit - start) : length;
        if (const void* cr = before > 0 ? std::memchr(start, '\r', before) : nullptr)
            hit = static_cast<const char*>(cr);
        if (hit != nullptr) {
            size_t at = size_t(hit - buffer_.data());
            size_t ending = 1;
            if (*hit == '\r') {
                // A CR needs the bytes after it to tell CR LF and CR CR LF apart.
                if (end_ - at < 3 && !atEnd_) {
                    scan = at;
                    size_t offset = scan - begin_;
                    if (!fill() && !atEnd_)
                        return Status::Failed;
                    scan = begin_ + offset;
                    if (end_ - scan >= 3 || atEnd_)
                        continue;
                }
                if (at + 1 < end_ && buffer_[at + 1] == '\n')
                    ending = 2;
                else if (at + 2 < end_ && buffer_[at + 1] == '\r' && buffer_[at + 2] == '\n')
                    ending = 3;
            }
            if (int64_t(at - begin_) > kMaxLineBytes)
                return Status::TooLong;
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            consumed_ += int64_t(at + ending - begin_);
            begin_ = at + ending;
            return Status::Line;
        }
        if (int64_t(end_ - begin_) > kMaxLineBytes)
            return Status::TooLong;
        size_t offset = end_ - begin_;
        if (!fill()) {
            if (int64_t(end_ - begin_) > kMaxLineBytes)
                return Status::TooLong;
            if (!atEnd_)
                return Status::TooLong;
            if (begin_ == end_)
                return Status::End;
            // The last line of the file has no line end: it is read all the same.
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            consumed_ += int64_t(end_ - begin_);
            begin_ = end_;
            return Status::Line;
        }
        scan = begin_ + offset;
    }
}

} // namespace ascii
