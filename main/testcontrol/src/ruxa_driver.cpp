// The Ruxa driver's test-server and web-server operations.
#include "testcontrol/ruxa_driver.h"

#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <utility>

#include "quv/quv.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/module_services.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_panel.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/xml_document.h"
#include "vbrt/conversions.h"

namespace testcontrol {

namespace {

// Talks to one measuring unit over HTTP: test commands, status and triggers go to the test
// server's port, data files, setups and stored key words to the web server's. Test commands such
// as start, preview and stop end in a status request, whose key=value reply ParseStatus turns into
// the state fields the other methods test. A simulated unit has its status text built locally and
// parsed the same way. Request record 0 carries commands and text, record 1 the data files, and
// the records from 2 on are streams. Ports, time-outs and hooks sit in one settings object shared
// by all drivers.
const char* const kErrorNames[29] = {"STAT_ERR_Internal",
                                     "STAT_ERR_TimeOut",
                                     "STAT_ERR_InvalidConnector",
                                     "STAT_ERR_Memory",
                                     "STAT_ERR_BadRequest",
                                     "STAT_ERR_Calibration",
                                     "Unknown",
                                     "STAT_ERR_RAMDiskFull",
                                     "STAT_ERR_MathException",
                                     "STAT_ERR_ParityStatus",
                                     "STAT_ERR_WarmBoot",
                                     "STAT_ERR_RainFlow",
                                     "STAT_ERR_BadNVRAM",
                                     "STAT_ERR_RAMDiskCorrupt",
                                     "STAT_ERR_MissedInterrupt",
                                     "STAT_ERR_ParityError",
                                     "STAT_ERR_PCMDiskFull",
                                     "STAT_ERR_PCMAccessError",
                                     "STAT_ERR_PCMDataLosses",
                                     "STAT_ERR_DeviceOverFlow",
                                     "STAT_ERR_QueueOverFlow",
                                     "STAT_ERR_PCMDiskError",
                                     "STAT_ERR_ChrChkSumError",
                                     "STAT_ERR_BootError",
                                     "STAT_ERR_RingBufInterface",
                                     "STAT_ERR_CardException",
                                     "STAT_ERR_RingBufInvalid",
                                     "STAT_ERR_PCMQUFCorrupt",
                                     "STAT_ERR_SmartModuleError"};

// The value of `key` in a key=value reply: after the first "key=" found
// without regard to case, up to the end of its line.
std::string KeyValue(const std::string& text, const std::string& key) {
    // An installed hook replaces the whole search below, including its rule on upper and lower
    // case.
    if (RuxaConfig().ParseKeyValue)
        return RuxaConfig().ParseKeyValue(text, key);
    // The "=" belongs to the search text, so that "Run" does not stop at "RunStarted=" or
    // "RunTime=".
    std::string needle = key + "=";
    // The length is added to i rather than subtracted from the text's size, so a text shorter than
    // the needle ends the loop at once instead of wrapping around.
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, needle.c_str(), needle.size()) == 0) {
            std::string rest = text.substr(i + needle.size());
            // Without a line end find_first_of gives npos, the largest value, and the minimum
            // keeps the whole rest.
            rest.resize(std::min(rest.find_first_of("\r\n"), rest.size()));
            return rest;
        }
    // A missing key and a key with an empty value look the same to the caller; ParseStatus takes
    // both as "not reported" for its numbers and names and keeps the old value.
    return "";
}

// The leading numeric part of a value (0 when there is none); false when
// it does not fit the field.
bool LeadingValue(const std::string& text, double& out, double limit) {
    // strtod stops at the first character that is no number, so "12 MB" gives 12 and "abc" gives
    // 0. Infinity, NaN and values beyond the limit are refused before out is touched, which also
    // keeps the later cast to an integer field in range.
    double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v) || std::fabs(v) > limit)
        return false;
    out = v;
    return true;
}

// Setup text holds at least one of the sections setups are compared by.
bool LooksLikeSetup(const std::string& text) {
    // The INI text is converted to XML first, since the sections are looked up as XML nodes. One
    // section found is enough; whether the setup as a whole can be read is left to LoadSetupString
    // in GetYOLFileString.
    XMLDoc doc;
    if (!doc.LoadXML(ConvertINIToXML("TCNSetup", text)))
        return false;
    for (const char* section : modTCN::kComparedSections)
        if (doc.SelectedNode(section))
            return true;
    return false;
}

} // namespace

