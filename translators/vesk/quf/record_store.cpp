// The record store: opening and closing a Quf file, and the primitives that
// read and write standard areas, the file header and pre-data information.
#include "quf_file.h"

#include <cerrno>

#include "told_once.h"

#include <cstdio>

namespace quf {

QufFile::QufFile(Reporter reporter) : self_(this), reporter_(std::move(reporter)) {}

QufFile::~QufFile() {
    if (stream_)
        close(0);
    self_ = nullptr;
}

void QufFile::report(const char* format, ...) {
    if (stream_ && stream_->writeError() != 0)
        return;
    // Messages are cut to 1023 characters, the size the callers expect.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (reporter_)
        reporter_(text);
}

void QufFile::tellWriteFailure(const std::string& reason) {
    if (reporter_)
        reporter_(("Cannot write " + name_ + ": " + reason).c_str());
}

bool QufFile::readAt(uint32_t offset, void* out, size_t n) {
    return stream_ && stream_->seek(offset, QufStream::Origin::Begin) == int64_t(offset) &&
           stream_->read(out, n) == n;
}

bool QufFile::writeAt(uint32_t offset, const void* data, size_t n) {
    return stream_ && stream_->seek(offset, QufStream::Origin::Begin) == int64_t(offset) &&
           stream_->write(data, n) == n;
}

uint64_t QufFile::chainLimit() const {
    // No file holds more distinct records than standard areas fit in it, so a
    // longer walk is going round a loop of links.
    uint64_t size = stream_ ? stream_->size() : 0;
    return size / kStandardAreaBytes + 1;
}

bool QufFile::chainTooLong(uint64_t steps) const {
    return steps > chainLimit();
}

bool QufFile::clsOpenQuf(const std::string& name, QufStream::Access access, bool quiet) {
    auto stream = std::make_unique<QufStream>();
    outOfFiles_ = false;
    if (!stream->open(name, access)) {
        outOfFiles_ = stream->openError() == EMFILE || stream->openError() == ENFILE;
        // Said whatever the caller's quiet: no file can be read until others close.
        if (outOfFiles_)
            report("Cannot %s '%s': too many files are open. Close files or windows you no "
                   "longer need and try again.",
                   access == QufStream::Access::Create ? "write" : "open", name.c_str());
        return false;
    }
    stream_ = std::move(stream);
    return true;
}

int32_t QufFile::open(const std::string& name, bool quiet) {
    if (stream_) {
        report("OpenDataFile Handle is not free !");
        return 0;
    }
    channels_.clear();
    fileKeywordOverlay_.clear();
    currentIndex_ = -1;
    headerDirty_ = false;
    name_ = name;
    if (!clsOpenQuf(name_, QufStream::Access::Existing, quiet)) {
        if (!quiet && !outOfFiles_)
            report("OpenDataFile OpenQuf Failed on %s", name_.c_str());
        return 0;
    }
    // Not a Quf file: refused without a message, so that probing stays quiet.
    if (stream_->read(header_.data(), kFileHeaderBytes) != kFileHeaderBytes ||
        !isAcceptedSignature(header_.data() + kHeaderSignatureAt)) {
        stream_.reset();
        return 0;
    }
    // A copy or download cut short leaves links to records past its end.
    const uint64_t size = stream_->size();
    uint32_t listCutAt = 0;
    uint32_t offset = headerWord(kHeaderFirstChannelAt);
    uint64_t steps = 0;
    while (offset != 0) {
        if (uint64_t(offset) + kChannelListBytes > size) {
            listCutAt = offset;
            break;
        }
        if (chainTooLong(++steps)) {
            report("OpenDataFile\n\nThe channel list loops at %ld", long(offset));
            stream_.reset();
            channels_.clear();
            return 0;
        }
        StandardArea sa;
        if (!LoadStandardArea(nullptr, offset, sa)) {
            stream_.reset();
            channels_.clear();
            return 0;
        }
        if (sa.position == 0)
            break;
        ChannelListBody body;
        if (stream_->read(body.data(), body.size()) != body.size()) {
            report("OpenDataFile\n\nRead Channel List record at %ld failed !", long(offset));
            stream_.reset();
            channels_.clear();
            return 0;
        }
        if (sa.logicalChannel != 0)
            AddChannelToList(sa, body);
        offset = sa.forward;
    }
    keepWholeChannels(size, listCutAt, quiet);
    return 1;
}

uint32_t QufFile::recordPastEnd(const FCD& fcd, uint64_t size) {
    // A record that lies past the end, or a link to one in the standard area
    // read so far.
    auto pastEnd = [&](uint32_t offset, StandardArea& sa) {
        uint8_t bytes[kStandardAreaBytes];
        if (uint64_t(offset) + kStandardAreaBytes > size || !readAt(offset, bytes, sizeof bytes))
            return true;
        sa = StandardArea::decode(bytes);
        return sa.position == offset && uint64_t(offset) + sa.length > size;
    };
    StandardArea sa;
    for (uint32_t offset : {fcd.headerOffset(), fcd.firstKeyword(), fcd.stackRecord(),
                            fcd.firstData(), fcd.lastData()})
        if (offset != 0 && pastEnd(offset, sa))
            return offset;
    // Data records are appended in point order, so the last one ends the
    // channel's records; without it the chain is followed.
    if (fcd.lastData() != 0 || fcd.firstData() == 0)
        return 0;
    uint64_t steps = 0;
    for (uint32_t offset = fcd.firstData(); offset != 0 && !chainTooLong(++steps);) {
        if (pastEnd(offset, sa))
            return offset;
        if (sa.position != offset)
            break;
        offset = sa.forward;
    }
    return 0;
}

void QufFile::keepWholeChannels(uint64_t size, uint32_t listCutAt, bool quiet) {
    size_t whole = 0;
    uint32_t pastAt = 0;
    while (whole < channels_.size() && (pastAt = recordPastEnd(*channels_[whole], size)) == 0)
        ++whole;
    if (whole == channels_.size() && listCutAt == 0)
        return;
    // The channels before the first that is not whole are read; the others
    // would fail part-way through their values.
    std::string where;
    if (whole < channels_.size()) {
        const FCD& cut = *channels_[whole];
        where = "channel " + std::to_string(cut.logicalNumber()) + " (" + cut.name() +
                ") has a record at byte " + std::to_string(pastAt) + " that goes past it";
    } else {
        where = "its channel list goes on at byte " + std::to_string(listCutAt);
    }
    channels_.resize(whole);
    // A probe says only whether the file is a Quf file: the open says the
    // rest. Without a whole channel the file opens empty, as a file whose
    // writer stopped before its first channel does.
    if (quiet)
        return;
    const std::string read =
        whole == 0   ? std::string("No channel of it can be read.")
        : whole == 1 ? std::string("Only the channel before that is read.")
                     : "Only the " + std::to_string(whole) + " channels before that are read.";
    char text[1024];
    std::snprintf(text, sizeof text, "%s is cut short: it ends at byte %llu but %s. %s",
                  name_.c_str(), static_cast<unsigned long long>(size), where.c_str(),
                  read.c_str());
    if (datamode::firstTelling(text, name_))
        report("%s", text);
}

FCD* QufFile::AddChannelToList(const StandardArea& sa, const ChannelListBody& body) {
    auto fcd = std::make_unique<FCD>();
    fcd->sa = sa;
    fcd->body = body;
    channels_.push_back(std::move(fcd));
    return channels_.back().get();
}

void QufFile::flushChannel(FCD& fcd) {
    // Saving a header, stack or buffer may append records and change the
    // channel list record, so that record is written last.
    if (SCD* scd = fcd.scd.get()) {
        if (scd->headerDirty)
            SaveChanHdr(fcd);
        if (scd->stackLoaded && scd->stackDirty)
            SaveRFStack(fcd);
        if (scd->dataDirty || scd->recordHeaderDirty)
            SaveDataBuffer(fcd);
        if (fcd.dirty)
            SaveChanList(fcd);
        scd->autoScale = false;
    } else if (fcd.dirty) {
        SaveChanList(fcd);
    }
}

void QufFile::close(int32_t saveHeaderFlag) {
    if (stream_ && writeFailureTold_) {
        // Every step of saving a file whose write failed, and was told,
        // would fail again: it is dropped as it is.
        stream_->close();
    } else if (stream_) {
        for (auto& fcd : channels_)
            flushChannel(*fcd);
        if (saveHeaderFlag != -1 && headerDirty_)
            SaveHeader();
        if (!stream_->finish())
            tellWriteFailure(stream_->failure());
    }
    channels_.clear();
    fileKeywordOverlay_.clear();
    currentIndex_ = -1;
    stream_.reset();
    writing_ = false;
    writeFailureTold_ = false;
}

int32_t QufFile::clsCloseButSaveInfo() {
    if (!stream_) {
        report("clsCloseButSaveInfo\n\nHandle is Free");
        return 0;
    }
    for (auto& fcd : channels_)
        flushChannel(*fcd);
    if (headerDirty_)
        SaveHeader();
    const bool written = stream_->finish();
    const std::string failure = stream_->failure();
    stream_.reset();
    if (!written) {
        tellWriteFailure(failure);
        return 0;
    }
    return 1;
}

int32_t QufFile::clsFlush() {
    if (!stream_)
        return 0;
    if (stream_->flush())
        return 1;
    if (!writeFailureTold_)
        tellWriteFailure(tzwin32::describeWriteFailure(stream_->writeError(), name_));
    writeFailureTold_ = true;
    return 0;
}

int32_t QufFile::clsReOpenDataFile() {
    if (stream_) {
        report("clsReOpenDataFile\n\nFile is already open");
        return 0;
    }
    if (!clsOpenQuf(name_, QufStream::Access::Existing, false)) {
        report("clsReOpenDataFile\n\nclsOpenQuf failed");
        return 0;
    }
    return 1;
}

int32_t QufFile::LoadStandardArea(FCD* channel, uint32_t offset, StandardArea& sa) {
    uint8_t bytes[kStandardAreaBytes];
    return loadRecordHead(channel, offset, bytes, sizeof bytes, sa) >= 0 ? 1 : 0;
}

int64_t QufFile::loadRecordHead(FCD* channel, uint32_t offset, uint8_t* bytes, size_t n,
                                StandardArea& sa) {
    if (!stream_ || stream_->seek(offset, QufStream::Origin::Begin) != int64_t(offset)) {
        report("LoadStandardArea\n\nSeek to Standard Area at %ld failed !\nLast Standard Area "
               "loaded at %ld",
               long(offset), long(lastLoaded_));
        return -1;
    }
    size_t got = stream_->read(bytes, n);
    if (got < kStandardAreaBytes) {
        report("LoadStandardArea\n\nRead Standard Area at %ld failed !\nLast Standard Area "
               "loaded at %ld.",
               long(offset), long(lastLoaded_));
        return -1;
    }
    sa = StandardArea::decode(bytes);
    if (sa.position == offset) {
        lastLoaded_ = offset;
        return int64_t(got);
    }
    if (sa.position != 0) {
        report("LoadStandardArea\n\nStandard Area position check at %ld failed !\nStandard "
               "Areas Incorrect Position %ld.\nLast SA loaded at %ld",
               long(offset), long(sa.position), long(lastLoaded_));
        return -1;
    }
    // A record that was never completed (power failure while writing) ends its
    // chain; every caller treats position 0 as the end.
    if (channel)
        report("Power Fail in Quf file %s-L%ld in %s at byte offset %ld", name_.c_str(),
               long(channel->logicalNumber()), recordTypeName(sa.type), long(offset));
    else
        report("Power Fail in Quf file %s in %s at byte offset %ld", name_.c_str(),
               recordTypeName(sa.type), long(offset));
    lastLoaded_ = offset;
    return int64_t(got);
}

int32_t QufFile::SaveStandardArea(StandardArea& sa) {
    uint8_t bytes[kStandardAreaBytes];
    sa.encode(bytes);
    if (!stream_ || stream_->seek(sa.position, QufStream::Origin::Begin) != int64_t(sa.position)) {
        report("SaveStandardArea\n\nSeek To Save Record at position %ld failed !!\n\nLogical "
               "Channel %ld\n%s\nLength of Record %ld\nFwd Ptr %ld\nBwd Ptr %ld\nKey word %hu",
               long(sa.position), long(sa.logicalChannel), recordTypeName(sa.type), long(sa.length),
               long(sa.forward), long(sa.backward), sa.keyWord);
        return 0;
    }
    if (stream_->write(bytes, sizeof bytes) != sizeof bytes) {
        report("SaveStandardArea\n\nWrite Standard Area at position %ld failed !!\n\nLogical "
               "Channel %ld\n%s\nLength of Record %ld\nFwd Ptr %ld\nBwd Ptr %ld\nKey word %hu",
               long(sa.position), long(sa.logicalChannel), recordTypeName(sa.type), long(sa.length),
               long(sa.forward), long(sa.backward), sa.keyWord);
        return 0;
    }
    return 1;
}

int64_t QufFile::AddNewRecord(StandardArea& sa, bool writeFlag) {
    // Records are placed by 32-bit positions: a file holds at most 4 GiB.
    if (stream_ && stream_->size() + sa.length > UINT32_MAX) {
        report("AddNewRecord\n\n%s cannot grow by a record of %lu bytes: it holds %llu bytes "
               "and a Quf file holds at most 4 GiB (4294967295 bytes) as its records are placed "
               "by 32-bit positions.",
               name_.c_str(), static_cast<unsigned long>(sa.length),
               static_cast<unsigned long long>(stream_->size()));
        return -1;
    }
    int64_t end = stream_ ? stream_->seek(0, QufStream::Origin::End) : -1;
    if (end <= 0) {
        report("AddNewRecord\n\nUnable to seek to end of file.");
        return -1;
    }
    sa.position = static_cast<uint32_t>(end);
    if (writeFlag) {
        uint8_t bytes[kStandardAreaBytes];
        sa.encode(bytes);
        if (stream_->write(bytes, sizeof bytes) != sizeof bytes) {
            report("AddNewRecord\n\nFailed to write Standard Area at %ld !\nLogical Channel "
                   "%ld\n%s\nLength of Record %ld\nFwd Ptr %ld\nBwd Ptr %ld\nKey word %hu",
                   long(sa.position), long(sa.logicalChannel), recordTypeName(sa.type),
                   long(sa.length), long(sa.forward), long(sa.backward), sa.keyWord);
            return -1;
        }
    }
    return end;
}

int32_t QufFile::SaveHeader() {
    if (!stream_) {
        report("SaveHeader\n\nHandle is Free");
        return 0;
    }
    if (stream_->seek(0, QufStream::Origin::Begin) != 0) {
        report("SaveHeader\n\nSeek to start of file failed !");
        return 0;
    }
    fillHeaderCopies(header_);
    if (stream_->write(header_.data(), header_.size()) != header_.size()) {
        report("SaveHeader\n\nWrite Header of File failed !");
        return 0;
    }
    headerDirty_ = false;
    return 1;
}

int32_t QufFile::LoadSAAndPDI(FCD* fcd, uint32_t offset, StandardArea& sa, PreData& pdi) {
    if (!fcd || !fcd->scd) {
        report("clsLoadSAAndPDI\n\npFC == NULL or pSCD == NULL");
        return 0;
    }
    // The standard area and the pre-data information in one read.
    uint8_t bytes[kDataValuesStart];
    int64_t got = loadRecordHead(fcd, offset, bytes, sizeof bytes, sa);
    if (got < 0) {
        report("LoadSAAndPDI\n\nLoad SA Error");
        return 0;
    }
    if (sa.position == 0)
        return 0;
    if (got != int64_t(sizeof bytes)) {
        report("LoadSAAndPDI\n\nRead Pre Data Information failed !\nRead %ld of %ld\nStart of "
               "Data Record at %ld",
               long(got - int64_t(kStandardAreaBytes)), long(kPreDataBytes), long(offset));
        return 0;
    }
    pdi = PreData::decode(bytes + kStandardAreaBytes);
    // Totals compare as unsigned: a total not yet computed (-1) accepts all.
    uint32_t total = static_cast<uint32_t>(fcd->scd->total);
    if (!(pdi.firstPoint < total || (pdi.firstPoint == total && pdi.count == 0))) {
        report("LoadSAAndPDI\n\nFirst Point in Read Pre Data Information is invalid !\nRecord "
               "Position %ld\nFirst Point In Record %ld\nPoints in Channel %ld\nPoints InRecord "
               "%ld",
               long(offset), long(pdi.firstPoint), long(int32_t(total)), long(pdi.count));
        return 0;
    }
    return 1;
}

} // namespace quf
