/*
 * Gives one test unit a uniform set of commands and answers, whichever kind of driver serves it.
 * Init takes a Ruxa or Ovix driver from the owning collection's factories, and later calls reach
 * it through driver() or ruxa(), which throw while it is missing. Many members first test
 * IsRuxa(), Zero() or live() and give a neutral answer such as 0, false or an empty string when
 * the test fails. The node also keeps the setup match flags and the lists of transferred files.
 */
#include "testcontrol/fc_node.h"

#include <cmath>
#include <filesystem>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/module_services.h"
#include "testcontrol/setup_management.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol {

namespace {

constexpr int32_t errObjectNotSet = 91;
const char* const kNotApplicable = "No applicable";

} // namespace

FCNode::FCNode()
    : nodeChans_(std::make_shared<FCChansCollection>()),
      rtChans_(std::make_shared<FCChansCollection>()) {}

FCNode::~FCNode() {
    Teardown();
}

// Throws error 91 if Init has not made the driver or Teardown has dropped it, so callers get a
// reference they need not test.
NodeDriver& FCNode::driver() {
    if (IsRuxa() && ruxa_)
        return *ruxa_;
    if (NodeType == fcOvix && ovix_)
        return *ovix_;
    throw vb::Error(errObjectNotSet, "FCNode", "The node has no driver: call Init first.");
}

RuxaDriver& FCNode::ruxa() {
    // Called for its check alone. On an Ovix node it would pass with ruxa_ still null, so callers
    // test IsRuxa() first.
    driver();
    return *ruxa_;
}

// False means no owner or no driver made. A type without a driver kind counts as success, yet
// driver() still throws for it.
bool FCNode::Init() {
    if (!Owner)
        return false;
    const DriverFactories& make = Owner->Drivers;
    if (NodeType == fcOvix) {
        if (make.ovix)
            ovix_ = make.ovix(*this);
        return ovix_ != nullptr;
    }
    if (!IsRuxa())
        return true; // no driver kind for this type
    if (make.ruxa)
        ruxa_ = make.ruxa(*this);
    return ruxa_ != nullptr;
}

void FCNode::Show() {
    driver().Show();
}

void FCNode::Teardown() {
    // Each driver is unloaded before either is destroyed. The pointers are null afterwards, so a
    // second call, as when the destructor follows Remove, does not unload again.
    for (NodeDriver* d :
         {static_cast<NodeDriver*>(ruxa_.get()), static_cast<NodeDriver*>(ovix_.get())})
        if (d)
            d->Unload();
    ruxa_.reset();
    ovix_.reset();
    if (nodeChans_)
        nodeChans_->Clear();
    if (rtChans_)
        rtChans_->Clear();
}

// A node that fails Zero() has status 0, and one that passes but is not live has -1. Initialized()
// and ReadSetupFromBox() rely on both codes.
int16_t FCNode::CurrentStatus() {
    if (!Zero())
        return 0;
    return live() ? driver().CurrentStatus() : -1; // nothing reaches the unit
}

std::string FCNode::Concern() {
    return live() ? driver().Concern() : "";
}

bool FCNode::StopUnconfirmed() {
    return live() && driver().StopUnconfirmed();
}

bool FCNode::RecordingWhenLastHeard() {
    return live() && driver().RecordingWhenLastHeard();
}

int32_t FCNode::ErrorCode() {
    return IsRuxa() && live() ? ruxa().ErrorCode() : 0;
}

std::string FCNode::ErrorString() {
    return IsRuxa() && live() ? ruxa().ErrorString() : "";
}

std::string FCNode::RunTime() {
    return IsRuxa() && live() ? ruxa().RunTime() : "0";
}

int32_t FCNode::RAMUsed() {
    return live() ? int32_t(vb::roundHalfEven(driver().RAMUsed())) : 0;
}

double FCNode::RAMTotal() {
    return live() ? driver().RAMTotal() : 0;
}

double FCNode::PCCardUsed() {
    return live() ? driver().PCCardUsed() : 0;
}

double FCNode::PCCardTotal() {
    return live() ? driver().PCCardTotal() : 0;
}

double FCNode::RunNumber() {
    return live() ? driver().RunNumber() : 0;
}

bool FCNode::DataAvailable() {
    return RunNumber() > 1;
}

bool FCNode::StartStream() {
    return Zero() && driver().StartStream();
}

void FCNode::StopStream() {
    if (Zero())
        driver().StopStream();
}

bool FCNode::Streaming() {
    return live() && driver().Streaming();
}

void FCNode::WebCommand(const std::string& cmd) {
    if (IsRuxa())
        ruxa().WebCommand(cmd);
}

void FCNode::WriteKeyWord(const std::string& key, const std::string& value) {
    if (IsRuxa())
        ruxa().WriteKeyWord(key, value);
}

std::string FCNode::ReadKeyWord(const std::string& key) {
    return IsRuxa() ? ruxa().ReadKeyWord(key) : "";
}

std::string FCNode::GetHardwareInfo() {
    return IsRuxa() ? ruxa().GetHardwareInfo() : "";
}

