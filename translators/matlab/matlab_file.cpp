/*
 * Turns matrices on disk into channel records and staged channel values back into matrices. Parse
 * walks the file header by header and keeps no values: addMatrixChannels notes for a channel where
 * its first value lies and how far apart its values are, and ReadScaled fetches them later from
 * the file left open. Writing runs the other way round: WriteScaled collects values per channel in
 * staged_, and CloseFile has writeMatrices lay them out in channel order. The vectors blocks_ and
 * staged_ run parallel to the channel list, so currentIndex_ picks the entry in them.
 */
#include "matlab_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace matlab {

namespace {

// The fixed part of a matrix header as ReadHeaderField fills it.
struct MatrixHeader {
    uint32_t type;
    uint32_t rows;
    uint32_t columns;
    uint32_t imaginary;
    uint32_t nameLength;
    // Room for the 256 characters the table allows and the terminating zero.
    char name[257];
};
// The table below addresses the fields by literal offsets, so the five 4-byte fields must lie
// before the name without padding.
static_assert(offsetof(MatrixHeader, name) == 20);

// The largest 32-bit unsigned value: the table lets a side of whatever length through, and Parse
// judges it afterwards with a more telling message.
constexpr double kMaxSide = 4294967295.0;

// The entries stand in file order, because Parse reads them one after another from the current
// position. A range of 0 to 0 means the field must be zero, which is how other number formats and
// imaginary parts are refused.
const HeaderFieldSpec kMatrixHeader[] = {
    {kUInt32, 0, "Cannot handle data from a non-Intel machine.", 0, 0, nullptr},
    {kUInt32, 4, "Invalid number of rows.", 0, kMaxSide, nullptr},
    {kUInt32, 8, "Invalid number of columns.", 0, kMaxSide, nullptr},
    {kUInt32, 12, "Cannot handle imaginary data.", 0, 0, nullptr},
    {kUInt32, 16, "Invalid matrix name length.", 0, 256, nullptr},
    {kText, 20, "Channel name too long", 0, 256, nullptr},
};

// Shifts put the lowest byte first whatever the byte order of the host: 300 becomes 2C 01 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

} // namespace

MatlabFile::MatlabFile(KeloHandle caller) : FileTranslatorWriter(caller) {
    // The format name heads the reported messages, as in "Matlab Translator Error:".
    SetDescription("Matlab", "Version String");
}

// A written file dropped without a close still gets its matrices.
MatlabFile::~MatlabFile() {
    // This has to happen here: once the base destructor runs, staged_ is gone and writeMatrices
    // can no longer be reached.
    MatlabFile::CloseFile();
}

int32_t MatlabFile::Parse(const char* name) {
    if (file_ != nullptr)
        return ReportError("File %s already open...", name);
    file_ = std::fopen(name, "rb");
    if (file_ == nullptr)
        return ReportError("Unable to open input file %s", name);
    if (fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0 ||
        fseeko(file_, 0, SEEK_SET) != 0)
        return ReportError("Unable to determine size of file %s", name);
    if (fileSize_ == 0)
        return ReportError("File size is 0 bytes.");
    // A round consumes one matrix, header and values, and ends exactly at the next header or at
    // the end of the file.
    while (ftello(file_) < fileSize_) {
        MatrixHeader header{};
        for (const HeaderFieldSpec& spec : kMatrixHeader)
            if (!ReadHeaderField(spec, &header))
                return 0;
        int64_t dataStart = ftello(file_);
        // Checked here so that a cut or corrupt file is refused at once, and a
        // size field cannot ask for more channels than the file could hold.
        int64_t values = (fileSize_ - dataStart) / 8;
        // Dividing instead of multiplying avoids overflow, as two 32-bit sides can give a product
        // beyond int64_t. With 7 bytes left, values is 0 and one row of one column is already
        // refused. Zero columns hold no values and must not be divided by.
        if (header.columns != 0 && int64_t(header.rows) > values / int64_t(header.columns))
            return ReportError("The values of matrix %s reach past the end of the file.",
                               header.name);
        // A channel counts its points in 32 bits: a longer side could not be
        // read to its end.
        if (std::max(header.rows, header.columns) > uint32_t(INT32_MAX)) {
            // Tells this failure from the others, so that a well-formed but too long matrix can
            // still be recognised as a MAT file.
            pastLimit_ = true;
            return ReportError("Matrix %s holds %u points per channel and a channel holds at "
                               "most %d.",
                               header.name, std::max(header.rows, header.columns), INT32_MAX);
        }
        if (!addMatrixChannels(header.name, header.rows, header.columns, dataStart,
                               int32_t(header.type), int32_t(header.imaginary)))
            return 0;
        // Cannot overflow: the check above bounds rows times columns by the values left in the
        // file.
        int64_t bytes = int64_t(header.rows) * int64_t(header.columns) * 8;
        if (fseeko(file_, dataStart + bytes, SEEK_SET) != 0)
            return ReportError("Unable to seek to end of data.");
    }
    if (!PutFileKeyword("DM_FileName", name))
        return ReportError("Out of memory.");
    // addMatrixChannels leaves the last channel it added selected; a caller starts at the first.
    SelectChannel(1);
    return 1;
}

