// Editing Ruxa input channels in the loaded setup document ("Edit Channel"
// grids) and the personal master channel list masterchannels.xml, from which
// channels are added to the setup on a free connector; and the program's
// internal command entry.
#pragma once

#include <cstdint>
#include <string>

#include "vbrt/variant.h"

namespace testcontrol {

class FCNodesCollection;
class WorkflowServices;
class XMLDoc;
class XMLNode;

namespace modTCServer {

vb::Variant ExecuteCommand(const std::string& text);
std::string GetDataView(const std::string& arguments);

void EditNodeTransducers(FCNodesCollection& net, WorkflowServices& ui, int32_t channel);
void EditChannelsOfType(FCNodesCollection& net, WorkflowServices& ui, int32_t channel);
void SaveChannelToMasterList(FCNodesCollection& net, int32_t channel);
void AddChannelFromMasterList(FCNodesCollection& net, WorkflowServices& ui, int32_t channel);

bool AssignFreeConnector(FCNodesCollection& net, XMLNode& element);
// The first of "c01" .. up to `count` that `used` does not hold; "" when none.
std::string FindFreeConnector(const std::string& used, int16_t count);
std::string ConnectorName(int16_t number);
bool IsTransducerHardware(const std::string& type);
// Raises the "Num<container>" counter of the setup's "Main" section.
void IncrementSetupCounter(XMLDoc& setup, const std::string& container);
std::string MasterListPath(FCNodesCollection& net);

} // namespace modTCServer
} // namespace testcontrol
