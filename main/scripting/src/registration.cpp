// UserIcon and UserIconsCollection in the type library. Scripts reach no
// instance through Application; the classes are listed with the program's
// others and answer their members when an object is handed to a script.
#include "automation/class_builder.h"
#include "scripting/scripting_services.h"
#include "scripting/user_forms.h"
#include "scripting/user_icons.h"

namespace scripting {

using automation::Arguments;
using automation::ClassBuilder;
using automation::field;
using automation::objectOrNothing;
using vb::Variant;
using vb::VarType;

namespace {

// The result of script methods and setters that have nothing to give back. At namespace scope it
// can be named inside the lambdas without being captured.
const Variant none;

// Each field call pairs a getter with a setter, and the setter converts the script's Variant to
// the type the icon stores: CStr for text, CLng for numbers, CBool for Visible. A script may
// therefore assign any value that the conversion accepts, for example the text "12" to Left.
void registerIcon(automation::TypeLibrary& library) {
    using T = UserIcon;
    ClassBuilder<T> b("UserIcon", "A shortcut tile that plays one document.");
    field(
        b, "Fullpath", [](T& o) { return o.Fullpath(); },
        [](T& o, const Variant& v) { o.setFullpath(vb::CStr(v)); });
    b.fileName();
    field(
        b, "Description", [](T& o) { return o.Description(); },
        [](T& o, const Variant& v) { o.setDescription(vb::CStr(v)); });
    field(
        b, "Arguments", [](T& o) { return o.Arguments(); },
        [](T& o, const Variant& v) { o.setArguments(vb::CStr(v)); });
    field(
        b, "HotKey", [](T& o) { return o.HotKey(); },
        [](T& o, const Variant& v) { o.setHotKey(vb::CLng(v)); });
    field(
        b, "BackColor", [](T& o) { return o.BackColor(); },
        [](T& o, const Variant& v) { o.setBackColor(vb::CLng(v)); });
    field(
        b, "ForeColor", [](T& o) { return o.ForeColor(); },
        [](T& o, const Variant& v) { o.setForeColor(vb::CLng(v)); });
    field(
        b, "ChannelMode", [](T& o) { return o.ChannelMode(); },
        [](T& o, const Variant& v) { o.setChannelMode(vb::CStr(v)); });
    field(
        b, "Left", [](T& o) { return o.Left(); },
        [](T& o, const Variant& v) { o.setLeft(vb::CLng(v)); });
    field(
        b, "Top", [](T& o) { return o.Top(); },
        [](T& o, const Variant& v) { o.setTop(vb::CLng(v)); });
    field(
        b, "Handle", [](T& o) { return o.Handle(); },
        [](T& o, const Variant& v) { o.setHandle(vb::CLng(v)); });
    field(
        b, "Visible", [](T& o) { return o.Visible(); },
        [](T& o, const Variant& v) { o.setVisible(vb::CBool(v)); });
    // These three are registered with a getter alone and read the icon's data members directly, so
    // a script can look at them but has no setter to change them.
    b.property("key", {}, [](T& o, Arguments&) { return Variant(o.key); });
    b.property("Caption", {}, [](T& o, Arguments&) { return Variant(o.Caption); });
    b.property("ScriptType", {}, [](T& o, Arguments&) { return Variant(o.ScriptType); });
    // Wraps a member function without arguments or result as a script method. The member pointer
    // is captured by value, because the registered lambda is called long after this function has
    // returned; b is captured by reference because action itself is used only here.
    auto action = [&b](const char* name, void (T::*step)()) {
        b.method(name, {}, [step](T& o, Arguments&) {
            (o.*step)();
            return none;
        });
    };
    action("Show", &T::Show);
    action("Hide", &T::Hide);
    action("Run", &T::Run);
    action("Delete", &T::Delete);
    action("Reset", &T::Reset);
    // Position is optional, so has(0) is asked before the argument is read; ZOrder without an
    // argument means position 0.
    b.method("ZOrder", {{"Position", VarType::Integer, true}}, [](T& o, Arguments& a) {
        o.ZOrder(a.has(0) ? a.asInteger(0) : int16_t(0));
        return none;
    });
    b.registerIn(library);
}

// Members that give back an icon pass it through objectOrNothing, so that a script receives an
// object value it can compare with Nothing.
void registerCollection(automation::TypeLibrary& library) {
    using T = UserIconsCollection;
    ClassBuilder<T> b("UserIconsCollection", "The user shortcuts under their keys.");
    b.method("Add", {}, [](T& o, Arguments&) { return objectOrNothing(o.Add()); });
    // Handle is required and Key is optional. An omitted key is passed on as the missing Variant,
    // which Load can tell from a key that was given but is empty.
    b.method("Load", {{"Handle", VarType::Long}, {"Key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(
                     o.Load(a.asLong(0), a.has(1) ? a[1] : vb::Variant::missing()));
             });
    b.method("Remove", {{"IndexKey", VarType::Variant}}, [](T& o, Arguments& a) {
        o.Remove(a[0]);
        return none;
    });
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return none;
    });
    b.property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); });
    b.method("Item", {{"IndexKey", VarType::Variant}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Item(a[0])); });
    b.method("Run", {{"HotKey", VarType::Long}}, [](T& o, Arguments& a) {
        o.Run(a.asLong(0));
        return none;
    });
    b.method("IndexFromHotKey", {{"HotKey", VarType::Long}},
             [](T& o, Arguments& a) { return Variant(o.IndexFromHotKey(a.asLong(0))); });
    b.method("HotKeyUsed", {{"HotKey", VarType::Long}},
             [](T& o, Arguments& a) { return Variant(o.HotKeyUsed(a.asLong(0))); });
    b.method("SavePositions", {}, [](T& o, Arguments&) {
        o.SavePositions();
        return none;
    });
    // Item is what a script calls when it writes an index straight after the collection, so
    // collection(1) and collection.Item(1) are the same call.
    b.defaultMember("Item");
    b.enumerateMembers();
    b.registerIn(library);
}

} // namespace

// The single entry for this namespace's classes: the icon classes are added here, the form classes
// by registerUserFormClasses.
void registerScriptingClasses(automation::TypeLibrary& library) {
    registerIcon(library);
    registerCollection(library);
    registerUserFormClasses(library);
}

} // namespace scripting