std::string frmRUXA::UnitName() const {
    // A unit's name is often its address; it is not said twice.
    const bool named = !node_.NodeName.empty() && node_.NodeName != node_.IP;
    return "the Ruxa unit " + (named ? node_.NodeName + " " : "") + "at " + node_.IP;
}

// Addresses whose loss has been told already. SocketError inserts the address and shows its
// message only when it was new; ParseStatus erases it at the next answer, so a later loss is told
// again. Drivers whose node has no owner share one static set.
std::set<std::string>& frmRUXA::unreachableUnits() {
    static std::set<std::string> plain;
    return node_.Owner ? node_.Owner->Module.UnreachableUnits : plain;
}

// Nodes without an owner or a host get a shared default host, so callers can use the result
// without a null check.
TestControlHost& frmRUXA::host() {
    static TestControlHost plain;
    return node_.Owner && node_.Owner->Host ? *node_.Owner->Host : plain;
}

// Built at first use and handed out by reference: a change made here reaches all drivers at their
// next request.
RuxaSettings& RuxaConfig() {
    static RuxaSettings settings;
    return settings;
}

int32_t TimeoutSetting() {
    // The hook, when installed, wins over the stored value and is asked at each call, so a changed
    // setting counts from the next request on.
    int32_t ms = RuxaConfig().ReadTimeoutMs ? RuxaConfig().ReadTimeoutMs() : RuxaConfig().TimeoutMs;
    // A setting of 0 or less would leave requests waiting on the default bound
    // of the client; the Ruxa requests keep their own.
    return ms > 0 ? ms : RuxaSettings().TimeoutMs;
}

bool MaxMinSetting() {
    return RuxaConfig().ReadMaxMinStream ? RuxaConfig().ReadMaxMinStream()
                                         : RuxaConfig().MaxMinStream;
}

// Overrides the two ports from the environment. atoi gives 0 for text without a leading number, so
// an unset, unreadable or out-of-range value (outside 1 to 65535) leaves the port as it was.
void ConfigureRuxaFromEnvironment() {
    for (auto [name, port] : {std::pair{"TZ_RUXA_TEST_PORT", &RuxaConfig().TestServerPort},
                              {"TZ_RUXA_WEB_PORT", &RuxaConfig().WebServerPort}})
        if (const char* v = std::getenv(name); v && std::atoi(v) > 0 && std::atoi(v) < 65536)
            *port = std::atoi(v);
}

frmRUXA::frmRUXA(FCNode& owner) : node_(owner) {
    // The owner ties a record's failure to this driver's messages. The loss check's own probe
    // record is left without one on purpose, as its failure is an answer and not an error to show.
    for (auto& r : ws_)
        r.Owner = this;
}

void frmRUXA::Show() {
    // Without installed windows the driver works on unseen; Show and Unload then do nothing.
    if (RuxaDriverWindows* w = ruxaDriverWindows())
        w->Show(*this);
}

void frmRUXA::Unload() {
    if (RuxaDriverWindows* w = ruxaDriverWindows())
        w->Unload(*this);
}

frmRUXA::~frmRUXA() {
    // The channels may be gone with the node: only the handles are freed.
    for (void* h : quvHandles_)
        quv_release(static_cast<quv_handle>(h));
    // Handles and stream are released before the context, which goes last.
    quv_release(static_cast<quv_handle>(quvStream_));
    if (quvContext_)
        quv_context_done(static_cast<quv_handle>(quvContext_));
}

std::string frmRUXA::TestServerURL(const std::string& path) const {
    return "http://" + node_.IP + ":" + std::to_string(RuxaConfig().TestServerPort) + path;
}

std::string frmRUXA::WebServerURL(const std::string& path) const {
    int32_t port = RuxaConfig().WebServerPort;
    // Port 80 is the default of HTTP and is left out of the address.
    return "http://" + node_.IP + (port == 80 ? "" : ":" + std::to_string(port)) + path;
}

