// The dialog language: a Begin Dialog block makes the dialog's template when
// it runs, a variable declared As the dialog's type is a record of its
// fields, Dialog() shows it through the host, and the Dlg functions read and
// change the dialog that shows while its dialog function runs.
#include <exception>

#include "basic/engine.h"
#include "basic/errors.h"
#include "basic/user_dialog.h"
#include "builtins.h"
#include "interpreter.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace basic {

using automation::InvokeKind;
using vb::Variant;
using Args = BuiltinArguments;

// Runs dialogs for a script, and gives a host that draws none a default that closes the dialog at
// once with OK. Data moves by copy: running the block builds a template, each record copies the
// template's dialog, and fDialog copies the record's dialog, shows that copy and writes the values
// back unless it was cancelled. While the copy shows, a pointer to it is the last entry of the
// host's openDialogs, and the Dlg functions find it there. So the block must run before a record
// is made, and the Dlg functions raise an error when no dialog is open.
void HostUi::Dialog(UserDialog& dialog, std::uintptr_t) {
    dialog.end(UserDialog::resultOK);
}

namespace {

// What a Begin Dialog block made when it ran.
class DialogTemplate : public vb::Object {
  public:
    std::string className() const override { return typeName; }
    std::string typeName;
    std::string functionName; // empty: the dialog has no dialog function
    // Holds the starting state of the dialog. Records copy it when they are made, so assigning to
    // a record's field does not change the template or other records.
    UserDialog dialog;
};

// Tells which kinds a record offers as a field under the control's own name. Option buttons are
// left out because their choice lives in the group's value; buttons and plain captions have
// nothing to store.
bool holdsValue(DialogControlKind kind) {
    switch (kind) {
    case DialogControlKind::CheckBox:
    case DialogControlKind::ComboBox:
    case DialogControlKind::DropListBox:
    case DialogControlKind::ListBox:
    case DialogControlKind::TextBox:
        return true;
    default:
        return false;
    }
}
// Picks between the two places a control keeps its content: text for these kinds, the number in
// value for the others. A combo box counts as text because the user can type something that is not
// in its list.
bool holdsText(DialogControlKind kind) {
    return kind == DialogControlKind::TextBox || kind == DialogControlKind::ComboBox;
}

// A record of a dialog's fields: check boxes, list and drop-down boxes and
// option groups are Integers, text and combo boxes Strings.
class DialogRecord : public ScriptObject {
  public:
    explicit DialogRecord(std::shared_ptr<DialogTemplate> t)
        : template_(std::move(t)), values_(template_->dialog) {}
    std::string className() const override { return template_->typeName; }

    // Handles reads and assignments of a field alike. The kind of call decides the direction: a
    // let or set stores *value and returns an Empty Variant, and anything else reads.
    Variant invoke(std::string_view name, InvokeKind kind, std::span<Variant> arguments,
                   const Variant* value) override {
        if (!arguments.empty())
            vb::raise(vb::errWrongArguments);
        bool assigning = kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet;
        // Groups are searched before controls, so an option group wins if a control has the same
        // name.
        if (int g = values_.findGroup(name); g >= 0) {
            DialogOptionGroup& group = values_.groups[std::size_t(g)];
            if (assigning)
                group.value = vb::CInt(*value);
            return assigning ? Variant() : Variant(int16_t(group.value));
        }
        // A control that exists but has no value, such as a push button, gives the same error as
        // an unknown name.
        int c = values_.find(name);
        if (c < 0 || !holdsValue(values_.controls[std::size_t(c)].kind))
            vb::raise(vb::errNoSuchMember);
        DialogControl& control = values_.controls[std::size_t(c)];
        if (holdsText(control.kind)) {
            if (assigning)
                control.text = exchange::shown(vb::CStr(*value));
            return assigning ? Variant() : Variant(control.text);
        }
        if (assigning)
            control.value = vb::CInt(*value);
        return assigning ? Variant() : Variant(int16_t(control.value));
    }

