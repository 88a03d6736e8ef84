/*
 * Keeps the state that file formats share: the open stream, the channel records, the keyword store
 * and the current channel. SelectChannel sets current_, and positions, plots and channel keywords
 * work through it, so a channel has to be chosen first. Keywords sit in numbered slots with an
 * index from scope and name to slot; scope -1 is the file, other scopes are zero-based channel
 * indexes. The writer adds setters and sends its output through a ReplacingFile: CreateFile comes
 * first, AddChannel before the channel setters, and CloseFile last, where the commit decides
 * whether the write succeeded.
 */
#include "file_translator.h"

#include <cerrno>
#include <unistd.h>

#include "bounded_copy.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>

namespace matlab {

FileTranslator::FileTranslator(KeloHandle caller) : caller_(caller) {}

FileTranslator::~FileTranslator() {
    // The call is qualified because the derived part is already gone here. A format that has more
    // to do at closing must do it before this destructor runs.
    FileTranslator::CloseFile();
}

// Returns 0 in every case, so a failing method can report and return in one statement. The message
// is cut to 1023 characters, and the whole text is cut again after the heading is put in front.
// With reporting off nothing is sent, but the result is still 0.
int32_t FileTranslator::ReportError(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::string text = formatName_ + " Translator Error:\n" + message;
    if (text.size() > 1023)
        text.resize(1023);
    if (reporting_)
        keloObjectError(caller_, text.c_str());
    return 0;
}

// Closing with nothing open counts as success, so a second call does no harm. file_ is cleared
// even when fclose fails, since the stream may not be used again after that call.
int32_t FileTranslator::CloseFile() {
    if (file_ == nullptr)
        return 1;
    int closed = std::fclose(file_);
    file_ = nullptr;
    return closed == 0 ? 1 : 0;
}

// Channel numbers start at 1 and indexes at 0: number 3 selects channels_[2]. A number out of
// range leaves the earlier selection as it was.
int32_t FileTranslator::SelectChannel(int32_t number) {
    if (number < 1 || number > ChannelCount())
        return 0;
    currentIndex_ = number - 1;
    current_ = channels_[size_t(currentIndex_)].get();
    return 1;
}

// Copies the whole date record, so the caller's array must be at least as large as testDateTime_.
int32_t FileTranslator::GetTestDateTime(int32_t* record) const {
    std::memcpy(record, testDateTime_.data(), sizeof testDateTime_);
    return 1;
}

// Answers 1 even with no channel selected; the rate is then 0, so a caller should not divide by it
// unchecked.
int32_t FileTranslator::GetSampleRate(float* rate) const {
    *rate = current_ ? current_->sampleRate : 0.0f;
    return 1;
}

int32_t FileTranslator::GetBaseTime(float* time) const {
    *time = current_ ? current_->baseTime : 0.0f;
    return 1;
}

// Mode 0 counts from the start of the channel and mode 1 from the present position. The sum is
// made in 64 bits so that it cannot overflow. With 100 points and position 90, a step of 9 reaches
// 99 and is accepted, while 10 is refused and the position stays.
int32_t FileTranslator::Position(int32_t point, int32_t mode) {
    if (!current_)
        return 0;
    int64_t target;
    if (mode == 0)
        target = point;
    else if (mode == 1)
        target = int64_t(point) + current_->position;
    else
        return 0;
    // The end of a channel is no position: only points that can be read are.
    if (target < 0 || target >= current_->points)
        return 0;
    current_->position = int32_t(target);
    return 1;
}

// Turns a time range into point numbers and remembers them on the channel for FastPlotBuffer. The
// last point is not included: at 100 samples a second and base time 0, times 1 to 3 give points
// 100 up to 300, a count of 200. Asking for 50 pairs then returns 50; asking for 200 returns 0,
// because there are no more points than pairs. The range is stored even in that case.
int32_t FileTranslator::OpenFastPlot(float start, float end, int32_t pairs) {
    if (!current_)
        return 0;
    double s = double(start) - current_->baseTime, e = double(end) - current_->baseTime;
    if (s < 0 || e < 0)
        return 0;
    double first = std::trunc(s * current_->sampleRate),
           last = std::trunc(e * current_->sampleRate);
    if (first > current_->points || last > current_->points)
        return 0;
    current_->fastPlotFirst = int32_t(first);
    current_->fastPlotLast = int32_t(last);
    current_->fastPlotCount = int32_t(last - first);
    if (current_->fastPlotCount == 0 || current_->fastPlotCount <= pairs)
        return 0;
    return pairs;
}

// Reduces the stretch set by OpenFastPlot to at most count / 2 pairs, maximum first. It reads in
// blocks of up to 1024 values, so memory use does not grow with the stretch. A short read answers
// 0, with the pairs not yet reached marked as no value.
int32_t FileTranslator::FastPlotBuffer(float* buffer, int32_t count) {
    int32_t pairs = count / 2;
    if (!current_ || pairs <= 0 || current_->fastPlotCount <= 0)
        return 0;
    // ReadScaled works from the channel's position, so that is borrowed for the plot and put back
    // at the end, after a short read too.
    int32_t saved = current_->position;
    current_->position = current_->fastPlotFirst;
    int32_t remaining = current_->fastPlotCount;
    double span = double(current_->fastPlotCount - 1);
    // The threshold is the index of the last point in the present pair. For 10 points and 4 pairs
    // the span is 9, and pairs end at points 2, 4, 6 and 9.
    double threshold = std::trunc(span / pairs);
    int32_t written = 0, j = 0;
    float maximum = 0, minimum = 0;
    float values[1024];
    bool complete = true;
    while (remaining > 0) {
        int32_t asked = std::min(remaining, 1024);
        int32_t got = ReadScaled(values, asked);
        if (got < asked) {
            complete = false;
            break;
        }
        // j counts points over the whole stretch, while k starts again with each block.
        for (int32_t k = 0; k < got; ++k, ++j) {
            float v = values[k];
            if (j == 0)
                maximum = minimum = v;
            maximum = std::max(maximum, v);
            minimum = std::min(minimum, v);
            if (j >= threshold) {
                if (written < pairs) {
                    buffer[2 * written] = maximum;
                    buffer[2 * written + 1] = minimum;
                    ++written;
                    // The next pair starts from the value that ended this one, so neighbouring
                    // pairs share a point and the drawn line has no gap.
                    maximum = minimum = v;
                }
                threshold = std::trunc((written + 1) * span / pairs);
            }
        }
        remaining -= got;
    }
    // Pairs that no stretch reached are marked as no value.
    uint32_t none = 0xFFFFFFFFu;
    for (int32_t p = written; p < pairs; ++p) {
        std::memcpy(&buffer[2 * p], &none, 4);
        std::memcpy(&buffer[2 * p + 1], &none, 4);
    }
    current_->position = saved;
    return complete ? 1 : 0;
}

int32_t FileTranslator::GetFileKeyword(const char* name, char* buffer, int32_t length) {
    return GetKeyword(-1, kFileKeywordList, name, buffer, length);
}

int32_t FileTranslator::GetChannelKeyword(const char* name, char* buffer, int32_t length) {
    if (!current_)
        return 0;
    return GetKeyword(currentIndex_, kChannelKeywordList, name, buffer, length);
}

int32_t FileTranslator::GetRunAndPhysical(int32_t* run, int32_t* physical) const {
    *run = current_ ? current_->runNumber : 0;
    *physical = current_ ? current_->physicalChannel : 0;
    return 1;
}

int32_t FileTranslator::GetScaling(float* first, float* second) const {
    if (!current_ || !current_->scalingKnown)
        return 0;
    *first = current_->firstScaling;
    *second = current_->secondScaling;
    return 1;
}

// The comparison is written as a negation so that a NaN on either side also counts as no limits
// known.
int32_t FileTranslator::GetAbsoluteMaxMin(float* maximum, float* minimum) const {
    if (!current_ || !(current_->absoluteMaximum >= current_->absoluteMinimum))
        return 0;
    *maximum = current_->absoluteMaximum;
    *minimum = current_->absoluteMinimum;
    return 1;
}

int32_t FileTranslator::GetUserMaxMin(float* maximum, float* minimum) const {
    if (!current_ || !(current_->userMaximum >= current_->userMinimum))
        return 0;
    *maximum = current_->userMaximum;
    *minimum = current_->userMinimum;
    return 1;
}

int32_t FileTranslator::PutChannelKeyword(const char* name, const char* value) {
    if (!current_)
        return 0;
    return SetKeyword(currentIndex_, name, value);
}

int32_t FileTranslator::PutFileKeyword(const char* name, const char* value) {
    return SetKeyword(-1, name, value);
}

namespace {

// Puts the value together from its highest byte down, so the result does not depend on the
// machine's byte order: bytes 34 12 give hexadecimal 1234. Types under 8 bytes go through an
// integer of their own width, because the low bytes of the 64-bit value come first only on some
// machines.
template <typename T> T littleEndian(const unsigned char* p) {
    uint64_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        v = v << 8 | p[i];
    T out;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&out, &v, 8);
    } else {
        auto narrow = static_cast<std::conditional_t<
            sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>(v);
        std::memcpy(&out, &narrow, sizeof(T));
    }
    return out;
}

} // namespace