std::string frmRUXA::RequestText(const std::string& path) {
    lastPath_ = path;
    // The watch waits while a command asks the unit: the command's own
    // answer tells whether the unit is there.
    ++requesting_;
    // Two counters with different uses: requesting_ falls back when the reply is in and holds off
    // the watch and the message boxes meanwhile, while requestsMade_ only grows. ReadUnitAnswer
    // compares it with the value noted when its probe was sent, and drops the probe's answer if a
    // command has asked since.
    ++requestsMade_;
    std::string reply = modWinsock::GetText(ws_[0], TestServerURL(path));
    --requesting_;
    return reply;
}

void frmRUXA::SocketError(const std::string& description) {
    // The failed record is found by its error text, as the caller passes nothing else. Only the
    // first match is closed and handled; its index then tells a command or file request (0 and 1)
    // from a stream (2 and up).
    for (std::size_t i = 0; i < ws_.size(); ++i)
        if (ws_[i].Error == description && ws_[i].Failed) {
            modWinsock::Close(ws_[i]);
            // A stream failing while the unit runs may be the unit's loss,
            // which is told once and as such; a lost unit's sockets say
            // nothing more.
            if (i >= 2 && (runStarted_ || runPreview_) && !node_.Simulation)
                StreamEnded(ws_[i]);
            else if (!lost_ && unreachableUnits().insert(node_.IP).second)
                host().MessageBox("There is no connection to " + UnitName() + ": " +
                                  modWinsock::Sentence(description));
            return;
        }
}

std::string frmRUXA::ParseStatus(const std::string& text) {
    // No answer sets only the status to -1. The run flags and previousStatus_ keep what the unit
    // last said, and TestStop, the loss watch and the end-of-run test below depend on that.
    if (text.empty()) {
        status_ = -1;
        return "";
    }
    // Any non-empty reply proves that the unit is there, so all marks of a loss or a silence go
    // before the text is read. Callers that need the old marks must save them before calling.
    lost_ = silent_ = unanswered_ = false;
    silentStream_ = 0;
    unreachableUnits().erase(node_.IP);
    testInitialized_ = runStarted_ = runPreview_ = false;
    runStopped_ = false;
    testInitialized_ = KeyValue(text, "TestInitialized") == "1";
    runStarted_ = KeyValue(text, "RunStarted") == "1";
    runPreview_ = KeyValue(text, "RunPreview") == "1";
    status_ = 0;
    // Reads a whole number into a field of any integer type, rounding to the nearest. A missing,
    // empty or oversized value leaves the field unchanged, so for instance RunNumber_ survives a
    // reply without "Run=".
    auto number = [&](const char* key, auto& field, double limit) {
        std::string v = KeyValue(text, key);
        double d;
        if (!v.empty() && LeadingValue(v, d, limit))
            field = static_cast<std::remove_reference_t<decltype(field)>>(std::nearbyint(d));
    };
    if (std::string v = KeyValue(text, "RunTime"); !v.empty())
        RunTime_ = v;
    number("Run", RunNumber_, 2147483647.0);
    for (auto [key, field] : {std::pair{"RamDiskUsed", &RAMUsed_}, {"RamDiskTotal", &RAMTotal_}}) {
        std::string v = KeyValue(text, key);
        double d;
        if (!v.empty() && LeadingValue(v, d, 1e300))
            *field = d;
    }
    number("ErrorFlags", ErrorCode_, 2147483647.0);
    ErrorString_.clear();
    int64_t code = ErrorCode_;
    // Each set bit names one error, with bit 0 as the first name in the table. A code of 5 has
    // bits 0 and 2 set and gives STAT_ERR_Internal and STAT_ERR_InvalidConnector, one per line.
    // The bound of 28 is the table's last index and must change with its size.
    for (int bit = 0; bit <= 28; ++bit, code /= 2)
        if (code & 1)
            ErrorString_ += std::string(kErrorNames[bit]) + "\r\n";
    if (std::string v = KeyValue(text, "SetupFile"); !v.empty())
        setupFile_ = v;
    if (std::string v = KeyValue(text, "SetupFileLong"); !v.empty())
        setupFileLong_ = v;
    for (auto [key, field] :
         {std::pair{"PCCardUsed", &PCCardUsed_}, {"PCCardTotal", &PCCardTotal_}}) {
        std::string v = KeyValue(text, key);
        double d;
        // The last character is cut off before the number is read, and the number is multiplied by
        // 1024: "20M" is stored as 20480. The test for an empty value must come first, or size() -
        // 1 would wrap around.
        if (!v.empty() && LeadingValue(v.substr(0, v.size() - 1), d, 1e300))
            *field = d * 1024;
    }
    // The order ranks the states, as a later test overrides an earlier one: 0 is answering but
    // idle, 1 initialized, 3 recording, 4 preview. A unit that reports both a run and a preview
    // counts as previewing.
    if (testInitialized_)
        status_ = 1;
    if (runStarted_)
        status_ = 3;
    if (runPreview_)
        status_ = 4;
    std::string result = StatusName(status_);
    if (status_ == 3)
        result += ", Run = " + std::to_string(RunNumber_);
    else if (status_ == 1 || status_ == 4)
        result += ", Next Run = " + std::to_string(RunNumber_);
    // Only the step from recording to initialized counts as the end of a run. Since no answer
    // leaves previousStatus_ alone, the sequence 3, -1, 1 is still noticed. The mark holds for one
    // reply: the next call clears it.
    if (previousStatus_ == 3 && status_ == 1)
        runStopped_ = true;
    previousStatus_ = status_;
    node_.ShortStatus = result;
    // A stop the unit had not confirmed is settled once it says it no longer
    // runs; while it still runs, the stop is sent again (Answered).
    if (!Running())
        stopUnconfirmed_ = false;
    else
        Watch();
    return result;
}

