#include "line_reader.h"

#include "fields.h"
#include "file_slots.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ascii {

namespace {

// The first CR or LF of the n bytes at p, or null: in one pass, where a
// search for LF and another for a CR before it went over a line twice.
const char* firstLineEnd(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(c, lf)));
        if (mask != 0)
            return p + i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            return p + i;
    return nullptr;
}

} // namespace

void LineReader::seek(int64_t position) {
    consumed_ = position < 0 ? 0 : position;
    begin_ = end_ = converted_ = 0;
    atEnd_ = false;
    // At once, so that consumed() names where the first line starts.
    if (consumed_ == 0 && slot_ >= 0)
        skipByteOrderMark();
}

// Moves the unread bytes to the front and reads more after them, growing the
// buffer when it is full. False at the end of the file or on a failure.
bool LineReader::fill() {
    if (atEnd_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        converted_ = converted_ > begin_ ? converted_ - begin_ : 0;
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
    if (decimalComma_)
        makeDecimalPoints();
    return true;
}

void LineReader::setDecimalComma(bool on) {
    decimalComma_ = on;
    converted_ = begin_;
    if (on)
        makeDecimalPoints();
}

// begin_ is always the start of a line, whose first byte is no decimal
// comma; a comma at the end of the buffer waits for the next fill.
void LineReader::makeDecimalPoints() {
    if (end_ < 2)
        return;
    char* p = buffer_.data();
    size_t i = std::max(converted_, begin_ + 1);
    const size_t last = end_ - 1;
    while (i < last) {
        const void* comma = std::memchr(p + i, ',', last - i);
        if (comma == nullptr)
            break;
        i = size_t(static_cast<const char*>(comma) - p);
        MakeDecimalPoints(p + i - 1, 3);
        ++i;
    }
    converted_ = last;
}

bool LineReader::takeFilling(size_t bytes) {
    while (end_ - begin_ < bytes)
        if (!fill())
            return false;
    return true;
}

void LineReader::skipByteOrderMark() {
    while (end_ - begin_ < 3 && fill()) {
    }
    if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
        begin_ += 3;
        consumed_ += 3;
    }
}

LineReader::Status LineReader::line(size_t from, size_t to, size_t ending, std::string_view& text) {
    text = std::string_view(buffer_.data() + from, to - from);
    consumed_ += int64_t(to + ending - from);
    begin_ = to + ending;
    return Status::Line;
}

LineReader::Status LineReader::next(std::string_view& line) {
    if (consumed_ == 0 && begin_ == 0)
        skipByteOrderMark();
    size_t scan = begin_;
    for (;;) {
        const char* start = buffer_.data() + scan;
        size_t length = end_ - scan;
        // The first line end: a LF, or a CR before it (CR LF, CR CR LF, lone CR).
        const char* hit = firstLineEnd(start, length);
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
            return this->line(begin_, at, ending, line);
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
            return this->line(begin_, end_, 0, line);
        }
        scan = begin_ + offset;
    }
}

} // namespace ascii
