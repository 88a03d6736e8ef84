/*
 * Keeps the in-memory model of one data file and does the work that needs no knowledge of its
 * format. Opening or creating takes a reference to the caller, gets a file slot and empties the
 * model; a format then fills in channels, and the property methods read and write the header that
 * CurrentChan points to. Most of those methods use CurrentChan unchecked, so AddLogicalChannel or
 * SetCurrentLogicalChannel has to come first. Buffers and fast plots are built from the virtual
 * one-value operations, while staged values wait in side files until the format lays out its file.
 * CloseDataFile ends the cycle by giving up the slot, the model and the caller reference.
 */
#include "general_type.h"

#include "tzwin32/replacing_file.h"

#include <filesystem>

#include "bounded_copy.h"
#include "file_slots.h"
#include "keloapi_binding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace framework {

namespace {

// One folder for the whole process, shared by every file object; takeCaller replaces it only with
// a non-empty one.
std::string lastFolder;

// A longer name is refused by the open and the create, not cut as the texts below are.
constexpr size_t kFileNameLimit = 4096;
constexpr size_t kTitleLimit = 100;
constexpr size_t kOperatorLimit = 50;
constexpr size_t kNameLimit = 255;
constexpr size_t kUnitsLimit = 40;
constexpr size_t kLabelLimit = 255;
constexpr size_t kDataModeTypeLimit = DM_TYPE_MAX_LENGTH;
// Pairs of one fast plot: far more than any plot has pixel columns.
constexpr int32_t kMaxFastPlotPairs = 1 << 20;

// Guards the index dimension - 1 into Units and Labels, which have kMaxDimensions (7) entries.
bool validDimension(int32_t dimension) {
    return dimension >= 1 && dimension <= kMaxDimensions;
}

} // namespace

// Returns the live string, so a reference held by a caller shows the next folder once another file
// is opened.
const std::string& lastAppDataDir() {
    return lastFolder;
}
void setLastAppDataDir(const std::string& folder) {
    lastFolder = folder;
}

