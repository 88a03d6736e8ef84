// ChannelsCollection: a named, ordered list of Channel wrappers that mirrors
// the "Channels" list of one Kelo object (a "KELO::ChannelsList", a plot or
// an analysis): member i wraps element i-1. Keys are the running numbers
// "1", "2", ... of the collection and are never reused.
//
// The role name "SelectedChannels" makes the collection hold references to
// channels of other collections, with no Kelo list kept in step.
//
// Ownership: the collection owns its list object only when Init made it (no
// source) or restored it for a collection other than the main list; it then
// releases it when it ends. A list given by Handle or Init(handle), and the
// workspace's main list, are borrowed and left as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "objects/channel.h"
#include "objects/kelo_object.h"

namespace objects {

class ChannelsCollection : public vb::Object {
  public:
    ~ChannelsCollection() override;
    std::string className() const override { return "ChannelsCollection"; }

    void Delete();
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    KeloHandle Handle() const { return handle_; }
    void setHandle(KeloHandle handle);
    double XLower() const { return xLower_; }
    void setXLower(double value);
    double XUpper() const { return xUpper_; }
    void setXUpper(double value);
    // Missing, a file name, or a Long handle.
    bool Init(const vb::Variant& source = vb::Variant::missing());
    void Add(const vb::Variant& source, const vb::Variant& index = vb::Variant::missing());
    void AddNew(const std::string& dataModeType, int32_t nodims);
    // False when the file was not read (the kernel has told the user why) or
    // the user cancelled; nothing is added then.
    bool AddFile(const std::string& filename, const vb::Variant& key = vb::Variant::missing());
    void AddList(ChannelsCollection& source);
    void Clear();
    // Empties the collection and adds each of its data files again, in the
    // order of their first members. The list is read anew, not edited: what
    // the workspace holds back for it stays.
    void ReloadFiles();
    // The data files of the members, each once, in member order.
    std::vector<std::string> DataFiles() const;
    void RemoveFile(const std::string& path);
    // The data files of the members that changed on disk since their channels
    // were read, each named once, in member order.
    std::vector<std::string> ChangedFiles() const;
    // Whether `path` changed on disk since the channels of it were read: one
    // look at the file.
    bool FileChanged(const std::string& path) const;
    // The data files of the members, each once, in member order, with what
    // the kernel noted of each when it read its channels (its
    // KELO::FileIdentity; empty when it noted nothing). Looks at no file.
    std::vector<std::pair<std::string, std::string>> FilesRead() const;
    // Reads the members of `path` again, in place, from the file as it is now;
    // a member whose channel the file no longer holds leaves the collection,
    // or with keepGone stays, unread, saying that the file no longer holds it
    // (a plot keeps its place for it). False when the file could not be read
    // (the kernel told the user why): the members stay as they were.
    bool ReloadFile(const std::string& path, bool keepGone = false);
    // ReloadFile, then the channels of the file that no member shows join
    // the collection: it lists the file as it is now. False when the file
    // could not be read (the kernel told the user why).
    bool ReadFileAnew(const std::string& path);
    void Save(const std::string& filename);
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<Channel> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    std::vector<std::shared_ptr<Channel>> members() const { return members_.items(); }
    void Update();
    void SetFocus();

    std::shared_ptr<keloObject> obj();
    std::string SelectionSource;
    bool SelectionLocked = false;

  private:
    bool selected() const { return name_ == "SelectedChannels"; }
    // Before the owned list goes: members a script still holds keep their objects.
    void keepHeldMembers();
    // The channel-list window's tab of this list: 0 the main list, 1 the
    // output list, -1 any other.
    int listTab() const;
    // Tells the channel-list window that this list (when it is one of its two) changed.
    void listChanged();
    // Tells the shell that this list (when it is one of the two) was emptied
    // on purpose (`file` empty) or lost the channels of `file`.
    void listEdited(const std::string& file);
    // Remove; false when no member has `indexKey` as key.
    bool removeMember(const vb::Variant& indexKey);
    // Stores an owned channel handle as the next element and wraps the stored one.
    std::shared_ptr<Channel> appendOwned(KeloHandle owned);
    std::shared_ptr<Channel> wrapElement(int32_t element);
    void attach(KeloHandle handle, bool owned);

    automation::KeyedList<std::shared_ptr<Channel>> members_;
    KeloHandle handle_ = 0;
    bool ownsList_ = false;
    // Owned lists given up by a later Init while members wrap their elements.
    std::vector<KeloHandle> kept_;
    std::string name_;
    int32_t keyCounter_ = 0;
    double xLower_ = 0, xUpper_ = 0;
    std::shared_ptr<keloObject> obj_;
};

} // namespace objects