// Writes the keys ParseStatus reads, in the unit's own reply format, so that a simulated unit
// passes through the same state changes as a real one.
std::string frmRUXA::SimulatedStatus() const {
    char runTime[32];
    std::snprintf(runTime, sizeof runTime, "%.2f", simRunTime_);
    return "TestInitialized=" + std::to_string(simInit_) +
           "\r\nRunStarted=" + std::to_string(simStarted_) +
           "\r\nRunPreview=" + std::to_string(simPreview_) + "\r\nRun=" + std::to_string(simRun_) +
           "\r\nRunTime=" + runTime +
           "\r\nRamDiskUsed=10\r\nRamDiskTotal=100\r\nErrorFlags=0\r\nSetupFile=test.yol"
           "\r\nSetupFileLong=test.yol\r\nPCCardUsed=10\r\nPCCardTotal=100\r\n";
}

void frmRUXA::ApplyStatusTimeout(const vb::Variant& timeout) {
    ws_[0].Timeout = timeout.isMissing() ? TimeoutSetting() : vb::CLng(timeout);
}

std::string frmRUXA::TestStatus(const vb::Variant& timeout) {
    ApplyStatusTimeout(timeout);
    // The text is kept because ParseStatus hands back only the short status line, and its
    // emptiness is what tells "no answer" in the steps below.
    lastReply_ = node_.Simulation ? SimulatedStatus() : RequestText("/teststatus");
    if (lastReply_.empty() && !node_.Simulation && Running() && !lost_) {
        // Offline with an empty text, as for any unit that does not answer;
        // what it last said it runs stays known, and the watch finds it gone
        // or answering again.
        unanswered_ = true;
        Watch();
    }
    // Saved before ParseStatus, which clears lost_ and may clear stopUnconfirmed_. Answered needs
    // the old values to tell a unit that came back from one that was there all along.
    const bool wasLost = lost_, stopWasUnconfirmed = stopUnconfirmed_;
    std::string text = ParseStatus(lastReply_);
    if (lastReply_.empty())
        return text;
    // A run or preview found under way gets its status stream here, even when it was not started
    // by this driver. With continuousRequested_ set, the stream is left to whoever asked for it.
    if ((runStarted_ || runPreview_) && !continuousRequested_)
        StartStatusStream();
    Answered(wasLost, stopWasUnconfirmed);
    return text;
}

std::string frmRUXA::TestInit() {
    if (node_.Simulation)
        simInit_ = 1;
    else
        RequestText("/testreinit?ForceNetwork=1&NewRunNumber=1");
    return TestStatus(vb::Variant::missing());
}