// Reads one field at the stream's present place, checks it against its spec and, if there is a
// record and the offset is not negative, stores it there. Fields must therefore be read in file
// order. A field with a negative offset is still read and checked.
int32_t FileTranslator::ReadHeaderField(const HeaderFieldSpec& spec, void* record) {
    auto* target =
        record && spec.offset >= 0 ? static_cast<unsigned char*>(record) + spec.offset : nullptr;
    auto fail = [&] { return ReportError("%s", spec.message); };
    if (file_ == nullptr)
        return fail();
    // One width per numeric kind, indexed by the kind itself, so the order must follow the
    // enumeration.
    static constexpr int kWidth[] = {1, 1, 2, 2, 4, 4, 4, 8};
    if (spec.kind >= kInt8 && spec.kind <= kFloat64) {
        unsigned char bytes[8];
        size_t width = size_t(kWidth[spec.kind]);
        if (std::fread(bytes, 1, width, file_) != width)
            return fail();
        double value = 0;
        switch (spec.kind) {
        case kInt8:
            value = littleEndian<int8_t>(bytes);
            break;
        case kUInt8:
            value = littleEndian<uint8_t>(bytes);
            break;
        case kUInt16:
            value = littleEndian<uint16_t>(bytes);
            break;
        case kInt16:
            value = littleEndian<int16_t>(bytes);
            break;
        case kUInt32:
            value = littleEndian<uint32_t>(bytes);
            break;
        case kInt32:
            value = littleEndian<int32_t>(bytes);
            break;
        case kFloat32:
            value = littleEndian<float>(bytes);
            break;
        default:
            value = littleEndian<double>(bytes);
            break;
        }
        // Written as a negation so that a NaN in the file fails the range check.
        if (!(value >= spec.minimum && value <= spec.maximum))
            return fail();
        if (target)
            std::memcpy(target, bytes, width);
        return 1;
    }
    if (spec.kind == kText) {
        std::string text;
        // The limit includes the closing zero byte: with a maximum of 8, seven characters pass and
        // the eighth fails. That leaves room for the terminator copied to the record below. The
        // end of the file also ends the text.
        auto limit = size_t(spec.maximum);
        for (;;) {
            int c = std::fgetc(file_);
            if (c == EOF || c == 0)
                break;
            text.push_back(char(c));
            if (text.size() >= limit)
                return fail();
        }
        headerText_ = text;
        if (target)
            std::memcpy(target, text.c_str(), text.size() + 1);
        return 1;
    }
    if (spec.kind == kFixedBytes) {
        std::vector<unsigned char> bytes(size_t(spec.maximum));
        // With no expected bytes given, only the length matters; otherwise the field must match
        // them exactly, as for a file signature.
        if (std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
            (spec.expected && std::memcmp(bytes.data(), spec.expected, bytes.size()) != 0))
            return fail();
        if (target)
            std::memcpy(target, bytes.data(), bytes.size());
        return 1;
    }
    if (spec.kind == kFileKeywordText || spec.kind == kChannelKeywordText) {
        std::string text;
        // With a terminator, reading goes on until the text ends in it, and it stays part of the
        // text; the limit is then not applied. Without one, exactly limit characters are read. For
        // these kinds spec.message is the keyword's name.
        std::string terminator = spec.expected ? spec.expected : "";
        auto limit = std::max<size_t>(1, size_t(spec.maximum));
        for (;;) {
            int c = std::fgetc(file_);
            if (c == EOF)
                return ReportError("Error reading keyword `%s'.", spec.message);
            text.push_back(char(c));
            if (terminator.empty() ? text.size() >= limit
                                   : text.size() >= terminator.size() &&
                                         text.compare(text.size() - terminator.size(),
                                                      terminator.size(), terminator) == 0)
                break;
        }
        int32_t scope = spec.kind == kFileKeywordText ? -1 : currentIndex_;
        if (!SetKeyword(scope, spec.message, text.c_str()))
            return ReportError("Error setting keyword `%s'.", spec.message);
        return 1;
    }
    return 1;
}

