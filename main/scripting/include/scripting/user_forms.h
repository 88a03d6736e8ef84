// User forms: dialog windows that a running script builds for itself. The
// script adds a form to Application.UserForms, sizes it with UserDialog,
// adds named controls placed in dialog units (11.5 twips across, 16 down)
// and shows it; each control's events then call the script's sub named
// after the control and the event (MyButton_Click), and the form calls the
// script's Initialize, Form_Unload and ShowPopup subs.
//
// No widgets here: the host window (a child of the main window, or a window
// of its own) is a UserFormHost that the program's windows library makes,
// and each live control on it a LiveControl that answers its members by name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "automation/type_library.h"
#include "vbrt/variant.h"

namespace basic {
class ScriptIde;
class ScriptProcedure;
} // namespace basic

namespace scripting {

// tzControlTypes.
enum ControlType : int16_t {
    ctlPushButton = 0,
    ctlLEDButton = 1,
    ctlCheckBox = 2,
    ctltextbox = 3,
    ctlLabel = 4,
    ctlOptionButton = 5,
    ctlcombobox = 6,
    ctlFrame = 7,
    ctllistbox = 8,
    ctlTimer = 9,
    ctlmultbox = 10,
    ctldroplistbox = 11,
};
// tzUserFormTypes.
enum UserFormType : int32_t { ufMDIChild = 1, ufModeless = 2, ufDesign = 3 };

// A control shown on a host window, reached by member name as a script
// reaches it. Once its window is gone every member fails.
class LiveControl {
  public:
    virtual ~LiveControl() = default;
    // nullopt: the kind has no such member, or the control is gone.
    virtual std::optional<vb::Variant> get(const std::string& member) = 0;
    // false: the kind has no such member, or the control is gone.
    virtual bool set(const std::string& member, const vb::Variant& value) = 0;
    // The list kinds' entries; false when the control cannot (or is gone).
    virtual bool clearList() = 0;
    virtual bool addItem(const std::string& text) = 0;
};

class UserForm;

// The host window of a user form (frmUserFormMDI or frmUserForm). It tells
// its owner of its events: QueryUnloadForm and ReleaseHandlers when it
// closes, RunInitialize on its start-up timer, the Fire... calls with
// EventSender set for its controls, FormMouseDown for its background.
class UserFormHost {
  public:
    virtual ~UserFormHost() = default;
    // Loads element `element` of the host's control array of `type` (a copy
    // of the hidden template), placed in twips, inside frame element `frame`
    // (0: on the form) and in front. Throws vb::Error when it cannot.
    virtual std::shared_ptr<LiveControl> loadControl(ControlType type, int element, int frame) = 0;
    virtual void setGeometry(LiveControl& control, int left, int top, int width, int height) = 0;
    // Twips of the frame element's corner on the form.
    virtual std::pair<int, int> frameCorner(int frame) = 0;
    // style 0 modeless; 1 modal: returns once the window is gone.
    virtual void show(int style) = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
    // The client area, twips; at the top left of where it lives.
    virtual void setSizeAndPlace(int width, int height) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void restoreIfMinimized() = 0;
    virtual void startInitializeTimer(int milliseconds) = 0;
    virtual void stopInitializeTimer() = 0;
    // Closes the window for a reason other than the user (its QueryUnload
    // and Unload run); nothing when it is gone already.
    virtual void unload() = 0;
    virtual bool loaded() const = 0;
};

using UserFormHostFactory = std::function<std::unique_ptr<UserFormHost>(UserForm&, int formType)>;
// The program's windows make the hosts; without a factory no form can be made.
void setUserFormHostFactory(UserFormHostFactory factory);

// The script engine the forms call their subs in (the program's one IDE);
// nullptr while there is none.
void setFormScriptIde(basic::ScriptIde* ide, std::function<std::string()> currentMacroFile);

class UFControl : public vb::Object {
  public:
    std::string className() const override { return "UFControl"; }
    int16_t Left = 0, Width = 0, Top = 0, Height = 0; // dialog units, as added
    std::string ControlName;
    std::shared_ptr<LiveControl> Live;
    int16_t ControlType = 0;

    // A live member read as a script reads it: the default when it fails.
    vb::Variant liveValue(const std::string& member, const vb::Variant& fallback);
    void setLive(const std::string& member, const vb::Variant& value);
    bool Enabled();
    void setEnabled(bool enabled);
    void Clear();
    void AddItem(const std::string& text);
};

class UFControlsCollection : public vb::Object {
  public:
    std::string className() const override { return "UFControlsCollection"; }
    void Add(const std::string& name);
    std::shared_ptr<UFControl> CurControl() const { return current_; }
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<UFControl> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    void Clear();
    std::vector<std::shared_ptr<UFControl>> members() const { return members_.items(); }