// With a limit of 40, a text of 45 characters keeps its first 40 and a shorter one is copied
// whole. The Put methods pass a const char* that becomes a string_view here, so it must be a
// zero-terminated text and not null.
std::string cutText(std::string_view text, size_t limit) {
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

// ---- ChannelHeader ----------------------------------------------------------------

float ChannelHeader::binEdge(int32_t k, int32_t j) const {
    if (k < 1 || k > kMaxBinnedDimensions || j < 1)
        return 0.0f;
    // The axis is stored from 0 but the edge under its own number j, so element 0 of each vector
    // is padding.
    const std::vector<float>& edges = binPositions_[size_t(k - 1)];
    return size_t(j) < edges.size() ? edges[size_t(j)] : 0.0f;
}

bool ChannelHeader::setBinEdge(int32_t k, int32_t j, float value) {
    if (k < 1 || k > kMaxBinnedDimensions || j < 1 || j > kMaxBinEdges)
        return false;
    std::vector<float>& edges = binPositions_[size_t(k - 1)];
    // Grows only as far as needed: storing edge 3 first makes four elements, and edges 1 and 2
    // read as 0 until they are set.
    if (edges.size() <= size_t(j))
        edges.resize(size_t(j) + 1, 0.0f);
    edges[size_t(j)] = value;
    return true;
}

int32_t ChannelHeader::bins(int32_t k) const {
    return k >= 1 && k <= kMaxBinnedDimensions ? BinsInDimension[size_t(k - 1)] : 0;
}

// ---- Open, create, close --------------------------------------------------------------

general_type::~general_type() {
    // A file still open when its object goes (an error path) is closed, and a
    // created one keeps what was written.
    if (FileSlot > 0)
        FileClose(FileSlot);
    // CloseDataFile sets CallerRef to 0 after giving the reference back, so it is not given back
    // twice. After an open that failed, this is where it goes.
    if (CallerRef != 0 && keloApi().keloTossReference)
        keloApi().keloTossReference(CallerRef);
}

// False only when the API cannot be used, and then no reference was taken. After true the
// reference stays in CallerRef even if the open fails later, so that a failure can still be
// reported on it.
bool general_type::takeCaller(KeloHandle caller) {
    if (!keloApiUsable())
        return false;
    CallerRef = keloApi().keloKeepReference(caller);
    AppDataDir = GetKeloString(CallerRef, "AppDataDir");
    // A caller that does not know the folder leaves the one known so far.
    if (!AppDataDir.empty())
        setLastAppDataDir(AppDataDir);
    InstallDir = GetKeloString(CallerRef, "KELOInstallDir");
    return true;
}

int32_t general_type::openForReading(const std::string& name) {
    return FileOpenRead(name);
}

// On failure FileSlot becomes -1, but the name and the model of the previous file stay as they
// were.
bool general_type::takeFileForReading(const std::string& name) {
    FileSlot = openForReading(name);
    if (FileSlot < 0)
        return false;
    FileName = name;
    clearContents();
    return true;
}

bool general_type::takeFileForWriting(const std::string& name) {
    FileSlot = FileCreate(name);
    if (FileSlot < 0)
        return false;
    FileName = name;
    clearContents();
    // Writing lets stageValues accept values and makes CloseButSaveInfo leave the slot alone.
    Writing = true;
    HeaderPending = true;
    return true;
}

// CurrentChan and CurrentFormatRecord point into objects owned by the two vectors, so they must be
// reset together with them. Staged values are dropped too: a format has to write them out before
// this runs. FileName, Writing and HeaderPending are not touched.
void general_type::clearContents() {
    Channels.clear();
    CurrentChannel = 0;
    CurrentChan = nullptr;
    FormatRecords.clear();
    CurrentDataMode = 0;
    CurrentFormatRecord = nullptr;
    TestTitle.clear();
    Operator.clear();
    FileKeywords.clear();
    Staged.clear();
}

int32_t general_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    Caller = caller;
    // takeCaller runs first, so the reference is held even when the name is then refused for its
    // length.
    if (!takeCaller(caller) || name.size() > kFileNameLimit)
        return -1;
    // The slot goes into a local first, so a failed open leaves FileSlot and the model unchanged.
    // Success answers 1, not the slot number.
    int32_t slot = openForReading(name);
    if (slot < 0)
        return -1;
    FileName = name;
    FileSlot = slot;
    clearContents();
    return 1;
}

int32_t general_type::CreateDataFile(KeloHandle caller, const std::string& name) {
    // The object that asked is kept as the one that messages go to.
    Caller = caller;
    if (!takeCaller(caller) || name.size() > kFileNameLimit)
        return -1;
    int32_t slot = FileCreate(name);
    if (slot < 0)
        return -1;
    FileName = name;
    FileSlot = slot;
    clearContents();
    Writing = true;
    HeaderPending = true;
    return 1;
}

// The argument has no effect. The order matters: fail reports on CallerRef and names FileName, so
// the reference is given back only after the file is closed. A second call finds no slot and no
// reference and does nothing more than empty the model.
void general_type::CloseDataFile(int32_t) {
    std::string reason;
    if (FileSlot > 0 && !FileClose(FileSlot, &reason))
        fail("Cannot write " + FileName + ": " + reason);
    FileSlot = -1;
    clearContents();
    if (CallerRef != 0 && keloApi().keloTossReference)
        keloApi().keloTossReference(CallerRef);
    CallerRef = 0;
}

void general_type::discard() {
    if (FileSlot > 0)
        FileDiscard(FileSlot);
    FileSlot = -1;
    // With FileSlot at -1 this skips the file and only drops the model and the reference.
    // CloseDataFile is not virtual, so this class's version runs even when the derived class
    // defines its own.
    CloseDataFile(0);
}