void FileTranslator::SetDescription(const char* formatName, const char* version) {
    formatName_ = formatName;
    std::string description;
    // Takes the first ending that keeps the description within 31 characters. A name of 12
    // characters fits with the longest ending, 12 + 19 = 31; one of 13 falls back to " File
    // Interface" and 28. If none fits, the shortest ending is used uncut.
    for (const char* pattern : {" File Interface DLL", " File Interface", " Interface", " File"}) {
        description = formatName_ + pattern;
        if (description.size() <= 31)
            break;
    }
    SetKeyword(-1, "DFT_Description", description.c_str());
    std::string versionText = std::string(version) + "\tOct 26 2011";
    SetKeyword(-1, "DFT_VersionString", versionText.c_str());
}

// Does nothing when a stream is already open. Otherwise it depends on the DM_FileName keyword
// having been stored before.
int32_t FileTranslator::OpenForReading() {
    if (file_ == nullptr) {
        const std::string* name = FindKeyword(-1, "DM_FileName");
        if (name)
            file_ = std::fopen(name->c_str(), "rb");
    }
    return file_ != nullptr ? 1 : 0;
}

TranslatorChannel* FileTranslator::AddChannelRecord() {
    // Each record is allocated on its own, so current_ stays valid when the vector grows.
    channels_.push_back(std::make_unique<TranslatorChannel>());
    return channels_.back().get();
}

