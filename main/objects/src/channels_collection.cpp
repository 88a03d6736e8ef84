/*
 * Keeps a kernel channel list and the script's Channel objects for it in step. Member n, counted
 * from 1, wraps element n - 1 of the kernel list, and its handle is borrowed from that list, so
 * adding stores in the kernel first and removing takes from both. The list itself is owned or
 * borrowed, which decides what the destructor frees, and channels held elsewhere get a reference
 * of their own before a list is deleted. A collection for which selected() is true only gathers
 * channels and leaves the kernel list alone. Changes to the two named lists are passed on to the
 * shell.
 */
#include "objects/channels_collection.h"

#include <algorithm>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace objects {

using namespace modKELOapi;

namespace {
constexpr const char* channelsProperty = "Channels";
}

ChannelsCollection::~ChannelsCollection() {
    // An owned list goes with its channels; a borrowed one stays as it is.
    if (ownsList_ && handle_ != 0) {
        // Must come before the deletion: references can only be taken while the elements exist.
        keepHeldMembers();
        DeleteObject(handle_);
    }
    for (KeloHandle list : kept_)
        DeleteObject(list);
}

// Prepares the members for the end of their list: those in use elsewhere keep their kernel object,
// the others let it go. The current-channel mark is cleared before the holders are counted, or it
// would pass for a script's variable.
void ChannelsCollection::keepHeldMembers() {
    auto& current = context().currentChannel;
    for (std::size_t i = 1; i <= members_.count(); ++i) {
        // Taken by reference, as a copy would itself raise the use count above 1 and make each
        // member look held.
        const std::shared_ptr<Channel>& member = members_.at(i);
        // The current-channel mark goes with the list: it must not keep a
        // channel (and the file it writes) alive.
        if (current == member)
            current.reset();
        // Held by more than this list: a script's variable holds it.
        if (member.use_count() > 1)
            member->keepOwnHandle();
    }
}

std::shared_ptr<keloObject> ChannelsCollection::obj() {
    if (!obj_)
        obj_ = std::make_shared<keloObject>();
    return obj_;
}

// Switches to another kernel list. Giving the same handle again deletes nothing. A replaced list
// that still has members goes to kept_ and is freed with the collection or by Delete.
void ChannelsCollection::attach(KeloHandle handle, bool owned) {
    // Members stay when the collection takes another list; an owned list
    // whose elements they wrap lives on with them.
    if (ownsList_ && handle_ != 0 && handle_ != handle) {
        if (members_.count() > 0)
            kept_.push_back(handle_);
        else
            DeleteObject(handle_);
    }
    handle_ = handle;
    // Handle 0 is never owned, so nothing tries to free it.
    ownsList_ = owned && handle != 0;
    obj()->setHandle(handle);
}

// Unlike the destructor, this deletes the list even when it is borrowed. Afterwards the handles
// are 0 and kept_ is empty, so the destructor finds nothing left to free.
void ChannelsCollection::Delete() {
    if (handle_ != 0) {
        keepHeldMembers();
        DeleteObject(handle_);
    }
    for (KeloHandle list : kept_)
        DeleteObject(list);
    kept_.clear();
    // The members' borrowed handles died with the list.
    members_.clear();
    handle_ = 0;
    ownsList_ = false;
    obj()->setHandle(0);
}

void ChannelsCollection::setHandle(KeloHandle handle) {
    attach(handle, false);
}

// The limit is remembered and given to the present members; a channel added later does not receive
// it by itself.
void ChannelsCollection::setXLower(double value) {
    xLower_ = value;
    for (auto& c : members_.items())
        c->setProperty("XLower", value);
}

void ChannelsCollection::setXUpper(double value) {
    xUpper_ = value;
    for (auto& c : members_.items())
        c->setProperty("XUpper", value);
}

// Wraps an element, counted from 0, with a borrowed handle.
std::shared_ptr<Channel> ChannelsCollection::wrapElement(int32_t element) {
    auto channel = std::make_shared<Channel>();
    channel->setHandle(GetPropObject(handle_, channelsProperty, "", element, 0));
    // Keys come from a counter that does not go back. After key "2" of three is removed, the next
    // channel gets "4", so an old key cannot come to mean a new channel.
    channel->setKey(std::to_string(++keyCounter_));
    return channel;
}

// Stores the object at the end of the list and wraps the stored element. It uses up the handle
// whether or not the store succeeds, so a caller must not touch it again.
std::shared_ptr<Channel> ChannelsCollection::appendOwned(KeloHandle owned) {
    int32_t k = Count();
    int stored = keloObjectSetObject(handle_, channelsProperty, nullptr, k, owned);
    DeleteObject(owned);
    // A failed store adds nothing, so members and elements stay aligned.
    if (!stored)
        return nullptr;
    return wrapElement(k);
}