std::string frmRUXA::JoinWords(const std::string& text) {
    // Each word is percent-encoded, so a word cannot end the query or add a
    // key of its own; blanks become "+".
    std::string joined, rest = text + " ";
    // The blank added at the end closes the last word, so the loop needs no special case for it;
    // its "+" is taken off afterwards. "left door" becomes "left+door", two blanks in a row give
    // "++", and an empty text gives an empty result.
    for (std::size_t blank; (blank = rest.find(' ')) != std::string::npos;) {
        joined += modWinsock::PercentEncode(rest.substr(0, blank)) + "+";
        rest.erase(0, blank + 1);
    }
    if (!joined.empty())
        joined.pop_back();
    return joined;
}

std::string frmRUXA::TestStart(const std::string& runDesc, int16_t& runNum) {
    std::string status = TestStatus(vb::Variant::missing());
    // A run already recording is left alone and no second one is started. The flag is fresh, as
    // the status was asked just above, unless the unit did not answer.
    if (runStarted_)
        return status;
    std::string path = "/teststart?ForceNetwork=1";
    if (!runDesc.empty())
        path += "&Description=" + JoinWords(runDesc);
    // A number of 0 or less is not sent, which leaves the numbering to the unit.
    if (runNum > 0)
        path += "&RunNumber=" + std::to_string(runNum);
    if (runPreview_)
        TestStop();
    if (node_.Simulation) {
        simRunTime_ = 0;
        ++simRun_;
        simStarted_ = 1;
        simPreview_ = 0;
        ++RunNumber_;
        lastReply_ = "Test Started";
    } else {
        std::string reply;
        // Up to ten attempts are made until one brings a reply. The wait of 500 ms follows the
        // successful attempt too, so the status below is asked half a second after the start was
        // accepted. A silent unit costs at least 5 s plus its time-outs.
        for (int attempt = 0; attempt < 10 && reply.empty(); ++attempt) {
            reply = RequestText(path);
            modWinsock::WaitWithEvents(500);
        }
        lastReply_ = reply;
    }
    status = TestStatus(vb::Variant::missing());
    if (status_ == -1)
        return status;
    // TestStatus opens the stream only when the run is already reported. Here it is opened for any
    // unit that answered, so a start that shows up a little later is still seen.
    if (!continuousRequested_)
        StartStatusStream();
    return status;
}

std::string frmRUXA::TestPreview() {
    std::string status = TestStatus(vb::Variant::missing());
    if (runPreview_)
        return status;
    // Unlike TestStart, which leaves a recording run alone, a preview ends the run first.
    if (runStarted_)
        TestStop();
    if (node_.Simulation) {
        simRunTime_ = 0;
        simPreview_ = 1;
        simStarted_ = 0;
    } else {
        RequestText("/teststart?Preview=1&ForceNetwork=1");
    }
    status = TestStatus(vb::Variant::missing());
    if (!continuousRequested_)
        StartStatusStream();
    return status;
}

std::string frmRUXA::TestStop() {
    if (node_.Simulation) {
        simStarted_ = simPreview_ = 0;
        lastReply_.clear();
        return TestStatus(vb::Variant::missing());
    }
    // What the unit last said: a run it recorded before it fell silent may
    // still go on.
    const int16_t confirmed = previousStatus_;
    lastReply_ = RequestText("/teststop?ForceNetwork=1");
    const bool answered = !lastReply_.empty();
    if (!continuousRequested_)
        StopStatusStream();
    std::string text = TestStatus(vb::Variant::missing());
    // Neither the stop nor the status after it answered: the unit may go on,
    // and is sent the stop again once it answers.
    if ((confirmed == 3 || confirmed == 4) && !answered && status_ == -1)
        StopUnconfirmedTold(confirmed);
    return text;
}

void frmRUXA::EndTest() {
    if (node_.Simulation)
        simInit_ = 0;
    else
        RequestText("/testend?ForceNetwork=1");
    TestStatus(vb::Variant::missing());
}

std::string frmRUXA::StartClock() {
    if (node_.Simulation)
        return "Synchronization Clock Started";
    // The "=" signs inside the packet are written as %3d, so that they stay part of the Packet
    // value. Any non-empty reply counts as success; its text is not looked at.
    std::string reply =
        RequestText("/expmod2packet?Connector=DIO_1&Packet=set+lun%3dmdintf+megadac_clock%3don");
    return reply.empty() ? "" : "Synchronization Clock Started";
}