// Runs the transfer while the collection is marked busy. If the mark is refused, the transfer does
// not run and the result is false; a node without an owner has nothing to mark.
bool FCNode::UnderBusyMark(const std::function<bool()>& transfer) {
    if (!Owner)
        return transfer();
    BusyScope busy(*Owner, "transferring data files");
    return busy.ok && transfer();
}

// A trial names files only and needs no busy mark.
bool FCNode::TestGetDataFile(const std::string& filename, int32_t mode, bool testing) {
    auto transfer = [&] { return TransferDataFile(filename, mode, testing); };
    return testing ? transfer() : UnderBusyMark(transfer);
}

// Takes no busy mark itself: the collection's TestGetDataFile holds one over all nodes and calls
// this directly, since a second mark would be refused.
bool FCNode::TransferDataFile(const std::string& filename, int32_t mode, bool testing) {
    if (Simulation)
        return true;
    if (mode == fcAllRuns)
        return getDataFile(filename, 0, testing);
    if (mode == fcCurrentRun)
        return getDataFile(filename, -1, testing);
    return false;
}

bool FCNode::GetDataFile(const std::string& filename, int16_t run, bool testing) {
    auto transfer = [&] { return getDataFile(filename, run, testing); };
    return testing ? transfer() : UnderBusyMark(transfer);
}

bool FCNode::getDataFile(const std::string& filename, int16_t run, bool testing) {
    // Restarts the count that AddRecentTransfer raises, so names from an earlier transfer can no
    // longer be read through RecentTransfer.
    NumTransfers = 0;
    bool ok = false;
    if (IsRuxa()) {
        ruxa().setFileTypeChosen(FileTypeChosen);
        ok = ruxa_->GetDataFile(filename, run, testing);
    } else if (NodeType == fcOvix) {
        ok = driver().GetDataFile(filename, run, testing);
    }
    // Moves the process to the install folder after success and failure alike. The error code
    // keeps a folder that cannot be entered from throwing and losing the result.
    if (Owner && !Owner->InstallDir.empty()) {
        std::error_code ec;
        std::filesystem::current_path(Owner->InstallDir, ec);
    }
    return ok;
}

int32_t FCNode::DataFileSize(int16_t run) {
    if (!IsRuxa())
        return 0;
    ruxa().setFileTypeChosen(FileTypeChosen);
    double size = ruxa_->DataFileSize(run);
    // The negated comparison lets NaN raise overflow too, like sizes of 2147483647 and up. It must
    // precede the cast, which is undefined for values outside int32_t.
    if (!(std::fabs(size) < 2147483647.0))
        vb::raise(vb::errOverflow);
    return int32_t(vb::roundHalfEven(size));
}

std::string FCNode::TestStatus(const vb::Variant& timeout) {
    if (!Zero())
        return "";
    if (!live())
        return StatusName(-1);
    return driver().TestStatus(NodeType == fcOvix ? vb::Variant::missing() : timeout);
}

bool FCNode::StartContinuousStatus() {
    if (IsRuxa())
        return ruxa().StartContinuousStatus();
    return NodeType == fcOvix;
}

void FCNode::StopContinuousStatus() {
    if (IsRuxa())
        ruxa().StopContinuousStatus();
}

std::string FCNode::TestInit() {
    if (NodeType == fcOvix)
        return driver().TestInit();
    if (!IsRuxa())
        return "";
    // Refreshes initialized_ from the unit's own setup. On a match, or in simulation, the driver's
    // init is enough; otherwise the host is asked to initialise the unit from the setup file.
    ReadSetupFromBox();
    if (initialized_ || Simulation) {
        std::string reply = ruxa().TestInit();
        initialized_ = true;
        return reply;
    }
    TestControlHost* host = Owner ? Owner->Host : nullptr;
    if (host && host->InitialiseWithYOL(NodeIndex, Xml ? Xml->INIfilename : "")) {
        initialized_ = true;
        return "Initialized with YOL";
    }
    return "";
}

std::string FCNode::TestStart(const std::string& runDesc, int16_t& runNum) {
    if (!Zero())
        return "";
    return driver().TestStart(runDesc, runNum);
}

std::string FCNode::TestPreview() {
    return Zero() ? driver().TestPreview() : "";
}

std::string FCNode::TestStop() {
    return Zero() ? driver().TestStop() : "";
}

void FCNode::EndTest() {
    if (Zero())
        driver().EndTest();
}

std::string FCNode::GetSetupString() {
    return IsRuxa() ? ruxa().GetYOLFileString() : "";
}

std::string FCNode::SetupFailure() {
    return IsRuxa() && ruxa_ ? ruxa_->SetupFailure() : "";
}

std::string FCNode::FilenameFromBox() {
    return IsRuxa() ? ruxa().GetYOLFilename() : "";
}

