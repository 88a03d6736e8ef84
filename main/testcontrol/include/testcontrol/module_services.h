// The test-control module's small shared services: text files, the run
// descriptions and their file, the status line, the code-to-text tables, the
// units found by discovery, the live time base and the split of a full
// channel name.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testcontrol {

class TestControlHost;

// The whole file, every byte (NULs included); "" when it cannot be read.
std::string ReadTextFile(const std::string& path);
// Replaces the file safely with text followed by CR LF; false when it fails,
// with why in *reason (the user's words) when it is given.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* reason = nullptr);
// The file's last-modified time as text ("" when there is no such file).
std::string FileDateTimeText(const std::string& path);

std::string StatusName(int32_t code);
std::string MasterSlaveName(int32_t code);
std::string NodeTypeName(int32_t type);

struct FullChanNameParts {
    std::string NamePart, PrefixPart;
    int16_t NumberPart = 0;
};
// Splits "PREFIX@NAME.x_N"; `name` keeps only the part after the first "@".
void ParseFullChanName(std::string& name, FullChanNameParts& parts);

// Module state of one program run.
class TestControlModule {
  public:
    std::vector<std::string> RunDescriptionList;
    std::string RunDescriptionsText;
    bool PanelShown = false;
    // The live monitor whose window was last brought to the front; 0 the panel.
    int16_t FrontMonitorIndex = 0;
    uint32_t TimeBase = 0;
    // The difference lines of the last setup comparison, each ended by CR LF.
    std::string SetupDifferences;
    // The setup file name the unit read last reported.
    std::string UnitSetupFileName;
    // The command word waiting for the panel's launch timer.
    std::string DeferredCommand;
    // The folder last chosen for an upload ("" until the first).
    std::string LastUploadDir;
    // Units (by address) that were told to be out of reach; nothing more is
    // told of their connections until they answer again.
    std::set<std::string> UnreachableUnits;

    void ClearRunDescriptions() { RunDescriptionList.clear(); }
    void AddRunDescription(const std::string& text);
    void SetRunDescriptions(const std::string& text);
    void JoinRunDescriptions();
    std::string RunDescriptionItem(int32_t index) const; // 1-based; "" outside
    void LoadRunDescriptions(const std::string& appDataDir);
    bool SaveRunDescriptions(const std::string& appDataDir, const std::string& text);

    void ClearDiscoveredUnits() { unitIPs_.clear(), unitReplies_.clear(); }
    void AddDiscoveredUnit(const std::string& ip, const std::string& reply);
    int16_t DiscoveredUnitCount() const { return int16_t(unitIPs_.size()); }
    std::string DiscoveredUnitIP(int32_t index) const;
    std::string DiscoveredUnitSerial(int32_t index) const;

    // "Test Status : <text>" while the panel is shown, else an empty box.
    void ShowTestStatus(TestControlHost& host, const std::string& text) const;
    uint32_t TimeSinceBase(TestControlHost& host) const;

  private:
    std::vector<std::string> unitIPs_, unitReplies_;
};

} // namespace testcontrol
