// Table and TablesCollection as classes of the type library. A table passes
// the keloObject members through to its own Kelo object.
#include "grid_window_registration.h"
#include "plots/tables.h"

namespace plots {

namespace {

using automation::Arguments;
using automation::ClassBuilder;
using automation::field;
using automation::objectOrNothing;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

// Stands in as the result of assignments and of methods that return nothing.
const Variant none;

// The members go through obj(), which makes an empty keloObject on first use, so they can be
// called on a table that was neither created nor loaded. Create and Load call the table's own
// methods instead, because those also check for a nonzero handle.
void addKeloObjectMembers(ClassBuilder<Table>& b) {
    using T = Table;
    using objects::keloObject;
    const Parameter prop{"prop", VarType::String};
    const Parameter index{"Index", VarType::Long, true};
    // An index that is left out becomes -1: value("A") asks with -1 and value("A", 2) with 2. The
    // tables code passes the same -1 when it reads a property as a whole.
    auto indexOr = [](Arguments& a, std::size_t i) { return a.has(i) ? a.asLong(i) : -1; };
    b.property(
        "Handle", {}, [](T& o, Arguments&) { return Variant(int32_t(o.obj().Handle())); },
        [](T& o, Arguments& a) {
            o.obj().setHandle(KeloHandle(vb::CLng(a.assigned())));
            return none;
        });
    b.method("Delete", {}, [](T& o, Arguments&) {
        o.obj().Delete();
        return none;
    });
    // The text is the channel type, not the class of the Kelo object. Table::Create remembers it,
    // and the class it creates is fixed.
    b.method("Create", {{"s", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.Create(a.asString(0))); });
    b.method("CallSub", {{"s", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.obj().CallSub(a.asString(0))); });
    b.method("Load", {{"s", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.Load(a.asString(0))); });
    b.fileName("s");
    b.method("Save", {{"s", VarType::String}}, [](T& o, Arguments& a) {
        o.obj().Save(a.asString(0));
        return none;
    });
    b.fileName("s");
    b.method("Clear", {prop}, [](T& o, Arguments& a) {
        o.obj().Clear(a.asString(0));
        return none;
    });
    b.property("size", {prop, index}, [indexOr](T& o, Arguments& a) {
        return Variant(o.obj().size(a.asString(0), indexOr(a, 1)));
    });
    b.property("StrValue", {prop, index}, [indexOr](T& o, Arguments& a) {
        return o.obj().StrValue(a.asString(0), indexOr(a, 1));
    });
    b.property(
        "value", {prop, index},
        [indexOr](T& o, Arguments& a) { return o.obj().value(a.asString(0), indexOr(a, 1)); },
        [indexOr](T& o, Arguments& a) {
            // The new value comes from assigned(), so arguments 0 and 1 are still the property
            // name and the index.
            o.obj().setValue(a.asString(0), indexOr(a, 1), a.assigned());
            return none;
        });
    using TextOf = std::string (keloObject::*)(const std::string&);
    // These properties share one signature, so a row here is enough to add another, provided its
    // method takes just the property name and returns a std::string.
    const std::pair<const char*, TextOf> texts[] = {{"etype", &keloObject::etype},
                                                    {"Order", &keloObject::Order},
                                                    {"label", &keloObject::label},
                                                    {"DisplayType", &keloObject::DisplayType},
                                                    {"Description", &keloObject::Description}};
    // The init capture copies the member pointer into the lambda. A reference would point into the
    // local array, which is gone when a script calls the property.
    for (const auto& [name, f] : texts)
        b.property(name, {prop},
                   [f = f](T& o, Arguments& a) { return Variant((o.obj().*f)(a.asString(0))); });
    b.property("DisplayChoices", {prop},
               [](T& o, Arguments& a) { return Variant(o.obj().DisplayChoices(a.asString(0))); });
    // The index is required here and in Limit, so it is read directly, without the -1 for a
    // missing one.
    b.property("DisplayChoice", {prop, {"Index", VarType::Long}}, [](T& o, Arguments& a) {
        return Variant(o.obj().DisplayChoice(a.asString(0), a.asLong(1)));
    });
    b.property("Limits", {prop},
               [](T& o, Arguments& a) { return Variant(o.obj().Limits(a.asString(0))); });
    b.property("Limit", {prop, {"Index", VarType::Long}}, [](T& o, Arguments& a) {
        return Variant(o.obj().Limit(a.asString(0), a.asLong(1)));
    });
    b.property("ObjectType", {}, [](T& o, Arguments&) { return Variant(o.obj().ObjectType()); });
}

// The field members are plain data: assigning one stores the converted value and does nothing
// else, so an open window is not redrawn by it.
void registerTable(automation::TypeLibrary& library) {
    using T = Table;
    ClassBuilder<T> b("Table", "A table window of channel data.");
    b.creatable();
    field(
        b, "Closed", [](T& o) { return o.Closed; },
        [](T& o, const Variant& v) { o.Closed = vb::CBool(v); });
    field(
        b, "key", [](T& o) { return o.key; }, [](T& o, const Variant& v) { o.key = vb::CStr(v); });
    field(
        b, "ScrollBars", [](T& o) { return o.ScrollBars; },
        [](T& o, const Variant& v) { o.ScrollBars = vb::CInt(v); });
    field(
        b, "FixedRows", [](T& o) { return o.FixedRows; },
        [](T& o, const Variant& v) { o.FixedRows = vb::CLng(v); });
    field(
        b, "FixedCols", [](T& o) { return o.FixedCols; },
        [](T& o, const Variant& v) { o.FixedCols = vb::CLng(v); });
    // For "SEQUENTIAL" and "MESSAGE" tables a successful FetchPage overwrites MinTime, MaxTime,
    // XLower and XUpper, so values set by a script last only until the next page is fetched.
    field(
        b, "MinTime", [](T& o) { return o.MinTime; },
        [](T& o, const Variant& v) { o.MinTime = vb::CDbl(v); });
    field(
        b, "MaxTime", [](T& o) { return o.MaxTime; },
        [](T& o, const Variant& v) { o.MaxTime = vb::CDbl(v); });
    field(
        b, "XLower", [](T& o) { return o.XLower; },
        [](T& o, const Variant& v) { o.XLower = vb::CDbl(v); });
    field(
        b, "XUpper", [](T& o) { return o.XUpper; },
        [](T& o, const Variant& v) { o.XUpper = vb::CDbl(v); });
    b.property("Channels", {}, [](T& o, Arguments&) { return objectOrNothing(o.Channels()); });
    addGridWindowOwnerMembers(b);
    // Can only be read, because the type is settled when the table is created.
    b.property("ChanType", {}, [](T& o, Arguments&) { return Variant(o.ChanType()); });
    // Returns False when a histogram table has no channel or its first channel yields no text.
    b.method("Show", {}, [](T& o, Arguments&) { return Variant(o.Show()); });
    addKeloObjectMembers(b);
    b.registerIn(library);
}

void registerTablesCollection(automation::TypeLibrary& library) {
    using T = TablesCollection;
    ClassBuilder<T> b("TablesCollection", "The table windows under their keys.");
    // A key that is left out is passed on as missing, and the collection then makes one up from
    // the word "Table". A table that could not be created is not added, and the script gets no
    // object.
    b.method("Add", {{"ChanType", VarType::String}, {"key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(o.Add(a.asString(0), a.has(1) ? a[1] : Variant::missing()));
             });
    // Takes a file name only; unlike the collection of plots, it does not accept a handle as the
    // source.
    b.method("Load", {{"filename", VarType::String}, {"key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(
                     o.Load(a.asString(0), a.has(1) ? a[1] : Variant::missing()));
             });
    b.fileName("filename");
    // Item is an ordinary member here, not the default one.
    addGridWindowCollectionMembers<T, Table>(b);
    b.registerIn(library);
}

} // namespace

// Called from registerPlotClasses with the library that also receives the plot classes.
void registerTableClasses(automation::TypeLibrary& library) {
    registerTable(library);
    registerTablesCollection(library);
}

} // namespace plots