// At CurrentPoint 100, a count of 50 stores points 100 to 149 and leaves the point at 150. On
// failure the point does not move. NumPoints is not updated here.
int32_t general_type::stageValues(const double* values, int32_t count) {
    if (!Writing || count <= 0 || CurrentChan == nullptr || CurrentChan->CurrentPoint < 0)
        return 0;
    // Channels may be added after staging began, so the list is brought up to their number on each
    // call.
    if (Staged.size() < size_t(NumChannels()))
        Staged.resize(size_t(NumChannels()));
    StagedValues& staged = Staged[size_t(CurrentChannel - 1)];
    std::string folder = std::filesystem::path(FileName).parent_path().string();
    // The side file is opened at the channel's first values, in the folder of the target; a
    // channel that never gets any stays unopened, which is how staged() tells it apart.
    if (!staged.isOpen() && !staged.open(folder)) {
        fail("Cannot write " + FileName + ": " + tzwin32::describeWriteFailure(errno, FileName));
        return 0;
    }
    if (!staged.write(CurrentChan->CurrentPoint, values, count)) {
        fail("Cannot write " + FileName + ": " + tzwin32::describeWriteFailure(errno, FileName));
        return 0;
    }
    CurrentChan->CurrentPoint += count;
    return count;
}

int32_t general_type::stageValues(const float* values, int32_t count) {
    // A negative count would make an end before the beginning; it is raised to 0 here and then
    // refused by the double version.
    std::vector<double> wide(values, values + std::max(count, 0));
    return stageValues(wide.data(), count);
}

const StagedValues* general_type::staged(int32_t n) const {
    return n >= 1 && size_t(n) <= Staged.size() && Staged[size_t(n - 1)].isOpen()
               ? &Staged[size_t(n - 1)]
               : nullptr;
}

// The longest channel counts, not the sum: channels with 300 and 500 points give 500, and nothing
// staged gives 0.
int64_t general_type::stagedPoints() const {
    int64_t points = 0;
    for (const StagedValues& s : Staged)
        points = std::max(points, s.points());
    return points;
}

bool general_type::failStagedRead() {
    fail("Cannot write " + FileName +
         ": the values kept for it until the close could not be read back in full from the"
         " disk (it gave back fewer bytes than were written there); the file was not written");
    // Makes the coming FileClose fail, so the old file stays. fail has already set Reported, so
    // CloseDataFile adds no second message for it.
    FileFail(FileSlot, EIO);
    return false;
}

// Neither looks at Reported nor sets it: warnings can repeat, and a later failure is still shown.
void general_type::warn(const std::string& text) const {
    reportWarning(CallerRef, text);
}

// Only the first failure is shown, as the later ones usually follow from it. None of the methods
// here sets Reported back.
void general_type::fail(const std::string& text) {
    if (!Reported)
        reportError(CallerRef, text);
    Reported = true;
}

int32_t general_type::CloseButSaveInfo() {
    // A file being written keeps its slot: closing it would give it its name
    // before it is complete.
    if (Writing)
        return 1;
    // Frees the slot but keeps the name and the model, so channel properties can still be asked
    // for; ReOpenDataFile gets a new slot when values are needed again.
    if (FileSlot > 0)
        FileClose(FileSlot);
    FileSlot = -1;
    return 1;
}

int32_t general_type::ReOpenDataFile() {
    if (FileSlot > 0)
        return 1;
    // Goes through the virtual open, so a format that reads through another form of the bytes gets
    // that form again. No byte position is restored here.
    FileSlot = openForReading(FileName);
    return FileSlot > 0 ? 1 : 0;
}

// ---- Channels and file texts ----------------------------------------------------------

void general_type::NewChannel(int32_t n) {
    if (n < 1 || n > kMaxChannels)
        return;
    // Numbers skipped over become null entries that still count as channels: NewChannel(5) after
    // two channels leaves 3 and 4 null. The selecting methods check for that.
    if (Channels.size() < size_t(n))
        Channels.resize(size_t(n));
    auto header = std::make_unique<ChannelHeader>();
    header->Units[0] = "secs";
    header->Units[1] = "bits";
    header->Labels[0] = "time";
    header->Labels[1] = "value";
    header->Labels[2] = "counts";
    // Replacing an existing channel frees its old header, so a CurrentChan that pointed to it must
    // be selected again before use.
    Channels[size_t(n - 1)] = std::move(header);
}

int32_t general_type::AddLogicalChannel() {
    if (NumChannels() >= kMaxChannels)
        return -1;
    int32_t n = NumChannels() + 1;
    NewChannel(n);
    // NewChannel is virtual and returns nothing, so whether it made the channel can only be seen
    // in Channels.
    if (NumChannels() < n || !Channels[size_t(n - 1)])
        return -1;
    // Makes the new channel current but leaves CurrentDataMode and CurrentFormatRecord alone;
    // SetCurrentLogicalChannel sets those.
    CurrentChannel = n;
    CurrentChan = Channels[size_t(n - 1)].get();
    return n;
}