std::string frmRUXA::StopClock() {
    if (node_.Simulation)
        return "Synchronization Clock Stopped";
    std::string reply =
        RequestText("/expmod2packet?Connector=DIO_1&Packet=set+lun%3dmdintf+megadac_clock%3doff");
    return reply.empty() ? "" : "Synchronization Clock Stopped";
}

std::string frmRUXA::Version() {
    if (node_.Simulation)
        return "";
    // Record 0 is shared with TestStatus, whose caller may have left a time-out of its own on it,
    // so the configured one is set again.
    ws_[0].Timeout = TimeoutSetting();
    return KeyValue(RequestText("/getversions"), "SystemVersion");
}

std::string frmRUXA::TriggerList(int16_t mask, int16_t value) {
    std::string list;
    // Unsigned copies make the right shifts bring in zeros even when the top bit is set. Only
    // triggers whose mask bit is set are named: mask 5 with value 4 gives "Trigger1=0&Trigger3=1",
    // and trigger 2 is not mentioned.
    uint16_t m = uint16_t(mask), v = uint16_t(value);
    for (int i = 1; i <= 8; ++i, m >>= 1, v >>= 1)
        if (m & 1)
            list += std::string(i > 1 ? "&" : "") + "Trigger" + std::to_string(i) + "=" +
                    std::to_string(v & 1);
    return list;
}

void frmRUXA::SetTrigger(int16_t index, bool value) {
    // Triggers are numbered from 1 to 8; other numbers are ignored without a request.
    if (node_.Simulation || index < 1 || index > 8)
        return;
    ws_[0].Timeout = TimeoutSetting();
    RequestText("/interactivetriggers?Trigger" + std::to_string(index) + "=" + (value ? "1" : "0"));
}

bool frmRUXA::GetTrigger(int16_t index) {
    if (node_.Simulation || index < 1 || index > 8)
        return false;
    ws_[0].Timeout = TimeoutSetting();
    return KeyValue(RequestText("/interactivetriggers"), "Trigger" + std::to_string(index)) == "1";
}

int16_t frmRUXA::GetTriggers() {
    if (node_.Simulation)
        return 0;
    ws_[0].Timeout = TimeoutSetting();
    // One request brings all eight triggers. Trigger 1 becomes bit 0, so triggers 1 and 4 on give
    // 1 + 8 = 9. No answer gives 0, the same as all triggers off.
    std::string reply = RequestText("/interactivetriggers");
    int16_t bits = 0;
    for (int i = 1; i <= 8; ++i)
        if (KeyValue(reply, "Trigger" + std::to_string(i)) == "1")
            bits = int16_t(bits | (1 << (i - 1)));
    return bits;
}

void frmRUXA::SetTriggers(int16_t mask, int16_t value) {
    if (node_.Simulation)
        return;
    ws_[0].Timeout = TimeoutSetting();
    RequestText("/interactivetriggers?" + TriggerList(mask, value));
}

// Web server.

bool frmRUXA::GetDataFile(const std::string& filename, int16_t run, bool testing) {
    if (filename.empty())
        return false;
    // In testing mode the file is only entered in the list of recent transfers; nothing is fetched
    // or written.
    if (testing) {
        node_.AddRecentTransfer(filename);
        return true;
    }
    TestControlHost& h = host();
    h.BeginProgress();
    bool quv = strcasecmp(FileTypeChosen.c_str(), "QUV") == 0;
    std::string path;
    if (run != 0) {
        path =
            quv ? "/Ruxa/Data/Quv_Extract?run=" + std::to_string(run) + "&all_file_tags=1&_Commit=1"
                : "/Ruxa/Data/Extract?run=" + std::to_string(run) + "&AllGlobalKeywords=1";
    } else {
        path = quv ? "/Ruxa/Data/GetQuv" : "/Ruxa/Data/GetQuf";
    }
    lastPath_ = path;
    ws_[1].PeerName = UnitName();
    const std::string type = quv ? "QUV" : "QUF";
    // A Quf file finds its records by 32-bit offsets; a Quv file has no
    // such bound of its own.
    const modWinsock::FormatLimit format =
        quv ? modWinsock::FormatLimit{} : modWinsock::FormatLimit{4294967296.0, "a QUF file"};
    modWinsock::DownloadCheck check;
    // Without the hook the check stays empty. With it, the file type is bound in here, as the
    // download passes only the two file names.
    if (RuxaConfig().CheckDataFile)
        check = [type](const std::string& written, const std::string& target) {
            return RuxaConfig().CheckDataFile(written, target, type);
        };
    bool ok = modWinsock::DownloadToFile(ws_[1], filename, WebServerURL(path), check, format);
    h.EndProgress();
    if (ok)
        node_.AddRecentTransfer(filename);
    return ok;
}