// Works out initialized_ and setupsMatch_ by comparing the unit's setup with Xml. Statuses -3 and
// -1 end the attempt before anything is read, leaving the node not initialised.
void FCNode::ReadSetupFromBox() {
    CurrentSetupFromBox.clear();
    initialized_ = false;
    int16_t status = CurrentStatus();
    if (status == -3 || status == -1)
        return;
    if (IsRuxa()) {
        if (Simulation)
            CurrentSetupFromBox = Xml ? Xml->INIFileString : "";
        else if (Owner)
            CurrentSetupFromBox = modTCN::ReadSetupFromUnit(*Owner, IP);
        if (CurrentSetupFromBox.empty())
            return;
        bool match = Xml && Owner && modTCN::CompareSetups(*Owner, *Xml, CurrentSetupFromBox);
        initialized_ = setupsMatch_ = match;
    } else {
        initialized_ = setupsMatch_ = true;
    }
    // At status 0 the node is not initialised even when the setups agree, so outside simulation
    // TestInit goes through the host, while setupsMatch_ may stay true.
    if (CurrentStatus() == 0)
        initialized_ = false;
}

bool FCNode::Initialized() {
    int16_t status = CurrentStatus();
    return status != -1 && status != 0 && initialized_;
}

bool FCNode::SetupsMatch() {
    return CurrentStatus() != -1 && setupsMatch_;
}

// The index is 1-based. Both upper bounds are needed: NumTransfers can return to 0 while the
// vector still holds old names, and the vector's size guards the access itself.
std::string FCNode::RecentTransfer(int16_t index) const {
    if (index < 1 || index > NumTransfers || std::size_t(index) > recentTransfers_.size())
        return "";
    return recentTransfers_[std::size_t(index - 1)];
}

TestFileAttributes FCNode::PossibleTransfer(int16_t index) const {
    if (index < 1 || index > NumPossibleTransfers || std::size_t(index) > possibleTransfers_.size())
        return {};
    return possibleTransfers_[std::size_t(index - 1)];
}

void FCNode::FindPossibleTransfers() {
    if (Zero())
        driver().FindPossibleTransfers();
}

bool FCNode::Trigger(int16_t index) {
    return IsRuxa() && live() && ruxa().GetTrigger(index);
}

void FCNode::setTrigger(int16_t index, bool value) {
    if (IsRuxa())
        ruxa().SetTrigger(index, value);
}

void FCNode::SetTriggers(int16_t mask, int16_t value) {
    if (IsRuxa())
        ruxa().SetTriggers(mask, value);
}

int16_t FCNode::GetTriggers() {
    return IsRuxa() && live() ? ruxa().GetTriggers() : 0;
}

void FCNode::ClearErrorFlags() {
    if (IsRuxa())
        ruxa().ClearErrorFlags();
}

void FCNode::SetBaseTime() {
    if (IsRuxa())
        ruxa().SetBaseTime();
}

std::string FCNode::StopClock() {
    return IsRuxa() ? ruxa().StopClock() : kNotApplicable;
}

std::string FCNode::StartClock() {
    return IsRuxa() ? ruxa().StartClock() : kNotApplicable;
}

void FCNode::PrepSystem() {
    if (NodeType == fcOvix)
        static_cast<OvixDriver&>(driver()).PrepSystem();
}

void FCNode::setFileTypeAvailable(const std::string& s) {
    // Text that is not recognised falls back to QUF. "QUV and QUF" also passes the QUV test, so
    // the longer test must come last to turn it into BOTH.
    fileTypeAvailable_ = "QUF";
    if (s.compare(0, 3, "QUV") == 0)
        fileTypeAvailable_ = "QUV";
    if (s.compare(0, 3, "QUF") == 0)
        fileTypeAvailable_ = "QUF";
    if (s.compare(0, 11, "QUV and QUF") == 0)
        fileTypeAvailable_ = "BOTH";
}

std::string FCNode::FileTypeAvailable() const {
    if (IsRuxa())
        return fileTypeAvailable_;
    return NodeType == fcOvix ? "DAT" : "";
}

std::string FCNode::TransferType() const {
    if (!FileTypeChosen.empty())
        return FileTypeChosen;
    // A Ruxa unit asked for no type sends its Quf file.
    return IsRuxa() ? "QUF" : FileTypeAvailable();
}

// BOTH names no single file type, so QUV is chosen in its place.
void FCNode::ChooseDefaultFileType() {
    FileTypeChosen = FileTypeAvailable();
    if (fileTypeAvailable_ == "BOTH")
        FileTypeChosen = "QUV";
}

void FCNode::RaiseDataAvailable(int32_t callbackType, int16_t chanIndex) {
    if (Owner)
        Owner->RaiseDataAvailable(NodeIndex, callbackType, chanIndex);
}

void FCNode::AddRecentTransfer(const std::string& name) {
    // Drops names left from an earlier transfer, or grows by one. With NumTransfers 0 and three
    // old names, the vector shrinks to one entry, which takes the new name, and the count becomes
    // 1.
    recentTransfers_.resize(std::size_t(std::max<int16_t>(NumTransfers, 0)) + 1);
    recentTransfers_.back() = name;
    ++NumTransfers;
}

void FCNode::AddPossibleTransfer(const TestFileAttributes& record) {
    possibleTransfers_.resize(std::size_t(std::max<int16_t>(NumPossibleTransfers, 0)) + 1);
    possibleTransfers_.back() = record;
    ++NumPossibleTransfers;
}

} // namespace testcontrol
