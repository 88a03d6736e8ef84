// UserForm, UFControl, their collections, Events_Button and their enums in
// the type library. Scripts reach the forms as Application.UserForms.
#include "automation/class_builder.h"
#include "scripting/user_forms.h"
#include "vbrt/conversions.h"

namespace scripting {

using automation::Arguments;
using automation::ClassBuilder;
using automation::objectOrNothing;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

namespace {

// Returned by the methods and setters that have no result for the script.
const Variant none;

// The four leading parameters of every placed control. They take positions 0 to 3, so what an
// adder appends starts at position 4.
const std::vector<Parameter> place{{"x", VarType::Integer},
                                   {"y", VarType::Integer},
                                   {"Width", VarType::Integer},
                                   {"Height", VarType::Integer}};

// Works on a copy, so the shared list stays at four. Appending Caption and name puts them at
// positions 4 and 5, where the lambdas read them.
std::vector<Parameter> placeAnd(std::vector<Parameter> more) {
    std::vector<Parameter> all = place;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Publishes the constants under the names scripts use, with values taken from the C++ enumerators,
// so the two cannot drift apart.
void registerEnums(automation::TypeLibrary& library) {
    library.add(automation::EnumInfo{"tzControlTypes",
                                     {{"ctlPushButton", ctlPushButton},
                                      {"ctlLEDButton", ctlLEDButton},
                                      {"ctlCheckBox", ctlCheckBox},
                                      {"ctltextbox", ctltextbox},
                                      {"ctlLabel", ctlLabel},
                                      {"ctlOptionButton", ctlOptionButton},
                                      {"ctlcombobox", ctlcombobox},
                                      {"ctlFrame", ctlFrame},
                                      {"ctllistbox", ctllistbox},
                                      {"ctlTimer", ctlTimer},
                                      {"ctlmultbox", ctlmultbox},
                                      {"ctldroplistbox", ctldroplistbox}}});
    library.add(automation::EnumInfo{
        "tzUserFormTypes",
        {{"ufMDIChild", ufMDIChild}, {"ufModeless", ufModeless}, {"ufDesign", ufDesign}}});
}

// The adders are named after the statements of a Basic dialog, because the code that
// GenerateUserFormCode writes calls them as such: a PushButton statement turns into .PushButton on
// the form. Renaming one here would break scripts generated that way. Most of them end in
// AddUserControl and differ in the control type and in where caption and name stand.
void registerForm(automation::TypeLibrary& library) {
    using T = UserForm;
    ClassBuilder<T> b("UserForm", "A dialog window a script builds, whose controls call its subs.");
    b.method("UserDialog",
             {{"Width", VarType::Integer},
              {"Height", VarType::Integer},
              {"Caption", VarType::String, true},
              {"AppRoutine", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 // Caption may be left out, so has(2) is asked first; the form is then titled
                 // "UserForm".
                 o.UserDialog(a.asInteger(0), a.asInteger(1),
                              a.has(2) ? a.asString(2) : std::string("UserForm"));
                 return none;
             });
    // The adders with a caption and a name.
    for (auto [name, type] :
         {std::pair{"ledButton", ctlLEDButton}, std::pair{"GroupBox", ctlFrame},
          std::pair{"PushButton", ctlPushButton}, std::pair{"CheckBox", ctlCheckBox},
          std::pair{"Text", ctlLabel}, std::pair{"OptionButton", ctlOptionButton}}) {
        // A plain copy for the lambda to capture, since structured bindings cannot be captured
        // portably before C++20. The copy also outlives the loop.
        const ControlType kind = type;
        b.method(name, placeAnd({{"Caption"}, {"name"}}), [kind](T& o, Arguments& a) {
            o.AddUserControl(kind, a.asInteger(0), a.asInteger(1), a.asInteger(2), a.asInteger(3),
                             a.asString(4), a.asString(5));
            return none;
        });
    }
    // The caption is fixed and the name optional, "OKButton" by default. MarkDefaultButton takes
    // no argument to say which control is meant, so it has to follow the AddUserControl call that
    // makes the button.
    b.method("OKButton", placeAnd({{"name", VarType::String, true}}), [](T& o, Arguments& a) {
        o.AddUserControl(ctlPushButton, a.asInteger(0), a.asInteger(1), a.asInteger(2),
                         a.asInteger(3), "OK", a.has(4) ? a.asString(4) : "OKButton");
        o.MarkDefaultButton();
        return none;
    });
    // As with OKButton, but the button is marked as the cancel button, again right after it was
    // added.
    b.method("CancelButton", placeAnd({{"name", VarType::String, true}}), [](T& o, Arguments& a) {
        o.AddUserControl(ctlPushButton, a.asInteger(0), a.asInteger(1), a.asInteger(2),
                         a.asInteger(3), "Cancel", a.has(4) ? a.asString(4) : "CancelButton");
        o.MarkCancelButton();
        return none;
    });
    b.method("TextBox", placeAnd({{"name"}, {"opt", VarType::Variant, true}}),
             [](T& o, Arguments& a) {
                 // The value 1 as opt asks for the multi-line type, and anything else or nothing
                 // for the plain text box. CInt accepts text too, so "1" works like 1.
                 const bool multi = a.has(5) && vb::CInt(a[5]) == 1;
                 o.AddUserControl(multi ? ctlmultbox : ctltextbox, a.asInteger(0), a.asInteger(1),
                                  a.asInteger(2), a.asInteger(3), "", a.asString(4));
                 return none;
             });
    // The list array is not used: scripts fill lists with AddItem.
    for (auto [name, type] :
         {std::pair{"DropListBox", ctldroplistbox}, std::pair{"ComboBox", ctlcombobox},
          std::pair{"ListBox", ctllistbox}}) {
        const ControlType kind = type;
        // The array keeps its place at position 4 so that the name is found at 5, as in the dialog
        // statements.
        b.method(name, placeAnd({{"listarray", VarType::Variant}, {"name"}}),
                 [kind](T& o, Arguments& a) {
                     o.AddUserControl(kind, a.asInteger(0), a.asInteger(1), a.asInteger(2),
                                      a.asInteger(3), "", a.asString(5));
                     return none;
                 });
    }
    // A timer has no place on the form, so all four measures are 0, and the name is its only
    // argument, at position 0.
    b.method("Timer", {{"name"}}, [](T& o, Arguments& a) {
        o.AddUserControl(ctlTimer, 0, 0, 0, 0, "", a.asString(0));
        return none;
    });
    // Accepts the call and does nothing, so that a script line .OptionGroup "Name", as the code
    // generator writes it, runs without an error.
    b.method("OptionGroup", {{"name"}}, [](T&, Arguments&) { return none; });
    // An omitted style is passed on as the missing Variant, not as a number, and so leaves the
    // choice to Show.
    b.method("Show", {{"Style", VarType::Variant, true}}, [](T& o, Arguments& a) {
        o.Show(a.has(0) ? a[0] : Variant::missing());
        return none;
    });
    b.property("Controls", {}, [](T& o, Arguments&) { return objectOrNothing(o.Controls()); });
    // A setter receives the value on the right of the assignment through assigned(), apart from
    // any index arguments.
    b.property(
        "Width", {}, [](T& o, Arguments&) { return Variant(o.Width()); },
        [](T& o, Arguments& a) {
            o.setWidth(vb::CLng(a.assigned()));
            return none;
        });
    b.property(
        "Height", {}, [](T& o, Arguments&) { return Variant(o.Height()); },
        [](T& o, Arguments& a) {
            o.setHeight(vb::CLng(a.assigned()));
            return none;
        });
    b.property(
        "Caption", {}, [](T& o, Arguments&) { return Variant(o.Caption()); },
        [](T& o, Arguments& a) {
            o.setCaption(vb::CStr(a.assigned()));
            return none;
        });
    // Registers a member function that has neither arguments nor result. step is captured by value
    // because the lambda is kept beyond this function.
    auto action = [&b](const char* name, void (T::*step)()) {
        b.method(name, {}, [step](T& o, Arguments&) {
            (o.*step)();
            return none;
        });
    };
    action("CloseForm", &T::CloseForm);
    action("Hide", &T::Hide);
    action("ClearPopupMenu", &T::ClearPopupMenu);
    // Registered as a method without a setter, so a script can ask for it but changes it through
    // Show and Hide.
    b.method("Visible", {}, [](T& o, Arguments&) { return Variant(o.Visible()); });
    // An omitted checked arrives as an empty Variant, unlike the missing one that Show receives.
    b.method("AddPopup", {{"key"}, {"Description"}, {"checked", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 o.AddPopup(a.asString(0), a.asString(1), a.has(2) ? a[2] : Variant());
                 return none;
             });
    b.method("PopupSelection", {}, [](T& o, Arguments&) { return Variant(o.PopupSelection()); });
    b.registerIn(library);
}

// Most members are not stored in the control object but looked up by name through liveValue and
// setLive. One table describes them and one loop registers them, so a further forwarded member
// needs just a row.
void registerControl(automation::TypeLibrary& library) {
    using T = UFControl;
    ClassBuilder<T> b("UFControl",
                      "A control of a user form; its members reach the shown control.");
    // Forwarded members: name, what a get converts to, the default when the
    // control has no such member.
    struct Forward {
        const char* name;
        VarType type;
        Variant fallback;
    };
    // Each fallback already has the type its row names, so a script gets the same kind of value
    // whether or not the control has the member. A list without a selection and a control without
    // ListIndex both answer -1.
    const Forward forwards[] = {
        {"Visible", VarType::Boolean, Variant(false)},
        {"FONTSIZE", VarType::Integer, Variant(int16_t(8))},
        {"ListIndex", VarType::Integer, Variant(int16_t(-1))},
        {"Appearance", VarType::Integer, Variant(int16_t(0))},
        {"BorderStyle", VarType::Integer, Variant(int16_t(0))},
        {"Alignment", VarType::Integer, Variant(int16_t(0))},
        {"Active", VarType::Boolean, Variant(false)},
        {"Caption", VarType::String, Variant(std::string())},
        {"Text", VarType::String, Variant(std::string())},
        {"value", VarType::Variant, Variant(int16_t(0))},
        {"Interval", VarType::Integer, Variant(int16_t(0))},
        {"BackColor", VarType::Long, Variant(int32_t(0xFFFFFF))},
        {"ForeColor", VarType::Long, Variant(int32_t(0))},
    };
    // Used for both directions. Types without a case of their own, here the Variant of "value",
    // pass unchanged, so such a control may hold a number or a text.
    auto convert = [](VarType type, const Variant& v) -> Variant {
        switch (type) {
        case VarType::Boolean:
            return Variant(vb::CBool(v));
        case VarType::Integer:
            return Variant(vb::CInt(v));
        case VarType::Long:
            return Variant(vb::CLng(v));
        case VarType::String:
            return Variant(vb::CStr(v));
        default:
            return v;
        }
    };
    for (const Forward& f : forwards) {
        // Copied out of the row because the table is local to this function, while the lambdas are
        // called later.
        const std::string member = f.name;
        const VarType type = f.type;
        const Variant fallback = f.fallback;
        b.property(
            member, {},
            [member, type, fallback, convert](T& o, Arguments&) {
                // Both the lookup and the conversion are inside the try, so a failure in either
                // answers with the fallback: FONTSIZE then reads as 8, and the script goes on.
                try {
                    return convert(type, o.liveValue(member, fallback));
                } catch (...) {
                    return fallback;
                }
            },
            [member, type, convert](T& o, Arguments& a) {
                try {
                    // convert runs before setLive, so a value that cannot be converted never
                    // reaches the control.
                    o.setLive(member, convert(type, a.assigned()));
                } catch (...) {
                    // A value the member cannot take changes nothing.
                }
                return none;
            });
    }
    // Registered apart from the table since it has its own methods on the object. There is no try
    // here, so a value that CBool rejects raises an error in the script instead of being ignored.
    b.property(
        "Enabled", {}, [](T& o, Arguments&) { return Variant(o.Enabled()); },
        [](T& o, Arguments& a) {
            o.setEnabled(vb::CBool(a.assigned()));
            return none;
        });
    // These four are fields of the object itself, reached through member pointers. Reading and
    // assigning use the stored number and do not go through liveValue or setLive.
    for (auto [name, field] : {std::pair{"Left", &T::Left}, std::pair{"Top", &T::Top},
                               std::pair{"Width", &T::Width}, std::pair{"Height", &T::Height}}) {
        // An ordinary variable for the lambdas to capture in place of the structured binding.
        int16_t T::*stored = field;
        b.property(
            name, {}, [stored](T& o, Arguments&) { return Variant(o.*stored); },
            [stored](T& o, Arguments& a) {
                o.*stored = vb::CInt(a.assigned());
                return none;
            });
    }
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return none;
    });
    b.method("AddItem", {{"Text"}}, [](T& o, Arguments& a) {
        o.AddItem(a.asString(0));
        return none;
    });
    b.registerIn(library);
}

// What both collections share: Count, Item (the default member, by index
// or key), Remove, Clear and For Each.
template <class T>
void registerIndexedCollection(ClassBuilder<T>& b, automation::TypeLibrary& library) {
    // Works for any T with Count, Item, Remove and Clear. It finishes by putting the class into
    // the library, so a caller adds its own members to the builder before calling it.
    b.property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); });
    // The key goes on as a Variant, so that Item itself can tell a number from a name.
    // objectOrNothing makes a null result Nothing for the script.
    b.method("Item", {{"IndexKey", VarType::Variant}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Item(a[0])); });
    b.method("Remove", {{"IndexKey", VarType::Variant}}, [](T& o, Arguments& a) {
        o.Remove(a[0]);
        return none;
    });
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return none;
    });
    // Lets scripts write Controls("Name") for Controls.Item("Name").
    b.defaultMember("Item");
    b.enumerateMembers();
    b.registerIn(library);
}