// The pointer leads into the store, so use it before the next SetKeyword, which may move or
// replace entries.
const std::string* FileTranslator::FindKeyword(int32_t scope, const char* name) const {
    auto it = keywordIndex_.find({scope, name});
    return it == keywordIndex_.end() ? nullptr : &keywords_[it->second].value;
}

// The list name is compared before the store is searched. An ordinary value that does not fit is
// copied as far as it goes and answers 0: five characters need a length of 6.
int32_t FileTranslator::GetKeyword(int32_t scope, const char* listName, const char* name,
                                   char* buffer, int32_t length) const {
    if (buffer == nullptr || length < 1 || name == nullptr)
        return 0;
    buffer[0] = '\0';
    if (std::strcmp(name, listName) == 0) {
        std::string list;
        int32_t n = 0;
        for (const TranslatorKeyword& k : keywords_) {
            if (!k.used || k.scope != scope)
                continue;
            // The 16 spare characters cover the separator, "Key", the number, the equals sign and
            // the closing zero. With a length of 40, Alpha and Beta2 fit and make 22 characters;
            // Gamma would need 22 + 5 + 16 = 43, so the answer is 0 with the first two left in the
            // buffer.
            if (int64_t(length) < int64_t(list.size() + k.name.size() + 16))
                return 0;
            list +=
                (n == 0 ? "" : ", ") + std::string("Key") + std::to_string(n + 1) + "=" + k.name;
            ++n;
            datamode::copyBounded(buffer, length, list);
        }
        return 1;
    }
    const std::string* value = FindKeyword(scope, name);
    if (value == nullptr)
        return 0;
    datamode::copyBounded(buffer, length, *value);
    return value->size() < size_t(length) ? 1 : 0;
}

