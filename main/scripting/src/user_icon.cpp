/*
 * Keeps a script shortcut's settings in a kelo object, shows them on a tile window and plays the
 * script behind it. The object holds the lasting values and the tile only mirrors them, so a
 * change shows once SizeIcon or ApplyColors has run. ScriptType is derived from the path and
 * decides what Run accepts and what ShowPopup offers. The tile is optional: without a window
 * factory the shortcut still plays.
 */
#include <filesystem>

#include "objects/kelo_api.h"
#include "scripting/playback.h"
#include "scripting/scripting_services.h"
#include "scripting/user_icons.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"

namespace scripting {

namespace {

IconWindowFactory& factory() {
    static IconWindowFactory f;
    return f;
}

bool playable(const std::string& type) {
    return type == "BAS" || type == "ANA" || type == "PLT" || type == "WRK";
}

} // namespace

void setIconWindowFactory(IconWindowFactory f) {
    factory() = std::move(f);
}

// Splits at spaces outside quotes and drops the quotes: a "b c" d gives three arguments, the
// second being b c. Two spaces in a row give an empty argument between them, but an empty one at
// the end is dropped, and an unclosed quote runs to the end of the text.
std::vector<std::string> ParseScriptArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

// Codes above 10 are the Cntl keys, shifted by ten: 4 gives "Shift + F4" and 14 gives "Cntl + F4".
std::string HotKeyText(int32_t code) {
    if (code == 0)
        return "";
    if (code > 10)
        return "Cntl + F" + std::to_string(code - 10);
    return "Shift + F" + std::to_string(code);
}

// The tile goes first, while the settings it shows still exist. Only an owned object with a handle
// is deleted.
UserIcon::~UserIcon() {
    CloseWindow();
    if (kelo_ && kelo_->owned() && kelo_->Handle() != 0)
        objects::modKELOapi::DeleteObject(kelo_->Handle());
}

// Created on first use. The const readers test kelo_ themselves, since they cannot create it.
objects::keloObject& UserIcon::obj() {
    if (!kelo_)
        kelo_ = std::make_shared<objects::keloObject>();
    return *kelo_;
}

bool UserIcon::NewObject() {
    return obj().Create("UserIcon");
}

std::string UserIcon::Fullpath() {
    return vb::CStr(obj().value("Fullpath"));
}
void UserIcon::setFullpath(const std::string& path) {
    // Settings with a single value pass -1 here, while Position is stored under the indexes 0 to
    // 3.
    obj().setValue("Fullpath", -1, vb::Variant(path));
    UpdateScriptType();
}
std::string UserIcon::Description() {
    return vb::CStr(obj().value("Description"));
}
void UserIcon::setDescription(const std::string& text) {
    obj().setValue("Description", -1, vb::Variant(text));
}
std::string UserIcon::Arguments() {
    return vb::CStr(obj().value("Arguments"));
}
void UserIcon::setArguments(const std::string& text) {
    obj().setValue("Arguments", -1, vb::Variant(text));
}
int32_t UserIcon::HotKey() {
    return vb::CLng(obj().value("HotKey"));
}
void UserIcon::setHotKey(int32_t code) {
    obj().setValue("HotKey", -1, vb::Variant(code));
    // The Shortcuts menu follows every change of a hot key.
    if (auto* s = services())
        s->applyFeatureVisibility();
}
int32_t UserIcon::BackColor() {
    return vb::CLng(obj().value("BackColor"));
}
// Stores the color only; ApplyColors has to follow for the tile to change.
void UserIcon::setBackColor(int32_t color) {
    obj().setValue("BackColor", -1, vb::Variant(color));
}
int32_t UserIcon::ForeColor() {
    return vb::CLng(obj().value("ForeColor"));
}
void UserIcon::setForeColor(int32_t color) {
    obj().setValue("ForeColor", -1, vb::Variant(color));
}
std::string UserIcon::ChannelMode() {
    return vb::CStr(obj().value("ChannelMode"));
}
void UserIcon::setChannelMode(const std::string& value) {
    obj().setValue("ChannelMode", -1, vb::Variant(value));
}

// Reads the tile and not the stored Position, so without a tile the answer is 0 even if a place
// was saved.
int32_t UserIcon::Left() const {
    return window_ ? vb::CLng(vb::Variant(window_->left())) : 0;
}
void UserIcon::setLeft(int32_t left) {
    if (window_)
        window_->move(left, window_->top());
}
int32_t UserIcon::Top() const {
    return window_ ? vb::CLng(vb::Variant(window_->top())) : 0;
}
void UserIcon::setTop(int32_t top) {
    if (window_)
        window_->move(window_->left(), top);
}

int32_t UserIcon::Handle() const {
    return kelo_ ? int32_t(kelo_->Handle()) : 0;
}

void UserIcon::setHandle(int32_t handle) {
    // The old object is deleted only if the new handle differs; otherwise the object about to be
    // adopted would be destroyed first.
    if (kelo_ && kelo_->owned() && kelo_->Handle() != 0 && kelo_->Handle() != KeloHandle(handle))
        objects::modKELOapi::DeleteObject(kelo_->Handle());
    obj().adoptOwned(KeloHandle(handle));
}

bool UserIcon::Visible() const {
    return window_ && window_->visible();
}
void UserIcon::setVisible(bool visible) {
    if (window_)
        window_->setVisible(visible);
}

// Builds the tile anew. The script type has to be current before SizeIcon, which writes it on the
// label.
void UserIcon::Show() {
    CloseWindow();
    if (factory())
        window_ = factory()(*this);
    UpdateScriptType();
    if (!window_)
        return; // no windows (quiet runs, library tests): the shortcut still plays
    SizeIcon();
    ApplyColors();
    // Position holds left, width, top and height in that order, hence 0 and 2. Both at 0 count as
    // no stored place, and the tile stays where it was created; a left of 0 with a top of 40 still
    // moves it.
    const double left = vb::CDbl(obj().value("Position", 0));
    const double top = vb::CDbl(obj().value("Position", 2));
    if (left != 0 || top != 0)
        window_->move(left, top);
}

void UserIcon::Hide() {
    setVisible(false);
}

void UserIcon::ZOrder(int16_t position) {
    if (window_ && window_->visible())
        window_->zOrder(position);
}

void UserIcon::UpdateScriptType() {
    ScriptType = modPlayback::DocumentType(Fullpath());
}

// A BAS script with hot key 14 reads "BAS | Cntl + F4"; without a hot key only the type is shown.
std::string UserIcon::HotLabelText() const {
    const std::string hotKey = HotKeyText(kelo_ ? vb::CLng(kelo_->value("HotKey")) : int32_t(0));
    return hotKey.empty() ? ScriptType : ScriptType + " | " + hotKey;
}

// Also makes the tile visible, so any caller that refreshes the texts brings back a hidden tile.
void UserIcon::SizeIcon() {
    if (!window_)
        return;
    const std::string description = Description();
    window_->setCaption("Shortcut - " + description);
    window_->setTexts(description, HotLabelText());
    window_->setVisible(true);
}

void UserIcon::ApplyColors() {
    if (window_)
        window_->setColors(ForeColor(), BackColor());
}

void UserIcon::SavePosition() {
    // A shortcut without a tile (a quiet run) keeps the place it was stored with.
    if (!window_)
        return;
    const double place[4] = {window_->left(), window_->width(), window_->top(), window_->height()};
    // The trip through float stores the values in single precision. The order matches the indexes
    // Show reads.
    for (int32_t i = 0; i < 4; ++i)
        obj().setValue("Position", i, vb::Variant(double(float(place[i]))));
}

void UserIcon::CloseWindow() {
    if (!window_)
        return;
    // window_ is emptied before the unload, so a call that comes back here meanwhile finds no tile
    // and returns.
    auto window = std::move(window_);
    try {
        window->unload();
    } catch (...) {
        // Unloading a tile never stops the removal of its shortcut.
    }
}

// The choices are counted from 1, as in ShowPopup, while the player is handed a number from 0: the
// second choice gives 1.
int16_t UserIcon::channelModeIndex() {
    return int16_t(obj().IndexFromLimits("ChannelMode", ChannelMode()) - 1);
}

void UserIcon::SetScriptArguments(const std::string& text) {
    std::vector<std::string> arguments = ParseScriptArguments(text);
    // With 53 arguments the message names 53 and the last three are cut off before the script
    // receives them.
    if (arguments.size() > 50) {
        requireServices().messageBox("The shortcut's argument string holds " +
                                     std::to_string(arguments.size()) +
                                     " arguments; the script gets the first 50.");
        arguments.resize(50);
    }
    requireServices().setScriptArguments(arguments);
}

void UserIcon::Run() {
    // The play may load a workspace, which removes every shortcut: this one
    // lives until its run has ended.
    auto keep = shared_from_this();
    UpdateScriptType();
    const std::string path = Fullpath();
    if (!playable(ScriptType)) {
        requireServices().messageBox("The shortcut \"" + Description() + "\" cannot play " + path +
                                     ": a shortcut plays .BAS, .ANA, .PLT and .WRK files only.");
        return;
    }
    // An empty answer means the file can be used; any other text is the reason and becomes the end
    // of the message.
    if (const std::string why = tzwin32::whyNotAFile(path); !why.empty()) {
        requireServices().messageBox("The shortcut \"" + Description() + "\" cannot play " + path +
                                     ": " + why + ".");
        return;
    }
    // Has to come before PlayDocument, so the script finds its arguments when it starts. The other
    // types take none.
    if (ScriptType == "BAS")
        SetScriptArguments(Arguments());
    modPlayback::PlayDocument(path, channelModeIndex());
}

void UserIcon::Delete() {
    obj().Delete();
}

// Builds the menu from the script type, shows it and acts on the chosen key. Channel modes are
// offered for ANA and PLT only, with the current one ticked, and saving for WRK only.
void UserIcon::ShowPopup() {
    auto& services = requireServices();
    UpdateScriptType();
    std::vector<MenuChoice> items;
    auto& o = obj();
    const int32_t modes = o.Limits("ChannelMode");
    const std::string mode = ChannelMode();
    if (ScriptType == "ANA" || ScriptType == "PLT") {
        for (int32_t i = 1; i <= modes; ++i) {
            const std::string limit = o.Limit("ChannelMode", i);
            items.push_back({limit, o.DisplayChoice("ChannelMode", i), limit == mode});
        }
        items.push_back({"space", "-"});
    }
    if (ScriptType == "WRK") {
        items.push_back({"Save", "Save Workspace"});
        items.push_back({"space", "-"});
    }
    items.push_back({"Delete", "Delete Shortcut"});
    items.push_back({"EditShortcut", "Edit Shortcut..."});
    items.push_back({"Edit", "Edit Script"});
    items.push_back({"space", "-"});
    items.push_back({"BackColor", "Back Color..."});
    items.push_back({"ForeColor", "Font Color..."});
    items.push_back({"space", "-"});
    items.push_back({"HotKey", "HotKeys"});
    items.push_back({"0", "-None"});
    // Only codes that no shortcut carries yet are offered.
    auto* collection = Collection;
    // Without a collection no code counts as used, and all 18 are offered: 1 to 19 without 10.
    auto used = [collection](int32_t code) { return collection && collection->HotKeyUsed(code); };
    for (int32_t code = 1; code <= 19; ++code)
        if (code != 10 && !used(code))
            items.push_back({std::to_string(code), "-" + HotKeyText(code)});

    const std::string key = services.showPopup(items);
    if (key.empty())
        return;
    if (key == "Save") {
        services.saveWorkspace(Fullpath());
    } else if (key == "ForeColor") {
        ChooseForeColor();
    } else if (key == "BackColor") {
        ChooseBackColor();
    } else if (key == "Delete") {
        // The member is meant, not the chosen menu key that hides it. The removal is queued
        // because this shortcut is still running its own menu.
        services.queueWindowClose(this->key);
    } else if (key == "Edit") {
        modPlayback::ViewDocument(Fullpath(), channelModeIndex());
    } else if (key == "EditShortcut") {
        EditShortcut();
    } else {
        // Modes are compared before hot key codes, so a mode whose text equalled a number would
        // win.
        for (int32_t i = 1; i <= std::min(modes, int32_t(3)); ++i)
            if (key == o.Limit("ChannelMode", i)) {
                setChannelMode(key);
                return;
            }
        // Starts at 0, unlike the loop that filled the menu, because 0 is the key of the entry
        // that takes the hot key away.
        for (int32_t code = 0; code <= 19; ++code)
            if (code != 10 && key == std::to_string(code)) {
                SetHotKey(key);
                return;
            }
    }
}

// The menu key is the code as text: "14" is stored as 14, and SizeIcon then puts the new key on
// the label.
void UserIcon::SetHotKey(const std::string& key) {
    setHotKey(vb::CLng(vb::Variant(key)));
    SizeIcon();
}

void UserIcon::ChooseBackColor() {
    // An empty answer means no color was chosen, and both the setting and the tile stay as they
    // are.
    if (auto color = requireServices().chooseColor(BackColor())) {
        setBackColor(*color);
        ApplyColors();
    }
}

void UserIcon::ChooseForeColor() {
    if (auto color = requireServices().chooseColor(ForeColor())) {
        setForeColor(*color);
        ApplyColors();
    }
}

void UserIcon::EditShortcut() {
    // The texts are written again only if the dialog reports success.
    if (requireServices().editShortcut(*this))
        SizeIcon();
}

} // namespace scripting