int32_t general_type::SetCurrentLogicalChannel(int32_t n) {
    if (n < 1 || n > NumChannels() || !Channels[size_t(n - 1)])
        return 0;
    CurrentChannel = n;
    CurrentChan = Channels[size_t(n - 1)].get();
    CurrentDataMode = CurrentChan->DataMode;
    // Data modes count from 1. With three records, mode 3 selects the last one, while modes 0 and
    // 4 give null, so a format must be ready for a channel without a record.
    CurrentFormatRecord = CurrentDataMode >= 1 && size_t(CurrentDataMode) <= FormatRecords.size()
                              ? FormatRecords[size_t(CurrentDataMode - 1)].get()
                              : nullptr;
    return 1;
}

int32_t general_type::GetTestTitle(char* buffer, int32_t size) const {
    datamode::copyBounded(buffer, size, TestTitle);
    return 1;
}

int32_t general_type::GetOperator(char* buffer, int32_t size) const {
    datamode::copyBounded(buffer, size, Operator);
    return 1;
}

int32_t general_type::PutTestTitle(const char* text) {
    TestTitle = cutText(text, kTitleLimit);
    return 1;
}

int32_t general_type::PutOperator(const char* text) {
    Operator = cutText(text, kOperatorLimit);
    return 1;
}

// ---- Channel properties -----------------------------------------------------------------

int32_t general_type::GetChannelName(char* buffer, int32_t size) const {
    // An unnamed channel answers 0 and leaves the buffer untouched, whereas GetTestTitle and
    // GetOperator answer 1 for an empty text too.
    if (CurrentChan->ChanName.empty())
        return 0;
    datamode::copyBounded(buffer, size, CurrentChan->ChanName);
    return 1;
}

int32_t general_type::PutChannelName(const char* text) {
    CurrentChan->ChanName = cutText(text, kNameLimit);
    return 1;
}

int32_t general_type::PutChannelType(int32_t code) {
    CurrentChan->ChannelType = code;
    return 1;
}

int32_t general_type::PutCurrentDataMode(int32_t number) {
    // Changes the channel only. CurrentDataMode and CurrentFormatRecord follow when the channel is
    // next selected.
    CurrentChan->DataMode = number;
    return 1;
}

int32_t general_type::GetCurrentDataModeType(char* buffer, int32_t size) const {
    datamode::copyBounded(buffer, size, CurrentChan->DataModeType);
    return 1;
}

int32_t general_type::PutCurrentDataModeType(const char* text) {
    CurrentChan->DataModeType = cutText(text, kDataModeTypeLimit);
    return 1;
}

int32_t general_type::GetCurrentRunAndPhysicalChannel(int32_t* run, int32_t* physical) const {
    *run = CurrentChan->RunNumber;
    *physical = 1;
    return 1;
}

// Only the run is kept; the physical channel is always answered as 1 by the getter.
int32_t general_type::PutCurrentRunAndPhysicalChannel(int32_t run, int32_t) {
    CurrentChan->RunNumber = run;
    return 1;
}

int32_t general_type::PutNoOfDimensions(int32_t n) {
    // Every dimension has its units and label: a count the header cannot hold
    // is refused.
    if (n < 1 || n > kMaxDimensions)
        return 0;
    CurrentChan->NumDims = n;
    return 1;
}

int32_t general_type::GetUnits(int32_t dimension, char* buffer, int32_t size) const {
    if (!validDimension(dimension))
        return 0;
    datamode::copyBounded(buffer, size, CurrentChan->Units[size_t(dimension - 1)]);
    return 1;
}

int32_t general_type::PutUnits(int32_t dimension, const char* text) {
    if (!validDimension(dimension))
        return 0;
    CurrentChan->Units[size_t(dimension - 1)] = cutText(text, kUnitsLimit);
    return 1;
}

