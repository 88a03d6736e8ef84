// Analysis and AnalysisCollection as classes of the type library.
#include "analysis/analysis_collection.h"
#include "automation/class_builder.h"
#include "objects/number_rules.h"

namespace analysis {

using automation::Arguments;
using automation::ClassBuilder;
using automation::field;
using automation::objectOrNothing;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

namespace {

const Variant none;

// Describes Analysis to scripts. Fields are read and written directly, with assigned values
// converted by the vb functions, while properties and methods go through the C++ members or
// straight to the wrapped Kelo object.
void registerAnalysis(automation::TypeLibrary& library) {
    using T = Analysis;
    using objects::keloObject;
    ClassBuilder<T> b("Analysis", "An analysis of one type over its Kelo object.");
    b.creatable();
    // Assigning this replaces only the number; the wrapper from KeloObject keeps its own handle.
    // SetHandle is the call that sets both.
    field(
        b, "eHandle", [](T& o) { return o.eHandle; },
        [](T& o, const Variant& v) { o.eHandle = vb::CLng(v); });
    field(
        b, "Closed", [](T& o) { return o.Closed; },
        [](T& o, const Variant& v) { o.Closed = vb::CBool(v); });
    field(
        b, "Modal", [](T& o) { return o.Modal; },
        [](T& o, const Variant& v) { o.Modal = vb::CBool(v); });
    // ShowDialog puts this name in the window title. A save without a name uses the wrapper's
    // FileName instead, so assigning this field does not redirect it.
    field(
        b, "filename", [](T& o) { return o.filename; },
        [](T& o, const Variant& v) { o.filename = vb::CStr(v); });
    b.fileName();
    // More than a label: Run compares it with "WriteFile" and "AsciiOutput" to choose how results
    // are written, and PlotResults looks up the dialog by it.
    field(
        b, "ObjectName", [](T& o) { return o.ObjectName; },
        [](T& o, const Variant& v) { o.ObjectName = vb::CStr(v); });
    b.property("AutomaticPlots", {}, [](T& o, Arguments&) { return Variant(o.AutomaticPlots()); });
    b.property("Handle", {}, [](T& o, Arguments&) { return Variant(o.Handle()); });
    b.method("PlotResults", {{"filename", VarType::String}}, [](T& o, Arguments& a) {
        o.PlotResults(a.asString(0));
        return none;
    });
    // Marks the filename argument of the method registered just before it, so it has to stay
    // directly behind that method.
    b.fileName("filename");
    b.property("AnalysisType", {}, [](T& o, Arguments&) { return Variant(o.AnalysisType()); });
    b.property(
        "Channels", {}, [](T& o, Arguments&) { return objectOrNothing(o.Channels()); }, {},
        [](T& o, Arguments& a) {
            // Assigning something that is not an object, or an object of another class, passes
            // null, because the cast yields null on a mismatch.
            o.setChannels(
                a.assigned().isObject()
                    ? std::dynamic_pointer_cast<objects::ChannelsCollection>(a.assigned().object())
                    : nullptr);
            return none;
        });
    b.property("HistDimensions", {},
               [](T& o, Arguments&) { return objectOrNothing(o.HistDimensions()); });
    // Reading raises error 91 while there is no dialog, but writing then does nothing. A value
    // that CBool cannot convert is dropped as well.
    b.property(
        "Visible", {}, [](T& o, Arguments&) { return Variant(o.Visible()); },
        [](T& o, Arguments& a) {
            try {
                o.setVisible(vb::CBool(a.assigned()));
            } catch (const vb::Error&) {
                // Writing Visible never fails.
            }
            return none;
        });
    // Unlike Visible, both reading and writing raise error 91 when there is no dialog.
    b.property(
        "Caption", {}, [](T& o, Arguments&) { return Variant(o.Caption()); },
        [](T& o, Arguments& a) {
            o.setCaption(vb::CStr(a.assigned()));
            return none;
        });
    b.property(
        "Output", {}, [](T& o, Arguments&) { return Variant(o.Output()); },
        [](T& o, Arguments& a) {
            o.setOutput(vb::CStr(a.assigned()));
            return none;
        });
    b.fileName();
    b.method("Delete", {}, [](T& o, Arguments&) {
        o.Delete();
        return none;
    });
    b.method("Create", {{"AnalysisType", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.Create(a.asString(0))); });
    b.method("Load", {{"fname", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.Load(a.asString(0))); });
    b.fileName("fname");
    // Returns false without an object. It does not look at the refused values that hold back Run.
    b.method("CallSub", {{"subroutine", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.CallSub(a.asString(0))); });
    // The name passed here begins the message shown when a refused value blocks the start, as in
    // "Analysis.Run did not start: ...".
    b.method("Run", {}, [](T& o, Arguments&) { return Variant(o.RunFromScript("Analysis.Run")); });
    b.method("ResultString", {}, [](T& o, Arguments&) { return Variant(o.ResultString()); });
    // The result is dropped, so a script learns of a failed save from a message box and not from a
    // return value. An empty name saves to the workspace defaults if the analysis was opened from
    // them, otherwise to the file name its object holds.
    b.method("Save", {{"filename", VarType::String}}, [](T& o, Arguments& a) {
        o.SaveTelling(a.asString(0));
        return none;
    });
    b.fileName("filename");
    b.method("Clear", {{"prop", VarType::String}}, [](T& o, Arguments& a) {
        o.KeloObject().Clear(a.asString(0));
        return none;
    });
    const Parameter prop{"prop", VarType::String};
    const Parameter index{"Index", VarType::Long, true};
    // An omitted index becomes -1, which addresses the property without picking an element.
    // Passing -1 explicitly has the same effect.
    auto indexOr = [](Arguments& a, std::size_t i) { return a.has(i) ? a.asLong(i) : -1; };
    b.property("size", {prop, index}, [indexOr](T& o, Arguments& a) {
        return Variant(o.KeloObject().size(a.asString(0), indexOr(a, 1)));
    });
    b.property("StrValue", {prop, index}, [indexOr](T& o, Arguments& a) {
        return o.KeloObject().StrValue(a.asString(0), indexOr(a, 1));
    });
    b.property(
        "value", {{"propertyname", VarType::String}, index},
        [indexOr](T& o, Arguments& a) {
            return o.KeloObject().value(a.asString(0), indexOr(a, 1));
        },
        [indexOr](T& o, Arguments& a) {
            const int32_t element = indexOr(a, 1);
            // The name includes the element, so "Limits" with index 2 gives "Limits(2)" and with
            // no index stays "Limits". Refusals are stored under it: a later accepted write to the
            // same element clears its refusal, while one to another element leaves it and Run
            // stays blocked. Create and Load clear them all.
            const std::string name =
                a.asString(0) + (element == -1 ? "" : "(" + std::to_string(element) + ")");
            // A value the object does not take stops the next run.
            o.noteScriptValue(name, objects::SetFromScript(o.KeloObject(), a.asString(0), element,
                                                           a.assigned(), name));
            return none;
        });
    using TextOf = std::string (keloObject::*)(const std::string&);
    // These getters share one signature, so a table of member pointers lets a single loop register
    // them.
    const std::pair<const char*, TextOf> texts[] = {{"etype", &keloObject::etype},
                                                    {"Order", &keloObject::Order},
                                                    {"label", &keloObject::label},
                                                    {"DisplayType", &keloObject::DisplayType},
                                                    {"Description", &keloObject::Description}};
    // The init capture copies the member pointer into each lambda, which must not refer to this
    // local table once the function has returned.
    for (const auto& [name, f] : texts)
        b.property(name, {prop}, [f = f](T& o, Arguments& a) {
            return Variant((o.KeloObject().*f)(a.asString(0)));
        });
    b.property("DisplayChoices", {prop}, [](T& o, Arguments& a) {
        return Variant(o.KeloObject().DisplayChoices(a.asString(0)));
    });
    // The index is required here, so there is no fallback to -1 as in size or value.
    b.property("DisplayChoice", {prop, {"Index", VarType::Long}}, [](T& o, Arguments& a) {
        return Variant(o.KeloObject().DisplayChoice(a.asString(0), a.asLong(1)));
    });
    b.property("Limits", {prop},
               [](T& o, Arguments& a) { return Variant(o.KeloObject().Limits(a.asString(0))); });
    b.property("Limit", {prop, {"Index", VarType::Long}}, [](T& o, Arguments& a) {
        return Variant(o.KeloObject().Limit(a.asString(0), a.asLong(1)));
    });
    // Tests the eHandle field, whereas AnalysisType tests the wrapper's own handle, so the two can
    // differ after a script assigns eHandle.
    b.property("ObjectType", {}, [](T& o, Arguments&) {
        return Variant(o.eHandle ? o.KeloObject().ObjectType() : std::string());
    });
    b.registerIn(library);
}

// The calls that open dialogs are not registered here, so a script's Add yields an analysis
// without a dialog and leaves the current one as it was.
void registerCollection(automation::TypeLibrary& library) {
    using T = AnalysisCollection;
    ClassBuilder<T> b("AnalysisCollection", "The analyses with dialogs.");
    b.creatable();
    // An omitted key is passed on as missing, which makes keyFor generate one. A type that cannot
    // be created gives Nothing, while a key already taken raises the duplicate key error.
    b.method("Add", {{"AnalysisType", VarType::String}, {"key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(o.Add(a.asString(0), a.has(1) ? a[1] : Variant::missing()));
             });
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return none;
    });
    b.property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); });
    b.method("Item", {{"IndexKey", VarType::Variant}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Item(a[0])); });
    // Despite the argument's name, a key works as well as a position, since the Variant goes
    // unchanged to positionOf. Positions count from 1.
    b.method("Remove", {{"Index", VarType::Variant}}, [](T& o, Arguments& a) {
        o.Remove(a[0]);
        return none;
    });
    // Lets a script write collection(1) for collection.Item(1).
    b.defaultMember("Item");
    b.enumerateMembers();
    b.registerIn(library);
}

} // namespace

void registerAnalysisObjectClasses(automation::TypeLibrary& library) {
    registerAnalysis(library);
    registerCollection(library);
}

} // namespace analysis