// Storing uses the lowest free slot or the slot already holding the name, whichever comes first.
// With A in slot 0, slot 1 free and B in slot 2, setting B moves it to slot 1 and frees slot 2.
// Slot order is also the order of the keyword list.
int32_t FileTranslator::SetKeyword(int32_t scope, const char* name, const char* value) {
    if (name == nullptr)
        return 0;
    // The first entry in the store that is free or has this scope and name.
    auto found = keywordIndex_.find({scope, name});
    size_t match = found == keywordIndex_.end() ? keywords_.size() : found->second;
    size_t entry = match;
    if (!freeKeywords_.empty())
        entry = std::min(entry, *freeKeywords_.begin());
    if (value == nullptr) {
        if (entry < keywords_.size() && keywords_[entry].used) {
            keywordIndex_.erase({keywords_[entry].scope, keywords_[entry].name});
            keywords_[entry] = TranslatorKeyword{};
            freeKeywords_.insert(entry);
        }
        return 1;
    }
    if (entry == keywords_.size())
        keywords_.emplace_back();
    // The reference is taken only after emplace_back, which may move the whole vector.
    TranslatorKeyword& k = keywords_[entry];
    if (k.used)
        keywordIndex_.erase({k.scope, k.name});
    // A free entry taken before the entry of the same name: that one goes, so
    // that a name is stored once.
    if (match < keywords_.size() && match != entry) {
        keywordIndex_.erase({keywords_[match].scope, keywords_[match].name});
        keywords_[match] = TranslatorKeyword{};
        freeKeywords_.insert(match);
    }
    freeKeywords_.erase(entry);
    k.scope = scope;
    k.name = name;
    k.value = value;
    k.used = true;
    keywordIndex_[{scope, k.name}] = entry;
    return 1;
}

// ---- Writing ----------------------------------------------------------------------

FileTranslatorWriter::~FileTranslatorWriter() {
    // Runs before the base destructor, which then finds no stream left to close.
    FileTranslatorWriter::CloseFile();
}

// Stores the name and opens the replacement for it. A failure leaves neither a stream nor a
// replacement object, so a later CloseFile has nothing to commit.
int32_t FileTranslatorWriter::CreateFile(const char* name) {
    if (!PutFileKeyword("DM_FileName", name))
        return ReportError("Out of memory.");
    target_ = name;
    failureReported_ = false;
    created_ = std::make_unique<tzwin32::ReplacingFile>(target_);
    // The stream has a descriptor of its own: the replacement flushes and
    // closes the one it made.
    const int descriptor = created_->ok() ? ::dup(created_->descriptor()) : -1;
    file_ = descriptor >= 0 ? ::fdopen(descriptor, "w+b") : nullptr;
    if (file_ == nullptr) {
        if (descriptor >= 0)
            ::close(descriptor);
        // The reason is copied before the reset destroys the object it comes from.
        const std::string reason = created_->ok() ? "it cannot be opened" : created_->reason();
        created_.reset();
        return ReportError("Cannot write %s: %s", target_.c_str(), reason.c_str());
    }
    return 1;
}

