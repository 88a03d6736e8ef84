// HHDPlot in the type library. The program makes the one instance; scripts
// cannot create another, and no member of Application hands it out.
#include "automation/class_builder.h"
#include "handheld/hhd_plot.h"
#include "vbrt/conversions.h"

namespace handheld {

using automation::Arguments;
using automation::ClassBuilder;
using automation::field;
using vb::Variant;
using vb::VarType;

// Describes the hand-held plot to scripts: a builder collects names with their getters, setters or
// calls, and the finished description goes to the type library at the end. The lambdas hold no
// plot; the object arrives as `o` with each call, so registering touches no instance. Values
// written by a script pass through a vb conversion before they reach the object. Some settings are
// kept in the record that HandHeld() returns and others on the plot itself, so each pair must read
// and write the same place.
void registerHHDPlot(automation::TypeLibrary& library) {
    using T = HHDPlot;
    ClassBuilder<T> b("HHDPlot", "A HHD object provides properties and methods for displaying "
                                 "realtime data from selected data acquisition systems in the "
                                 "form or a hand held display.");
    // Read-only, as no setter is given. The first call is made for its effect alone: the reference
    // returned is read from the HandHeld() record, which must hold the collection by then.
    b.property("RTChans", {}, [](T& o, Arguments&) {
        o.RTChans(); // made on first use
        return Variant(vb::ObjectRef(o.HandHeld().RTChans));
    });
    field(
        b, "PlotMode", [](T& o) { return o.HandHeld().PlotMode; },
        [](T& o, const Variant& v) { o.HandHeld().PlotMode = vb::CStr(v); });
    field(
        b, "ShowMaxMin", [](T& o) { return o.HandHeld().ShowMaxMin; },
        [](T& o, const Variant& v) { o.HandHeld().ShowMaxMin = vb::CBool(v); });
    field(
        b, "TraceVisible", [](T& o) { return o.TraceVisible; },
        [](T& o, const Variant& v) { o.TraceVisible = vb::CBool(v); });
    field(
        b, "WidthInSeconds", [](T& o) { return o.HandHeld().WidthInSeconds; },
        [](T& o, const Variant& v) { o.HandHeld().WidthInSeconds = vb::CDbl(v); });
    field(
        b, "ChansPerTab", [](T& o) { return o.ChansPerTab; },
        [](T& o, const Variant& v) { o.ChansPerTab = vb::CInt(v); });
    field(
        b, "TableRows", [](T& o) { return o.TableRows; },
        [](T& o, const Variant& v) { o.TableRows = vb::CInt(v); });
    field(
        b, "TableCols", [](T& o) { return o.TableCols; },
        [](T& o, const Variant& v) { o.TableCols = vb::CInt(v); });
    field(
        b, "Caption", [](T& o) { return o.Caption; },
        [](T& o, const Variant& v) { o.Caption = vb::CStr(v); });
    // Position and size go through get and set methods instead of plain members, so a script's
    // assignment runs the plot's own code.
    field(
        b, "Left", [](T& o) { return o.Left(); },
        [](T& o, const Variant& v) { o.setLeft(vb::CLng(v)); });
    field(
        b, "Top", [](T& o) { return o.Top(); },
        [](T& o, const Variant& v) { o.setTop(vb::CLng(v)); });
    field(
        b, "Width", [](T& o) { return o.Width(); },
        [](T& o, const Variant& v) { o.setWidth(vb::CLng(v)); });
    field(
        b, "Height", [](T& o) { return o.Height(); },
        [](T& o, const Variant& v) { o.setHeight(vb::CLng(v)); });
    // The nine check options, each the typed face of its index.
    const char* const options[] = {"UseRunDescriptions",    "MaintainAlarmConditions",
                                   "AudibleAlarm",          "PanMode",
                                   "UploadOnTestStop",      "WarnMemBelow5Percent",
                                   "WarnMemBelow10Percent", "WarnMemBelow25Percent",
                                   "WarnMemBelow50Percent"};
    // Option numbers start at 1 and the name table at 0: index 1 is UseRunDescriptions, index 9
    // WarnMemBelow50Percent. Reordering the names would tie them to other options. The lambdas
    // capture index by value because they are called long after the loop variable is gone.
    for (int16_t index = 1; index <= 9; ++index)
        field(
            b, options[index - 1], [index](T& o) { return o.CheckValue(index) != 0; },
            [index](T& o, const Variant& v) { o.SetCheckOption(index, vb::CBool(v)); });
    // Converted as an integer, not as a Boolean like the switches above.
    field(
        b, "Modal", [](T& o) { return o.Modal; },
        [](T& o, const Variant& v) { o.Modal = vb::CInt(v); });
    const automation::Parameter index{"Index", VarType::Integer};
    // The arguments arrive in the order declared here, a[0] the index and a[1] the flag. This
    // writes the same options as the nine named properties, so either way of setting one shows in
    // the other.
    b.method("SetCheckOption", {index, {"flag", VarType::Boolean}}, [](T& o, Arguments& a) {
        return Variant(o.SetCheckOption(vb::CInt(a[0]), vb::CBool(a[1])));
    });
    b.method("CheckValue", {index},
             [](T& o, Arguments& a) { return Variant(o.CheckValue(vb::CInt(a[0]))); });
    b.method("CheckStr", {index},
             [](T& o, Arguments& a) { return Variant(o.CheckStr(vb::CInt(a[0]))); });
    // The call yields nothing, but a handler must return a Variant, so it gives an empty one, as
    // do Show, Hide, ShowNewData and Reset.
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return Variant();
    });
    b.method("Show", {}, [](T& o, Arguments&) {
        o.Show();
        return Variant();
    });
    b.method("Hide", {}, [](T& o, Arguments&) {
        o.Hide();
        return Variant();
    });
    b.method("ShowNewData", {{"nodenum", VarType::Integer}}, [](T& o, Arguments& a) {
        o.ShowNewData(vb::CInt(a[0]));
        return Variant();
    });
    b.method("Reset", {}, [](T& o, Arguments&) {
        o.Reset();
        return Variant();
    });
    // Comes last, when the builder holds all the members.
    b.registerIn(library);
}

} // namespace handheld