void registerControls(automation::TypeLibrary& library) {
    using T = UFControlsCollection;
    ClassBuilder<T> b("UFControlsCollection", "The controls of a user form under their names.");
    // Gives no object back, unlike Add of the forms; a script reaches a control through CurControl
    // or Item.
    b.method("Add", {{"name"}}, [](T& o, Arguments& a) {
        o.Add(a.asString(0));
        return none;
    });
    b.property("CurControl", {}, [](T& o, Arguments&) { return objectOrNothing(o.CurControl()); });
    registerIndexedCollection(b, library);
}

void registerForms(automation::TypeLibrary& library) {
    using T = UserFormsCollection;
    ClassBuilder<T> b("UserFormsCollection", "The user forms of the running scripts.");
    // Without an argument the form is of type ufMDIChild. Generated code relies on both this
    // default and the returned object, since it writes "Set uf = UserForms.Add".
    b.method("Add", {{"UFType", VarType::Variant, true}}, [](T& o, Arguments& a) {
        return objectOrNothing(o.Add(a.has(0) ? vb::CLng(a[0]) : int32_t(ufMDIChild)));
    });
    b.property("CurForm", {}, [](T& o, Arguments&) { return objectOrNothing(o.CurForm()); });
    registerIndexedCollection(b, library);
}

// Each event is listed twice, as a method that does nothing and as an event. The OnChange
// parameter is written out in both places, so a change to one has to be made in the other.
void registerEventSource(automation::TypeLibrary& library) {
    using T = Events_Button;
    ClassBuilder<T> b("Events_Button", "The events a user form's control raises to script subs.");
    for (const char* name : {"Click", "DblClick", "Timer"})
        b.method(name, {}, [](T&, Arguments&) { return none; });
    b.method("OnChange", {{"state", VarType::Boolean, false, true}},
             [](T&, Arguments&) { return none; });
    b.event("Click", {})
        .event("DblClick", {})
        .event("OnChange", {{"state", VarType::Boolean, false, true}})
        .event("Timer", {});
    b.registerIn(library);
}

} // namespace

// The enums are added before the classes that work with their values. registerScriptingClasses
// calls this once it has added the icon classes.
void registerUserFormClasses(automation::TypeLibrary& library) {
    registerEnums(library);
    registerForm(library);
    registerControl(library);
    registerControls(library);
    registerForms(library);
    registerEventSource(library);
}

} // namespace scripting
