/*
 * Runs the tests of one node by sending text commands over a server connection that several
 * drivers can share. The test methods name the node with NODE, mostly let RefreshStatus read the
 * server's state into statusNumber_, and choose the next command by it; finish then reads the
 * state again, so the result shown is the server's own. For live data StartStream registers the
 * driver as a callback target, after which the server can call ChannelMap and ProcessArray.
 * InstallOvixDriver plugs the driver into a node network.
 */
#include "testcontrol/ovix_driver.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"

namespace testcontrol {

namespace {
std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

OvixNodeDriver::OvixNodeDriver(FCNode& owner, OvixServerConnection& server)
    : Owner(owner), server_(server) {}

OvixNodeDriver::~OvixNodeDriver() {
    // The server keeps a raw pointer to this driver, so it must be taken out here; the server must
    // therefore outlive the driver.
    server_.RemoveCallback(this);
}

std::string OvixNodeDriver::ReplyValue(const std::string& reply, const std::string& key) {
    // Keys are found without regard to case; a value ends at a comma or a
    // line end.
    std::string haystack = Lower(reply), needle = Lower(key) + "=";
    std::size_t at = 0;
    while ((at = haystack.find(needle, at)) != std::string::npos) {
        // A whole key: "Run" must not match inside "NewRun=".
        if (at == 0 || haystack[at - 1] == ' ' || haystack[at - 1] == ',' ||
            haystack[at - 1] == '\n' || haystack[at - 1] == '\r')
            break;
        ++at;
    }
    if (at == std::string::npos)
        return "";
    // The offset was found in the lowercase copy but fits reply, since lowering keeps the length;
    // the value thus keeps its own case. "Status=1, Run=4" with key "run" gives "4".
    std::size_t start = at + needle.size();
    std::size_t end = reply.find_first_of(",\r\n", start);
    std::string value = reply.substr(start, end == std::string::npos ? end : end - start);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

int32_t OvixNodeDriver::ReplyNumber(const std::string& reply, const std::string& key) {
    std::string value = ReplyValue(reply, key);
    // A missing key gives an empty value, which strtod reads as 0, the same as a value that is no
    // number.
    double number = std::strtod(value.c_str(), nullptr);
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0)
        return 0;
    return int32_t(std::nearbyint(number));
}

namespace {
OvixDriverWindows* gWindows = nullptr;
}

void setOvixDriverWindows(OvixDriverWindows* windows) {
    gWindows = windows;
}

void OvixNodeDriver::Show() {
    if (gWindows)
        gWindows->Show(*this);
}

std::string OvixNodeDriver::Command(const std::string& cmd) {
    return server_.ServerCommand(cmd);
}

std::string OvixNodeDriver::Command(const std::string& cmd, const std::string& arg) {
    return server_.ServerCommand(cmd, arg);
}

void OvixNodeDriver::node() {
    Command("NODE", Owner.NodeName);
}

std::string OvixNodeDriver::callbackBox() const {
    return std::to_string(server_.hooks.callbackBoxHandle ? server_.hooks.callbackBoxHandle() : 0);
}

void OvixNodeDriver::beginProgress() {
    if (Owner.Owner && Owner.Owner->Host)
        Owner.Owner->Host->BeginProgress();
}

void OvixNodeDriver::endProgress() {
    if (Owner.Owner && Owner.Owner->Host)
        Owner.Owner->Host->EndProgress();
}

std::string OvixNodeDriver::StatusText() const {
    switch (statusNumber_) {
    case 0:
        return "Initialized";
    case 1:
        return "Running";
    case 2:
        return "Offline";
    case 3:
        return "User Stopped";
    case 4:
        return "Out of Memory";
    case 5:
        return "Can't Keep Up";
    case 6:
        return "Programmed Stop";
    case 7:
        return "ONLINE";
    case 8:
        return "NoCard";
    case 9:
        return "Previewing";
    case 20:
        return "No COM Port";
    default:
        return "";
    }
}

// Maps the server's status numbers to the codes updateShortStatus tests: -1 offline, 1 idle, 3
// running, 4 previewing. The rest give 0, among them the -1 that RefreshStatus stores when no test
// is initialized.
int16_t OvixNodeDriver::CurrentStatus() {
    switch (statusNumber_) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return 1;
    case 1:
        return 3;
    case 2:
    case 20:
        return -1;
    case 9:
        return 4;
    default:
        return 0;
    }
}

std::string OvixNodeDriver::RefreshStatus() {
    // Offline is assumed until a reply says otherwise: a lost connection or a refused command
    // gives an empty reply and leaves 2 in place, while the run and memory values keep their last
    // state.
    statusNumber_ = 2;
    std::string reply = Command("STATUS", Owner.IP);
    if (!reply.empty()) {
        statusNumber_ = ReplyNumber(reply, "Status");
        if (statusNumber_ == 2) {
            RAMUsedValue = 0;
            RAMTotalValue = 1;
            RunNumberValue = 0;
            testInitialized_ = false;
        } else {
            RunNumberValue = ReplyNumber(reply, "Run");
            testInitialized_ = ReplyNumber(reply, "TestInitialized") == 1;
            if (!testInitialized_)
                statusNumber_ = -1;
            RAMUsedValue = ReplyNumber(reply, "RAMUsed");
            RAMTotalValue = ReplyNumber(reply, "RAMTotal");
            PCCardUsedValue = ReplyNumber(reply, "FLASHSectorsUsed");
            PCCardTotalValue = ReplyNumber(reply, "FLASHSectorsTotal");
            if (statusNumber_ != 1)
                RunNumberValue += 1;
        }
    }
    Feedback = reply;
    updateShortStatus();
    return std::to_string(statusNumber_);
}

void OvixNodeDriver::updateShortStatus() {
    int16_t code = CurrentStatus();
    if (code == -1) {
        Owner.ShortStatus = "Offline";
        return;
    }
    std::string head;
    if (code == 1)
        head = "Initialized, Next Run = " + std::to_string(RunNumberValue + 1);
    else if (code == 3)
        head = "Running, Run = " + std::to_string(RunNumberValue);
    else if (code == 4)
        head = "Previewing, Next Run = " + std::to_string(RunNumberValue + 1);
    // A total of 0 would divide by zero and is shown as 100 percent; 512 used of 2048 gives
    // "25.0".
    double use = RAMTotalValue != 0 ? 100.0 * RAMUsedValue / RAMTotalValue : 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", use);
    Owner.ShortStatus = head + ", RAM Used = " + text + "%";
}

// RefreshStatus must come first: it fills ShortStatus with the long line and Feedback with the raw
// reply, and both are then replaced by the short status name.
std::string OvixNodeDriver::finish() {
    RefreshStatus();
    std::string text = StatusText();
    Owner.ShortStatus = text;
    Feedback = text;
    return text;
}

std::string OvixNodeDriver::TestStatus(const vb::Variant&) {
    node();
    RefreshStatus();
    return Owner.ShortStatus;
}

std::string OvixNodeDriver::TestInit() {
    node();
    RefreshStatus();
    // An offline node or one that is running or previewing is left alone; the empty result tells
    // the caller that INIT was not sent.
    if (statusNumber_ == 2 || statusNumber_ == 1 || statusNumber_ == 9)
        return "";
    beginProgress();
    Command("TazmeroCallback", callbackBox());
    Command("INIT");
    endProgress();
    RefreshStatus();
    std::string text = StatusText();
    Owner.ShortStatus = text;
    return text;
}

std::string OvixNodeDriver::TestStart(const std::string&, int16_t&) {
    node();
    RefreshStatus();
    if (statusNumber_ == 2 || statusNumber_ == 1)
        return "";
    // A preview is ended before a run begins, and TestPreview does the reverse with a run; a
    // running test makes TestStart give up instead.
    if (statusNumber_ == 9)
        Command("STOP");
    Command("NEWRUN");
    return finish();
}

std::string OvixNodeDriver::TestPreview() {
    node();
    RefreshStatus();
    if (statusNumber_ == 2 || statusNumber_ == 9)
        return "";
    if (statusNumber_ == 1)
        Command("STOP");
    Command("PREVIEW");
    return finish();
}

std::string OvixNodeDriver::TestStop() {
    node();
    RefreshStatus();
    if (statusNumber_ == 2)
        return "";
    if (statusNumber_ == 9 || statusNumber_ == 1)
        Command("STOP");
    return finish();
}

std::string OvixNodeDriver::TestReset() {
    node();
    // Exactly "True": the server's own spelling of success for this command.
    if (Command("RESET") != "True")
        return "";
    return finish();
}

void OvixNodeDriver::EndTest() {
    node();
    Command("ENDTEST");
}

void OvixNodeDriver::PrepSystem() {
    Command("LDINI", Owner.Setupfilename);
}

bool OvixNodeDriver::GetDataFile(const std::string& filename, int16_t run, bool testing) {
    if (testing) {
        Owner.AddRecentTransfer(filename);
        return true;
    }
    node();
    if (filename.empty())
        return false;
    beginProgress();
    Command("TazmeroCallback", callbackBox());
    // Run 0 sends the bare name; run 3 of "a.dat" is sent as "a.dat, Run=3".
    std::string arg = run == 0 ? filename : filename + ", Run=" + std::to_string(run);
    // Exactly "TRUE": the server's own spelling of success for this command.
    bool done = Command("UPLOAD", arg) == "TRUE";
    endProgress();
    if (done)
        Owner.AddRecentTransfer(filename);
    return done;
}

void OvixNodeDriver::FindPossibleTransfers() {
    Owner.NumPossibleTransfers = 0;
    TestFileAttributes record;
    record.name = "Ovixfile";
    Owner.AddPossibleTransfer(record);
}

// Returns true even if the node is neither running nor previewing; only Scanning tells whether
// live data is wanted.
bool OvixNodeDriver::StartStream() {
    if (Scanning)
        return true;
    node();
    server_.SetCallback(this, "NODE");
    RefreshStatus();
    if (statusNumber_ == 1 || statusNumber_ == 9) {
        Scanning = true;
        auto& chans = *Owner.RTChans();
        for (int32_t k = 1; k <= chans.Count(); ++k)
            chans.Item(k)->ResetLiveData();
    }
    return true;
}

void OvixNodeDriver::StopStream() {
    // The callback stays registered, so ProcessArray can still be called; it then stores the
    // samples as before and answers "False".
    Scanning = false;
}

void OvixNodeDriver::Unload() {
    if (gWindows)
        gWindows->Unload(*this);
    // Removed before the last command, because calls from the server are served while a reply is
    // awaited and could still reach this driver.
    server_.RemoveCallback(this);
    server_.ServerCommand("HIDE");
}

// The exception for a short array becomes an ERROR answer in OvixServerConnection::serve; values
// beyond three per channel are ignored.
std::string OvixNodeDriver::ProcessArray(const std::vector<double>& values) {
    std::string result = Scanning ? "True" : "False";
    auto& chans = *Owner.RTChans();
    int32_t n = chans.Count();
    // Checked before any sample is stored, so a short array changes nothing.
    if (values.size() < std::size_t(3) * std::size_t(n))
        throw std::runtime_error("ProcessArray needs " + std::to_string(3 * n) + " values for " +
                                 std::to_string(n) + " live channels, got " +
                                 std::to_string(values.size()));
    double t = 0;
    if (Owner.Owner && Owner.Owner->Host)
        t = Owner.Owner->Module.TimeSinceBase(*Owner.Owner->Host);
    std::string box;
    for (int32_t k = 1; k <= n; ++k) {
        // Three values per channel, in the order maximum, minimum, current: channel 2 takes
        // values[3] to values[5].
        float max = float(values[3 * (k - 1)]);
        float min = float(values[3 * (k - 1) + 1]);
        float value = float(values[3 * (k - 1) + 2]);
        chans.Item(k)->AddXYPair(0, value, t, min, max);
        char text[48];
        std::snprintf(text, sizeof text, "%g", double(value));
        box += std::string(text) + "\r\n";
    }
    box += std::to_string(int64_t(t));
    Feedback = box;
    return result;
}

void OvixNodeDriver::ChannelMap() {
    std::string reply = Command("RTCHAN");
    if (reply.empty())
        return;
    int32_t n = ReplyNumber(reply, "NumChans");
    // A count out of range clears all channels below, whereas an empty reply has already returned
    // and kept the last map.
    if (n < 0 || n > 32767)
        n = 0;
    auto& chans = *Owner.RTChans();
    chans.Clear();
    for (int32_t i = 1; i <= n; ++i) {
        auto chan = chans.Add();
        std::string k = std::to_string(i);
        // A key that is missing from the reply leaves the value Add gave the channel. The '=' that
        // ReplyValue appends keeps "Chan1" from matching "Chan12=".
        if (std::string v = ReplyValue(reply, "Chan" + k); !v.empty())
            chan->ChanName = v;
        if (std::string v = ReplyValue(reply, "Units" + k); !v.empty())
            chan->Units = v;
        if (std::string v = ReplyValue(reply, "Min" + k); !v.empty())
            chan->FSMin = float(std::strtod(v.c_str(), nullptr));
        if (std::string v = ReplyValue(reply, "Max" + k); !v.empty())
            chan->FSMax = float(std::strtod(v.c_str(), nullptr));
    }
}

void InstallOvixDriver(FCNodesCollection& network, OvixServerConnection& server) {
    network.Ovix = &server;
    // The lambda holds server by reference, so server must outlive the network's use of it. A node
    // gets no driver when the connection fails; if one is up already, ConnectServer returns at
    // once.
    network.Drivers.ovix = [&server](FCNode& owner) -> std::unique_ptr<OvixDriver> {
        if (!server.ConnectServer())
            return nullptr;
        return std::make_unique<OvixNodeDriver>(owner, server);
    };
}

} // namespace testcontrol
