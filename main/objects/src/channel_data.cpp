/*
 * Carries data between a script's arrays and the kernel channel behind a handle: whole scans,
 * single bins, headers, bursts and the text table of a histogram. The handle is borrowed until
 * keepOwnHandle takes a reference of its own, which the destructor frees. Array calls pass
 * checkTransfer before the kernel gets a raw pointer, and calls that put values or a header go on
 * through written, which checks from time to time that the file still takes the output.
 * HistogramString prepares the compression sub-object first and then reads the table from it.
 */
#include <cmath>

#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "vbrt/error.h"

namespace objects {

using namespace modKELOapi;

void Channel::setHandle(KeloHandle handle) {
    // An owned handle is freed only when another one replaces it; ReloadFile passes the same
    // handle again just to have the compression object fetched anew.
    if (ownsHandle_ && handle_ && *handle_ != handle)
        DeleteObject(*handle_);
    ownsHandle_ = false;
    handle_ = handle;
    // The wrapper object stays the same and only its handle moves, so whoever holds the
    // compression object follows the channel to its new handle.
    HistogramCompression()->setHandle(GetPropObject(handle, "HistogramCompression", "", -1, 0));
}

// Turns a borrowed handle into an owned one, so that a channel a script still holds survives the
// deletion of its list. It has to run while the list is alive. If no reference can be taken, the
// channel stays a borrower.
void Channel::keepOwnHandle() {
    if (ownsHandle_ || !handle_ || *handle_ == 0)
        return;
    // The sub-object's borrowed handle names a slot of the channel object,
    // which the kept reference keeps.
    if (const KeloHandle kept = keloKeepReference(*handle_)) {
        // Set directly, as setHandle would clear the ownership mark and fetch the sub-object
        // again.
        handle_ = kept;
        ownsHandle_ = true;
    }
}

Channel::~Channel() {
    // A channel that outlives the kernel (the current-channel mark holds it
    // to the session's end) has nothing left to free.
    if (ownsHandle_ && handle_ && context().root != 0)
        DeleteObject(*handle_);
}

std::shared_ptr<keloObject> Channel::HistogramCompression() {
    // Made on first use, since setHandle already needs it while the channel is being set up.
    if (!compression_)
        compression_ = std::make_shared<keloObject>();
    return compression_;
}

bool Channel::SetPosition(int32_t scanNumber) {
    return keloChannelDataSeek(h(), scanNumber, "POSITION_ABSOLUTE") != 0;
}

// How many values one scan takes in a transfer: 1 for a histogram sequence, otherwise one less
// than NumDims and not below 0. NumDims 3 gives 2, so 100 scans move 200 values.
int32_t Channel::valuesPerScan() const {
    if (text("ChanType") == "HISTANDSEQ")
        return 1;
    return std::max(vb::CLng(property("NumDims")) - 1, 0);
}

void Channel::checkTransfer(const vb::Array& values, int64_t needed) const {
    // Element 0 must exist, because the transfer starts there whatever the lower bound is. An
    // array from 0 to 9 takes up to 10 values; a request for 11 raises the subscript error before
    // the kernel touches memory.
    if (values.dimensions() != 1 || values.lbound() > 0 || values.ubound() < 0)
        vb::raise(vb::errSubscriptOutOfRange);
    // keloapi writes from element 0 for as many values as the scans need.
    if (needed < 0 || needed > int64_t(values.ubound()) + 1)
        vb::raise(vb::errSubscriptOutOfRange);
}

// A writing call's own answer while what was written so far could go to
// the file; 0 once the file could not take it (a full disk, told to the
// user): a script learns of the failure from a call that wrote, at most
// 64 KiB of values after the write that filled the disk. The file is not
// asked at each of a script's many small writes: a syscall each would cost
// more than the writes.
int32_t Channel::written(int32_t result, int64_t values) {
    // Counted in values, not bytes. With writes of 5000 values the first three return at once
    // (15000 so far), and the fourth reaches 20000, asks the file and starts the count again from
    // 0.
    constexpr int64_t kValuesBetweenFlushes = 16384;
    unflushed_ += values;
    // A failed write and a call that wrote no values, such as a header, go to the flush at once.
    if (result != 0 && values != 0 && unflushed_ < kValuesBetweenFlushes)
        return result;
    unflushed_ = 0;
    return keloObjectCallSub(h(), "FlushOutput") != 0 ? result : 0;
}

int32_t Channel::GetDoubleBuffer(vb::Array& values, int32_t numberOfScans) {
    // The product is taken in 64 bits, so a huge scan count fails the check instead of wrapping
    // round to a small number.
    checkTransfer(values, int64_t(numberOfScans) * valuesPerScan());
    auto data = values.values<double>();
    // The kernel wants the address of element 0, while data() points at the lower bound. For an
    // array from -2 the subtraction moves the pointer two elements on.
    return keloChannelGetDataDouble(h(), numberOfScans, data.data() - values.lbound());
}

int32_t Channel::PutDoubleBuffer(const vb::Array& values, int32_t numberOfScans) {
    const int64_t count = int64_t(numberOfScans) * valuesPerScan();
    checkTransfer(values, count);
    auto data = values.values<double>();
    return written(keloChannelSetDataDouble(h(), numberOfScans, data.data() - values.lbound()),
                   count);
}

int32_t Channel::GetScaledBuffer(vb::Array& values, int32_t numberOfScans) {
    checkTransfer(values, int64_t(numberOfScans) * valuesPerScan());
    auto data = values.values<float>();
    return keloChannelGetDataFloat(h(), numberOfScans, data.data() - values.lbound());
}

int32_t Channel::PutScaledBuffer(const vb::Array& values, int32_t numberOfScans) {
    const int64_t count = int64_t(numberOfScans) * valuesPerScan();
    checkTransfer(values, count);
    auto data = values.values<float>();
    return written(keloChannelSetDataFloat(h(), numberOfScans, data.data() - values.lbound()),
                   count);
}

// Any mode but the two constants answers 0 before a file is touched.
int32_t Channel::NewWriteHeader(const std::string& filename, int32_t writeMode) {
    if (writeMode != whWrite && writeMode != whAppend)
        return 0;
    return WriteHeader(filename, writeMode == whWrite ? "WRITE" : "APPEND");
}

int32_t Channel::WriteNumPoints() {
    return keloChannelWriteNumPoints(h());
}

int32_t Channel::WriteHeader(const std::string& filename, const std::string& writeMode) {
    // A count of 0 values forces the flush, so a file that cannot take its header shows it here
    // and not at a later write.
    return written(keloChannelWriteHeader(h(), filename.c_str(), writeMode.c_str()), 0);
}

// Reads the next bin's value and its indices, which fill binarray from element 0. False means
// either that the kernel had no further bin to give or that the value was 0, so a loop on the
// answer ends at both.
bool Channel::GetNextBinValue(double& binval, vb::Array& binarray, int32_t size) {
    if (size < 0 || size > 7)
        vb::raise(vb::errSubscriptOutOfRange);
    checkTransfer(binarray, size);
    auto data = binarray.values<int32_t>();
    int r = keloChannelGetNextBinValue(h(), &binval, data.data() - binarray.lbound(), size);
    return r != 0 && binval != 0;
}

bool Channel::PutBinValue(double binval, const vb::Array& binarray, int32_t size) {
    if (size < 0 || size > 7)
        vb::raise(vb::errSubscriptOutOfRange);
    checkTransfer(binarray, size);
    auto data = binarray.values<int32_t>();
    // Each bin counts as one value towards the next flush.
    return written(keloChannelSetBinValue(h(), binval, data.data() - binarray.lbound(), size), 1) !=
           0;
}

// Bursts are numbered from 1 here and from 0 in the kernel. Burst 0 therefore becomes index -1,
// the one used for properties without elements, which is how NumBursts reads its count. No handle
// or no value gives 0 of the wanted type.
vb::Variant Channel::burstValue(const char* prop, int32_t burst, bool isDouble) const {
    if (h() == 0)
        return isDouble ? vb::Variant(0.0) : vb::Variant(0);
    vb::Variant v = isDouble ? GetPropDouble(h(), prop, "", burst - 1, 0)
                             : GetPropLong(h(), prop, "", burst - 1, 0);
    if (vb::isNoValueMarker(v))
        return isDouble ? vb::Variant(0.0) : vb::Variant(0);
    return v;
}

bool Channel::IsBurst() const {
    if (h() == 0)
        return false;
    vb::Variant v = GetPropBool(h(), "IsBurst", "", -1, false);
    // A reading of any other type counts as no.
    return v.type() == vb::VarType::Boolean && v.get<bool>();
}
int32_t Channel::NumBursts() const {
    return vb::CLng(burstValue("NumBursts", 0, false));
}
void Channel::setNumBursts(int32_t n) {
    if (h())
        SetPropLong(h(), "NumBursts", "", -1, n);
}
double Channel::BurstBase(int32_t b) const {
    return vb::CDbl(burstValue("BurstBase", b, true));
}
double Channel::BurstEnd(int32_t b) const {
    return vb::CDbl(burstValue("BurstEnd", b, true));
}
int32_t Channel::BurstPoints(int32_t b) const {
    return vb::CLng(burstValue("BurstPoints", b, false));
}
int32_t Channel::BurstPreTriggerLength(int32_t b) const {
    return vb::CLng(burstValue("BurstPreTriggerLength", b, false));
}
int32_t Channel::BurstAbsStart(int32_t b) const {
    return vb::CLng(burstValue("BurstAbsStart", b, false));
}
int32_t Channel::BurstAbsEnd(int32_t b) const {
    return vb::CLng(burstValue("BurstAbsEnd", b, false));
}

int32_t Channel::AddBurst(double base, int32_t numPoints, int32_t preTrigger) {
    return keloChannelAddBurst(h(), base, numPoints, preTrigger);
}

std::string Channel::HistogramReadMode() const {
    return GetPropString(h(), "HistogramReadMode", "", -1, "");
}
void Channel::setHistogramReadMode(const std::string& mode) {
    if (h())
        SetPropString(h(), "HistogramReadMode", "", -1, mode);
}

// For calls whose failure may be ignored: a raised error and an answer of 0 both come back as
// false.
bool Channel::CallSub(const std::string& name) {
    try {
        return CallObjectSub(h(), name) != 0;
    } catch (const vb::Error&) {
        return false;
    }
}

namespace {
int32_t longOr(const vb::Variant& v, int32_t fallback) {
    return v.type() == vb::VarType::Long ? v.get<int32_t>() : fallback;
}
bool workspaceFlag(const char* option) {
    vb::Variant v = GetPropBool(context().workspace, option, "", -1, false);
    return v.type() == vb::VarType::Boolean && v.get<bool>();
}
} // namespace

// Two dimensions are shown only when both a row and a column are chosen; -1 stands for not chosen,
// and an unreadable setting counts as that.
int32_t Channel::HistogramDisplayDims() {
    KeloHandle c = HistogramCompression()->Handle();
    int32_t column = longOr(GetPropLong(c, "ColumnDimension", "", -1, -1), -1);
    int32_t row = longOr(GetPropLong(c, "RowDimension", "", -1, -1), -1);
    return column == -1 || row == -1 ? 1 : 2;
}

std::string Channel::HistogramString(const vb::Variant& code) {
    // Sequential data has no bins to tabulate.
    if (text("ChanType") == "SEQUENTIAL")
        return "";
    std::string table = "TableString";
    bool plot = false;
    if (code.isString()) {
        if (code.get<std::string>() == "SparseString")
            table = "SparseString";
        if (code.get<std::string>() == "Plot")
            plot = true;
    }
    bool prompt2D = workspaceFlag("Prompt2DSplit");
    bool percent = workspaceFlag("HistogramsAsPercent");
    std::shared_ptr<keloObject> compression = HistogramCompression();
    KeloHandle c = compression->Handle();
    SetPropString(c, "Scaling", "", -1, percent ? "Percent" : "Counts");

    // The fallback is 0 here, not -1: a setting that cannot be read counts as chosen and leaves
    // the defaults below alone.
    int32_t row = longOr(GetPropLong(c, "RowDimension", "", -1, 0), 0);
    int32_t column = longOr(GetPropLong(c, "ColumnDimension", "", -1, 0), 0);
    // Nothing is chosen yet, so defaults go in; a choice made earlier is kept.
    if (row == -1 && column == -1) {
        int32_t dims = vb::CLng(property("NumDims"));
        SetPropString(c, "ShowBinLimits", "", -1,
                      GetPropString(context().workspace, "BinDisplay", "", -1, ""));
        // Dimension d sits at index d - 1. With 10 bins the limits become 0 and 11, one beyond the
        // bins at the top.
        for (int32_t d = 1; d <= dims - 1; ++d) {
            SetPropLong(c, "BinLowers", "", d - 1, 0);
            SetPropLong(c, "BinUppers", "", d - 1, NumBins(d) + 1);
        }
        if (dims >= 3) {
            SetPropLong(c, "RowDimension", "", -1, 1);
            SetPropLong(c, "ColumnDimension", "", -1, 0);
        } else if (dims == 2) {
            // A single dimension lies along the columns for a plot and along the rows for a table.
            SetPropLong(c, plot ? "ColumnDimension" : "RowDimension", "", -1, 0);
        }
        // NumDims 4 means three binned dimensions, more than a table can show, so the user is
        // asked; with two, only if the workspace option wants it.
        if (dims > 3 || (dims == 3 && prompt2D)) {
            // The dialog works on the current channel, so the mark must be set before it opens.
            context().currentChannel = weak_from_this().lock();
            if (!shell().ShowHistogramCompression(*this))
                return "";
        }
    }
    // Drops the stored text, so that the read below reflects the settings just made.
    keloObjectRemove(c, table.c_str());
    std::string result = vb::CStr(compression->value(table));
    vb::Variant counts = GetPropDouble(c, "MaxCounts", "", -1, 0);
    maxCounts_ = counts.type() == vb::VarType::Double ? counts.get<double>() : 0;
    return result;
}

} // namespace objects
