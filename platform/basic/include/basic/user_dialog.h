// A dialog of the script language's dialog blocks (Begin Dialog ... End
// Dialog) while Dialog() shows it: its controls with their state, and what
// the user does to them. The host's window shows this model and reports
// each action; the model asks the script's dialog function (when the dialog
// has one) and says when the dialog is to close. No widget here: a test or
// a quiet run drives the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace basic {

// The statements of a dialog block below its first line, in the order the
// dialog editor offers them. All are controls but OptionGroup, which names
// the option buttons after it: UserDialog keeps it in `groups`, never in
// `controls`.
enum class DialogControlKind {
    OKButton,
    CancelButton,
    PushButton,
    CheckBox,
    ComboBox,
    DropListBox,
    ListBox,
    GroupBox,
    OptionGroup,
    OptionButton,
    Text,
    TextBox,
    Picture
};

// The language's name of a kind ("CheckBox"), as DlgType gives it.
const char* dialogControlKindName(DialogControlKind kind);
// The kind a statement's name (in any case) names; none for another word.
std::optional<DialogControlKind> dialogControlKindOf(std::string_view word);

struct DialogControl {
    DialogControlKind kind = DialogControlKind::Text;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    std::string caption;                     // a label, a button's or box's text, a picture's file
    std::string field;              // the name scripts use for it (".Check1" gives "Check1")
    std::vector<std::string> items; // list, drop-down and combo boxes
    int group = -1;                 // an option button: its OptionGroup
    int options = 0;                // TextBox 1: several lines
    bool enabled = true;
    bool visible = true;
    int value = 0;    // check box 0/1/2; list and drop-down box: the chosen item, -1 none
    std::string text; // text and combo boxes: the text
};

struct DialogOptionGroup {
    std::string field;
    int value = 0;            // the chosen option button, from 0 in the group's order
    std::vector<int> buttons; // indexes of its option buttons in `controls`
};

class UserDialog {
  public:
    // Dialog function actions.
    enum Action { Initialize = 1, Change = 2, TextChange = 3, Focus = 4, Idle = 5 };
    // Results: OK, Cancel, or the number of a push button from 1.
    static constexpr int resultOK = -1;
    static constexpr int resultCancel = 0;

    std::string title;
    int x = -1, y = -1; // dialog units from the owner's corner; -1: centred
    int width = 0, height = 0;
    std::vector<DialogControl> controls;
    std::vector<DialogOptionGroup> groups;
    int focus = -1; // the control that has the focus, -1 none

    // The script's dialog function: (item, action, value) -> keep the dialog
    // open (for a button) or go on calling idle. Set by the engine.
    std::function<bool(const std::string&, int, int32_t)> function;
    // Called when the script changed the dialog (DlgValue, DlgText, DlgEnable
    // ...), so a window shows it.
    std::function<void()> changed;

    // Action 1, before the dialog shows.
    void start();
    // A button pressed (OK, Cancel, push button): closes the dialog unless
    // the dialog function keeps it; true when it closed.
    bool press(int control);
    // The window's close box or Escape: as Cancel.
    bool cancel();
    // A check box's new state, a list's or drop-down's chosen item, an option
    // button chosen (value ignored).
    void choose(int control, int value);
    // A text or combo box's text as the user types it; `finished` (the box
    // lost the focus after a change) asks the dialog function.
    void edit(int control, std::string text, bool finished);
    void focusTo(int control);
    // Action 5; false once the dialog function no longer asks for it.
    bool idle();
    // DlgEnd: closes the dialog with that result.
    void end(int result);

    bool closed() const { return closed_; }
    int result() const { return result_; }
    // The push-button number of a control (1 for the first PushButton), 0 for none.
    int pushButtonNumber(int control) const;
    // The control named `field` (without regard to case), -1 when none.
    int find(std::string_view field) const;
    // The group named `field`, -1 when none.
    int findGroup(std::string_view field) const;
    void notifyChanged() const {
        if (changed)
            changed();
    }

  private:
    bool ask(const std::string& item, int action, int32_t value);
    bool closed_ = false;
    int result_ = resultCancel;
    int32_t idleCount_ = 0;
    bool wantsIdle_ = true;
};

} // namespace basic
