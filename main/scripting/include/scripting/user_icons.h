// The user shortcuts: UserIcon, one tile on the main window's background
// that plays one document, over a Kelo "UserIcon" object that the workspace
// saves; UserIconsCollection, the one collection of them ("Icon1", "Icon2",
// ... numbers never reused while the program runs), with the hot keys
// Shift+F1..F9 (codes 1..9) and Ctrl+F1..F9 (codes 11..19).
//
// Ownership: a shortcut owns its Kelo object (made by Add, or handed over
// to Load) and deletes it when it ends; it owns its tile window too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "objects/kelo_object.h"

namespace scripting {

class UserIcon;
class UserIconsCollection;

// What a shortcut asks of its tile window (frmIcon). Geometry in twips,
// colours as Windows RGB values.
class IconWindow {
  public:
    virtual ~IconWindow() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setColors(int32_t fore, int32_t back) = 0;
    // The description's label (word-wrapped at its fixed width), the lower
    // label's text, and the tile's size from them.
    virtual void setTexts(const std::string& description, const std::string& hotLabel) = 0;
    virtual double left() const = 0;
    virtual double top() const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual void move(double left, double top) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // 0 to the front, 1 to the back.
    virtual void zOrder(int position) = 0;
    // Closes the window for good; the shortcut forgets it right after.
    virtual void unload() = 0;
};

// The program's tile windows register how to make one; without a factory
// (library tests) shortcuts have no tile.
using IconWindowFactory = std::function<std::unique_ptr<IconWindow>(UserIcon&)>;
void setIconWindowFactory(IconWindowFactory factory);

// The arguments of a ".BAS" shortcut's argument string: blanks separate
// them (two blanks give an empty one between), double quotes group blanks
// into one and are dropped.
std::vector<std::string> ParseScriptArguments(const std::string& text);
// "Shift + F3", "Cntl + F2", "" for code 0.
std::string HotKeyText(int32_t code);

class UserIcon : public vb::Object, public std::enable_shared_from_this<UserIcon> {
  public:
    ~UserIcon() override;
    std::string className() const override { return "UserIcon"; }

    std::string key, Caption;
    // The document type of Fullpath, as it was at the last use.
    std::string ScriptType;
    // The collection it is in (none once removed).
    UserIconsCollection* Collection = nullptr;

    // The Kelo object's properties.
    std::string Fullpath();
    void setFullpath(const std::string& path);
    std::string Description();
    void setDescription(const std::string& text);
    std::string Arguments();
    void setArguments(const std::string& text);
    int32_t HotKey();
    void setHotKey(int32_t code);
    int32_t BackColor();
    void setBackColor(int32_t color);
    int32_t ForeColor();
    void setForeColor(int32_t color);
    std::string ChannelMode();
    void setChannelMode(const std::string& value);
    // The tile's place in twips (0 without a tile).
    int32_t Left() const;
    void setLeft(int32_t left);
    int32_t Top() const;
    void setTop(int32_t top);
    int32_t Handle() const;
    // Takes over the object: it is deleted with the shortcut.
    void setHandle(int32_t handle);
    bool Visible() const;
    void setVisible(bool visible);
    void Show();
    void Hide();
    void ZOrder(int16_t position);
    void Run();
    void Delete();
    void Reset() {}

    // The tile's events.
    void ShowPopup();
    // The text of the tile's lower label: the type and the hot key.
    std::string HotLabelText() const;
    // Re-lays the tile for the current description and hot key.
    void SizeIcon();
    // The tile's geometry into "Position" (left, width, top, height).
    void SavePosition();
    void CloseWindow();
    void UpdateScriptType();
    IconWindow* Window() const { return window_.get(); }
    objects::keloObject& obj();
    bool NewObject();

  private:
    void ApplyColors();
    void SetHotKey(const std::string& key);
    void ChooseBackColor();
    void ChooseForeColor();
    void EditShortcut();
    void SetScriptArguments(const std::string& text);
    int16_t channelModeIndex();

    std::shared_ptr<objects::keloObject> kelo_;
    std::unique_ptr<IconWindow> window_;
};

class UserIconsCollection : public vb::Object {
  public:
    ~UserIconsCollection() override;
    std::string className() const override { return "UserIconsCollection"; }

    // A new shortcut over a new "UserIcon" object; none when it cannot be made.
    std::shared_ptr<UserIcon> Add();
    // A new shortcut that takes over the existing object `handle`.
    std::shared_ptr<UserIcon> Load(int32_t handle, const vb::Variant& key = vb::Variant::missing());
    void Remove(const vb::Variant& indexKey);
    void Clear();
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<UserIcon> Item(const vb::Variant& indexKey) const;
    std::vector<std::shared_ptr<UserIcon>> members() const { return members_.items(); }

    // Runs every shortcut with this hot key, in collection order.
    void Run(int32_t hotKey);
    // The 1-based position of the last shortcut with this hot key; 0 when none.
    int32_t IndexFromHotKey(int32_t hotKey);
    bool HotKeyUsed(int32_t hotKey) { return IndexFromHotKey(hotKey) > 0; }
    void SavePositions();
    int32_t NextNumber() const { return nextNumber_; }

  private:
    std::shared_ptr<UserIcon> enter(std::shared_ptr<UserIcon> icon, const std::string& key);

    automation::KeyedList<std::shared_ptr<UserIcon>> members_;
    int32_t nextNumber_ = 0;
};

// Registers UserIcon and UserIconsCollection (not creatable by scripts).
void registerScriptingClasses(automation::TypeLibrary& library);

} // namespace scripting
