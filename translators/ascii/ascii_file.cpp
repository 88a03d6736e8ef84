// The file object as a whole: probing, opening, channels, data modes, the
// header entry point and the small operations.
#include "ascii_file.h"

#include "file_slots.h"
#include "keloapi_binding.h"
#include "text/utf16.h"

#include <cctype>

namespace ascii {

namespace {

// Files of these kinds hold text too but belong to other translators.
bool belongsToOtherTranslator(std::string_view line) {
    if (line.size() >= 256)
        return false;
    std::string upper(line);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("KAVROCOMPONENTDATAFILE") != std::string::npos ||
           upper.find("VOLDFILTERDATAFILE") != std::string::npos;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

constexpr int32_t kDadispData = 13;
constexpr int32_t kDadispFileType = 12;

} // namespace

iflist_type::~iflist_type() {
    flushOutput();
}

AsciiFormatRecord* iflist_type::record(int32_t dataMode) {
    if (dataMode < 1 || size_t(dataMode) > FormatRecords.size())
        return nullptr;
    return static_cast<AsciiFormatRecord*>(FormatRecords[size_t(dataMode - 1)].get());
}

// ---- Probe and open ------------------------------------------------------------------------

Layout iflist_type::classify(int32_t slot, const Options& options) {
    Layout layout;
    LineReader reader(slot);
    std::string_view line;
    if (!reader.nextLine(line))
        return layout;
    std::string first(line);
    if (belongsToOtherTranslator(first))
        return layout;
    std::string key;
    std::string_view value;
    if (MatchKeloKey(first, key, value) > 0) {
        layout.style = kKeywordStyle;
        return layout;
    }
    if (MatchOvixKey(first, key, value) > 0) {
        layout.style = kOvixStyle;
        return layout;
    }
    // A DADiSP header: keyword lines up to DATA; its FILE_TYPE must name text.
    std::string current = first;
    int32_t lines = 1;
    for (;;) {
        int32_t index = MatchDadispKeyword(current, key, value);
        if (index == 0)
            break;
        if (index == kDadispData) {
            layout.style = kDadispStyle;
            return layout;
        }
        // The header reader takes only a type that names text (in any case):
        // the probe goes by the same rule.
        if (index == kDadispFileType) {
            if (!containsIgnoringCase(value, "ASCII"))
                return layout;
            layout.style = kDadispStyle;
            return layout;
        }
        if (++lines > 100 || !reader.nextLine(line))
            return layout;
        current = std::string(line);
    }
    // No header: two consecutive lines of equally many numbers, within the
    // first LinesToCheck lines. The first of the two is the first line of
    // data, whose commas tell the reader how to take every comma of the file
    // (chooseDecimalMark): the second is counted as the reader will read it.
    // A line of numbers with thousands marks is no title to pass over, and
    // no reading takes it whole: the file is refused, saying why.
    reader.seek(0);
    NumericLine previous;
    int64_t previousStart = 0;
    for (int32_t k = 1; k <= options.LinesToCheck; ++k) {
        int64_t start = reader.consumed();
        LineReader::Status status = reader.next(line);
        if (status != LineReader::Status::Line)
            return layout;
        // Before the line is counted: split at its thousands separators, it
        // may hold as many numbers as the line before.
        const std::string_view marked =
            ThousandsMarkedNumber(line, previous.count, previous.decimalCommas);
        if (!marked.empty()) {
            layout.style = kNoHeader;
            layout.refusal = "its line " + std::to_string(k) + " holds \"" + ShownText(marked) +
                             "\", " + ThousandsWords(marked) +
                             ": save it without thousands separators to read it";
            return layout;
        }
        if (previous.count > 0 &&
            NumericFieldCount(line, previous.decimalCommas) == previous.count) {
            layout.style = kNoHeader;
            layout.channels = previous.count;
            layout.headerBytes = previousStart;
            layout.headerLines = k;
            return layout;
        }
        previous = NumericFields(line);
        previousStart = start;
    }
    return layout;
}

int32_t iflist_type::IsThisFileThisType(KeloHandle caller, const std::string& name,
                                        OptionStore& store) {
    const framework::KeloApi& api = framework::keloApi();
    if (framework::lastAppDataDir().empty() && api.keloKeepReference && caller != 0) {
        KeloHandle reference = api.keloKeepReference(caller);
        framework::setLastAppDataDir(framework::GetKeloString(reference, "AppDataDir"));
        if (api.keloTossReference)
            api.keloTossReference(reference);
    }
    store.LoadOptions(framework::lastAppDataDir());
    int32_t slot = OpenTextForReading(name);
    if (slot < 0)
        return 0;
    Layout layout = classify(slot, store.options());
    framework::FileClose(slot);
    return layout.style != 0 ? 1 : 0;
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    store_.LoadOptions(AppDataDir);
    return openBody(name);
}

int32_t iflist_type::openForReading(const std::string& name) {
    return OpenTextForReading(name);
}

int32_t iflist_type::openFile(const std::string& name) {
    return takeFileForReading(name) ? openBody(name) : -1;
}

int32_t iflist_type::openBody(const std::string& name) {
    FormatRecords.clear();
    HeaderLines = 0;
    commaIsDecimalMark_ = -1;
    claimedPoints_.clear();
    HeaderBytes = 0;
    Writing = false;
    header_.attach(FileSlot);
    Layout layout = classify(FileSlot, options());
    bool ok = true;
    std::string reason;
    switch (layout.style) {
    case kKeywordStyle:
        HeaderStyle = kKeywordStyle;
        ok = ReadKeloHeader();
        break;
    case kOvixStyle:
        HeaderStyle = kOvixStyle;
        ok = ReadOvixHeader();
        break;
    case kDadispStyle:
        HeaderStyle = kDadispStyle;
        ok = ReadDADISPHeader();
        break;
    case kNoHeader:
        HeaderStyle = kNoHeader;
        HeaderLines = layout.headerLines;
        HeaderBytes = layout.headerBytes;
        if (!layout.refusal.empty()) {
            ok = false;
            failure_ = layout.refusal;
        } else if (layout.channels > framework::kMaxChannels) {
            ok = false;
            failure_ = "its lines hold more numbers than a file may have channels";
        } else {
            ok = makeChannels(layout.channels);
        }
        break;
    default:
        ok = false;
        failure_ = "it is not a text data file";
    }
    if (ok && NumChannels() == 0) {
        ok = false;
        failure_ = "it has no channels";
    }
    if (ok)
        ok = FigureDataModes();
    header_.seek(0);
    if (!ok) {
        fail("Cannot read " + name + ": " + failure_);
        general_type::CloseDataFile(1);
        return -1;
    }
    return 1;
}

int32_t iflist_type::createFile(const std::string& name) {
    return takeFileForWriting(name) ? 1 : -1;
}

bool iflist_type::makeChannels(int32_t n) {
    if (n < 1 || n > framework::kMaxChannels) {
        failure_ = "its channel count is outside 1.." + std::to_string(framework::kMaxChannels);
        return false;
    }
    // A header may give the count again: the channels are made anew, and
    // nothing may keep pointing into the old ones.
    Channels.clear();
    claimedPoints_.clear();
    CurrentChannel = 0;
    CurrentChan = nullptr;
    CurrentFormatRecord = nullptr;
    for (int32_t i = 1; i <= n; ++i)
        NewChannel(i);
    SetCurrentLogicalChannel(1);
    return true;
}

void iflist_type::CloseDataFile(int32_t flag) {
    writePendingMatrix(0);
    if (Writing && headerWritten_)
        finishDataModes(int32_t(FormatRecords.size()) + 1);
    flushOutput();
    if (Writing && headerWritten_)
        finishHeader();
    FormatRecords.clear();
    general_type::CloseDataFile(flag);
}

// ---- Channels and data modes -----------------------------------------------------------------

void iflist_type::NewChannel(int32_t n) {
    general_type::NewChannel(n);
    if (n < 1 || size_t(n) > Channels.size() || !Channels[size_t(n - 1)])
        return;
    HeaderPending = true;
    framework::ChannelHeader& chan = channel(n);
    chan.DataModeType = DM_TYPE_TIMHIS;
    chan.PhysicalChannel = n;
}

int32_t iflist_type::AddLogicalChannel() {
    if (!headerWritten_) {
        // A file written by this translator always gets the keyword header.
        HeaderStyle = kKeywordStyle;
        return general_type::AddLogicalChannel();
    }
    // Engines write one channel whole, then add the next: a channel added
    // after values were written is a data mode of its own, after the others,
    // and the header at the close lists it.
    int32_t n = general_type::AddLogicalChannel();
    // The header is written once more, at the close.
    HeaderPending = false;
    if (n < 1)
        return n;
    FormatRecords.push_back(std::make_unique<AsciiFormatRecord>());
    AsciiFormatRecord& rec = *record(int32_t(FormatRecords.size()));
    rec.FirstChannel = rec.LastChannel = n;
    rec.NumChannels = 1;
    channel(n).DataMode = int32_t(FormatRecords.size());
    channel(n).Column = 1;
    CurrentFormatRecord = &rec;
    return n;
}

AsciiFormatRecord* iflist_type::currentRecord() {
    AsciiFormatRecord* rec = record(CurrentChan->DataMode);
    if (rec != nullptr && Writing && headerWritten_ && !rec->Prepared) {
        framework::ChannelHeader& chan = *CurrentChan;
        bool sequential = chan.ChannelType == DM_CHANNEL_SEQUENCE && chan.ChannelBits != 1;
        rec->NumColumns = sequential ? std::max(chan.NumDims - 1, 1) : 1;
        if (!prepareRecord(chan.DataMode)) {
            fail("Cannot write " + FileName + ": " + failure_);
            return nullptr;
        }
    }
    return rec;
}

int64_t iflist_type::cellCount(const framework::ChannelHeader& chan) const {
    int64_t cells = 1;
    for (int32_t k = 1; k < chan.NumDims && k <= framework::kMaxBinnedDimensions; ++k) {
        cells *= int64_t(chan.bins(k)) + 2;
        if (cells > (int64_t(1) << 40))
            break;
    }
    return cells;
}

bool iflist_type::prepareRecord(int32_t m) {
    AsciiFormatRecord& rec = *record(m);
    framework::ChannelHeader& first = channel(rec.FirstChannel);
    rec.Reader.attach(FileSlot);
    rec.SeekIndex.fill(-1);
    if (m == 1) {
        // Data mode 1 starts right after the header; the others are found
        // when first read.
        rec.SeekIndex[0] = HeaderBytes;
        rec.Reader.seek(HeaderBytes);
        for (int32_t c = rec.FirstChannel; c <= rec.LastChannel; ++c)
            channel(c).DataPosition = HeaderBytes;
        if (!Writing && first.ChannelType == DM_CHANNEL_SEQUENCE)
            chooseDecimalMark(rec);
    }
    rec.SeekStride = std::max(first.NumPoints / 16, 1);
    rec.CurrentLine = -1;
    if (first.ChannelType == DM_CHANNEL_HISTOGRAM) {
        rec.histogram = true;
        if (!first.SparceMatrix && !(Writing && (options().SparceMatrix || first.NumDims > 3 ||
                                                 HeaderStyle == kOvixStyle))) {
            int64_t cells = cellCount(first);
            if (cells > kMaxDenseCells) {
                failure_ = "a histogram has more cells than can be held";
                return false;
            }
            rec.Cells.assign(size_t(cells), 0.0f);
        }
    }
    rec.Prepared = true;
    return true;
}

void iflist_type::chooseDecimalMark(AsciiFormatRecord& rec) {
    // The first data line tells for the whole file: where its commas can be
    // nothing but decimal marks, a comma between digits is one on every line;
    // otherwise commas separate the fields of every line. A line of one
    // field tells nothing: the data mode takes what an earlier one told,
    // else its commas separate.
    // A small buffer: a file of many data modes looks here once for each.
    if (commaIsDecimalMark_ < 0) {
        LineReader reader(FileSlot, 4096);
        reader.seek(rec.SeekIndex[0]);
        std::string_view line;
        if (reader.nextLine(line)) {
            if (CommasAreDecimalMarks(line))
                commaIsDecimalMark_ = 1;
            else if (Fields(line).count() > 1)
                commaIsDecimalMark_ = 0;
        }
    }
    rec.Reader.setDecimalComma(commaIsDecimalMark_ == 1);
}

bool iflist_type::FigureDataModes() {
    FormatRecords.clear();
    int32_t previous = 0, column = 0;
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        framework::ChannelHeader& chan = channel(i);
        if (chan.DataMode < 1) {
            failure_ = "channel " + std::to_string(i) + " has no data mode";
            return false;
        }
        if (chan.DataMode != previous) {
            // Every reader and writer finds a channel's record by its number.
            if (chan.DataMode != int32_t(FormatRecords.size()) + 1) {
                failure_ = "its data modes are not numbered 1, 2, 3... in channel order";
                return false;
            }
            FormatRecords.push_back(std::make_unique<AsciiFormatRecord>());
            column = 0;
            record(chan.DataMode)->FirstChannel = i;
        }
        previous = chan.DataMode;
        chan.Column = column + 1;
        bool sequential = chan.ChannelType == DM_CHANNEL_SEQUENCE && chan.ChannelBits != 1;
        int32_t width = sequential ? std::max(chan.NumDims - 1, 1) : 1;
        column += width;
        AsciiFormatRecord& rec = *record(chan.DataMode);
        rec.LastChannel = i;
        rec.NumChannels += 1;
        rec.NumColumns += width;
    }
    for (size_t m = 1; m <= FormatRecords.size(); ++m)
        if (!prepareRecord(int32_t(m)))
            return false;
    DataStart = HeaderBytes;
    if (CurrentChan != nullptr)
        CurrentFormatRecord = record(CurrentChan->DataMode);
    return true;
}

bool iflist_type::WriteHeader() {
    store_.LoadOptions(framework::lastAppDataDir());
    if (HeaderPending) {
        HeaderBytes = 0;
        assignWrittenDataModes();
        if (!FigureDataModes()) {
            fail("Cannot write " + FileName + ": " + failure_);
            return false;
        }
    }
    Separator = options().Delimiter != 0 ? options().Delimiter : '\t';
    headerWritten_ = true;
    headerChannels_ = NumChannels();
    switch (HeaderStyle) {
    case kKeywordStyle: {
        bool first = output_.empty() && framework::FileSize(FileSlot) == 0;
        holdingHeader_ = true;
        bool ok = WriteKeloHeader();
        holdingHeader_ = false;
        if (first && ok)
            writtenHeader_ = output_;
        return ok;
    }
    case kOvixStyle:
        return WriteOvixHeader();
    case kDadispStyle:
        return WriteDADISPHeader();
    default:
        return true;
    }
}

void iflist_type::finishHeader() {
    if (HeaderStyle != kKeywordStyle || writtenHeader_.empty() || outputFailed_)
        return;
    std::string data;
    std::swap(data, output_);
    HeaderPending = true;
    holdingHeader_ = true;
    bool ok = WriteKeloHeader();
    holdingHeader_ = false;
    HeaderPending = false;
    std::string header;
    std::swap(header, output_);
    output_ = std::move(data);
    if (ok && header != writtenHeader_ &&
        !framework::FileReplaceHead(FileSlot, int64_t(writtenHeader_.size()), header))
        fail("Cannot finish the header of " + FileName);
    writtenHeader_.clear();
}

// ---- Small operations ---------------------------------------------------------------------------

int32_t iflist_type::PutChannelType(int32_t code) {
    // Rainflow matrices are histograms in text.
    CurrentChan->ChannelType = code == DM_CHANNEL_RAINFLOW ? DM_CHANNEL_HISTOGRAM : code;
    return 1;
}

int32_t iflist_type::PutChannelBits(int32_t code) {
    CurrentChan->ChannelBits = code;
    return 1;
}

int32_t iflist_type::PutCurrentDataMode(int32_t number) {
    // A channel added after the header keeps the data mode it was given.
    if (headerWritten_ && CurrentChannel > headerChannels_)
        return 1;
    CurrentChan->DataMode = number;
    // Only the keyword header writes several data modes.
    return HeaderStyle == kKeywordStyle || number < 2 ? 1 : 0;
}

// ---- Output ------------------------------------------------------------------------------------

bool iflist_type::WriteLine(std::string_view text) {
    if (outputFailed_ || FileSlot < 0)
        return false;
    output_.append(text);
    output_.append("\r\n");
    // A header is kept whole in memory: it may be written again at the close.
    if (output_.size() >= (1u << 20) && !holdingHeader_)
        return flushOutput();
    return true;
}

bool iflist_type::flushOutput() {
    if (output_.empty())
        return !outputFailed_;
    if (!outputFailed_ && FileSlot > 0) {
        int64_t written = framework::FileWrite(FileSlot, output_.data(), int64_t(output_.size()));
        outputFailed_ = written != int64_t(output_.size());
    }
    output_.clear();
    return !outputFailed_;
}

} // namespace ascii
