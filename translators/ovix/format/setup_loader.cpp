// Loading the setup part of every run of an Ovix file into an OvixFile.
#include "live_source.h"
#include "module_texts.h"
#include "ovix_file.h"
#include "record.h"

#include <algorithm>

namespace ovix {

namespace {

// Stands where a record id would and closes the records of one run.
constexpr uint16_t kIdEnd = 0xFFFF;

// Both ids announce the same 76-byte prefix record.
bool isPrefixId(uint16_t id) {
    return id == 32 || id == 33;
}

// Byte 0 holds the length of the text that follows. It is held to 75, the bytes left in the array,
// so a larger value cannot read past the end.
std::string prefixOrigin(const std::array<uint8_t, 76>& prefix) {
    size_t length = std::min<size_t>(prefix[0], 75);
    return std::string(reinterpret_cast<const char*>(prefix.data() + 1), length);
}

} // namespace

// Reads the records of one run into a target file; later runs read into a
// scratch target everything but their data headers and limits.
class SetupLoader {
  public:
    SetupLoader(OvixFile& file, ByteSource& source) : file_(file), source_(source) {}

    // False when the file turned out to be a live file: the caller loads
    // again from the unit.
    bool load();

  private:
    bool readFirstPrefix();
    uint16_t readVersion(size_t length, bool firstRun, const char* idFailure,
                         const char* dataFailure);
    bool readRecordOf(uint16_t id, OvixFile& target, int run, int& headersInRun);
    void readTransducer(OvixFile& target);
    void readChannelInfo(TransducerChannel& channel);
    void readModuleDetails(TransducerChannel& channel);
    void readMultiplexer(OvixFile& target);
    void readTestHeader(OvixFile& target);
    void readGroup(OvixFile& target);
    Axis readAxis();
    void readDataHeader(int run, int& headersInRun);
    void readLimits(int run);
    void skipRecord(const char* failure) { readRecord(source_, 0, 1, failure); }

