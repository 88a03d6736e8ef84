// The file model: what a Quv container holds once its records are indexed,
// and the objects that the C interface hands out over it.
#pragma once

#include "objects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quv {

// Where a data block lies; its columns are decoded only when it is read.
struct BlockEntry {
    int64_t offset = 0; // of the first column, in the file
    uint32_t length = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    double first = 0; // raw values of column 0 at the first and last row
    double last = 0;
};

struct HistogramData {
    std::vector<int32_t> bins; // per axis, end bins included
    std::vector<std::vector<double>> lower, upper;
    std::vector<double> values; // axis 0 varies slowest
};

// The data of one channel or group.
struct StreamData {
    bool isGroup = false;
    std::vector<BlockEntry> blocks;
    std::vector<double> scale, offset; // per dimension
    std::shared_ptr<const HistogramData> histogram;
};

// What every object of one file shares: the open file and its index. Shared so that objects taken
// out of a file outlive the file handle itself.
class FileData {
  public:
    FileData(int descriptor, std::string path, int64_t size);
    // Bytes held in memory (a data stream); append() adds to them.
    explicit FileData(std::string name);
    ~FileData();
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;

    bool readAt(int64_t offset, void* buffer, size_t length) const;
    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }
    void append(const uint8_t* bytes, size_t count);
    std::unordered_map<uint32_t, StreamData> streams;

  private:
    int descriptor_;
    std::string path_;
    int64_t size_;
    std::vector<uint8_t> memory_; // used when descriptor_ is -1
};

class Tag : public Object {
  public:
    Tag(Context* context, Ref<String> id, Ref<String> value, int32_t group,
        std::shared_ptr<FileData> file)
        : Object(Kind::Tag, context), id(std::move(id)), value(std::move(value)), group(group),
          file(std::move(file)) {}
    Ref<String> id;
    Ref<String> value; // null when the value is in a group
    int32_t group;     // -1 when the value is held here
    std::shared_ptr<FileData> file;
};

using Tags = std::vector<Ref<Tag>>;

class Test : public Object {
  public:
    explicit Test(Context* context) : Object(Kind::Test, context) {}
    Tags tags;
};

class Dimension : public Object {
  public:
    explicit Dimension(Context* context) : Object(Kind::Dimension, context) {}
    Tags tags;
    double scale = 1.0, offset = 0.0; // value = raw x scale + offset
};

class Channel : public Object {
  public:
    explicit Channel(Context* context) : Object(Kind::Channel, context) {}
    Ref<String> name;
    Ref<Test> test;
    std::vector<Ref<Dimension>> dimensions;
    Tags tags;
    uint32_t stream = 0;
    std::shared_ptr<FileData> file;
};

class File : public Object {
  public:
    explicit File(Context* context) : Object(Kind::File, context) {}
    std::shared_ptr<FileData> data;
    Tags tags;
    std::vector<Ref<Channel>> channels;
};

class Iterator : public Object {
  public:
    explicit Iterator(Context* context) : Object(Kind::Iterator, context) {}
    std::vector<Ref<Object>> items;
    size_t next = 0;
};

class Output : public Object {
  public:
    explicit Output(Context* context) : Object(Kind::Output, context) {}
    // Points the record at the columns after they were filled or moved.
    void seal();
    // Fills the values of column c in the output's units, once; numeric
    // columns are decoded only when someone asks for them, so that a reader
    // that needs one column pays for that one.
    void materialise(size_t c);
    void materialiseAll();
    // Value of a numeric column at row without decoding the column; NaN for
    // a byte column or a row out of range.
    double valueAt(size_t c, uint32_t row) const;
    std::vector<std::vector<double>> values; // empty for byte columns
    std::vector<std::vector<quv_raw_entry>> raw;
    std::vector<uint8_t> bytes;
    std::vector<quv_column> columns;
    quv_output_record record{};
    bool transformed = false;
    // Per column: stored as start + row x step, so a transform rewrites it
    // without reading it back.
    std::vector<std::pair<bool, std::pair<double, double>>> linear;
    // The block as stored, and per column its encoding, where its data
    // starts in encoded, whether values hold it yet, and the scale and
    // offset still to apply when it is decoded (1 and 0: none).
    struct Pending {
        uint8_t encoding = 0;
        size_t at = 0;
        bool ready = false;
        double scale = 1.0, offset = 0.0;
    };
    std::vector<uint8_t> encoded;
    std::vector<Pending> pending;
};

class Histogram : public Object {
  public:
    Histogram(Context* context, std::shared_ptr<const HistogramData> data)
        : Object(Kind::Histogram, context), data(std::move(data)) {}
    std::shared_ptr<const HistogramData> data; // null: no axes
};

class Spigot : public Object {
  public:
    explicit Spigot(Context* context) : Object(Kind::Spigot, context) {}
    Ref<Object> source; // the channel or tag
    std::shared_ptr<FileData> file;
    const StreamData* stream = nullptr;
    int64_t position = 0;
    bool transforms = true;
    Ref<Output> current;
};

// Reads the container at path into a File; null with the reason on context.
Ref<File> openContainer(Context& context, const std::string& path);

// A Quv data stream read as its bytes arrive: each record is taken once it is
// whole, so channels appear as they are defined and their spigots give each
// new data block once it is in.
class LiveStream : public Object {
  public:
    explicit LiveStream(Context* context);
    ~LiveStream() override;
    // False, with the reason on the context, once the stream is damaged.
    bool add(const uint8_t* bytes, size_t count);
    // The channel defined id-th (from 0), or null while it is not.
    Channel* channel(size_t id) const;

  private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

// Reads block of stream into output (raw values; numeric columns are decoded
// on first use); false with the reason.
bool decodeBlock(const FileData& file, const BlockEntry& block, Output& output,
                 std::string& reason);
void transform(const StreamData& stream, Output& output);

} // namespace quv