// The order matters: buffered data is flushed and the stream closed, any failure is passed to the
// replacement, and only then is commit called. A format must have written its last bytes before
// this.
int32_t FileTranslatorWriter::CloseFile() {
    if (!created_)
        return FileTranslator::CloseFile();
    if (file_ != nullptr) {
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        // errno is saved at once, because fclose may change it.
        const int error = errno;
        if (std::fclose(file_) != 0 || !flushed)
            created_->fail(flushed ? errno : error);
        file_ = nullptr;
    }
    const bool written = created_->commit();
    const std::string reason = created_->reason();
    created_.reset();
    if (written)
        return 1;
    // The failure was already told while writing, so closing answers 0 without a second message.
    if (failureReported_)
        return 0;
    return ReportError("Cannot write %s: %s", target_.c_str(), reason.c_str());
}

// Tells the user of the first write failure only, since a full disk would otherwise bring a
// message for each later block. Returns 0 for the caller to pass on.
int32_t FileTranslatorWriter::reportWriteFailure(int error) {
    // Whatever the format does next, the file is not put in place.
    if (created_)
        created_->fail(error);
    if (failureReported_)
        return 0;
    failureReported_ = true;
    return ReportError("Cannot write %s: %s", target_.c_str(),
                       tzwin32::describeWriteFailure(error, target_).c_str());
}

int32_t FileTranslatorWriter::AddChannel() {
    TranslatorChannel* record = AddChannelRecord();
    if (record == nullptr)
        return ReportError("Out of memory.");
    // The count already includes the new record, so the first channel gets number 1. It is
    // selected at once, and the setters that follow apply to it.
    record->number = ChannelCount();
    SelectChannel(ChannelCount());
    return ChannelCount();
}

// This and the other channel setters use current_ without a check, so a channel must have been
// added or selected before the call.
int32_t FileTranslatorWriter::PutChannelType(int32_t type) {
    current_->channelType = type;
    return 1;
}

int32_t FileTranslatorWriter::PutBaseTime(float time) {
    // Zero is allowed, but a negative time or a NaN is refused and the old value kept.
    if (!(time >= 0))
        return 0;
    current_->baseTime = time;
    return 1;
}

int32_t FileTranslatorWriter::PutRunAndPhysical(int32_t run, int32_t physical) {
    current_->runNumber = run;
    current_->physicalChannel = physical;
    return 1;
}

int32_t FileTranslatorWriter::PutDataMode(int32_t mode) {
    current_->dataMode = mode;
    return 1;
}

int32_t FileTranslatorWriter::PutTestDateTime(const int32_t* record) {
    std::memcpy(testDateTime_.data(), record, sizeof testDateTime_);
    return 1;
}

int32_t FileTranslatorWriter::PutBits(int32_t bits) {
    current_->bits = bits;
    return 1;
}

int32_t FileTranslatorWriter::PutDimensions(int32_t n) {
    current_->dimensions = n;
    return 1;
}

int32_t FileTranslatorWriter::PutPoints(int32_t n) {
    // Zero is refused as well, so a count once set cannot be cleared through this method.
    if (n <= 0)
        return 0;
    current_->points = n;
    return 1;
}

int32_t FileTranslatorWriter::PutSampleRate(float rate) {
    // Only rates above zero are taken; the negated test also turns away a NaN.
    if (!(rate > 0))
        return 0;
    current_->sampleRate = rate;
    return 1;
}

// Stored as given, in any order. GetAbsoluteMaxMin does the checking: a maximum of 1 with a
// minimum of 5 is kept here but answered there as no limits known.
int32_t FileTranslatorWriter::PutAbsoluteMaxMin(float maximum, float minimum) {
    current_->absoluteMaximum = maximum;
    current_->absoluteMinimum = minimum;
    return 1;
}

int32_t FileTranslatorWriter::PutUserMaxMin(float maximum, float minimum) {
    current_->userMaximum = maximum;
    current_->userMinimum = minimum;
    return 1;
}

int32_t FileTranslatorWriter::PutScaling(float first, float second) {
    current_->firstScaling = first;
    current_->secondScaling = second;
    return 1;
}

} // namespace matlab