    const DialogTemplate& dialogTemplate() const { return *template_; }
    // Returns a copy, so changes made while the dialog shows stay out of the record until take()
    // is called.
    UserDialog dialog() const { return values_; }
    // Copies values and texts by index, which relies on the shown dialog having the same controls
    // and groups in the same order as this record. That holds because it began as a copy of
    // values_. Other changes made while it showed, such as new list items or disabled controls,
    // are not kept.
    void take(const UserDialog& shown) {
        for (std::size_t i = 0; i < values_.controls.size(); ++i) {
            values_.controls[i].value = shown.controls[i].value;
            values_.controls[i].text = shown.controls[i].text;
        }
        for (std::size_t i = 0; i < values_.groups.size(); ++i)
            values_.groups[i].value = shown.groups[i].value;
    }

  private:
    // Must stay declared before values_: members are initialised in declaration order, and the
    // constructor reads template_ to fill values_.
    std::shared_ptr<DialogTemplate> template_;
    UserDialog values_; // the fields, in the controls and groups of a copy of the dialog
};

// Turns a script value into the lines of a list. An Empty value gives an empty list; anything else
// that is not a one-dimensional array is a type mismatch.
std::vector<std::string> listItems(const Variant& v) {
    std::vector<std::string> items;
    if (v.isEmpty())
        return items;
    if (!v.isArray())
        vb::raise(vb::errTypeMismatch);
    const vb::Array& a = v.array();
    if (a.dimensions() != 1)
        vb::raise(vb::errTypeMismatch);
    // A Null element becomes a blank line rather than being dropped, so the positions of the later
    // items still match the array.
    for (std::size_t i = 0; i < a.size(); ++i)
        items.push_back(a.at(i).isNull() ? std::string() : exchange::shown(vb::CStr(a.at(i))));
    return items;
}

int16_t whole16(const Variant& v) {
    return vb::CInt(v);
}

} // namespace

// A list argument written as name() names the array itself.
static Variant dialogArgument(Interpreter& in, Expr& e) {
    // Only a call with no arguments on a plain name is unwrapped; name(3) or a call through a
    // member is evaluated as written.
    if (e.kind == ExprKind::Call && e.args.empty() && e.object->kind == ExprKind::Name)
        return in.evaluate(*e.object);
    return in.evaluate(e);
}

// Builds the template from the block's items in order, and stores it in the block's variable only
// at the end. An error on the way therefore leaves the variable as it was. Each run makes a new
// template, while records made earlier keep the one they hold.
void Interpreter::execDialog(Stmt& s) {
    auto made = std::make_shared<DialogTemplate>();
    made->typeName = s.label;
    UserDialog& d = made->dialog;
    std::map<DialogControlKind, int> counts;
    for (DialogItem& item : s.dialogItems) {
        std::vector<Variant> values;
        std::string field;
        for (auto& a : item.args) {
            // A member name without an object is the item's .Field. It is kept out of values, so
            // the positions counted below do not depend on where it was written.
            if (a->kind == ExprKind::Member && !a->object) {
                field = a->name;
                continue;
            }
            values.push_back(scalar(dialogArgument(*this, *a)));
        }
        // Numbers read this way are required: a missing one raises an error, so callers test the
        // size first where a number may be left out. textAt gives an empty string instead.
        auto number = [&](std::size_t i) {
            if (i >= values.size())
                vb::raise(vb::errWrongArguments);
            return int(vb::CLng(values[i]));
        };
        auto textAt = [&](std::size_t i) {
            // The window shows UTF-8.
            return i < values.size() && !values[i].isNull() ? exchange::shown(vb::CStr(values[i]))
                                                            : std::string();
        };
        if (item.kind == "begin") {
            // The position may be left out, and the third value tells the two forms apart. With
            // 10, 20, 200, 100, "Title" the third value is a number, so x is 10, y is 20 and the
            // size starts at index 2. With 200, 100, "Title" the size starts at index 0 and the
            // title is at index 2.
            bool placed = values.size() >= 4 && values[2].isNumber();
            std::size_t at = placed ? 2 : 0;
            if (placed) {
                d.x = number(0);
                d.y = number(1);
            }
            d.width = number(at);
            d.height = number(at + 1);
            d.title = textAt(at + 2);
            made->functionName = field;
            continue;
        }
        const DialogControlKind kind = *dialogControlKindOf(item.kind);
        // A group is not a control and takes no control number. It starts with value 0, its first
        // button, and gathers the option buttons that follow it.
        if (kind == DialogControlKind::OptionGroup) {
            if (field.empty())
                vb::raise(vb::errWrongArguments);
            d.groups.push_back({field, 0, {}});
            continue;
        }
        DialogControl c;
        c.kind = kind;
        c.x = number(0);
        c.y = number(1);
        c.width = number(2);
        c.height = number(3);
        switch (c.kind) {
        case DialogControlKind::OKButton:
            c.caption = "OK";
            break;
        case DialogControlKind::CancelButton:
            c.caption = "Cancel";
            break;
        case DialogControlKind::ComboBox:
        case DialogControlKind::DropListBox:
        case DialogControlKind::ListBox:
            if (values.size() > 4)
                c.items = listItems(values[4]);
            c.options = values.size() > 5 ? number(5) : 0;
            break;
        case DialogControlKind::TextBox:
            c.options = values.size() > 4 ? number(4) : 0;
            break;
        default:
            c.caption = textAt(4);
            c.options = values.size() > 5 ? number(5) : 0;
        }
        // Only unnamed controls of the same kind advance the count, so the first unnamed one gets
        // the kind's name followed by 1 whatever named ones precede it.
        if (field.empty()) {
            // The names the language gives controls written without one.
            if (c.kind == DialogControlKind::OKButton)
                field = "OK";
            else if (c.kind == DialogControlKind::CancelButton)
                field = "Cancel";
            else
                field = dialogControlKindName(c.kind) + std::to_string(++counts[c.kind]);
        }
        c.field = field;
        // An option button joins the latest group. The size of d.controls is the index this button
        // is about to get, so the line must run before the push_back. A button written before the
        // first group is left out of the groups.
        if (c.kind == DialogControlKind::OptionButton && !d.groups.empty()) {
            c.group = int(d.groups.size() - 1);
            d.groups.back().buttons.push_back(int(d.controls.size()));
        }
        d.controls.push_back(std::move(c));
    }
    // Checked when the block runs, so a misspelt dialog function is reported here and not when the
    // dialog is first shown.
    if (!made->functionName.empty() && !findProcedure(made->functionName))
        raiseError(errSubNotDefined);
    *frame_->slots[std::size_t(s.slot)] = Variant(vb::ObjectRef(made));
}