    OvixFile& file_;
    ByteSource& source_;
    // Position of the next run as given by the version record read last; 0 ends the chain.
    uint32_t nextRun_ = 0;
};

// Looks at the start of the file and rewinds, so that readVersion() meets the same prefix again as
// part of the first run. With live_ already set the prefix is not examined, which lets the second
// load, from the unit, go through.
bool SetupLoader::readFirstPrefix() {
    if (!source_.seek(0))
        throw LoadError{"Version Rec Id Missing"};
    uint16_t id = readId(source_, "Version Rec Id Missing");
    if (isPrefixId(id) && !file_.live_) {
        readExactly(source_, file_.prefix_.data(), 76, "Could not read the prefix record");
        // True only when the text starts with the mark; rfind() with position 0 looks nowhere
        // else.
        if (prefixOrigin(file_.prefix_).rfind("OSTlive", 0) == 0) {
            // The local file names the live server in the text after its prefix.
            std::string address(4096, '\0');
            // Cut to the bytes really read, then stripped of line ends, blanks and zero bytes at
            // the end, so that only the address remains.
            address.resize(source_.read(address.data(), address.size()));
            while (!address.empty() && (address.back() == '\n' || address.back() == '\r' ||
                                        address.back() == ' ' || address.back() == '\0'))
                address.pop_back();
            file_.liveSocket_ = address;
            file_.live_ = true;
            return false;
        }
    }
    if (!source_.seek(0))
        throw LoadError{"Version Rec Id Missing"};
    return true;
}

// Reads an optional prefix and the version record that must open each run. The first run asks for
// 23 bytes and later ones for 7, which is just enough for the u32 at offset 3.
uint16_t SetupLoader::readVersion(size_t length, bool firstRun, const char* idFailure,
                                  const char* dataFailure) {
    uint16_t id = readId(source_, idFailure);
    if (isPrefixId(id)) {
        std::array<uint8_t, 76> prefix{};
        readExactly(source_, prefix.data(), 76, "Could not read the prefix record");
        if (firstRun) {
            file_.prefix_ = prefix;
            file_.hasPrefix_ = true;
        }
        id = readId(source_, idFailure);
    }
    if (id != 2)
        throw LoadError{std::string(idFailure) + " " + std::to_string(id)};
    Record version = readRecord(source_, length, 0, dataFailure);
    // A short record is refused, because a wrong nextRun_ would send load() to a wrong place.
    if (version.data.size() < length)
        throw LoadError{dataFailure};
    nextRun_ = version.u32(3);
    if (firstRun) {
        file_.formatVersion_ = version.u16(1);
        // The field at offset 7 lies beyond the 7 bytes of a later run's record, so it is taken
        // from the first run alone, and only if that has a prefix.
        file_.base_ = file_.hasPrefix_ ? int64_t(version.u32(7)) : 0;
    }
    return id;
}

// Follows the chain of runs, each a version record and then id and record pairs up to the end id.
// A failure in the first run throws at once. One among the records of a later run is kept in
// lastFailure while the chain goes on, and it makes load() throw only if it came from the last
// run.
bool SetupLoader::load() {
    if (!readFirstPrefix())
        return false;
    readVersion(23, true, "Version Rec Id Missing", "Version Rec Data Missing");
    int run = 1;
    int headers = 0;
    file_.runCount_ = 1;
    for (;;) {
        uint16_t id = readId(source_, "Load Setup Failed");
        if (id == kIdEnd)
            break;
        if (!readRecordOf(id, file_, run, headers))
            throw LoadError{"Invalid Rec Type, " + file_.path_ + " " + std::to_string(id)};
    }
    std::string lastFailure;
    while (nextRun_ != 0) {
        // Tested before run is raised, so run never exceeds kMaxRuns where it indexes the runs and
        // limits. It also ends a chain that leads back to an earlier run.
        if (run == kMaxRuns)
            throw LoadError{"more than " + std::to_string(kMaxRuns) + " runs"};
        if (!file_.seekPosition(nextRun_))
            throw LoadError{"Can not find next New Run " + std::to_string(nextRun_)};
        readVersion(7, false, "Version Rec Id Missing New Run", "Version Rec Data Missing New Run");
        ++run;
        file_.runCount_ = run;
        // Data headers are matched to groups by their order within the run, so counting starts
        // again.
        headers = 0;
        lastFailure.clear();
        // A new target for each run: its records must be parsed to get past them, and its group
        // count starts at zero for the kMaxGroups check.
        OvixFile scratch(file_.reporter_, file_.naming_);
        try {
            for (;;) {
                uint16_t id = readId(source_, "Load Setup Failed Multirun");
                if (id == kIdEnd)
                    break;
                // The length of an unknown record is not known, so the rest of this run cannot be
                // read; the next run is still reachable through nextRun_.
                if (!readRecordOf(id, scratch, run, headers)) {
                    lastFailure = "Invalid Rec Type New Run " + std::to_string(id);
                    break;
                }
            }
        } catch (const LoadError& error) {
            lastFailure = error.message;
        }
    }
    if (!lastFailure.empty())
        throw LoadError{"Load Setup Failed Multirun: " + lastFailure};
    return true;
}

// False for an id that no record has.
bool SetupLoader::readRecordOf(uint16_t id, OvixFile& target, int run, int& headersInRun) {
    // Each branch must consume exactly the records that belong to the id, since the next id
    // follows directly.
    switch (id) {
    case 1:
    case 7:
        readTransducer(target);
        return true;
    case 3:
        readTestHeader(target);
        return true;
    case 4:
        readGroup(target);
        return true;
    case 5:
        // Data headers and limits take no target, as they are kept for every run and go to the
        // real file.
        readDataHeader(run, headersInRun);
        return true;
    case 6:
        readLimits(run);
        return true;
    case 9:
        skipRecord("Could not Read Ex DSC");
        return true;
    case 32:
    case 33: {
        uint8_t prefix[76];
        readExactly(source_, prefix, 76, "Could not read the prefix record");
        // From the second run on a prefix among the records is passed over; in the first run the
        // false makes load() throw.
        return run > 1;
    }
    default:
        return false;
    }
}

// Each text takes one byte more than its length given here: units at 4 with 10 characters end at
// 15, where the description starts, and the name at 62 ends at 83, the size of the record.
void SetupLoader::readChannelInfo(TransducerChannel& c) {
    Record info = readRecord(source_, 83, 1, "Could not Read Tr Chan");
    c.number = info.i16(2);
    c.units = info.text(4, 10);
    c.description = info.text(15, 20);
    c.userMax = info.real6(36);
    c.userMin = info.real6(42);
    c.offset = info.real6(48);
    c.scale = info.real6(54);
    c.dataType = info.u16(60);
    c.name = info.text(62, 20, "NoName");
}

// The low byte of moduleType selects both the record length and the text decoder. The table only
// chooses the failure message, and a type not in it keeps the general one.
void SetupLoader::readModuleDetails(TransducerChannel& c) {
    static const std::pair<int, const char*> kFailures[] = {
        {1, "Could not Read Strain Module Dets"}, {2, "Could not Read Analog Module Dets"},
        {5, "Could not Read Pulse Module Dets"},  {8, "Could not Read Diffsig Module Dets"},
        {10, "Could not Read Demo Module Dets"},  {11, "Could not Read Encoder Module Dets"},
        {13, "Could not Read HiDSC Module Dets"}};
    int type = c.moduleType & 0xFF;
    const char* failure = "Could not Read Module Dets";
    for (const auto& [t, text] : kFailures)
        if (t == type)
            failure = text;
    Record details = readRecord(source_, moduleDetailsLength(type), 1, failure);
    ModuleTexts texts = moduleTexts(type, details);
    c.hardwareText = texts.hardware;
    c.calibrationText = texts.calibration;
}

// The kind in the layer record decides what follows: 0 has one more record to pass over and yields
// no channel, 5 is a multiplexer, and 1 to 3 are single channels. Kind 4 and those above 5 are
// refused.
void SetupLoader::readTransducer(OvixFile& target) {
    Record layer = readRecord(source_, 89, 1, "Could not Read TrLayer");
    uint8_t kind = layer.u8(0);
    if (kind == 0) {
        skipRecord("Could not Read n/a Dets");
        return;
    }
    if (kind == 5) {
        readMultiplexer(target);
        return;
    }
    if (kind > 3)
        throw LoadError{"Invalid Channel type " + std::to_string(kind)};
    auto channel = std::make_unique<TransducerChannel>();
    channel->layerKind = kind;
    channel->moduleType = layer.u16(1);
    readChannelInfo(*channel);
    // Checked here because the number becomes an index into transducers_ below.
    if (channel->number < 0 || channel->number > kMaxChannelNumber)
        throw LoadError{"channel number " + std::to_string(channel->number) + " outside 0.." +
                        std::to_string(kMaxChannelNumber)};
    // Channels 1 to 39 carry module details and 40 to 59 arithmetic details. Channel 0 and those
    // from 60 up have no third record, and reading one would swallow the next id.
    if (channel->number >= 1 && channel->number <= 39) {
        readModuleDetails(*channel);
    } else if (channel->number >= 40 && channel->number <= 59) {
        Record details = readRecord(source_, 256, 1, "Could not Read Arith Module Dets");
        ModuleTexts texts = arithmeticTexts(details);
        channel->calibrationText = texts.calibration;
    }
    int number = channel->number;
    // A later record with the same number replaces the earlier channel.
    target.transducers_[size_t(number)] = std::move(channel);
}

// Reads the 16 channels of one multiplexer, three records each. Multiplexer 2 has base 120 and
// fills channels 121 to 136.
void SetupLoader::readMultiplexer(OvixFile& target) {
    Record header = readRecord(source_, 2, 1, "Could not Read Mux Hdr");
    int mux = header.u16(0);
    if (mux < 1 || mux > 4)
        throw LoadError{"Invalid Mux Number " + std::to_string(mux)};
    int base = 100 + 20 * (mux - 1);
    for (int i = 1; i <= 16; ++i) {
        auto channel = std::make_unique<TransducerChannel>();
        Record layer = readRecord(source_, 89, 1, "Could not Read MuxLayer");
        channel->layerKind = layer.u8(0);
        channel->moduleType = layer.u16(1);
        readChannelInfo(*channel);
        Record details = readRecord(source_, 81, 1, "Could not Read Mux Module Dets");
        ModuleTexts texts = multiplexerTexts(details);
        channel->hardwareText = texts.hardware;
        channel->calibrationText = texts.calibration;
        // The place in the multiplexer decides the number and overrides the one that
        // readChannelInfo() took from the record.
        channel->number = base + i;
        target.transducers_[size_t(base + i)] = std::move(channel);
    }
}

void SetupLoader::readTestHeader(OvixFile& target) {
    Record r = readRecord(source_, 134, 1, "Could not Read Test Header");
    target.header_.dateTime = r.text(0, 31);
    target.header_.operatorName = r.text(32, 10);
    target.header_.title = r.text(43, 41);
    target.header_.rateCode = r.u8(85);
}

// The record of edges is present only for edge kinds from 2 up, so it must not be read for the
// others.
Axis SetupLoader::readAxis() {
    Record r = readRecord(source_, 10, 7, "Could not Read Axis");
    Axis axis;
    axis.channel = r.u16(0);
    axis.bins = r.u16(2);
    axis.edgeKind = r.u8(4);
    if (axis.edgeKind >= 2) {
        Record edges = readRecord(source_, 6 * kEdgesPerAxis, 7, "Could not Read UBins");
        // Edges are stored from index 1: edge 3 comes from byte 12, and element 0 keeps its
        // initial value.
        for (int k = 1; k <= kEdgesPerAxis; ++k)
            axis.edges[size_t(k)] = edges.real6(6 * size_t(k - 1));
    }
    return axis;
}

// Reads the common record of a group and then the details its type calls for. The number is the
// group's place in the file, starting at 1, and readDataHeader() finds groups by that order.
void SetupLoader::readGroup(OvixFile& target) {
    if (int(target.groups_.size()) == kMaxGroups)
        throw LoadError{"more than " + std::to_string(kMaxGroups) + " data groups"};
    Record r = readRecord(source_, 371, 1, "Could not Read Dm");
    auto g = std::make_unique<Group>();
    g->number = int(target.groups_.size()) + 1;
    g->type = r.u16(0);
    g->id = r.u16(2);
    // The two flags are characters and work in opposite ways: '1' at byte 5 means not in use,
    // while '1' at byte 6 means compressed.
    g->inUse = r.u8(5) != '1';
    g->compressed = r.u8(6) == '1';
    g->rateDivisor = r.u16(45);
    g->triggerCondition = r.text(47, 240);
    g->triggerMode = r.u8(288);
    g->name = r.text(289, 40, "NoName");
    // A u16 count is followed by the u16 channel numbers. With the list at offset 6 the first
    // number is at 8 and the third at 12. The count is checked before the loop reads by it.
    auto channelList = [&](const Record& d, size_t at) {
        int n = d.u16(at);
        if (n > kMaxChannelsInGroup)
            throw LoadError{"data group " + std::to_string(g->number) + " lists " +
                            std::to_string(n) + " channels, more than " +
                            std::to_string(kMaxChannelsInGroup)};
        for (int i = 0; i < n; ++i)
            g->channels.push_back(d.u16(at + 2 + 2 * size_t(i)));
    };
    switch (g->type) {
    case 1: {
        Record d = readRecord(source_, 128, 1, "Could not Read Pv Dets");
        g->hysteresis = d.real6(0);
        channelList(d, 6);
        break;
    }
    case 2: {
        Record d = readRecord(source_, 123, 1, "Could not Read Th Dets");
        channelList(d, 0);
        break;
    }
    case 4: {
        Record d = readRecord(source_, 128, 1, "Could not Read Bu Dets");
        g->scansPerBurst = d.u16(2);
        g->preTriggerScans = d.u16(4);
        channelList(d, 6);
        break;
    }
    case 3: {
        // The axis records follow this one in the stream, so the number of axes must be right for
        // the next id to be found.
        Record d = readRecord(source_, 4, 7, "Could not Read TAL Dets");
        int axes = d.u16(0);
        if (axes < 1 || axes > kMaxAxes)
            throw LoadError{"Could not Load TAL Axis: " + std::to_string(axes) + " axes"};
        g->countWidth = d.u8(2);
        for (int i = 0; i < axes; ++i)
            g->axes.push_back(readAxis());
        break;
    }
    case 5:
    case 6: {
        Record d = readRecord(source_, 12, 7, "Could not Read RF/PVT Dets");
        g->rainflowChannel = d.u16(0);
        g->matrixForm = d.u16(2);
        g->hysteresis = d.real6(4);
        // The width is a u16 here but a single byte in type 3; the low byte is kept so that both
        // fit the same field.
        g->countWidth = uint8_t(d.u16(10) & 0xFF);
        g->axes.push_back(readAxis());
        g->axes.push_back(readAxis());
        break;
    }
    default:
        // A group of unknown type stays in the list without channels or axes. Dropping it would
        // shift the numbers of the groups after it away from their data headers.
        readRecord(source_, 1, 1, "Could not Read Dets DGID > 6");
        break;
    }
    g->triggerText = triggerText(g->triggerMode, g->triggerCondition);
    target.groups_.push_back(std::move(g));
}

// The nth data header of any run belongs to the nth group of the first run, so the first run's
// groups must be read before their headers. A header beyond the last group throws.
void SetupLoader::readDataHeader(int run, int& headersInRun) {
    Record r = readRecord(source_, 12, 1, "Could not Read DG Hdr ");
    ++headersInRun;
    Group* g = file_.group(headersInRun);
    if (g == nullptr)
        throw LoadError{"data header " + std::to_string(headersInRun) + " of run " +
                        std::to_string(run) + " has no data group"};
    auto data = std::make_unique<RunData>();
    data->run = run;
    data->firstPosition = r.u32(0);
    // This is the number the header claims; SequenceChannel::prepare() may replace it with a
    // counted one.
    data->records = r.u16(4);
    data->scansInLast = r.u16(6);
    g->runs[size_t(run)] = std::move(data);
}

void SetupLoader::readLimits(int run) {
    Record r = readRecord(source_, 65, 1, "Could not Limits");
    auto limits = std::make_unique<RunLimits>();
    limits->limitsOffset = r.u16(0);
    // A record too short for the 8 bytes leaves scans at its initial value.
    if (r.holds(6, 8)) {
        uint64_t scans = 0;
        // Builds a little-endian number from the top byte down: bytes 0x10 and 0x27 followed by
        // zeros give 0x2710, which is 10000.
        for (int i = 7; i >= 0; --i)
            scans = (scans << 8) | r.data[6 + size_t(i)];
        limits->scans = scans;
    }
    limits->markedGroup = r.u8(14);
    limits->rtcStart = r.text(21, 20, "None");
    limits->rtcEnd = r.text(42, 20, "None");
    limits->runNumber = r.u16(63);
    // The file as a whole takes its offset from the first run; later runs keep theirs only in
    // their own limits.
    if (run == 1)
        file_.limitsOffset_ = limits->limitsOffset;
    file_.limits_[size_t(run)] = std::move(limits);
}

// ---- OvixFile: opening and loading ----------------------------------------

bool OvixFile::openSource(std::string& error) {
    // The local file is opened first even for a live one, so a missing file fails before the unit
    // is contacted.
    source_ = openFileSource(path_, error);
    if (!source_)
        return false;
    if (live_) {
        source_ = openLiveSource(liveSocket_, error);
        return source_ != nullptr;
    }
    return true;
}

// Loads the setup of all runs and then makes the channels. When the setup cannot be loaded or the
// channels cannot be made, the source is closed again before false is returned.
bool OvixFile::open(const std::string& path) {
    path_ = path;
    std::string error;
    source_ = openFileSource(path_, error);
    if (!source_) {
        report("Could Not Open File " + path + ": " + error);
        return false;
    }
    try {
        if (!SetupLoader(*this, *source_).load()) {
            // A live file: from here on every read is served by the unit.
            source_ = openLiveSource(liveSocket_, error);
            if (!source_) {
                report("OvixTranslator - live reading failed: " + error);
                return false;
            }
            // live_ is set by now, so this load cannot answer false again; it either completes or
            // throws.
            SetupLoader(*this, *source_).load();
        }
    } catch (const LoadError& failure) {
        report("OvixTranslator - LoadSetup Failed, init: " + failure.message);
        closeSource();
        return false;
    }
    if (!makeChannels()) {
        closeSource();
        return false;
    }
    return true;
}

// Restores only the source and reads no setup again. live_ and liveSocket_ still hold what open()
// found, so a live file goes back to its unit.
bool OvixFile::reopen() {
    if (source_)
        return true;
    std::string error;
    if (!openSource(error)) {
        report("Could Not ReOpen File - ReOpen: " + error);
        return false;
    }
    return true;
}

} // namespace ovix
