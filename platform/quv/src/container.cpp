// Opening a container: one pass over the record headers builds the file
// model and the index of data blocks; block contents are not read.
#include "byte_reader.h"
#include "format.h"
#include "model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quv {

// Takes ownership of the descriptor, which the destructor closes. The class is not copyable, so
// one descriptor is never closed twice; sharing goes through shared_ptr.
FileData::FileData(int descriptor, std::string path, int64_t size)
    : descriptor_(descriptor), path_(std::move(path)), size_(size) {}

FileData::FileData(std::string name) : descriptor_(-1), path_(std::move(name)), size_(0) {}

FileData::~FileData() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

// The vector may move when it grows, so an address into memory_ does not survive an append;
// readAt() copies bytes out for that reason. A Parser keeps its own size and learns of the new
// bytes only through grow().
void FileData::append(const uint8_t* bytes, size_t count) {
    memory_.insert(memory_.end(), bytes, bytes + count);
    size_ = int64_t(memory_.size());
}

// All or nothing: true only when the full length was read, though a failed read from a descriptor
// may already have written part of the buffer. Positions are explicit in both branches, so objects
// sharing this FileData do not disturb each other's reads.
bool FileData::readAt(int64_t offset, void* buffer, size_t length) const {
    if (descriptor_ < 0) {
        if (offset < 0 || uint64_t(offset) + length > memory_.size())
            return false;
        // An empty vector may answer a null data(), which memcpy must not be given even for zero
        // bytes.
        if (length > 0)
            std::memcpy(buffer, memory_.data() + offset, length);
        return true;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // pread may return fewer bytes than asked for, so the loop carries on from where it stopped.
    // An interrupted call is repeated; 0 means the file ended before length bytes were found and
    // counts as failure.
    while (length > 0) {
        ssize_t n = ::pread(descriptor_, out, length, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += n;
        length -= size_t(n);
    }
    return true;
}

namespace {

// Why a record could not be taken; the offset is that of the record.
struct Damage {
    // Stays -1 until something is damaged, which is how run() tells whether a reason was recorded.
    int64_t offset = -1;
    std::string reason;
};

// Driven in two ways. run() takes a complete file from header to END; a LiveStream calls begin()
// itself, then grow(), checkHeader() and next() as bytes come in. Both build the same model, the
// File in file_ and the stream index in data_, and both need begin() before the first next().
class Parser {
  public:
    Parser(Context& context, std::shared_ptr<FileData> data, int64_t size)
        : context_(context), data_(std::move(data)), size_(size) {}

    Ref<File> run();

    // For a stream: the model the records go into, and one record at offset
    // taken from the bytes held so far.
    void begin();
    // Taken and Ended move the offset past the record. Incomplete and Damaged leave it at the
    // record's start, and only Damaged has set damage_.
    enum class Step { Taken, Incomplete, Ended, Damaged };
    Step next(int64_t& offset);
    void grow(int64_t size) { size_ = size; }
    const Ref<File>& file() const { return file_; }
    std::string damage() const {
        return damage_.reason + " (at byte " + std::to_string(damage_.offset) + ")";
    }
    bool checkHeader();

  private:
    bool record(uint32_t type, int64_t offset, uint32_t length);
    bool tags(ByteReader& in, Tags& out);
    bool test(ByteReader& in);
    bool channel(ByteReader& in);
    bool group(ByteReader& in);
    bool block(int64_t offset, uint32_t length, const uint8_t* head, size_t available);
    bool histogram(ByteReader& in);
    // Returns false so that a parsing method can record the reason and give up in one statement.
    // Callers of tags() just pass its false on, which keeps the more exact reason it stored.
    bool damaged(int64_t offset, std::string reason) {
        damage_ = {offset, std::move(reason)};
        return false;
    }
    bool progress(int64_t offset);

    Context& context_;
    std::shared_ptr<FileData> data_;
    int64_t size_;
    Ref<File> file_;
    // Tests by their id in the container, needed only while parsing: channel() looks its test up
    // here, so a test must come before the channels that name it.
    std::unordered_map<uint32_t, Ref<Test>> tests_;
    std::vector<uint32_t> groupsNamed_; // by tags, checked at the end
    Damage damage_;
    // Set by next() before a payload is parsed, so that damage is reported at the start of the
    // record and not at some field inside it.
    int64_t recordOffset_ = 0;
    int lastPercent_ = -1;
};

// Calls back only when the whole percentage changes: with 1000 bytes, offsets 12 and 19 both give
// 1 and cause one call. A nonzero answer from the callback means cancel and becomes false here.
bool Parser::progress(int64_t offset) {
    if (!context_.percentCallback)
        return true;
    int percent = size_ > 0 ? int(offset * 100 / size_) : 100;
    if (percent == lastPercent_)
        return true;
    lastPercent_ = percent;
    return context_.percentCallback(context_.progressData, double(percent)) == 0;
}

void Parser::begin() {
    file_ = Ref<File>::adopt(new File(&context_));
    file_->data = data_;
}

bool Parser::checkHeader() {
    uint8_t header[format::kHeaderSize];
    if (size_ < int64_t(format::kHeaderSize) || !data_->readAt(0, header, sizeof header) ||
        std::memcmp(header, format::kMagic, 4) != 0) {
        context_.fail("not a Quv file");
        return false;
    }
    // The version is little-endian in bytes 4 and 5, so 01 00 gives 1. Bytes 6 and 7 are not
    // looked at.
    uint16_t version = uint16_t(header[4] | header[5] << 8);
    if (version != format::kVersion) {
        context_.fail("Quv container version " + std::to_string(version) + " is not read here");
        return false;
    }
    return true;
}

Parser::Step Parser::next(int64_t& offset) {
    // The record header and, for a data block, its own header, in one read.
    uint8_t head[format::kRecordHeaderSize + format::kBlockHeaderSize];
    // Near the end there may be fewer bytes than both headers take. Eight are enough to go on,
    // since an END record can be that short; block() checks for itself that its header is there.
    size_t available = size_t(std::min<int64_t>(int64_t(sizeof head), size_ - offset));
    if (available < format::kRecordHeaderSize || !data_->readAt(offset, head, available))
        return Step::Incomplete;
    uint32_t type, length;
    std::memcpy(&type, head, 4);
    std::memcpy(&length, head + 4, 4);
    int64_t payload = offset + int64_t(format::kRecordHeaderSize);
    // Compared by subtraction against what is left after the header. Passing this check also
    // bounds the buffer that record() allocates by the bytes really held.
    if (int64_t(length) > size_ - payload)
        return Step::Incomplete;
    recordOffset_ = offset;
    Step step = Step::Taken;
    if (type == format::kEnd) {
        step = Step::Ended;
    } else if (type == format::kBlock) {
        if (!block(payload, length, head + format::kRecordHeaderSize,
                   available - format::kRecordHeaderSize))
            return Step::Damaged;
    } else if (!record(type, payload, length)) {
        return Step::Damaged;
    }
    // Reached only once the record was accepted. The offset grows by at least the 8 header bytes,
    // so a loop over next() advances even on empty payloads.
    offset = payload + length;
    return step;
}

Ref<File> Parser::run() {
    begin();
    if (context_.textCallback) {
        const char text[] = "Reading the index";
        context_.textCallback(context_.progressData, text, int32_t(sizeof text - 1));
    }
    if (!checkHeader())
        return {};
    int64_t offset = format::kHeaderSize;
    bool ended = false;
    while (offset < size_) {
        if (!progress(offset)) {
            context_.fail("the open was cancelled");
            return {};
        }
        // Tested before next(), so bytes after END are never parsed as records. Up to
        // trailingGarbage bytes are passed over; with a limit of 16, 16 extra bytes open and 17 do
        // not.
        if (ended) {
            // Trailing garbage, the one damage a lenient open forgives.
            if (context_.trailingGarbage > 0 && size_ - offset <= context_.trailingGarbage)
                break;
            damaged(offset, "data after the END record");
            break;
        }
        const int64_t at = offset;
        Step step = next(offset);
        if (step == Step::Incomplete) {
            // In a file every byte is there: what is missing is cut off.
            uint8_t head[format::kRecordHeaderSize];
            // next() answers Incomplete both for a header it could not read and for a payload that
            // is too long, so the header is read once more to pick the right message.
            damaged(at, size_ - at < int64_t(sizeof head) || !data_->readAt(at, head, sizeof head)
                            ? "a record header is cut off"
                            : "a record runs past the end of the file");
            break;
        }
        if (step == Step::Damaged)
            break;
        ended = step == Step::Ended;
    }
    if (damage_.offset < 0 && !ended)
        damaged(size_, "the file ends without its END record");
    if (damage_.offset >= 0) {
        context_.fail(damage());
        return {};
    }
    // Done after the last record because a tag may name a group that is defined further on in the
    // file. An id that belongs to a channel does not count.
    for (uint32_t id : groupsNamed_) {
        auto it = data_->streams.find(id);
        if (it == data_->streams.end() || !it->second.isGroup) {
            context_.fail("a tag names group " + std::to_string(id) + ", which is not defined");
            return {};
        }
    }
    // Reports 100 percent. The answer is ignored, as there is nothing left to cancel.
    progress(size_);
    return std::move(file_);
}

bool Parser::record(uint32_t type, int64_t payload, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    if (length > 0 && !data_->readAt(payload, bytes.data(), length))
        return damaged(recordOffset_, "a record cannot be read");
    ByteReader in(bytes.data(), bytes.size());
    bool ok;
    switch (type) {
    case format::kFileTags:
        ok = tags(in, file_->tags);
        break;
    case format::kTest:
        ok = test(in);
        break;
    case format::kChannel:
        ok = channel(in);
        break;
    case format::kGroup:
        ok = group(in);
        break;
    case format::kHistogram:
        ok = histogram(in);
        break;
    default:
        return damaged(recordOffset_, "unknown record type");
    }
    if (!ok)
        return false;
    // The fields must use up the payload exactly: both a read past the end and leftover bytes are
    // damage. The parsing methods may therefore leave a failed read for this check, as group()
    // does.
    if (in.failed() || in.remaining() != 0)
        return damaged(recordOffset_, "a record's fields do not fit its length");
    return true;
}

bool Parser::tags(ByteReader& in, Tags& out) {
    uint32_t count = in.u32();
    // A tag takes at least 9 bytes (id length, kind, and a value length or group id), so a count
    // above the bytes left cannot be true.
    if (count > in.remaining())
        return damaged(recordOffset_, "a tag count is larger than its record");
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        std::string_view id = in.text();
        uint8_t kind = in.u8();
        Ref<String> value;
        int32_t group = -1;
        if (kind == format::kTagValue) {
            std::string_view text = in.text();
            if (in.failed())
                break;
            // The view points into the buffer of record(), which is gone when that returns, so the
            // tag keeps an interned String instead.
            value = context_.intern(text);
        } else if (kind == format::kTagGroup) {
            uint32_t g = in.u32();
            // Tag::group is signed and uses -1 for a value held in the tag itself. An id of
            // 0xFFFFFFFF would turn into exactly that -1.
            if (g > uint32_t(INT32_MAX))
                return damaged(recordOffset_, "a group id is out of range");
            group = int32_t(g);
            groupsNamed_.push_back(g);
        } else {
            return damaged(recordOffset_, "unknown tag kind");
        }
        if (in.failed())
            break;
        out.push_back(Ref<Tag>::adopt(
            new Tag(&context_, context_.intern(id), std::move(value), group, data_)));
    }
    if (in.failed())
        return damaged(recordOffset_, "a tag does not fit its record");
    return true;
}

bool Parser::test(ByteReader& in) {
    uint32_t id = in.u32();
    auto t = Ref<Test>::adopt(new Test(&context_));
    if (!tags(in, t->tags))
        return false;
    if (!tests_.emplace(id, std::move(t)).second)
        return damaged(recordOffset_, "test " + std::to_string(id) + " is defined twice");
    return true;
}

bool Parser::channel(ByteReader& in) {
    auto c = Ref<Channel>::adopt(new Channel(&context_));
    c->file = data_;
    c->stream = in.u32();
    uint32_t testId = in.u32();
    c->name = context_.intern(in.text());
    uint32_t dimensions = in.u32();
    // Each dimension takes at least 20 bytes, two doubles and a tag count, so this refuses
    // impossible counts before the loop starts.
    if (in.failed() || dimensions > in.remaining())
        return damaged(recordOffset_, "a channel record is cut short");
    StreamData stream;
    for (uint32_t d = 0; d < dimensions; ++d) {
        double scale = in.f64(), offset = in.f64();
        auto dimension = Ref<Dimension>::adopt(new Dimension(&context_));
        if (!tags(in, dimension->tags))
            return false;
        // Checked after tags(), which fails if the reader ran out, so a scale of 0 seen here was
        // really stored. Dimension 0 needs a positive scale to keep its scaled values in the order
        // of the raw ones: raw 1, 2 with scale -1 would become -1, -2.
        if (!std::isfinite(scale) || !std::isfinite(offset) || (d == 0 && scale <= 0))
            return damaged(recordOffset_, "a dimension's transform is not usable");
        stream.scale.push_back(scale);
        stream.offset.push_back(offset);
        dimension->scale = scale;
        dimension->offset = offset;
        c->dimensions.push_back(std::move(dimension));
    }
    if (!tags(in, c->tags))
        return false;
    if (in.failed())
        return damaged(recordOffset_, "a channel record is cut short");
    if (testId != format::kNoTest) {
        auto it = tests_.find(testId);
        if (it == tests_.end())
            return damaged(recordOffset_, "a channel names an unknown test");
        c->test = it->second;
    }
    // Channels and groups share one id space, so a channel reusing a group's id is refused too.
    // The channel joins the file only after this succeeds.
    if (!data_->streams.emplace(c->stream, std::move(stream)).second)
        return damaged(recordOffset_, "stream " + std::to_string(c->stream) + " is defined twice");
    file_->channels.push_back(std::move(c));
    return true;
}

bool Parser::group(ByteReader& in) {
    uint32_t id = in.u32();
    StreamData stream;
    stream.isGroup = true;
    if (!in.failed() && !data_->streams.emplace(id, std::move(stream)).second)
        return damaged(recordOffset_, "stream " + std::to_string(id) + " is defined twice");
    return true;
}

bool Parser::block(int64_t payload, uint32_t length, const uint8_t* head, size_t available) {
    if (length < format::kBlockHeaderSize || available < format::kBlockHeaderSize)
        return damaged(recordOffset_, "a data block header is cut short");
    ByteReader in(head, format::kBlockHeaderSize);
    uint32_t id = in.u32();
    BlockEntry entry;
    entry.rows = in.u32();
    entry.columns = in.u32();
    entry.first = in.f64();
    entry.last = in.f64();
    // Skips the 28 bytes of block header: a payload at 16 with length 100 gives offset 44 and
    // length 72.
    entry.offset = payload + int64_t(format::kBlockHeaderSize);
    entry.length = length - uint32_t(format::kBlockHeaderSize);
    auto it = data_->streams.find(id);
    if (it == data_->streams.end())
        return damaged(recordOffset_, "a data block names an unknown stream");
    StreamData& stream = it->second;
    if (!stream.isGroup) {
        // Searches bisect on these, so column 0 must not fall.
        if (entry.columns != stream.scale.size())
            return damaged(recordOffset_, "a data block has the wrong number of columns");
        // Written as a negated comparison so that a NaN in first or last is refused as well. Equal
        // values are allowed across blocks: after a block ending at 5.0, the next may start at 5.0
        // but not at 4.9.
        if (!(entry.first <= entry.last) ||
            (!stream.blocks.empty() && entry.first < stream.blocks.back().last))
            return damaged(recordOffset_, "dimension 0 decreases");
    }
    if (entry.rows == 0 || entry.rows > format::kMaxBlockRows)
        return damaged(recordOffset_, "a data block has no rows or too many");
    // Every column takes at least its encoding byte, so a count above the
    // block's bytes is damage, not a reason to make room for billions of columns.
    if (entry.columns == 0 || entry.columns > entry.length)
        return damaged(recordOffset_, "a data block has more columns than bytes");
    // Appended only after the checks above, so the index holds no refused block and the next block
    // is compared with the last accepted one.
    stream.blocks.push_back(entry);
    return true;
}

bool Parser::histogram(ByteReader& in) {
    uint32_t id = in.u32();
    uint32_t axes = in.u32();
    if (in.failed() || axes > 64)
        return damaged(recordOffset_, "a histogram record is damaged");
    auto h = std::make_shared<HistogramData>();
    uint64_t total = 1;
    for (uint32_t a = 0; a < axes; ++a) {
        uint32_t bins = in.u32();
        // Each bin has a lower and an upper double, 16 bytes together. Checking before the vectors
        // are made keeps their size within the record.
        if (in.failed() || bins == 0 || uint64_t(bins) * 16 > in.remaining())
            return damaged(recordOffset_, "a histogram axis is damaged");
        std::vector<double> lower(bins), upper(bins);
        for (double& v : lower)
            v = in.f64();
        for (double& v : upper)
            v = in.f64();
        h->bins.push_back(int32_t(bins));
        h->lower.push_back(std::move(lower));
        h->upper.push_back(std::move(upper));
        total *= bins;
        // Testing after each axis keeps the product small: a record is under 4 GiB, so total stays
        // at or below 2^29 and one more factor, at most 2^28, cannot overflow 64 bits. Axes of 3
        // and 4 bins need 12 values, 96 bytes.
        if (total * 8 > in.remaining())
            return damaged(recordOffset_, "a histogram's values do not fit its record");
    }
    // The empty product is 1, but a histogram without axes has no values; otherwise one double too
    // many would be read.
    if (axes == 0)
        total = 0;
    h->values.resize(total);
    for (double& v : h->values)
        v = in.f64();
    auto it = data_->streams.find(id);
    if (it == data_->streams.end() || it->second.isGroup)
        return damaged(recordOffset_, "a histogram names an unknown channel");
    // The channel must already be defined. A later histogram for the same channel replaces this
    // one.
    it->second.histogram = std::move(h);
    return true;
}

} // namespace

// The data is declared before the parser because members are initialised in that order and the
// parser is built from it. Both share one FileData, so bytes appended through data are what the
// parser reads.
struct LiveStream::Reader {
    explicit Reader(Context& context)
        : data(std::make_shared<FileData>("stream")), parser(context, data, 0) {
        // Creates the File at once, so that LiveStream::channel() can look at its empty channel
        // list before the first bytes arrive.
        parser.begin();
    }
    std::shared_ptr<FileData> data;
    Parser parser;
    int64_t offset = 0;
    bool headerChecked = false, ended = false, broken = false;
};

LiveStream::LiveStream(Context* context)
    : Object(Kind::Stream, context), reader_(std::make_unique<Reader>(*context)) {}

// Defined here, where Reader is a complete type, which unique_ptr needs in order to delete it.
LiveStream::~LiveStream() = default;

// The new bytes are appended first, then as many whole records as possible are taken. True also
// covers bytes that do not complete anything yet. Damage is final: broken stays set and later
// calls fail without storing their bytes.
bool LiveStream::add(const uint8_t* bytes, size_t count) {
    Reader& r = *reader_;
    if (r.broken) {
        context()->fail("the stream was damaged earlier");
        return false;
    }
    if (r.ended && count > 0) {
        context()->fail("data after the END record of the stream");
        return false;
    }
    r.data->append(bytes, count);
    r.parser.grow(r.data->size());
    if (!r.headerChecked) {
        if (r.data->size() < int64_t(format::kHeaderSize))
            return true;
        if (!r.parser.checkHeader()) {
            r.broken = true;
            return false;
        }
        r.headerChecked = true;
        r.offset = format::kHeaderSize;
    }
    while (!r.ended) {
        Parser::Step step = r.parser.next(r.offset);
        // The offset stays at the unfinished record, and the next call tries it again from its
        // header. A record at 8 with a 20 byte payload ends at 36: with 30 bytes held it waits,
        // with 36 it is taken.
        if (step == Parser::Step::Incomplete)
            break;
        if (step == Parser::Step::Damaged) {
            r.broken = true;
            context()->fail(r.parser.damage());
            return false;
        }
        r.ended = step == Parser::Step::Ended;
    }
    return true;
}

// The id is the position in order of definition, not the stream id stored in the container. The
// pointer is borrowed from the reference the model holds.
Channel* LiveStream::channel(size_t id) const {
    const auto& channels = reader_->parser.file()->channels;
    return id < channels.size() ? channels[id].get() : nullptr;
}

Ref<File> openContainer(Context& context, const std::string& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        context.fail(std::string("cannot open the file: ") + std::strerror(errno));
        return {};
    }
    struct stat info {};
    // A directory can be opened read-only too, and a pipe has no size to parse against, so the
    // type is checked. The descriptor has no owner yet and must be closed by hand on this path.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        context.fail("not a regular file");
        return {};
    }
    // From here the FileData owns the descriptor, so a failed parse needs no close. After a
    // successful one, channels and tags hold the same FileData and keep the file open even when
    // the File itself is gone.
    auto data = std::make_shared<FileData>(descriptor, path, int64_t(info.st_size));
    Parser parser(context, std::move(data), int64_t(info.st_size));
    return parser.run();
}

} // namespace quv
