// Data files that changed on disk while their channels are in a collection:
// which ones, and reading their channels again in place, so that every window
// that holds a channel object goes on holding it.
#include <set>

#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "vbrt/conversions.h"

namespace objects {

std::vector<std::string> ChannelsCollection::ChangedFiles() const {
    std::vector<std::string> changed;
    std::set<std::string> looked;
    // The members of one file share what the kernel knows of it: one look each.
    for (const auto& channel : members_.items()) {
        const std::string path = channel->text("FilePath");
        if (path.empty() || channel->Handle() <= 0 || !looked.insert(path).second)
            continue;
        // A look, not a task: no progress display for it.
        if (keloObjectCallSub(KeloHandle(channel->Handle()), "FileChanged") == 1)
            changed.push_back(path);
    }
    return changed;
}

bool ChannelsCollection::FileChanged(const std::string& path) const {
    for (const auto& channel : members_.items())
        if (channel->Handle() > 0 && channel->text("FilePath") == path)
            return keloObjectCallSub(KeloHandle(channel->Handle()), "FileChanged") == 1;
    return false;
}

std::vector<std::pair<std::string, std::string>> ChannelsCollection::FilesRead() const {
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> listed;
    for (const auto& channel : members_.items()) {
        const std::string path = channel->text("FilePath");
        if (path.empty() || channel->Handle() <= 0 || !listed.insert(path).second)
            continue;
        // The file object the channel reads through holds it.
        const KeloHandle file =
            modKELOapi::GetPropObject(KeloHandle(channel->Handle()), "_InDataObj", "", -1, 0);
        files.emplace_back(path,
                           file ? modKELOapi::GetPropString(file, "_Identity", "", -1, "") : "");
    }
    return files;
}

bool ChannelsCollection::ReloadFile(const std::string& path, bool keepGone) {
    constexpr int32_t reloaded = 1, notInFile = 2;
    std::vector<std::size_t> gone;
    for (std::size_t i = 1; i <= members_.count(); ++i) {
        std::shared_ptr<Channel> channel = members_.at(i);
        if (channel->text("FilePath") != path)
            continue;
        const int32_t answer = modKELOapi::CallObjectSub(KeloHandle(channel->Handle()), "Reload");
        if (answer == notInFile) {
            if (!keepGone)
                gone.push_back(i);
        } else if (answer != reloaded) {
            return false;
        } else {
            // The channel's histogram settings were read again with it.
            channel->setHandle(KeloHandle(channel->Handle()));
        }
    }
    // The file changed under the list; the user did not edit it.
    for (auto position = gone.rbegin(); position != gone.rend(); ++position)
        removeMember(vb::Variant(int32_t(*position)));
    listChanged();
    return true;
}

bool ChannelsCollection::ReadFileAnew(const std::string& path) {
    if (!ReloadFile(path))
        return false;
    std::set<int32_t> shown;
    for (const auto& channel : members_.items())
        if (channel->text("FilePath") == path)
            shown.insert(vb::CLng(channel->property("ChanNum")));
    ChannelsCollection file;
    file.Init();
    // Reading a file anew moves no script's current channel.
    const auto current = context().currentChannel;
    const bool read = file.AddFile(path);
    for (const auto& channel : file.members())
        if (!shown.count(vb::CLng(channel->property("ChanNum"))))
            Add(vb::Variant(vb::ObjectRef(channel)));
    context().currentChannel = current;
    file.Clear();
    file.Delete();
    return read;
}

} // namespace objects