int32_t MatlabFile::addMatrixChannels(const char* matrixName, uint32_t rows, uint32_t columns,
                                      int64_t dataStart, int32_t type, int32_t imaginary) {
    // A square matrix counts as columns. If one side is 0, count becomes 0 and the matrix adds no
    // channel.
    bool byColumn = rows >= columns;
    int32_t count = int32_t(byColumn ? columns : rows);
    int32_t points = int32_t(byColumn ? rows : columns);
    const char* suffix = byColumn ? "_Column" : "_Row";
    for (int32_t q = 1; q <= count; ++q) {
        TranslatorChannel* record = AddChannelRecord();
        if (record == nullptr)
            return ReportError("Out of memory.");
        // PutChannelKeyword works on the current channel, so the new record must be selected
        // before its keywords are stored.
        SelectChannel(ChannelCount());
        std::string name = matrixName;
        // A name that already contains the suffix stays as it is, so "Load_Row1" does not grow
        // into "Load_Row1_Row1".
        if (name.find(suffix) == std::string::npos)
            name += suffix + std::to_string(q);
        const char* keywords[][2] = {
            {"DM_ChanName", name.c_str()}, {"DM_DataModeType", "TIMHIS"},
            {"DM_AxisUnits.Dim1", "Sec"},  {"DM_AxisLabel.Dim1", "Time"},
            {"DM_AxisUnits.Dim2", " "},    {"DM_AxisLabel.Dim2", name.c_str()},
        };
        for (auto& k : keywords)
            if (!PutChannelKeyword(k[0], k[1]))
                return ReportError("Out of memory.");
        record->number = ChannelCount();
        record->points = points;
        record->sampleRate = 1.0f;
        record->baseTime = 0.0f;
        record->bits = 16;
        record->channelType = 1;
        record->dataMode = 1;
        record->dimensions = 2;
        record->position = 0;
        record->scalingKnown = 0;
        std::string values[] = {std::to_string(type), std::to_string(rows), std::to_string(columns),
                                std::to_string(imaginary)};
        const char* names[] = {"MATLAB_matrixtype", "MATLAB_numrows", "MATLAB_numcols",
                               "MATLAB_imagflag"};
        // These are file keywords without a matrix name, so the matrices of a file share them.
        for (int i = 0; i < 4; ++i)
            if (!PutFileKeyword(names[i], values[i].c_str()))
                return ReportError("Out of memory.");
        MatlabDataBlock block;
        // Values are stored column after column. In a 500 x 3 matrix column 2 starts 4000 bytes in
        // and its values are adjacent; in a 3 x 500 matrix row 2 starts 8 bytes in and its values
        // lie 24 bytes apart.
        if (byColumn) {
            block.offset = dataStart + int64_t(q - 1) * points * 8;
            block.stride = 8;
        } else {
            block.offset = dataStart + int64_t(q - 1) * 8;
            block.stride = int64_t(count) * 8;
        }
        // One block per record, in the same order: ReadScaled finds the block by the channel's
        // index.
        blocks_.push_back(block);
    }
    return 1;
}

int32_t MatlabFile::ReadScaled(float* buffer, int32_t count) {
    if (current_ == nullptr || file_ == nullptr || size_t(currentIndex_) >= blocks_.size())
        return 0;
    // Clamped to what is left of the channel, so a request past the end returns fewer points, and
    // 0 at the end.
    count = std::min(count, current_->points - current_->position);
    if (count <= 0)
        return 0;
    const MatlabDataBlock& block = blocks_[size_t(currentIndex_)];
    std::vector<unsigned char> chunk;
    int32_t done = 0;
    while (done < count) {
        int64_t at = block.offset + int64_t(current_->position) * block.stride;
        if (fseeko(file_, at, SEEK_SET) != 0)
            return ReportError("Unable to seek to start of data.");
        // The last value needs its own 8 bytes and not a whole stride, which for the last row of a
        // matrix could reach past the end of the file.
        int64_t needed = int64_t(count - done - 1) * block.stride + 8;
        int64_t size = std::min<int64_t>({needed, 16384, std::max<int64_t>(fileSize_ - at, 0)});
        chunk.resize(size_t(std::max<int64_t>(size, 8)));
        if (size < 8 || int64_t(std::fread(chunk.data(), 1, size_t(size), file_)) < size)
            return ReportError("Unable to read %d points from data file.", count - done);
        // At a stride of 24 a full chunk yields 683 values; at a stride above 16384 it yields one.
        // The next round seeks from the advanced position, so a stride may straddle two chunks.
        for (int64_t p = 0; p + 8 <= size && done < count; p += block.stride) {
            double value;
            std::memcpy(&value, chunk.data() + p, 8);
            buffer[done++] = float(value);
            ++current_->position;
        }
    }
    return count;
}