Variant Interpreter::newDialogRecord(const Variant& templateValue) {
    auto t = templateValue.isObject()
                 ? std::dynamic_pointer_cast<DialogTemplate>(templateValue.object())
                 : nullptr;
    if (!t)
        raiseError(errObjectNotSet); // the Begin Dialog block has not run
    return Variant(vb::ObjectRef(std::make_shared<DialogRecord>(t)));
}

namespace {

// Dialog(record[, default button]): shows the dialog and returns -1 for OK,
// 0 for Cancel, or the number of the push button pressed; the statement
// Dialog record raises 102 on Cancel. The record takes the dialog's values
// unless it was cancelled.
Variant fDialog(Interpreter& in, const Args& a) {
    auto record =
        a[0].isObject() ? std::dynamic_pointer_cast<DialogRecord>(a[0].object()) : nullptr;
    if (!record)
        vb::raise(vb::errTypeMismatch);
    // The dialog works on this local copy, and the callback and openDialogs point to it, so it
    // must live until the host has returned.
    UserDialog dialog = record->dialog();
    std::exception_ptr failure;
    if (Procedure* function = in.findProcedure(record->dialogTemplate().functionName)) {
        dialog.function = [&in, function, &dialog, &failure](const std::string& item, int action,
                                                             int32_t value) {
            // After the first error the dialog function is not run again, even if the window still
            // sends events while it closes.
            if (failure)
                return false;
            try {
                std::vector<Variant> arguments{Variant(item), Variant(int16_t(action)),
                                               Variant(value)};
                Variant keep = in.call(*function, arguments);
                // A result of Empty or Null counts as False without being converted.
                return !keep.isEmpty() && !keep.isNull() && vb::CBool(keep);
            } catch (...) {
                // The window is told to close; the error reaches the script
                // once Dialog returns, never the window's event handling.
                failure = std::current_exception();
                dialog.end(UserDialog::resultCancel);
                return false;
            }
        };
    }
    HostServices& host = in.host();
    host.openDialogs.push_back(&dialog);
    // Takes the dialog off the list on every way out, including the errors raised below. Dialogs
    // can nest, and the last entry is the innermost.
    struct Pop {
        std::vector<UserDialog*>& open;
        ~Pop() { open.pop_back(); }
    } pop{host.openDialogs};
    dialog.start();
    // The dialog can already be closed here, for instance by an error in its dialog function; the
    // host is then not asked to show it.
    if (!dialog.closed()) {
        if (host.ui) {
            std::uintptr_t owner = 0;
            if (host.events)
                host.events->OverrideModalWindowOwner(owner);
            ModalBox shown(host.events);
            host.ui->Dialog(dialog, owner);
            // A host that returns without ending the dialog counts as a cancel, so the record
            // keeps its old values.
            if (!dialog.closed())
                dialog.end(UserDialog::resultCancel);
        } else {
            dialog.end(UserDialog::resultOK);
        }
    }
    // Comes before the cancel test: a failed dialog function ends the dialog as cancelled, and the
    // script must get the real error instead of 102.
    if (failure)
        std::rethrow_exception(failure);
    in.checkStop();
    if (dialog.result() != UserDialog::resultCancel)
        record->take(dialog);
    if (a.statement && dialog.result() == UserDialog::resultCancel)
        raiseError(errDialogCancelled);
    return Variant(int16_t(dialog.result()));
}

UserDialog& shownDialog(Interpreter& in) {
    if (in.host().openDialogs.empty())
        raiseError(vb::errInvalidProcedureCall); // only while a dialog shows
    return *in.host().openDialogs.back();
}

// A Dlg function's item: a field name or a control's number from 0. A name
// may also be an option group's (group set, control -1).
int itemOf(const UserDialog& d, const Variant& item, int* group = nullptr) {
    // Names are tried as controls first, then as groups if the caller passed a place for one.
    // Callers that pass none get an error for a group's name, so the index they receive is never
    // -1.
    if (item.isString()) {
        int c = d.find(item.get<std::string>());
        if (c >= 0)
            return c;
        int g = group ? d.findGroup(item.get<std::string>()) : -1;
        if (g < 0)
            raiseError(vb::errInvalidProcedureCall);
        *group = g;
        return -1;
    }
    int32_t n = vb::CLng(item);
    if (n < 0 || std::size_t(n) >= d.controls.size())
        raiseError(vb::errInvalidProcedureCall);
    return int(n);
}

// Reads or sets a number in one of two ways. For a group, or an option button in one, the number
// lives in the group; for a check box or list it lives in the control.
Variant fDlgValue(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    int group = -1;
    int c = itemOf(d, a[0], &group);
    bool setting = a.has(1);
    // Sends an option button to its group, so both names work on the same value.
    if (c >= 0 && d.controls[std::size_t(c)].kind == DialogControlKind::OptionButton)
        group = d.controls[std::size_t(c)].group;
    if (group >= 0) {
        DialogOptionGroup& g = d.groups[std::size_t(group)];
        int position = -1;
        // Finds the button's place in its group. If the group holds controls 3, 4 and 5, item 4
        // has position 1.
        for (std::size_t k = 0; k < g.buttons.size(); ++k)
            if (g.buttons[k] == c)
                position = int(k);
        if (setting) {
            int16_t v = whole16(a[1]);
            // A group's name sets the position directly. A button's name selects that button for
            // any nonzero value, while zero changes nothing: clearing one button does not say
            // which other should be chosen.
            g.value = c < 0 ? v : (v ? position : g.value);
            d.notifyChanged();
            return {};
        }
        return Variant(int16_t(c < 0 ? g.value : g.value == position ? 1 : 0));
    }
    DialogControl& control = d.controls[std::size_t(c)];
    switch (control.kind) {
    case DialogControlKind::CheckBox:
    case DialogControlKind::ListBox:
    case DialogControlKind::DropListBox:
    case DialogControlKind::ComboBox:
        break;
    default:
        raiseError(vb::errInvalidProcedureCall); // no value
    }
    if (!setting)
        return Variant(int16_t(control.value));
    control.value = whole16(a[1]);
    // Choosing a list entry in a combo box must also fill its edit text, since the record reads
    // the text. An index outside the list leaves the text alone.
    if (control.kind == DialogControlKind::ComboBox && control.value >= 0 &&
        std::size_t(control.value) < control.items.size())
        control.text = control.items[std::size_t(control.value)];
    d.notifyChanged();
    return {};
}

Variant fDlgText(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    DialogControl& control = d.controls[std::size_t(itemOf(d, a[0]))];
    // Input kinds expose what the user entered; the other kinds expose their caption.
    std::string& text = holdsText(control.kind) ? control.text : control.caption;
    if (!a.has(1))
        return Variant(text);
    text = a[1].isNull() ? std::string() : exchange::shown(vb::CStr(a[1]));
    d.notifyChanged();
    return {};
}

// DlgEnable and DlgVisible: an option group's name sets all its buttons.
Variant switchState(Interpreter& in, const Args& a, bool DialogControl::*state) {
    UserDialog& d = shownDialog(in);
    int group = -1;
    int c = itemOf(d, a[0], &group);
    std::vector<int> controls = c >= 0 ? std::vector<int>{c} : d.groups[std::size_t(group)].buttons;
    // Reading a group reports the state of its first button, and True if the group has no buttons.
    if (!a.has(1))
        return Variant(controls.empty() || d.controls[std::size_t(controls[0])].*state);
    bool on = vb::CBool(a[1]);
    for (int k : controls)
        d.controls[std::size_t(k)].*state = on;
    d.notifyChanged();
    return {};
}
Variant fDlgEnable(Interpreter& in, const Args& a) {
    return switchState(in, a, &DialogControl::enabled);
}
Variant fDlgVisible(Interpreter& in, const Args& a) {
    return switchState(in, a, &DialogControl::visible);
}

Variant fDlgFocus(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    // Without an argument it returns the field name of the focused control, or an empty string if
    // none has the focus.
    if (!a.has(0))
        return Variant(d.focus >= 0 ? d.controls[std::size_t(d.focus)].field : std::string());
    d.focus = itemOf(d, a[0]);
    d.notifyChanged();
    return {};
}

Variant fDlgEnd(Interpreter& in, const Args& a) {
    // Only marks the dialog as ended with this result; fDialog removes it from the list and
    // returns the result to the script.
    shownDialog(in).end(whole16(a[0]));
    return {};
}

Variant fDlgListBoxArray(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    DialogControl& control = d.controls[std::size_t(itemOf(d, a[0]))];
    if (control.kind != DialogControlKind::ListBox &&
        control.kind != DialogControlKind::DropListBox &&
        control.kind != DialogControlKind::ComboBox)
        raiseError(vb::errInvalidProcedureCall);
    if (a.has(1)) {
        control.items = listItems(a[1]);
        // A selection past the end of the new list is cleared: with value 4 and three new items it
        // becomes -1, while value 2 stays.
        if (control.value >= int(control.items.size()))
            control.value = -1;
        d.notifyChanged();
    }
    return Variant(int16_t(control.items.size()));
}

Variant fDlgCount(Interpreter& in, const Args&) {
    return Variant(int16_t(shownDialog(in).controls.size()));
}
Variant fDlgName(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    // Converting to a number first makes itemOf treat the argument as an index, so the string "2"
    // means control 2 and not a field named 2.
    return Variant(d.controls[std::size_t(itemOf(d, Variant(vb::CLng(a[0]))))].field);
}
Variant fDlgNumber(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    // The opposite conversion: the argument is taken as a name even when it is a number.
    return Variant(int16_t(itemOf(d, Variant(vb::CStr(a[0])))));
}
Variant fDlgType(Interpreter& in, const Args& a) {
    UserDialog& d = shownDialog(in);
    return Variant(
        std::string(dialogControlKindName(d.controls[std::size_t(itemOf(d, a[0]))].kind)));
}

// The two numbers are the fewest and the most arguments each function takes. The functions test
// a.has() only for the optional ones and index the rest directly, so the limits must match their
// code.
const Builtin builtins[] = {
    {"dialog", 1, 2, fDialog},         {"dlgvalue", 1, 2, fDlgValue},
    {"dlgtext", 1, 2, fDlgText},       {"dlgenable", 1, 2, fDlgEnable},
    {"dlgvisible", 1, 2, fDlgVisible}, {"dlgfocus", 0, 1, fDlgFocus},
    {"dlgend", 1, 1, fDlgEnd},         {"dlglistboxarray", 1, 2, fDlgListBoxArray},
    {"dlgcount", 0, 0, fDlgCount},     {"dlgname", 1, 1, fDlgName},
    {"dlgnumber", 1, 1, fDlgNumber},   {"dlgtype", 1, 1, fDlgType},
};

} // namespace

std::span<const Builtin> dialogBuiltins() {
    return builtins;
}

} // namespace basic