// Three kinds of source: none makes a new, empty, owned list; a text restores a saved list from
// that file; a nonzero Long borrows an existing list. Anything else, or a failed restore, gives
// false and leaves the present list in place.
bool ChannelsCollection::Init(const vb::Variant& source) {
    ObjectContext& ctx = context();
    if (source.isMissing()) {
        KeloHandle h = NewObject(ctx.root, "KELO::ChannelsList");
        attach(h, true);
        return h != 0;
    }
    if (source.isString()) {
        KeloHandle restored = RestoreObject(ctx.root, source.get<std::string>());
        if (restored == 0)
            return false;
        if (name_ == "ChannelsList") {
            // The main list lives in the workspace; the collection borrows it there.
            keloObjectSetObject(ctx.workspace, "ChannelsList", nullptr, -1, restored);
            DeleteObject(restored);
            // The handle is fetched from the workspace again, because the restored one has just
            // been given up.
            attach(GetPropObject(ctx.workspace, "ChannelsList", "", -1, 0), false);
        } else {
            attach(restored, true);
        }
    } else if (source.type() == vb::VarType::Long && source.get<int32_t>() != 0) {
        attach(KeloHandle(source.get<int32_t>()), false);
    } else {
        return false;
    }
    int32_t n = GetPropSize(handle_, channelsProperty, "", -1);
    for (int32_t i = 1; i <= n; ++i) {
        // These members go in without a key for members_, though each channel knows its own.
        auto channel = wrapElement(i - 1);
        members_.add(channel);
        if (i == 1)
            ctx.currentChannel = channel;
    }
    return true;
}

// Adds a channel object or one channel of a file. The index means different things: for an object
// it is the Element number, 1 if left out; for a file name it is the channel number, and without
// it nothing is added.
void ChannelsCollection::Add(const vb::Variant& source, const vb::Variant& index) {
    ObjectContext& ctx = context();
    if (selected()) {
        if (source.isObject())
            if (auto channel = std::dynamic_pointer_cast<Channel>(source.object()))
                members_.add(channel);
        return;
    }
    KeloHandle added = 0;
    int32_t element = 1;
    if (source.isObject()) {
        auto channel = std::dynamic_pointer_cast<Channel>(source.object());
        if (!channel)
            vb::raise(vb::errTypeMismatch);
        if (!index.isMissing())
            element = vb::CLng(index);
        // The list gets a clone, so the source channel stays in its own list. A channel without a
        // handle adds nothing.
        if (channel->Handle() > 0)
            added = keloObjectClone(ctx.root, KeloHandle(channel->Handle()));
    } else {
        if (index.isMissing())
            return;
        std::string file = vb::CStr(source);
        if (file.empty()) {
            shell().MessageBox("Need valid filename");
            return;
        }
        added = keloChannelOpen(ctx.root, file.c_str(), vb::CLng(index));
    }
    if (added == 0)
        return;
    // From here on the script's object wraps the list's element, not the handle that was opened or
    // cloned.
    auto channel = appendOwned(added);
    if (!channel)
        return;
    channel->setProperty("Element", element);
    members_.add(channel, channel->Key());
    ctx.currentChannel = channel;
}

void ChannelsCollection::AddNew(const std::string& dataModeType, int32_t nodims) {
    if (selected())
        return;
    KeloHandle created = keloChannelCreate(context().root, dataModeType.c_str(), nodims);
    if (created == 0)
        return;
    auto channel = appendOwned(created);
    if (!channel)
        return;
    members_.add(channel, channel->Key());
    context().currentChannel = channel;
}

bool ChannelsCollection::AddFile(const std::string& given, const vb::Variant&) {
    // The channels keep the name whole: the workspace outlives the folder
    // the program started in.
    const std::string filename = tzwin32::wholePath(given);
    // The size before and after the call shows which elements are new: from 3 to 5, elements 3 and
    // 4 become members 4 and 5.
    int32_t before = GetPropSize(handle_, channelsProperty, "", -1);
    ProgressScope progress;
    // A stop asked for here leaves the list untouched.
    if (!shell().UpdateProgress("Loading " + filename, 1, 1, false, false))
        return false;
    // The kernel method takes no argument; it finds the file name in this property.
    SetPropString(handle_, "FileToAdd", "", -1, filename);
    int32_t added = 0;
    std::string failure;
    {
        // The failure text is read while this object still lives, hence the inner block.
        KernelFailuresKept kept;
        added = CallObjectSub(handle_, "AddFile");
        if (added == 0)
            failure = KernelFailure(true);
    }
    if (added == 0) {
        // The channels of a plot or a table take channels, not files.
        if (failure.rfind("Can't locate object method", 0) == 0)
            throw vb::Error(vb::errNoSuchMember, "Tazmero",
                            "AddFile: these channels take no file; add the file to ChannelsList "
                            "and its channels from there with Channels.Add");
        // Without a reason from the kernel the caller just gets false, with no box.
        if (!failure.empty())
            shell().MessageBox("Cannot add " + filename + ": " + failure);
        return false;
    }
    int32_t after = GetPropSize(handle_, channelsProperty, "", -1);
    for (int32_t i = before + 1; i <= after; ++i) {
        auto channel = wrapElement(i - 1);
        channel->setProperty("Element", 1);
        members_.add(channel, channel->Key());
    }
    listChanged();
    return true;
}