std::string MatlabFile::writtenName() const {
    char buffer[31] = {};
    // Without a stored name the zeroed buffer stays empty and the index, counted from 0, names the
    // matrix: the second channel becomes "NoName1".
    GetKeyword(currentIndex_, kChannelKeywordList, "DM_ChanName", buffer, sizeof buffer);
    std::string name = buffer;
    if (name.empty())
        name = "NoName" + std::to_string(currentIndex_);
    // "Strain gauge #1" becomes "Strain_gauge__1". The test against 127 keeps out letters that a
    // locale may add.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127)
            c = '_';
    return name.substr(0, 18);
}

int32_t MatlabFile::writeMatrices() {
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return ReportError("Unable to seek to start of file.");
    std::vector<double> group(1000);
    for (int32_t n = 1; n <= ChannelCount(); ++n) {
        // writtenName reads the name of the current channel.
        SelectChannel(n);
        // staged_ grows when values are written, so it can be shorter than the channel list; a
        // channel without values gets a 1 x 0 matrix.
        const framework::StagedValues* staged =
            size_t(n) <= staged_.size() ? &staged_[size_t(n - 1)] : nullptr;
        int64_t points = staged ? staged->points() : 0;
        std::string name = writtenName();
        std::string header;
        putU32(header, 0);
        putU32(header, 1);
        putU32(header, uint32_t(points));
        putU32(header, 0);
        // The name length counts the terminating zero written after the name.
        putU32(header, uint32_t(name.size() + 1));
        header += name;
        header.push_back('\0');
        if (std::fwrite(header.data(), 1, header.size(), file_) != header.size())
            return reportWriteFailure(errno);
        for (int64_t done = 0; done < points;) {
            int64_t got = staged->read(done, group.data(), int64_t(group.size()));
            // Values kept on the disk that do not come back are a failed write
            // of this file, told as one, naming it.
            if (got <= 0)
                return reportWriteFailure(got < 0 ? errno : EIO);
            if (std::fwrite(group.data(), 8, size_t(got), file_) != size_t(got))
                return reportWriteFailure(errno);
            done += got;
        }
    }
    return 1;
}

int32_t MatlabFile::WriteScaled(const float* buffer, int32_t count) {
    if (file_ == nullptr || current_ == nullptr || count <= 0)
        return 0;
    if (staged_.size() < size_t(ChannelCount()))
        staged_.resize(size_t(ChannelCount()));
    framework::StagedValues& staged = staged_[size_t(currentIndex_)];
    // The values are staged in the directory of the target file, opened at the channel's first
    // write.
    if (!staged.isOpen() && !staged.open(std::filesystem::path(target_).parent_path().string()))
        return reportWriteFailure(errno);
    // The matrix holds the points the channel was given; successive writes append.
    int64_t first = staged.points();
    // With 10 points declared and 8 staged, a write of 5 is reported and cut to 2. The room is
    // negative if the points were lowered after a write, hence the clamps to 0.
    int64_t room = int64_t(current_->points) - first;
    if (count > room) {
        ReportError("Unable to write %d points past the %d points of channel %d.",
                    int32_t(count - std::max<int64_t>(room, 0)), current_->points,
                    CurrentChannelNumber());
        count = int32_t(std::max<int64_t>(room, 0));
        if (count <= 0)
            return 0;
    }
    std::vector<double> values(buffer, buffer + count);
    if (!staged.write(first, values.data(), count))
        return reportWriteFailure(errno);
    return count;
}

int32_t MatlabFile::CloseFile() {
    // The matrices are laid out once every value is in; a failure there
    // keeps the older file of the name.
    if (created_ && file_ != nullptr && created_->ok() && writeMatrices() == 0 && created_->ok())
        created_->fail(EIO);
    staged_.clear();
    return FileTranslatorWriter::CloseFile();
}

} // namespace matlab