int32_t general_type::GetLabels(int32_t dimension, char* buffer, int32_t size) const {
    if (!validDimension(dimension))
        return 0;
    datamode::copyBounded(buffer, size, CurrentChan->Labels[size_t(dimension - 1)]);
    return 1;
}

int32_t general_type::PutLabels(int32_t dimension, const char* text) {
    if (!validDimension(dimension))
        return 0;
    CurrentChan->Labels[size_t(dimension - 1)] = cutText(text, kLabelLimit);
    return 1;
}

int32_t general_type::PutNumberOfPoints(int32_t n) {
    // Zero is a valid count; only a negative one is refused, and the old count then stays.
    if (n < 0)
        return 0;
    CurrentChan->NumPoints = n;
    return 1;
}

int32_t general_type::GetSampleRate(float* rate) const {
    *rate = CurrentChan->SampleRate;
    return 1;
}

int32_t general_type::PutSampleRate(float rate) {
    CurrentChan->SampleRate = rate;
    return 1;
}

int32_t general_type::GetBaseTime(float* base) const {
    *base = CurrentChan->BaseTime;
    return 1;
}

int32_t general_type::PutBaseTime(float base) {
    CurrentChan->BaseTime = base;
    return 1;
}

int32_t general_type::GetAbsoluteMaxMin(float* max, float* min) {
    // The header starts with 1 and -1 as placeholders, so the flag is what tells real extremes
    // from those; on 0 the outputs are not written.
    if (!CurrentChan->AbsKnown)
        return 0;
    *max = CurrentChan->AbsMax;
    *min = CurrentChan->AbsMin;
    return 1;
}

int32_t general_type::PutAbsoluteMaxMin(float max, float min) {
    CurrentChan->AbsMax = max;
    CurrentChan->AbsMin = min;
    CurrentChan->AbsKnown = true;
    return 1;
}

int32_t general_type::GetUserDefinedMaxMin(float* max, float* min) const {
    if (!CurrentChan->UserSet)
        return 0;
    *max = CurrentChan->UserMax;
    *min = CurrentChan->UserMin;
    return 1;
}

int32_t general_type::PutUserDefinedMaxMin(float max, float min) {
    CurrentChan->UserMax = max;
    CurrentChan->UserMin = min;
    CurrentChan->UserSet = true;
    return 1;
}

// ---- Values -------------------------------------------------------------------------------

int32_t general_type::Get4ByteScaledBuffer(float* buffer, int32_t count) {
    // A value that cannot be read leaves its element as it was, and the loop goes on. With a count
    // of 5 and only the third read failing, the answer is 4 and buffer[2] is unchanged, so the
    // answer is not always the length of a filled beginning.
    int32_t stored = 0;
    for (int32_t i = 0; i < count; ++i) {
        double value = 0;
        if (GetScaledValue(&value)) {
            buffer[i] = float(value);
            ++stored;
        }
    }
    return stored;
}

int32_t general_type::Get8ByteScaledBuffer(double* buffer, int32_t count) {
    int32_t stored = 0;
    for (int32_t i = 0; i < count; ++i) {
        double value = 0;
        if (GetScaledValue(&value)) {
            buffer[i] = value;
            ++stored;
        }
    }
    return stored;
}

// A refused value does not stop the ones after it; an answer below count says how many were
// refused, not which.
int32_t general_type::Put4ByteScaledBuffer(const float* buffer, int32_t count) {
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
        if (PutScaledValue(double(buffer[i])))
            ++written;
    return written;
}

int32_t general_type::Put8ByteScaledBuffer(const double* buffer, int32_t count) {
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
        if (PutScaledValue(buffer[i]))
            ++written;
    return written;
}

int32_t general_type::GetBinsInDimension(int32_t dimension) const {
    return CurrentChan->bins(dimension);
}

// ---- Bursts -----------------------------------------------------------------------------------

int32_t general_type::GetBurstBase(int32_t burst, double* base) const {
    // Bursts count from 1, so an empty list refuses every number.
    if (burst < 1 || burst > GetNumBursts())
        return 0;
    *base = CurrentChan->Bursts[size_t(burst - 1)].Base;
    return 1;
}

