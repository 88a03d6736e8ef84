/*
 * Supplies text file helpers, names for numeric codes and the state of TestControlModule: the run
 * descriptions and the units found so far. The descriptions exist twice, as RunDescriptionList and
 * as the joined RunDescriptionsText; loading a file with text sets both, but edits to the list
 * reach the text only when JoinRunDescriptions runs. Descriptions and units are read through
 * 1-based indices, and an index out of range gives an empty string.
 */
#include "testcontrol/module_services.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testcontrol/neighbours.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/conversions.h"

namespace testcontrol {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened and an empty one both
// give "".
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* reason) {
    // A failure never loses the old file.
    return tzwin32::replaceFileSafely(path, text + "\r\n", reason);
}

std::string FileDateTimeText(const std::string& path) {
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing. The count's epoch
    // is the clock's own, so the text serves to compare two times of a file and not to show a
    // date.
    auto time = fs::last_write_time(path, ec);
    if (ec)
        return "";
    // Nanosecond resolution, so a file rewritten within a second still differs.
    return std::to_string(time.time_since_epoch().count());
}

std::string StatusName(int32_t code) {
    switch (code) {
    case -3:
        return "Bad Firmware";
    case -2:
        return "Inconsistent Node Status";
    case -1:
        return "Offline";
    case 0:
        return "No Test";
    case 1:
        return "Initialized";
    case 2:
        return "Stopped";
    case 3:
        return "Recording";
    case 4:
        return "Previewing";
    default:
        return "";
    }
}

std::string MasterSlaveName(int32_t code) {
    switch (code) {
    case 1:
        return "StandAlone";
    case 2:
        return "Slave";
    case 3:
        return "Master";
    case 4:
        return "Sync Master";
    case 5:
        return "GPS Master";
    case 6:
        return "GPS StandAlone";
    default:
        return "";
    }
}

std::string NodeTypeName(int32_t type) {
    switch (type) {
    case 1:
        return "Ruxa";
    case 2:
        return "Ovix";
    case 3:
        return "Ruxa Classic";
    default:
        return "";
    }
}

void ParseFullChanName(std::string& name, FullChanNameParts& parts) {
    parts = {};
    std::size_t at = name.find('@');
    if (at == std::string::npos)
        return;
    parts.PrefixPart = name.substr(0, at);
    name = name.substr(at + 1);
    std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return;
    std::string part = name.substr(0, dot);
    parts.NamePart = part;
    std::size_t underscore = part.find('_');
    if (underscore != std::string::npos) {
        double value = vb::roundHalfEven(vb::Val(part.substr(underscore + 1)));
        // The range is tested before the cast, since converting a double that does not fit int16_t
        // is undefined; "Ch_40000" gives 0.
        parts.NumberPart = value >= -32768 && value <= 32767 ? int16_t(value) : 0;
    }
}

void TestControlModule::AddRunDescription(const std::string& text) {
    if (!text.empty())
        RunDescriptionList.push_back(text);
}

// An empty text leaves the old list in place. Empty pieces are dropped by AddRunDescription, so A,
// a blank line and B give two items.
void TestControlModule::SetRunDescriptions(const std::string& text) {
    if (text.empty())
        return;
    RunDescriptionList.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        AddRunDescription(text.substr(start, end - start));
        start = end + 2;
    }
}

void TestControlModule::JoinRunDescriptions() {
    RunDescriptionsText.clear();
    for (std::size_t i = 0; i < RunDescriptionList.size(); ++i)
        RunDescriptionsText += (i ? "\r\n" : "") + RunDescriptionList[i];
}

std::string TestControlModule::RunDescriptionItem(int32_t index) const {
    if (index < 1 || std::size_t(index) > RunDescriptionList.size())
        return "";
    return RunDescriptionList[std::size_t(index - 1)];
}

void TestControlModule::LoadRunDescriptions(const std::string& appDataDir) {
    std::string text = ReadTextFile((fs::path(appDataDir) / "RunDescriptions.txt").string());
    // A description list is text: it ends at the first NUL.
    text = text.substr(0, text.find('\0'));
    RunDescriptionsText = text;
    // A missing or empty file clears the text but keeps the list already held.
    if (!text.empty())
        SetRunDescriptions(text);
}

bool TestControlModule::SaveRunDescriptions(const std::string& appDataDir,
                                            const std::string& text) {
    return WriteTextFile((fs::path(appDataDir) / "RunDescriptions.txt").string(), text);
}

void TestControlModule::AddDiscoveredUnit(const std::string& ip, const std::string& reply) {
    for (const std::string& known : unitIPs_)
        if (known == ip)
            return;
    // Both vectors grow together, so one index serves the IP and its reply. A unit that answers
    // again keeps its first reply.
    unitIPs_.push_back(ip);
    unitReplies_.push_back(reply);
}

std::string TestControlModule::DiscoveredUnitIP(int32_t index) const {
    return index >= 1 && std::size_t(index) <= unitIPs_.size() ? unitIPs_[std::size_t(index - 1)]
                                                               : "";
}

std::string TestControlModule::DiscoveredUnitSerial(int32_t index) const {
    return index >= 1 && std::size_t(index) <= unitReplies_.size()
               ? unitReplies_[std::size_t(index - 1)]
               : "";
}

void TestControlModule::ShowTestStatus(TestControlHost& host, const std::string& text) const {
    host.ShowStatusBox(PanelShown ? "Test Status : " + text : "");
}

uint32_t TestControlModule::TimeSinceBase(TestControlHost& host) const {
    // Unsigned subtraction stays right when the tick count wraps: a base of 4294967290 and a count
    // of 10 give 16.
    return host.TickCount() - TimeBase;
}

} // namespace testcontrol