double frmRUXA::DataFileSize(int16_t& run) {
    TestControlHost& h = host();
    h.BeginProgress();
    std::string path;
    if (run != 0) {
        // A named run is given 300 s to answer, the request without a run number 60 s. The value
        // stays on record 1 after the call.
        ws_[1].Timeout = 300000;
        path = "/Ruxa/Data/Extract?run=" + std::to_string(run) + "&AllGlobalKeywords=1";
    } else {
        ws_[1].Timeout = 60000;
        path = strcasecmp(FileTypeChosen.c_str(), "QUV") == 0 ? "/Ruxa/Data/GetQuv"
                                                              : "/Ruxa/Data/GetQuf";
    }
    lastPath_ = path;
    double size = modWinsock::GetContentLength(ws_[1], WebServerURL(path));
    h.EndProgress();
    return size;
}

std::string frmRUXA::GetYOLFileString() {
    setupFailure_.clear();
    // Does two things for the request below: it finds out whether the unit answers, and it
    // refreshes setupFile_, which names the file to fetch.
    TestStatus(vb::Variant::missing());
    if (status_ == -1)
        return "";
    TestControlHost& h = host();
    h.BeginProgress();
    h.UpdateProgress("Loading test setup from " + node_.IP, 0, 100);
    std::string text;
    if (node_.Simulation) {
        text = node_.Xml ? node_.Xml->INIFileString : "";
    } else {
        SocketRequest& r = ws_[0];
        text = modWinsock::GetText(
            r, WebServerURL("/Ruxa/System/RamDiskFile?File=\\setup\\" + setupFile_));
        // A setup is taken only whole: by the length the unit announced when
        // it gave one (else read to the close), and read as the setup reader
        // reads a setup file.
        std::string why;
        XMLDoc read;
        // The tests run from the transport to the content and the first that fails gives the
        // reason: no text, a text cut short, a text that is no setup, and last a setup the reader
        // refuses.
        if (text.empty() && r.StatusCode != 404)
            why = r.Error; // a unit without a setup answers 404 or nothing
        else if (!text.empty() && r.LengthGiven && !modWinsock::EndsWhole(r))
            why = r.Error;
        else if (!text.empty() && !LooksLikeSetup(text))
            why = "what it sent is not a setup";
        else if (std::string refused = text.empty() ? "" : modTCN::LoadSetupString(read, text);
                 !refused.empty())
            why = "the setup it sent " + refused;
        if (!why.empty()) {
            setupFailure_ =
                "The setup of " + UnitName() + " could not be read: " + modWinsock::Sentence(why);
            // An incomplete or refused text is never handed on. The caller gets an empty string
            // both here and for a unit without a setup; setupFailure_ tells the two apart.
            text.clear();
        }
    }
    h.EndProgress();
    return text;
}

std::string frmRUXA::ReadKeyWord(const std::string& key) {
    if (node_.Simulation)
        return "";
    return modWinsock::GetText(ws_[0], WebServerURL("/Ruxa/System/File/Get?File=%2Fusr%2Fsetup%2F" +
                                                    modWinsock::PercentEncode(key) + ".txt"));
}

void frmRUXA::WriteKeyWord(const std::string& key, const std::string& value) {
    if (node_.Simulation)
        return;
    // The value travels in the address itself, so both key and value are encoded to keep an "&" in
    // them from ending the field. The reply is dropped: a failed write is not reported to the
    // caller.
    modWinsock::GetText(
        ws_[0],
        WebServerURL("/Ruxa/System/File/Edit?SubmitSave=1&_Commit=1&File=%2Fusr%2Fsetup%2F" +
                     modWinsock::PercentEncode(key) +
                     ".txt&Content=" + modWinsock::PercentEncode(value)));
}