int32_t general_type::GetBurstPoints(int32_t burst) const {
    // 0 also stands for a burst that holds no points; GetBurstBase tells the two apart by its
    // answer.
    if (burst < 1 || burst > GetNumBursts())
        return 0;
    return CurrentChan->Bursts[size_t(burst - 1)].Points;
}

int32_t general_type::GetBurstPreTriggerLength(int32_t burst) const {
    if (burst < 1 || burst > GetNumBursts())
        return 0;
    return CurrentChan->Bursts[size_t(burst - 1)].PreTriggerLength;
}

// ---- Fast plot -----------------------------------------------------------------------------

int32_t general_type::OpenFastPlot(float xStart, float xEnd, int32_t pairs) {
    // The upper limit bounds the memory: 1 << 20 pairs are 2,097,152 floats.
    if (pairs < 1 || pairs > kMaxFastPlotPairs)
        return 0;
    ChannelHeader& chan = *CurrentChan;
    chan.FastPlotPairs = pairs;
    // Unreached pairs keep all bytes 255 (a NaN the plot skips).
    chan.FastPlotBuffer.assign(size_t(pairs) * 2, 0.0f);
    std::memset(chan.FastPlotBuffer.data(), 0xFF, chan.FastPlotBuffer.size() * sizeof(float));
    chan.FastPlotOpen = true;
    // Turns the time window into point numbers counted from 0. With a base time of 1.0 and a rate
    // of 100, a window from 1.5 to 3.5 becomes points 50 to 250.
    double start = std::round((double(xStart) - chan.BaseTime) * chan.SampleRate);
    double end = std::round((double(xEnd) - chan.BaseTime) * chan.SampleRate);
    // Converting a NaN or a number outside the int32_t range to an integer is undefined, so both
    // are refused before the casts. 2e9 lies just below the limit of 2,147,483,647.
    if (!std::isfinite(start) || !std::isfinite(end) || std::fabs(start) > 2e9 ||
        std::fabs(end) > 2e9)
        return 0;
    chan.FastPlotStart = int32_t(start);
    chan.FastPlotEnd = int32_t(end);
    // A window may begin before the data (a base time above its start): the
    // reads begin at the first point, and the pairs before it stay unreached.
    PositionPointInChannel(std::max(chan.FastPlotStart, 0), 0);
    // Both ends belong to the window: 50 to 250 are 201 points. The sum is done in double because
    // two int32_t ends can lie up to 4e9 apart.
    double count = double(chan.FastPlotEnd) - chan.FastPlotStart + 1;
    // A pair must cover at least four points on average: 50 pairs need 200, so 201 points pass
    // with a step of 4.02. This also refuses a window that ends before it starts. The current
    // point has already been moved when 0 is answered here.
    if (count < 4.0 * pairs)
        return 0;
    chan.FastPlotStep = count / pairs;
    return pairs;
}

