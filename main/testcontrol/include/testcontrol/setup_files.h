// Setup and test-control-network files: loading a file into a setup slot,
// building the network from it, the program's own sections (live monitors,
// hand-held display, post-run tasks, channel limits), the data modes and the
// channel descriptions, and saving a slot to its file.
//
// Loading is all or nothing: a file that cannot be read, converted or built
// leaves the network and the slots as they were, with a message saying why.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include <pugixml.hpp>

namespace testcontrol {

class FCNodesCollection;
class XMLDoc;

// A setup the reader refuses (a whole-number key out of range, ...).
class SetupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace modTCN {

bool LoadSetupFile(FCNodesCollection& net, const std::string& path);
// Fills `doc` from a file: its text, names, time and XML form. A file that
// cannot be read or is damaged leaves `doc` as it was, with a message.
bool LoadSetupText(FCNodesCollection& net, XMLDoc& doc, const std::string& path);
// The XML form of setup text into `doc`, as a setup file's is loaded. Why it
// is refused as the end of a sentence about it ("is damaged at line 4: ..."),
// empty when `doc` holds it now. `step` is told each step's name for progress.
std::string LoadSetupString(XMLDoc& doc, const std::string& text,
                            const std::function<void(const char*)>& step = {});
bool ReadSetup(FCNodesCollection& net, int16_t slot);
// Reads slots 0 to NumSetups - 1 again, in order.
void RereadAllSetups(FCNodesCollection& net);

bool SaveSetupFile(FCNodesCollection& net, int16_t slot, const std::string& path);
bool SaveMainSetupFile(FCNodesCollection& net, const std::string& path);
void WriteDisplayItems(FCNodesCollection& net);
void WriteHandHeldDisplay(FCNodesCollection& net);
void WritePostRunTasks(FCNodesCollection& net);
void WriteChannelLimits(FCNodesCollection& net);
// The four program sections of a slot's document, into the network.
void ReadProgramSections(FCNodesCollection& net, pugi::xml_node root);
void ReadChannelLimits(FCNodesCollection& net, pugi::xml_node root);

// Data modes (output channels) and the channel descriptions.
void ReadDataItems(FCNodesCollection& net, pugi::xml_node container);
void ReadDataModes(FCNodesCollection& net, pugi::xml_node container);
std::string DataItemType(const std::string& prefix);
std::string DataModeTypeName(int32_t code);
std::string DataTypeName(const std::string& code);
std::string TransducerSpecifics(pugi::xml_node item);
std::string ComputedSpecifics(pugi::xml_node item);

// Where a setup text is damaged (cut short: in the middle of its last line,
// or after the header or some keys of its last node or channel section,
// without the keys its row is made of and without any key that follows
// them; or it holds less than its own counts say: a count in [Main] of a
// container's sections, a section's InputChs; or a section counts channels
// no section can hold, past 16 bits or below 0; or its sections name more
// channels than a network holds): the 1-based line and the reason.
struct SetupDamage {
    int32_t line = 0;
    std::string reason;
};
std::optional<SetupDamage> FindSetupDamage(std::string_view text);

// The keys of one section of a setup's XML form by name, each found at once:
// a section of thousands of channels names every one in a key of its own
// (InputCh_j), and a search of its keys for each would cost the square of
// them. Holds the section's own texts, so the document must outlive it and
// stay unchanged meanwhile.
class SectionKeys {
  public:
    explicit SectionKeys(pugi::xml_node section);
    // The key's value; empty when the section lacks it.
    std::string operator()(const std::string& name) const;

  private:
    std::unordered_map<std::string_view, const char*> values_;
};

// The largest count of channels a section holds: its counts (NumIDs,
// InputChs) are 16-bit whole numbers.
inline constexpr int32_t kMaxSectionCount = 32767;
// The most channels the network's list holds, whatever the sections and
// setups they come from: a channel is told to the panel and to scripts by a
// 16-bit index (FCNodesCollection.CurrentChanIndex).
inline constexpr int32_t kMaxNetworkChannels = 32767;

// The containers whose sections [Main] counts, as "Num" and the container
// name: the units' own, and those of the program.
inline constexpr const char* kCountedContainers[] = {
    "NetNodes",  "NODEs",     "ChanItems", "SoftItems",    "CHANs",
    "HardItems", "DataItems", "DataModes", "DisplayItems", "PostRunTasks"};
// The counts the program keeps of its own sections. A setup comparison
// passes over them, as over the sections.
inline constexpr const char* kProgramCounts[] = {"NumDisplayItems", "NumPostRunTasks"};
// Sets each count that [Main] holds to what the document holds, and adds
// the program's own where it has such sections, so that a file cut before
// them is told from a whole one. A document without [Main] is left alone.
void UpdateSectionCounts(pugi::xml_node root);

// Numbers in setups: blanks, a sign, digits with one period, an exponent;
// what follows is ignored; no number reads 0. Always the C locale.
double LeadingNumber(std::string_view text);
// The leading number rounded half to even; the default outside 16 bits.
int16_t IntOrDefault(std::string_view text, int16_t fallback);
// The same within 32 bits (window geometry in twips).
int32_t LongOrDefault(std::string_view text, int32_t fallback);

} // namespace modTCN
} // namespace testcontrol