std::string frmRUXA::ParseHardwareInfo(const std::string& ip, const std::string& text) {
    std::string table;
    // Starting at the first line end skips the heading line; a text without any line end gives an
    // empty table.
    std::size_t start = text.find('\n');
    while (start != std::string::npos && start < text.size()) {
        std::size_t end = text.find('\n', start + 1);
        // On the last line end is npos, which as a length means "to the end of the text"; start
        // then becomes npos as well and ends the loop.
        std::string line = text.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        start = end;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> f;
        for (std::size_t a = 0;;) {
            std::size_t tab = line.find('\t', a);
            f.push_back(line.substr(a, tab == std::string::npos ? tab : tab - a));
            if (tab == std::string::npos)
                break;
            a = tab + 1;
        }
        // Fields up to index 7 are read next, so the list is filled up to eight, while longer
        // lines keep all their fields.
        f.resize(std::max<std::size_t>(f.size(), 8)); // a short line gives empty fields
        table += ip + "\t" + f[0] + "\t" + f[5] + "\t" + f[6] + "\t" + f[7] + "\tN/A\r\n";
    }
    return table;
}

std::string frmRUXA::GetHardwareInfo() {
    return ParseHardwareInfo(
        node_.IP, modWinsock::GetText(
                      ws_[0], WebServerURL("/Ruxa/System/File/Get?File=%2Fvar%2Fstate%2Fhw.txt")));
}

void frmRUXA::ClearErrorFlags() {
    if (node_.Simulation)
        return;
    // Runs a line of Perl through the unit's shell page: it opens the log book object, sets its
    // "Error" entry to 0 and writes it back. ErrorCode_ here keeps its value until a later status
    // reports the flags anew.
    modWinsock::GetText(
        ws_[0], WebServerURL("/Ruxa/System/Shell?c=perl+-e+%27"
                             "require+Kavro%3A%3ARuxa%3A%3AYOL%3A%3AFile%3B+"
                             "%24sf+%3D+Kavro%3A%3ARuxa%3A%3AYOL%3A%3AFile-%3Esram"
                             "%28%22%5C%5Csystem%5C%5CLogBook%22%2C+%22LOGBOOK_OBJ%22%29%3B+"
                             "%24sf-%3Eput%28%22Error%22%2C+0%29%3B+"
                             "%24sf-%3Ewrite%3B%27"));
}

void frmRUXA::WebCommand(const std::string& cmd) {
    // The text is appended to the address as it stands, so it must begin with a slash and be
    // encoded already.
    modWinsock::GetText(ws_[0], WebServerURL(cmd));
}

void frmRUXA::FindPossibleTransfers() {
    node_.NumPossibleTransfers = 0;
    if (node_.Simulation)
        return;
    // Only the runs the unit's status reports, each confirmed by the size of
    // its file (a run still recording has none yet).
    TestStatus(vb::Variant::missing());
    const bool quv = strcasecmp(FileTypeChosen.c_str(), "QUV") == 0;
    const std::string ext = quv ? "QUV" : "QUF";
    // The counter is wider than the run number DataFileSize takes, so the bound of 32767 keeps the
    // cast exact and lets the loop end. Each run costs one request, and a long list takes its
    // time.
    for (int32_t run = 1; run <= RunNumber_ && run <= 32767; ++run) {
        int16_t number = int16_t(run);
        double size = DataFileSize(number);
        // The status code belongs to the size request just made on record 1. Written as !(size >
        // 0), the test also drops a size that is not a number.
        if (ws_[1].StatusCode != 200 || !(size > 0))
            continue;
        std::string get =
            quv ? "/Ruxa/Data/Quv_Extract?run=" + std::to_string(run) + "&all_file_tags=1&_Commit=1"
                : "/Ruxa/Data/Extract?run=" + std::to_string(run) + "&AllGlobalKeywords=1";
        node_.AddPossibleTransfer(
            {"Run" + std::to_string(run) + "." + ext, size, WebServerURL(get), "", "", ext});
    }
}

void InstallRuxaDriver(DriverFactories& factories) {
    // Each call makes a new driver for the given node, and the caller owns it.
    factories.ruxa = [](FCNode& owner) -> std::unique_ptr<RuxaDriver> {
        return std::make_unique<frmRUXA>(owner);
    };
}

} // namespace testcontrol