// The tab of the channel-list window that shows this list, or -1 for a list it does not show.
int ChannelsCollection::listTab() const {
    return name_ == "ChannelsList" ? 0 : name_ == "OutputChannelsList" ? 1 : -1;
}

// Quiet when there is no shell or the list has no tab, so plots and scripts may change their own
// lists freely.
void ChannelsCollection::listChanged() {
    if (ShellServices* services = context().shell; services && listTab() >= 0)
        services->ChannelListChanged(listTab());
}

// Adds the channels of another list along with its X limits. Stopping part way keeps the channels
// added so far.
void ChannelsCollection::AddList(ChannelsCollection& source) {
    ProgressScope progress;
    int32_t n = source.Count();
    setXLower(source.XLower());
    setXUpper(source.XUpper());
    for (int32_t i = 1; i <= n; ++i) {
        int32_t before = Count();
        Add(vb::Variant(source.Item(i)));
        // Add can decline a channel; without this test the limits would go to the member that was
        // last before.
        if (Count() > before) {
            auto added = members_.at(std::size_t(Count()));
            added->setProperty("XLower", source.XLower());
            added->setProperty("XUpper", source.XUpper());
            added->CallSub("ZoomReset");
        }
        if (!shell().UpdateProgress("Loading channels", i, n, false, false))
            break;
    }
}

std::shared_ptr<Channel> ChannelsCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

void ChannelsCollection::listEdited(const std::string& file) {
    if (ShellServices* services = context().shell; services && listTab() >= 0)
        services->ChannelListEdited(listTab(), file);
}

void ChannelsCollection::Remove(const vb::Variant& indexKey) {
    removeMember(indexKey);
}

// Takes a channel out by key or by position. An unknown key gives false and changes nothing.
bool ChannelsCollection::removeMember(const vb::Variant& indexKey) {
    if (selected()) {
        members_.remove(members_.positionOf(indexKey));
        return true;
    }
    std::size_t position = 0;
    if (indexKey.isString()) {
        const std::string& key = indexKey.get<std::string>();
        // The channels are asked for their own keys, since members that came through Init are not
        // filed under one.
        for (std::size_t i = 1; i <= members_.count(); ++i)
            if (members_.at(i)->Key() == key)
                position = i;
        if (position == 0)
            return false;
    } else {
        position = members_.positionOf(indexKey);
    }
    // This reference keeps the channel alive until the shell has been told of its removal.
    std::shared_ptr<Channel> removed = members_.at(position);
    if (context().currentChannel == removed)
        context().currentChannel.reset();
    members_.remove(position);
    // Member 3 is element 2 of the kernel list; both must go, or later members would no longer
    // match their elements.
    keloObjectCollapseCollection(handle_, channelsProperty, nullptr, int32_t(position) - 1);
    // A picked channel whose object is gone would read as "NA" with no points.
    if (context().shell)
        context().shell->ChannelRemoved(*removed);
    listChanged();
    return true;
}

void ChannelsCollection::Clear() {
    // From the end, so that the positions still to come do not shift.
    for (int32_t i = Count(); i >= 1; --i)
        removeMember(i);
    listChanged();
    // Emptied on purpose, even when it held nothing.
    listEdited("");
}

// The files in order of first appearance, each once, so ReloadFiles can add them back in that
// order.
std::vector<std::string> ChannelsCollection::DataFiles() const {
    std::vector<std::string> paths;
    for (const auto& member : members_.items())
        if (std::string path = member->text("FilePath");
            std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    return paths;
}

// Empties the list and reads its files again, which makes new channel objects; ReloadFile keeps
// the old ones. The paths are collected first, as they are read from the members. The shell is not
// told of an edit, because the user still wants these files.
void ChannelsCollection::ReloadFiles() {
    const std::vector<std::string> paths = DataFiles();
    for (int32_t i = Count(); i >= 1; --i)
        removeMember(i);
    listChanged();
    for (const std::string& path : paths)
        AddFile(path);
}

void ChannelsCollection::RemoveFile(const std::string& path) {
    // The path must match exactly as the channel gives it; going backwards keeps the remaining
    // positions valid.
    for (int32_t i = Count(); i >= 1; --i)
        if (members_.at(std::size_t(i))->text("FilePath") == path)
            Remove(i);
    // Also a file the list holds back for a later start: removed by name.
    listEdited(path);
}

void ChannelsCollection::Save(const std::string& filename) {
    keloObjectSave(handle_, filename.c_str());
}

// Asks for the rebuild directly, while listChanged lets the shell put it off and join several
// changes.
void ChannelsCollection::Update() {
    if (name_ == "ChannelsList")
        shell().UpdateChannelList(0);
    else if (name_ == "OutputChannelsList")
        shell().UpdateChannelList(1);
}

void ChannelsCollection::SetFocus() {
    // Only the main list can take the focus; for other lists nothing happens.
    if (name_ == "ChannelsList")
        shell().FocusChannelList();
}

} // namespace objects