// Reads on from where OpenFastPlot left the channel and does not position it again, so no other
// read of the channel may come between the two. p only counts along with GetScaledValue.
int32_t general_type::GetScaledFastPlotBuffer(float* buffer, int32_t size) {
    ChannelHeader& chan = *CurrentChan;
    if (!chan.FastPlotOpen || chan.FastPlotBuffer.empty())
        return 0;
    int32_t pairs = chan.FastPlotPairs;
    int64_t p = chan.FastPlotStart;
    int32_t lastPercent = 0;
    Progress progress(Caller, "Evaluating Fast Plot Buffer");
    float lastMax = 0, lastMin = 0;
    bool any = false;
    for (int32_t i = 1; i <= pairs; ++i) {
        // Computed from i each time instead of adding the step up, so rounding does not
        // accumulate: a step of 4.5 gives targets 5, 9, 14 and 18 past the start, pairs of 5, 4, 5
        // and 4 points.
        int64_t target = int64_t(std::llround(i * chan.FastPlotStep)) + chan.FastPlotStart;
        bool first = true;
        bool ranOut = false;
        // Points before the first one of the channel have no values to read.
        if (p < 0)
            p = std::min<int64_t>(target, 0);
        // With a start of -10 and a step of 4 the targets are -6, -2 and 2. The first two pairs
        // read nothing and stay unreached; for the third, p was raised to 0 and two values are
        // read.
        while (p < target) {
            ++p;
            double value = 0;
            if (!GetScaledValue(&value)) {
                ranOut = true;
                break;
            }
            float v = float(value);
            if (first) {
                chan.FastPlotMax = chan.FastPlotMin = v;
                first = false;
            } else if (v > chan.FastPlotMax) {
                chan.FastPlotMax = v;
            } else if (v < chan.FastPlotMin) {
                chan.FastPlotMin = v;
            }
        }
        if (!first) {
            lastMax = chan.FastPlotMax;
            lastMin = chan.FastPlotMin;
            any = true;
        }
        // The data ended before this pair got a value. Without this break the pair before it would
        // be repeated here.
        if (ranOut && first)
            break;
        if (any) {
            chan.FastPlotBuffer[size_t(i - 1) * 2] = lastMax;
            chan.FastPlotBuffer[size_t(i - 1) * 2 + 1] = lastMin;
        }
        // The data ended inside this pair: what it got has been stored, and the pairs after it
        // stay unreached.
        if (ranOut)
            break;
        int32_t percent = int32_t(std::lround(100.0 * i / pairs));
        // Asks for progress only when the rounded percentage changes, at most 100 times however
        // many pairs there are. When goOn answers false, the pairs made so far are still copied
        // out and the answer is 1.
        if (percent != lastPercent) {
            if (!progress.goOn(i, pairs))
                break;
            lastPercent = percent;
        }
    }
    // size counts floats, two per pair: 50 pairs need 100. A smaller buffer gets the first pairs
    // only, and a size of 0 or less gets nothing.
    size_t floats = std::min(chan.FastPlotBuffer.size(), size_t(size > 0 ? size : 0));
    std::memcpy(buffer, chan.FastPlotBuffer.data(), floats * sizeof(float));
    return 1;
}

void general_type::CloseFastPlot() {
    CurrentChan->FastPlotBuffer.clear();
    // clear alone keeps the memory allocated; this asks for its release, as a channel may live
    // long after its plot.
    CurrentChan->FastPlotBuffer.shrink_to_fit();
    CurrentChan->FastPlotOpen = false;
}

// ---- Keywords ----------------------------------------------------------------------------------

int32_t general_type::AssignKeyWord(std::string_view name, std::string_view value) {
    return CurrentChan->Keywords.assign(name, value) ? 1 : 0;
}

int32_t general_type::AssignKeyWordGeneral(std::string_view name, std::string_view value) {
    return FileKeywords.assign(name, value) ? 1 : 0;
}

int32_t general_type::GetKeyWord(const char* name, char* buffer, int32_t size) const {
    datamode::copyBounded(buffer, size, "");
    // This reserved name asks for the list of the channel's keywords instead of one value.
    if (equalsIgnoringCase(name, DM_ALLCHANNELKEYWORDS))
        return CurrentChan->Keywords.copyList(buffer, size);
    // A channel keyword too long for the buffer is not answered rather than cut.
    for (const KeywordEntry& entry : CurrentChan->Keywords.entries())
        if (equalsIgnoringCase(entry.Name, name) && entry.Value.size() < size_t(size)) {
            // Reached only when the value and its closing zero both fit: 79 characters go into a
            // buffer of 80, while 80 characters do not.
            datamode::copyBounded(buffer, size, entry.Value);
            return 1;
        }
    return 0;
}

// Unlike GetKeyWord, a value found here is handed to copyBounded whatever its length and the
// answer is 1, so a caller is not told when its buffer is too small.
int32_t general_type::GetKeyWordGeneral(const char* name, char* buffer, int32_t size) const {
    datamode::copyBounded(buffer, size, "");
    if (equalsIgnoringCase(name, DM_ALLFILEKEYWORDS))
        return FileKeywords.copyList(buffer, size);
    if (const KeywordEntry* entry = FileKeywords.find(name)) {
        datamode::copyBounded(buffer, size, entry->Value);
        return 1;
    }
    return 0;
}

int32_t general_type::PutKeyWord(const char* name, const char* value) {
    return AssignKeyWord(name, value);
}

int32_t general_type::PutKeyWordGeneral(const char* name, const char* value) {
    return AssignKeyWordGeneral(name, value);
}

} // namespace framework