  private:
    automation::KeyedList<std::shared_ptr<UFControl>> members_;
    std::shared_ptr<UFControl> current_;
};

// The event source handed to the engine for binding: Click, DblClick,
// OnChange(state), Timer, with empty bodies.
class Events_Button : public vb::Object {
  public:
    std::string className() const override { return "Events_Button"; }
};

class UserForm : public vb::Object, public std::enable_shared_from_this<UserForm> {
  public:
    UserForm();
    ~UserForm() override;
    std::string className() const override { return "UserForm"; }

    // ---- members of scripts
    void UserDialog(int16_t width, int16_t height, const std::string& caption = "UserForm");
    void AddUserControl(ControlType type, int16_t x, int16_t y, int16_t width, int16_t height,
                        const std::string& caption, const std::string& name);
    void MarkCancelButton();
    // The OK button is the form's default button: Enter presses it.
    void MarkDefaultButton();
    void Show(const vb::Variant& style);
    std::shared_ptr<UFControlsCollection> Controls();
    int32_t Width() const;
    int32_t Height() const;
    void setWidth(int32_t pixels);
    void setHeight(int32_t pixels);
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& caption);
    void CloseForm();
    void Hide();
    bool Visible() const;
    void ClearPopupMenu();
    void AddPopup(const std::string& key, const std::string& description,
                  const vb::Variant& checked);
    std::string PopupSelection();

    // ---- what the collection and the host call
    void InitHost(int formType);
    const std::string& Key() const { return key_; }
    void setKey(const std::string& key) { key_ = key; }
    std::shared_ptr<LiveControl> EventSender;
    void UserFormLoad();
    void QueryUnloadForm(int16_t& cancel, int unloadMode);
    void ReleaseHandlers();
    void RunInitialize();
    void FireClick();
    void FireOnChange();
    void FireTimer();
    void FormMouseDown(int button);
    void UnloadHost();

    int16_t StoredWidth() const { return storedWidth_; }
    int16_t StoredHeight() const { return storedHeight_; }
    int16_t CancelIndex() const { return cancelIndex_; }
    int16_t DefaultIndex() const { return defaultIndex_; }
    // The live control at a position of Controls (from 1); none when there
    // is no such control or it has no live control.
    std::shared_ptr<LiveControl> LiveControlAt(int index);
    UserFormHost* host() const { return host_.get(); }
    // Whether a sub of any form's script is running now: a closed form's
    // window is not deleted under it, for it may be that window's own
    // button or timer that called the sub.
    static bool CodeRunning();

  private:
    bool BindScriptModule();
    // The handler's sub for the event, called with `arguments`; false when
    // it could not be called or failed.
    bool callHandler(int index, const std::string& event, std::vector<vb::Variant>& arguments);
    bool callProc(const std::shared_ptr<basic::ScriptProcedure>& proc,
                  std::vector<vb::Variant>& arguments);
    int senderIndex();

    std::array<int32_t, 21> typeCounters_{};
    // The handler of the control at each position (index 0 unused); it grows
    // with the controls, so every control's events reach the script.
    std::vector<vb::Variant> handlers_;
    std::shared_ptr<basic::ScriptProcedure> initializeProc_, showPopupProc_, formUnloadProc_;
    std::string moduleName_;
    bool moduleBound_ = false;
    bool inOnChange_ = false;
    int16_t cancelIndex_ = -1;
    int16_t defaultIndex_ = -1;
    std::string key_;
    float twipsPerUnitX_ = 11.5f, twipsPerUnitY_ = 16.0f;
    std::string caption_;
    int16_t storedHeight_ = 0, storedWidth_ = 0;
    std::unique_ptr<UserFormHost> host_;
    std::shared_ptr<UFControlsCollection> controls_;
    bool cancelPressed_ = false;
    bool removing_ = false;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> popup_;
};

class UserFormsCollection : public vb::Object {
  public:
    std::string className() const override { return "UserFormsCollection"; }
    // Nothing for a type other than 1, 2 or 3.
    std::shared_ptr<UserForm> Add(int32_t formType = ufMDIChild);
    std::shared_ptr<UserForm> CurForm() const { return nullptr; }
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<UserForm> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    void Clear();
    std::vector<std::shared_ptr<UserForm>> members() const { return members_.items(); }

  private:
    automation::KeyedList<std::shared_ptr<UserForm>> members_;
    int32_t nextFormNumber_ = 0;
};

void registerUserFormClasses(automation::TypeLibrary& library);

// Twips of a count of dialog units, rounded to the nearest whole number with
// halves to the even neighbour; a 16-bit overflow is error 6.
int16_t DialogUnitsToTwips(double units, double twipsPerUnit);

} // namespace scripting
