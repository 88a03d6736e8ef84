/*
 * Collects the distinct data files behind a set of channels and tells whether a write target
 * clashes with them or is still being written elsewhere. The reason is built up from InUseReason
 * through OwnInputReason to RefuseOwnInput, with an empty text meaning no objection.
 * RefuseOwnInput turns it into a yes or no and a message for the user.
 */
#include "objects/write_targets.h"

#include <algorithm>

#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "tzwin32/replacing_file.h"

namespace objects {

namespace {

// Compares the text exactly, so two spellings of one path both stay; NamesOneOf is unaffected, as
// it compares through sameFile.
void addOnce(std::vector<std::string>& files, const std::string& file) {
    if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
}

} // namespace

std::vector<std::string> FilesOfChannels(const ChannelsCollection& channels) {
    std::vector<std::string> files;
    for (const auto& channel : channels.members())
        addOnce(files, channel->text("FilePath"));
    return files;
}

std::vector<std::string> FilesOfChannels(KeloHandle object) {
    std::vector<std::string> files;
    // A null handle or an object without channels gives an empty list, not an error.
    if (!object || !modKELOapi::HasProperty(object, "Channels"))
        return files;
    const int32_t count = modKELOapi::GetPropSize(object, "Channels", "", -1);
    for (int32_t i = 0; i < count; ++i)
        if (const KeloHandle channel = modKELOapi::GetPropObject(object, "Channels", "", i, 0))
            addOnce(files, modKELOapi::GetPropString(channel, "FilePath", "", -1, ""));
    return files;
}

bool NamesOneOf(const std::string& target, const std::vector<std::string>& files) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& file) { return tzwin32::sameFile(file, target); });
}

std::string InUseReason(const std::string& target) {
    const KeloHandle root = context().root;
    int32_t written = 0;
    // A missing root, an empty target or a failed lookup all count as not in use.
    if (!root || target.empty() ||
        !keloObjectGetLong(root, "FileBeingWritten", target.c_str(), -1, &written) || written != 1)
        return {};
    return "it is still being written by another script or analysis, which puts it in place "
           "when it ends";
}

std::string OwnInputReason(const std::string& target, const std::vector<std::string>& inputs,
                           const std::string& channels) {
    // This comes first, so a target that is both in use and an input is reported as in use.
    if (std::string inUse = InUseReason(target); !inUse.empty())
        return inUse;
    if (!NamesOneOf(target, inputs))
        return {};
    return channels +
           " are read from that file, and writing it would destroy them as they are read.\r\n"
           "Write to another name";
}

bool RefuseOwnInput(const std::string& target, const std::vector<std::string>& inputs,
                    const std::string& channels) {
    const std::string reason = OwnInputReason(target, inputs, channels);
    if (reason.empty())
        return false;
    // Without a shell no message appears, but the write is still refused.
    if (ShellServices* s = context().shell)
        s->MessageBox("Cannot write " + target + ": " + reason + ".");
    return true;
}

void FileReplaced(const std::string& target) {
    if (ShellServices* s = context().shell)
        s->FileReplaced(target);
}

} // namespace objects
