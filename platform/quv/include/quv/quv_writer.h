// Writing Quv containers (FORMAT.md): records go to a temporary file as they
// are given, so a channel of any length is written block by block; finish()
// ends the file and puts it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tzwin32 {
class ReplacingFile;
}

namespace quv {

struct WriterTag {
    std::string name;
    std::string value;  // held in the tag when group is -1
    int32_t group = -1; // else the group (from Writer::group) holding the value
};
using WriterTags = std::vector<WriterTag>;

struct WriterDimension {
    double scale = 1.0; // engineering value = raw x scale + offset
    double offset = 0.0;
    WriterTags tags;
};

// One column of a data block, as raw values.
struct WriterColumn {
    enum Encoding : uint8_t {
        Linear = 0,
        Float64 = 1,
        Float32 = 2,
        Int16 = 3,
        Int32 = 4,
        Bytes = 5
    };
    Encoding encoding = Float64;
    double start = 0, step = 1;       // Linear
    std::vector<double> numbers;      // Float64, Float32, Int16, Int32 (rounded)
    std::vector<std::string> entries; // Bytes

    static WriterColumn linear(double start, double step) { return {Linear, start, step, {}, {}}; }
    static WriterColumn of(Encoding encoding, std::vector<double> numbers) {
        return {encoding, 0, 1, std::move(numbers), {}};
    }
    static WriterColumn bytes(std::vector<std::string> entries) {
        return {Bytes, 0, 1, {}, std::move(entries)};
    }
};

struct WriterAxis {
    std::vector<double> lower, upper; // per bin, the two end bins included
};

class Writer {
  public:
    // Nothing is written at path until finish().
    explicit Writer(std::string path);
    ~Writer(); // an unfinished file is thrown away
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void fileTags(const WriterTags& tags);
    // A group whose blocks hold the chunks (their concatenation is the value
    // of the tags that name it); answers its id.
    int32_t group(const std::vector<std::string>& chunks);
    uint32_t test(const WriterTags& tags);
    // testId: from test(), or -1 for none. Answers the channel's id.
    uint32_t channel(const std::string& name, int64_t testId,
                     const std::vector<WriterDimension>& dimensions, const WriterTags& tags);
    // rows rows, one column per dimension of the channel.
    void block(uint32_t channel, uint32_t rows, const std::vector<WriterColumn>& columns);
    // values: one per bin, axis 0 varying slowest.
    void histogram(uint32_t channel, const std::vector<WriterAxis>& axes,
                   const std::vector<double>& values);

    // Writes the END record and renames the file into place; false with the
    // reason when anything failed (the old file at path is then untouched).
    bool finish(std::string* error = nullptr);

  private:
    void record(const char (&type)[5], const std::vector<uint8_t>& payload);
    void fail(std::string reason);

    // Records wait in pending_ and go to the file in large writes.
    void flushPending();

    std::unique_ptr<tzwin32::ReplacingFile> file_;
    std::string pending_;
    std::string error_;
    uint32_t nextStream_ = 0;
    uint32_t nextTest_ = 0;
    std::vector<uint32_t> dimensionsOf_; // by stream id; 0 for groups
};

} // namespace quv
