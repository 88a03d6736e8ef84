/*
 * Keeps the state of a running dialog and turns what the user does into calls of the script's
 * dialog function. An event names its control by index; the control or its option group is updated
 * first, and then the function is asked. For a button, an answer of true keeps the dialog open,
 * while false lets it close with that button's result. Once the dialog is closed, later events
 * change nothing and the function is no longer called.
 */
#include "basic/user_dialog.h"

#include <algorithm>
#include <cctype>

#include "automation/type_library.h"

namespace basic {

const char* dialogControlKindName(DialogControlKind kind) {
    switch (kind) {
    case DialogControlKind::OKButton:
        return "OKButton";
    case DialogControlKind::CancelButton:
        return "CancelButton";
    case DialogControlKind::PushButton:
        return "PushButton";
    case DialogControlKind::CheckBox:
        return "CheckBox";
    case DialogControlKind::ComboBox:
        return "ComboBox";
    case DialogControlKind::DropListBox:
        return "DropListBox";
    case DialogControlKind::ListBox:
        return "ListBox";
    case DialogControlKind::GroupBox:
        return "GroupBox";
    case DialogControlKind::OptionGroup:
        return "OptionGroup";
    case DialogControlKind::OptionButton:
        return "OptionButton";
    case DialogControlKind::Text:
        return "Text";
    case DialogControlKind::TextBox:
        return "TextBox";
    case DialogControlKind::Picture:
        return "Picture";
    }
    return "";
}

// Ignores case. The loop needs the kinds to be numbered from 0 without gaps, and each to have a
// name above.
std::optional<DialogControlKind> dialogControlKindOf(std::string_view word) {
    for (int k = 0; k <= int(DialogControlKind::Picture); ++k) { // Picture is the last
        const std::string_view name = dialogControlKindName(DialogControlKind(k));
        if (std::equal(name.begin(), name.end(), word.begin(), word.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return DialogControlKind(k);
    }
    return std::nullopt;
}

// Without a function, or after closing, the answer is false, which press and cancel take as leave
// to close.
bool UserDialog::ask(const std::string& item, int action, int32_t value) {
    if (!function || closed_)
        return false;
    return function(item, action, value);
}

void UserDialog::start() {
    ask("", Initialize, 0);
}

// Returns whether the dialog is closed afterwards. An index out of range, a disabled button or a
// control that is no button leaves it as it was.
bool UserDialog::press(int control) {
    if (closed_ || control < 0 || std::size_t(control) >= controls.size())
        return closed_;
    const DialogControl& c = controls[std::size_t(control)];
    int outcome = 0;
    switch (c.kind) {
    case DialogControlKind::OKButton:
        outcome = resultOK;
        break;
    case DialogControlKind::CancelButton:
        outcome = resultCancel;
        break;
    case DialogControlKind::PushButton:
        outcome = pushButtonNumber(control);
        break;
    default:
        return false;
    }
    if (!c.enabled)
        return false;
    if (ask(c.field, Change, 0))
        return closed_; // the dialog function keeps it open (or ended it itself)
    // If the function ended the dialog itself and answered false, this call does nothing and the
    // function's result stands.
    end(outcome);
    return true;
}

// Acts as a press of the first CancelButton, so a disabled one refuses here too. A dialog without
// such a button asks the function under the item name "Cancel".
bool UserDialog::cancel() {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].kind == DialogControlKind::CancelButton)
            return press(int(i));
    if (ask("Cancel", Change, 0))
        return closed_;
    end(resultCancel);
    return true;
}

void UserDialog::choose(int control, int value) {
    if (closed_ || control < 0 || std::size_t(control) >= controls.size())
        return;
    DialogControl& c = controls[std::size_t(control)];
    if (c.kind == DialogControlKind::OptionButton) {
        if (c.group < 0)
            return;
        // The choice is kept in the group as the button's position from 0, and the value passed in
        // is not used. With buttons 4, 5 and 6, choosing control 5 sets 1, and the function hears
        // the group's field instead of the button's.
        DialogOptionGroup& g = groups[std::size_t(c.group)];
        for (std::size_t k = 0; k < g.buttons.size(); ++k)
            if (g.buttons[k] == control)
                g.value = int(k);
        ask(g.field, Change, g.value);
        return;
    }
    c.value = value;
    // A ComboBox also shows the picked item as its text; an index outside the list leaves the text
    // alone.
    if (c.kind == DialogControlKind::ComboBox && value >= 0 && std::size_t(value) < c.items.size())
        c.text = c.items[std::size_t(value)];
    ask(c.field, Change, value);
}

void UserDialog::edit(int control, std::string text, bool finished) {
    if (closed_ || control < 0 || std::size_t(control) >= controls.size())
        return;
    DialogControl& c = controls[std::size_t(control)];
    c.text = std::move(text);
    // Unfinished typing is stored but not reported.
    if (finished)
        ask(c.field, TextChange, int32_t(c.text.size()));
}

void UserDialog::focusTo(int control) {
    if (closed_ || control == focus || control < 0 || std::size_t(control) >= controls.size())
        return;
    // Set before the call, so the function already finds the new focus.
    focus = control;
    ask(controls[std::size_t(control)].field, Focus, 0);
}

bool UserDialog::idle() {
    if (!wantsIdle_ || !function || closed_)
        return false;
    // The first false answer stops idle calls, since wantsIdle_ then blocks the next one. The
    // count goes up before each call.
    wantsIdle_ = ask("", Idle, ++idleCount_);
    return wantsIdle_;
}

// The first result wins. Both fields are set before the notification, so whoever is notified finds
// the dialog closed with its result.
void UserDialog::end(int result) {
    if (closed_)
        return;
    closed_ = true;
    result_ = result;
    notifyChanged();
}

// Counts from 1 among PushButtons only: for OKButton, PushButton, Text, PushButton, control 3
// gives 2. Other kinds give 0. The index must be valid, which press checks first.
int UserDialog::pushButtonNumber(int control) const {
    int number = 0;
    for (int i = 0; i <= control && std::size_t(i) < controls.size(); ++i)
        if (controls[std::size_t(i)].kind == DialogControlKind::PushButton)
            ++number;
    return controls[std::size_t(control)].kind == DialogControlKind::PushButton ? number : 0;
}

int UserDialog::find(std::string_view field) const {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (automation::sameName(controls[i].field, field))
            return int(i);
    return -1;
}

int UserDialog::findGroup(std::string_view field) const {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (automation::sameName(groups[i].field, field))
            return int(i);
    return -1;
}

} // namespace basic
