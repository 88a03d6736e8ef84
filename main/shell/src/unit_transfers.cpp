#include "shell/unit_transfers.h"

#include "objects/kelo_api.h"
#include "objects/write_targets.h"
#include "services/callback_messages.h"
#include "shell/application.h"
#include "testcontrol/http_client.h"
#include "testcontrol/ruxa_driver.h"

namespace shell {

namespace api = objects::modKELOapi;

namespace {

// The translator that reads each kind of run file a unit sends.
std::string translatorOf(const std::string& type) {
    return type == "QUV" ? "QuvTranslator" : "VeskTranslator";
}

} // namespace

std::string CheckTransferredFile(Application& app, const std::string& written,
                                 const std::string& fileName, const std::string& type) {
    KeloHandle list = api::NewObject(app.state().rootHandle, "KELO::ChannelsList");
    if (!list)
        return "it could not be read";
    api::SetPropString(list, "FileToAdd", "", -1, written);
    // Read as a file the user adds to a list: the kernel's word comes back
    // here, naming the file the user knows, instead of in a box of its own.
    DisplayFlags& flags = app.state().flags;
    flags.writtenAs = written;
    flags.shownAs = fileName;
    const HeldMessages held =
        RunWithMessagesHeld(flags, [&] { return keloObjectCallSub(list, "AddFile") != 0; });
    flags.writtenAs.clear();
    flags.shownAs.clear();
    std::string reason;
    if (!held.succeeded || api::GetPropSize(list, "Channels", "", -1) <= 0) {
        reason = "what it sent is not a data file Tazmero reads";
        if (!held.messages.empty())
            reason += " (" + held.messages + ")";
    } else if (!held.messages.empty()) {
        // A reader that has anything to say of a file just made by the unit
        // found it cut short or damaged, in one channel or in all.
        const std::string named = fileName + " is ";
        reason = held.messages.rfind(named, 0) == 0
                     ? "what it sent is " + held.messages.substr(named.size())
                     : "what it sent is damaged: " + held.messages;
    } else {
        KeloHandle channel = api::GetPropObject(list, "Channels", "", 0, 0);
        KeloHandle file = channel ? api::GetPropObject(channel, "_InDataObj", "", -1, 0) : 0;
        if (!file || api::GetPropString(file, "Translator", "", -1, "") != translatorOf(type))
            reason = "what it sent is not a " + type + " file";
    }
    api::DeleteObject(list);
    return reason;
}

void InstallUnitTransferChecks(Application& app) {
    testcontrol::RuxaConfig().CheckDataFile =
        [&app](const std::string& written, const std::string& fileName, const std::string& type) {
            return CheckTransferredFile(app, written, fileName, type);
        };
    // A run file replaces one whose channels are shown like any other write.
    testcontrol::modWinsock::SetFileReplacedHook(
        [](const std::string& fileName) { objects::FileReplaced(fileName); });
    // A transfer into a file a run is still writing is refused as every write is.
    testcontrol::modWinsock::SetWriteRefusedHook(
        [](const std::string& fileName) { return objects::InUseReason(fileName); });
}

void UninstallUnitTransferChecks() {
    testcontrol::RuxaConfig().CheckDataFile = nullptr;
    testcontrol::modWinsock::SetFileReplacedHook(nullptr);
    testcontrol::modWinsock::SetWriteRefusedHook(nullptr);
}

} // namespace shell
