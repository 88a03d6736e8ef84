/*
 * Publishes the object classes and their constants to scripts by describing them in a type
 * library. For each class a ClassBuilder collects names, parameters and small lambdas, and
 * registerIn hands the result to the library; registerObjectClasses runs all of these steps. When
 * a script uses a member, its lambda takes the arguments from Arguments, calls the C++ object and
 * wraps the result in a Variant. Setters find the new value in assigned(), apart from the index
 * arguments. Nothing here keeps state between calls except AAAClassNamer, whose objects hold their
 * own fields.
 */
#include "objects/registration.h"

#include <map>

#include "automation/class_builder.h"
#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/kelo_collection.h"
#include "objects/number_rules.h"
#include "objects/random_file.h"
#include "vbrt/conversions.h"

namespace objects {

using automation::Arguments;
using automation::ClassBuilder;
using automation::ListEnumerator;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

namespace {

// Handed back by setters and by methods without a result, since every body has to return a
// Variant.
const Variant none;
// The final true marks the parameter as one a script may leave out; bodies that use it must read
// it through indexOr.
Parameter optionalIndex() {
    return Parameter{"Index", VarType::Long, true};
}
// A missing index becomes -1, the value this program passes for a property as a whole. An index of
// 0 that the script does give stays 0, so the first element and no index remain distinct.
int32_t indexOr(Arguments& a, std::size_t i) {
    return a.has(i) ? a.asLong(i) : -1;
}
// Scripts see a handle as a Long. The Handle setters take the same number back through CLng and a
// cast to KeloHandle, so both directions have to change together.
Variant asLong(KeloHandle h) {
    return Variant(int32_t(h));
}

// Each fileName() call comes straight after the member whose argument it marks as a file name, so
// the two must be moved together. Members with an optional index read it as argument 1, after the
// property name.
void registerKeloObject(automation::TypeLibrary& library) {
    using T = keloObject;
    // Turns a method that takes a property name and returns a string into a getter body. The inner
    // lambda captures f by value because it is called long after this function has returned.
    auto text = [](std::string (T::*f)(const std::string&)) {
        return [f](T& o, Arguments& a) { return Variant((o.*f)(a.asString(0))); };
    };
    ClassBuilder<T>("keloObject", "Standard Tazmero keloObject implemented in Perl.")
        .creatable()
        .property(
            "Handle", {}, [](T& o, Arguments&) { return asLong(o.Handle()); },
            [](T& o, Arguments& a) {
                // The conversion comes first, so an assigned value that is no number raises its
                // error before the object's handle is touched.
                o.setHandle(KeloHandle(vb::CLng(a.assigned())));
                return none;
            })
        .method("Clone", {}, [](T& o, Arguments&) { return Variant(o.Clone()); })
        .method("Delete", {},
                [](T& o, Arguments&) {
                    o.Delete();
                    return none;
                })
        .method("Create", {{"name", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.Create(a.asString(0))); })
        .method("CallSub", {{"subname", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.CallSub(a.asString(0))); })
        .method("Load", {{"filename", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.Load(a.asString(0))); })
        .fileName("filename")
        .method("Save", {{"filename", VarType::String}},
                [](T& o, Arguments& a) {
                    o.Save(a.asString(0));
                    return none;
                })
        .fileName("filename")
        .method("Clear", {{"prop", VarType::String}},
                [](T& o, Arguments& a) {
                    o.Clear(a.asString(0));
                    return none;
                })
        .property("size", {{"prop", VarType::String}, optionalIndex()},
                  [](T& o, Arguments& a) { return Variant(o.size(a.asString(0), indexOr(a, 1))); })
        .property(
            "StrValue", {{"prop", VarType::String}, optionalIndex()},
            [](T& o, Arguments& a) { return o.StrValue(a.asString(0), indexOr(a, 1)); },
            [](T& o, Arguments& a) {
                // Unlike value below, this setter does not pass through SetFromScript, so no range
                // or list check from the number rules is applied here.
                Variant v = a.assigned();
                o.setStrValue(a.asString(0), indexOr(a, 1), v);
                return none;
            })
        .property(
            "value", {{"prop", VarType::String}, optionalIndex()},
            [](T& o, Arguments& a) { return o.value(a.asString(0), indexOr(a, 1)); },
            [](T& o, Arguments& a) {
                // The property name is given twice, once to find the property and once as the name
                // used in the message. SetFromScript does nothing for an object whose handle is 0.
                // The sentence it returns about a value not taken is not used here, so that
                // sentence alone does not stop the script.
                SetFromScript(o, a.asString(0), indexOr(a, 1), a.assigned(), a.asString(0));
                return none;
            })
        .property("etype", {{"prop"}}, text(&T::etype))
        .property(
            "SubProperty", {{"prop"}, {"subprop"}},
            [](T& o, Arguments& a) { return Variant(o.SubProperty(a.asString(0), a.asString(1))); })
        .property("Order", {{"prop"}}, text(&T::Order))
        .property("label", {{"prop"}}, text(&T::label))
        .property("DisplayType", {{"prop"}}, text(&T::DisplayType))
        .property("Description", {{"prop"}}, text(&T::Description))
        .property("DisplayChoices", {{"prop"}},
                  [](T& o, Arguments& a) { return Variant(o.DisplayChoices(a.asString(0))); })
        .property(
            "DisplayChoice", {{"prop"}, {"Index", VarType::Long}},
            [](T& o, Arguments& a) { return Variant(o.DisplayChoice(a.asString(0), a.asLong(1))); })
        .property("DisplayChoiceFromLimits", {{"prop"}, {"limitstr"}},
                  [](T& o, Arguments& a) {
                      return Variant(o.DisplayChoiceFromLimits(a.asString(0), a.asString(1)));
                  })
        .property("LimitsFromDisplayChoice", {{"prop"}, {"choicestr"}},
                  [](T& o, Arguments& a) {
                      return Variant(o.LimitsFromDisplayChoice(a.asString(0), a.asString(1)));
                  })
        .property("Limits", {{"prop"}},
                  [](T& o, Arguments& a) { return Variant(o.Limits(a.asString(0))); })
        .property("Limit", {{"prop"}, {"Index", VarType::Long}},
                  [](T& o, Arguments& a) { return Variant(o.Limit(a.asString(0), a.asLong(1))); })
        .property("IndexFromLimits", {{"prop"}, {"limitstr"}},
                  [](T& o, Arguments& a) {
                      return Variant(o.IndexFromLimits(a.asString(0), a.asString(1)));
                  })
        .property("ObjectType", {}, [](T& o, Arguments&) { return Variant(o.ObjectType()); })
        .registerIn(library);
}

// IndexKey and source are declared without a type and passed on as a[0], so Item, Remove and Add
// receive the script's own Variant and not a converted one. With Item as the default member, a
// script can write list(1) for list.Item(1).
void registerKeloCollection(automation::TypeLibrary& library) {
    using T = keloCollection;
    ClassBuilder<T>("keloCollection", "Standard collection of kelo objects.")
        .creatable()
        .method("Clear", {},
                [](T& c, Arguments&) {
                    c.Clear();
                    return none;
                })
        .property("Count", {}, [](T& c, Arguments&) { return Variant(c.Count()); })
        .property("Item", {{"IndexKey"}}, [](T& c, Arguments& a) { return Variant(c.Item(a[0])); })
        .method("Remove", {{"IndexKey"}},
                [](T& c, Arguments& a) {
                    c.Remove(a[0]);
                    return none;
                })
        .method("Move", {{"Index", VarType::Long}, {"direction", VarType::Long}},
                [](T& c, Arguments& a) {
                    // Both arguments are converted to Long before Move is called, so one that does
                    // not convert leaves the order of the members alone.
                    c.Move(a.asLong(0), a.asLong(1));
                    return none;
                })
        .property("Handle", {}, [](T& c, Arguments&) { return asLong(c.Handle()); })
        .method("Init", {{"obj", VarType::Object}, {"colprop", VarType::String}},
                [](T& c, Arguments& a) {
                    c.Init(a.asObject<keloObject>(0), a.asString(1));
                    return none;
                })
        .method("Add", {{"source"}},
                [](T& c, Arguments& a) {
                    c.Add(a[0]);
                    return none;
                })
        .defaultMember("Item")
        .enumerator([](T& c) {
            // The list of members is copied when the loop starts. A For Each that removes or adds
            // members therefore still walks the members there were at its beginning, and no
            // iterator into the collection is left to go stale.
            std::vector<Variant> items;
            for (auto& m : c.members())
                items.emplace_back(m);
            // Moving items hands the copied list to the enumerator, which then owns it for as long
            // as the script's loop runs.
            return std::make_shared<ListEnumerator>(std::move(items));
        })
        .registerIn(library);
}

// Builds the Channel class in two ways. Plain and per-dimension properties come from the tables
// channelProperties() and dimensionProperties(), so adding a row there publishes a new property
// without a change here; members with their own signature or conversion are written out below the
// loops.
void registerChannel(automation::TypeLibrary& library) {
    using T = Channel;
    // The builder is a named variable here, not one chain, because the two loops add to it before
    // the fixed members follow.
    ClassBuilder<T> b("Channel", "One data channel.");
    b.creatable();
    for (const ChannelProperty& p : channelProperties()) {
        // The lambdas capture their own copy of the name and look the property up by it at each
        // call, so they do not depend on p, which ends with its turn of the loop.
        std::string member = p.member;
        // Stays empty for a row that is not writable, and the property is then registered without
        // a setter. For a writable row it passes on the assigned Variant as it is, leaving any
        // conversion to setProperty.
        automation::ClassBuilder<T>::Body let;
        if (p.writable)
            let = [member](T& c, Arguments& a) {
                c.setProperty(member, a.assigned());
                return none;
            };
        b.property(
            member, {}, [member](T& c, Arguments&) { return c.property(member); }, let);
    }
    // One loop serves two shapes of property: a binned row is read as name(dimension, bin), any
    // other as name(dimension). Both kinds get a setter, since this table's rows are not tested
    // for being writable.
    for (const DimensionProperty& p : dimensionProperties()) {
        std::string member = p.member;
        bool binned = p.binned;
        std::vector<Parameter> params = {{"dimension", VarType::Long}};
        // BinNumber is added as a required argument, because neither body below has a default for
        // a binned property.
        if (binned)
            params.push_back({"BinNumber", VarType::Long});
        b.property(
            member, params,
            [member, binned](T& c, Arguments& a) {
                // Argument 1 may be read only when binned is true, as the parameter is not
                // declared otherwise. The -1 says that no bin is meant, just as indexOr does for a
                // missing index.
                return c.dimensionProperty(member, a.asLong(0), binned ? a.asLong(1) : -1);
            },
            [member, binned](T& c, Arguments& a) {
                // Has to choose the bin exactly as the getter does, or a script would write one
                // element and read back another.
                c.setDimensionProperty(member, a.asLong(0), binned ? a.asLong(1) : -1,
                                       a.assigned());
                return none;
            });
    }
    // NumBins is kept out of the dimension table because its getter goes through the channel while
    // its setter writes to the dimension's own kernel object.
    b.property(
         "NumBins", {{"dimension", VarType::Long}},
         [](T& c, Arguments& a) { return Variant(c.NumBins(a.asLong(0))); },
         [](T& c, Arguments& a) {
             // A dimension without a handle makes the assignment do nothing, with no error for the
             // script. Otherwise the assigned Variant goes unconverted to SetPropLong, with -1 for
             // the property as a whole.
             if (KeloHandle d = c.DimensionHandle(a.asLong(0)))
                 modKELOapi::SetPropLong(d, "NumBins", "", -1, a.assigned());
             return none;
         })
        .property("UserMaxMin", {{"dimension", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.UserMaxMin(a.asLong(0))); })
        .property("TestDateTime", {}, [](T& c, Arguments&) { return Variant(c.TestDateTime()); })
        .property("NumFileKeywords", {},
                  [](T& c, Arguments&) { return Variant(c.NumFileKeywords()); })
        .property("FileKeywordName", {{"Item", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.FileKeywordName(a.asLong(0))); })
        .property(
            "FileKeyword", {{"KeyName", VarType::String}},
            [](T& c, Arguments& a) { return Variant(c.FileKeyword(a.asString(0))); },
            [](T& c, Arguments& a) {
                // Keyword values are stored as text, so a number a script assigns is turned into
                // its string form first: 5 becomes "5". The same holds for Keyword below.
                c.setFileKeyword(a.asString(0), vb::CStr(a.assigned()));
                return none;
            })
        .property("NumKeywords", {}, [](T& c, Arguments&) { return Variant(c.NumKeywords()); })
        .property("KeywordName", {{"Item", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.KeywordName(a.asLong(0))); })
        .property(
            "Keyword", {{"key", VarType::String}},
            [](T& c, Arguments& a) { return Variant(c.Keyword(a.asString(0))); },
            [](T& c, Arguments& a) {
                c.setKeyword(a.asString(0), vb::CStr(a.assigned()));
                return none;
            })
        .property("MetaDataValue", {{"key", VarType::String}},
                  [](T& c, Arguments& a) { return Variant(c.MetaDataValue(a.asString(0))); })
        .method("SetPosition", {{"ScanNumber", VarType::Long}},
                [](T& c, Arguments& a) { return Variant(c.SetPosition(a.asLong(0))); })
        .method("GetDoubleBuffer",
                {{"ValueArray", VarType::Double, false, true}, {"NumberOfScans", VarType::Long}},
                [](T& c, Arguments& a) {
                    // The script's own array is passed on, not a copy, so the values read into it
                    // are there when the call returns. In this class the fourth field of a
                    // parameter is true for arrays and for a binval that is written back.
                    return Variant(c.GetDoubleBuffer(a[0].array(), a.asLong(1)));
                })
        .method("PutDoubleBuffer",
                {{"ValueArray", VarType::Double, false, true}, {"NumberOfScans", VarType::Long}},
                [](T& c, Arguments& a) {
                    return Variant(c.PutDoubleBuffer(a[0].array(), a.asLong(1)));
                })
        .method("GetScaledBuffer",
                {{"ValueArray", VarType::Single, false, true}, {"NumberOfScans", VarType::Long}},
                [](T& c, Arguments& a) {
                    // Works on an array of Single where GetDoubleBuffer works on Double; the
                    // declared element type has to agree with what the called method expects.
                    return Variant(c.GetScaledBuffer(a[0].array(), a.asLong(1)));
                })
        .method("PutScaledBuffer",
                {{"ValueArray", VarType::Single, false, true}, {"NumberOfScans", VarType::Long}},
                [](T& c, Arguments& a) {
                    // The array comes from the script and the returned value from the channel, so
                    // a script can learn the outcome only by using the method as a function.
                    return Variant(c.PutScaledBuffer(a[0].array(), a.asLong(1)));
                })
        .method("NewWriteHeader", {{"filename", VarType::String}, {"WriteMode", VarType::Long}},
                [](T& c, Arguments& a) {
                    // WriteMode is a number here, for which the tzWriteModes constants are
                    // published, while WriteHeader below takes its mode as text. The two are not
                    // interchangeable in a script.
                    return Variant(c.NewWriteHeader(a.asString(0), a.asLong(1)));
                })
        .fileName("filename")
        .method("WriteNumPoints", {}, [](T& c, Arguments&) { return Variant(c.WriteNumPoints()); })
        .method(
            "WriteHeader", {{"filename", VarType::String}, {"WriteMode", VarType::String}},
            [](T& c, Arguments& a) { return Variant(c.WriteHeader(a.asString(0), a.asString(1))); })
        .fileName("filename")
        .method("GetNextBinValue",
                {{"binval", VarType::Double, false, true},
                 {"binarray", VarType::Long, false, true},
                 {"size", VarType::Long}},
                [](T& c, Arguments& a) {
                    // The bin value is collected in a local double and copied to the script's
                    // variable after the call. The script's variable is overwritten even when more
                    // is false, so the result has to be tested before the value is used; a call
                    // that sets no value leaves 0 there.
                    double value = 0;
                    bool more = c.GetNextBinValue(value, a[1].array(), a.asLong(2));
                    a[0] = value;
                    return Variant(more);
                })
        .method("PutBinValue",
                {{"binval", VarType::Double},
                 {"binarray", VarType::Long, false, true},
                 {"size", VarType::Long}},
                [](T& c, Arguments& a) {
                    // Here binval is only read, so it is taken as a plain Double and, unlike in
                    // GetNextBinValue, nothing is assigned back to a[0].
                    return Variant(c.PutBinValue(a.asDouble(0), a[1].array(), a.asLong(2)));
                })
        .method("HistogramString", {{"code", VarType::Variant, true}},
                [](T& c, Arguments& a) { return Variant(c.HistogramString(a[0])); })
        .property("IsBurst", {}, [](T& c, Arguments&) { return Variant(c.IsBurst()); })
        .property(
            "NumBursts", {}, [](T& c, Arguments&) { return Variant(c.NumBursts()); },
            [](T& c, Arguments& a) {
                // CLng rounds a half to the even number, so 2.5 is passed as 2 and 3.5 as 4; a
                // value outside the range of a Long raises an error instead of being cut down.
                c.setNumBursts(vb::CLng(a.assigned()));
                return none;
            })
        .property("BurstBase", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstBase(a.asLong(0))); })
        .property("BurstEnd", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstEnd(a.asLong(0))); })
        .property("BurstPoints", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstPoints(a.asLong(0))); })
        .property("BurstPreTriggerLength", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstPreTriggerLength(a.asLong(0))); })
        .property("BurstAbsStart", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstAbsStart(a.asLong(0))); })
        .property("BurstAbsEnd", {{"BurstNumber", VarType::Long}},
                  [](T& c, Arguments& a) { return Variant(c.BurstAbsEnd(a.asLong(0))); })
        .method("AddBurst",
                {{"base", VarType::Double},
                 {"NumPoints", VarType::Long},
                 {"PreTrigger", VarType::Long}},
                [](T& c, Arguments& a) {
                    // PreTrigger is required like the other two: a.asLong(2) is read without a
                    // test for a missing argument.
                    return Variant(c.AddBurst(a.asDouble(0), a.asLong(1), a.asLong(2)));
                })
        .property(
            "HistogramReadMode", {},
            [](T& c, Arguments&) { return Variant(c.HistogramReadMode()); },
            [](T& c, Arguments& a) {
                // The mode is handed over as text, whatever type the script assigned.
                c.setHistogramReadMode(vb::CStr(a.assigned()));
                return none;
            })
        .property("MaxCounts", {}, [](T& c, Arguments&) { return Variant(c.MaxCounts()); })
        .registerIn(library);
}

// Arguments that may be of several kinds, such as a file name, a handle or a channel, are declared
// without a fixed type and passed on as Variants, so it is the collection that tells them apart.
// Arguments with just one meaning are converted here before the call.
void registerChannelsCollection(automation::TypeLibrary& library) {
    using T = ChannelsCollection;
    ClassBuilder<T>("ChannelsCollection", "A named list of channels.")
        .creatable()
        .method("Delete", {},
                [](T& c, Arguments&) {
                    c.Delete();
                    return none;
                })
        .property(
            "name", {}, [](T& c, Arguments&) { return Variant(c.name()); },
            [](T& c, Arguments& a) {
                c.setName(vb::CStr(a.assigned()));
                return none;
            })
        .property(
            "Handle", {}, [](T& c, Arguments&) { return asLong(c.Handle()); },
            [](T& c, Arguments& a) {
                // A script can give this list the handle of another object, as a Long obtained
                // from that object's own Handle property.
                c.setHandle(KeloHandle(vb::CLng(a.assigned())));
                return none;
            })
        .property(
            "XLower", {}, [](T& c, Arguments&) { return Variant(c.XLower()); },
            [](T& c, Arguments& a) {
                // CDbl also accepts a text that holds a number; a text that is no number raises an
                // error and leaves the old limit in place.
                c.setXLower(vb::CDbl(a.assigned()));
                return none;
            })
        .property(
            "XUpper", {}, [](T& c, Arguments&) { return Variant(c.XUpper()); },
            [](T& c, Arguments& a) {
                c.setXUpper(vb::CDbl(a.assigned()));
                return none;
            })
        .method("Init", {{"source", VarType::Variant, true}},
                [](T& c, Arguments& a) { return Variant(c.Init(a[0])); })
        .fileName("source") // a saved list's file, or a handle
        .method("Add", {{"source"}, {"Index", VarType::Variant, true}},
                [](T& c, Arguments& a) {
                    // Index may be left out. It is passed on without a test, so a missing one
                    // reaches Add as the Variant that a[1] gives for it, and Add decides the
                    // position.
                    c.Add(a[0], a[1]);
                    return none;
                })
        .fileName("source") // a data file's name, or a channel
        .method("AddNew", {{"DataModeType", VarType::String}, {"nodims", VarType::Long}},
                [](T& c, Arguments& a) {
                    c.AddNew(a.asString(0), a.asLong(1));
                    return none;
                })
        .method("AddFile", {{"filename", VarType::String}, {"key", VarType::Variant, true}},
                [](T& c, Arguments& a) {
                    // A file that cannot be read adds nothing and raises
                    // nothing: the kernel's message says why, and a script
                    // adding a list of files goes on to the next.
                    c.AddFile(a.asString(0), a[1]);
                    return none;
                })
        .fileName("filename")
        .method("AddList", {{"source", VarType::Object}},
                [](T& c, Arguments& a) {
                    // Typed as an Object, source may still be something other than a
                    // ChannelsCollection, or Nothing. The result must be tested before it is
                    // dereferenced below; the script then gets the usual "Object required" error.
                    auto source = a.asObject<ChannelsCollection>(0);
                    if (!source)
                        vb::raise(vb::errObjectRequired);
                    c.AddList(*source);
                    return none;
                })
        .method("Clear", {},
                [](T& c, Arguments&) {
                    c.Clear();
                    return none;
                })
        .method("RemoveFile", {{"path", VarType::String}},
                [](T& c, Arguments& a) {
                    c.RemoveFile(a.asString(0));
                    return none;
                })
        .fileName("path")
        .method("Save", {{"filename", VarType::String}},
                [](T& c, Arguments& a) {
                    c.Save(a.asString(0));
                    return none;
                })
        .fileName("filename")
        .property("Count", {}, [](T& c, Arguments&) { return Variant(c.Count()); })
        .property("Item", {{"IndexKey"}}, [](T& c, Arguments& a) { return Variant(c.Item(a[0])); })
        .method("Remove", {{"IndexKey"}},
                [](T& c, Arguments& a) {
                    c.Remove(a[0]);
                    return none;
                })
        .method("Update", {},
                [](T& c, Arguments&) {
                    c.Update();
                    return none;
                })
        .method("SetFocus", {},
                [](T& c, Arguments&) {
                    c.SetFocus();
                    return none;
                })
        .defaultMember("Item")
        .enumerator([](T& c) {
            // As in keloCollection, the loop runs over a copy of the list, so a script may remove
            // channels inside its For Each without upsetting the walk.
            std::vector<Variant> items;
            for (auto& m : c.members())
                items.emplace_back(m);
            return std::make_shared<ListEnumerator>(std::move(items));
        })
        .registerIn(library);
}

// A script opens a file, then reads, writes or seeks, and then calls CloseFile. The bodies make no
// check of their own: calls made without an open file, or a second open without a close, raise
// their errors from within Random.
void registerRandom(automation::TypeLibrary& library) {
    using T = Random;
    ClassBuilder<T>("Random", "A binary file read and written as byte arrays.")
        .creatable()
        .property(
            "filenumber", {}, [](T& r, Arguments&) { return Variant(r.filenumber); },
            [](T& r, Arguments& a) {
                // Just a number kept for the script; the reading, writing and seeking code in
                // random_file.cpp uses its own descriptor and does not consult it.
                r.filenumber = vb::CLng(a.assigned());
                return none;
            })
        .property("FileHandle", {}, [](T& r, Arguments&) { return Variant(r.FileHandle()); })
        .property("filename", {}, [](T& r, Arguments&) { return Variant(r.filename()); })
        .property("IsOpen", {}, [](T& r, Arguments&) { return Variant(r.IsOpen()); })
        .property(
            "AutoFlush", {}, [](T& r, Arguments&) { return Variant(r.AutoFlush()); },
            [](T& r, Arguments& a) {
                // CBool turns every number but 0 into True. The setter raises an error when no
                // file is open, so a script has to open the file before it turns AutoFlush on.
                r.setAutoFlush(vb::CBool(a.assigned()));
                return none;
            })
        .method("OpenFile", {{"sfilename", VarType::String}},
                [](T& r, Arguments& a) {
                    // Opens for reading and writing, makes the file if there is none, and keeps
                    // what an existing file holds, with the position at its start.
                    r.OpenFile(a.asString(0));
                    return none;
                })
        .fileName("sfilename")
        .method("CreateDataFile", {{"sfilename", VarType::String}},
                [](T& r, Arguments& a) {
                    // Empties an existing file and opens it for writing only, so ReadBytes fails
                    // on it. A script that wants to read back what it wrote has to close the file
                    // and use OpenFile.
                    r.CreateDataFile(a.asString(0));
                    return none;
                })
        .fileName("sfilename")
        .method("CloseFile", {},
                [](T& r, Arguments&) {
                    r.CloseFile();
                    return none;
                })
        .method("ReadBytes", {{"ByteCount", VarType::Long}},
                [](T& r, Arguments& a) { return r.ReadBytes(a.asLong(0)); })
        .method("WriteBytes", {{"DataBytes", VarType::Byte, false, true}},
                [](T& r, Arguments& a) {
                    // Every element is written from the current position on; to write part of an
                    // array a script has to pass a shorter one.
                    r.WriteBytes(a[0].array());
                    return none;
                })
        .method("WriteString", {{"str", VarType::String}},
                [](T& r, Arguments& a) {
                    // The text goes out in the system code page with no length and no line end
                    // added, so a script that reads it back must know how many bytes to ask for.
                    r.WriteString(a.asString(0));
                    return none;
                })
        .method("Flush", {},
                [](T& r, Arguments&) {
                    r.Flush();
                    return none;
                })
        .method("SeekAbsolute", {{"HighPos", VarType::Long}, {"LowPos", VarType::Long}},
                [](T& r, Arguments& a) {
                    // A script's Long is signed, so a low half of 2147483648 or more must be given
                    // as a negative number: position 3000000000 is HighPos 0 and LowPos
                    // -1294967296.
                    r.SeekAbsolute(a.asLong(0), a.asLong(1));
                    return none;
                })
        .method("SeekRelative", {{"offset", VarType::Long}},
                [](T& r, Arguments& a) {
                    // The offset counts from the current position and may be negative. Being a
                    // Long, it moves by at most about 2 GB at a time; a longer jump needs
                    // SeekAbsolute.
                    r.SeekRelative(a.asLong(0));
                    return none;
                })
        .registerIn(library);
}

// A class of fields only, published for scripts that declare variables of
// its type; nothing in the program makes one.
class ClassNamer : public vb::Object {
  public:
    // Must be the same name as the one given to ClassBuilder below, so that an object reports the
    // type it was declared as.
    std::string className() const override { return "AAAClassNamer"; }
    // Holds only the fields a script has assigned. The rest are answered from the initial values
    // in the table, so a new object starts with an empty map.
    std::map<std::string, Variant> fields;
    // Starts as an empty object reference, so a script that reads Xml before setting it gets
    // Nothing and not an empty value.
    Variant xml{vb::ObjectRef()};
};

// Makes a property of each table row, storing values in the object's map, and then adds the few
// members that do not fit the table: Xml, obj and the methods that do nothing.
void registerClassNamer(automation::TypeLibrary& library) {
    using T = ClassNamer;
    ClassBuilder<T> b("AAAClassNamer", "Fields of the names scripts use; no behaviour.");
    b.creatable();
    // Each row pairs a conversion with an initial value of the same type, so a field reads as one
    // type before and after it is assigned: NumPoints is a Long 0, Element an Integer 0,
    // UpperLimit a Single 0. The row "value" is the exception, kept as any Variant and empty at
    // first. The conversions capture nothing, which is what lets them be stored as plain function
    // pointers.
    const struct {
        const char* name;
        Variant (*convert)(const Variant&);
        Variant initial;
    } fields[] = {
        {"NumPoints", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"filename", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"Element", [](const Variant& v) { return Variant(vb::CInt(v)); }, Variant(int16_t(0))},
        {"Keyword", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"size", [](const Variant& v) { return Variant(vb::CInt(v)); }, Variant(int16_t(0))},
        {"value", [](const Variant& v) { return v; }, Variant()},
        {"GroupType", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"UpperLimit", [](const Variant& v) { return Variant(vb::CSng(v)); }, Variant(0.0f)},
        {"Caption", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"Font", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"Left", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"Width", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"Top", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"Height", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"PlotType", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"Text", [](const Variant& v) { return Variant(vb::CStr(v)); }, Variant("")},
        {"BackColor", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
        {"ForeColor", [](const Variant& v) { return Variant(vb::CLng(v)); }, Variant(int32_t(0))},
    };
    for (const auto& f : fields) {
        // Name, conversion and initial value are copied out of the row because the table is local
        // to this function, while the lambdas that use them run later, when a script touches the
        // field.
        const std::string name = f.name;
        auto convert = f.convert;
        const Variant initial = f.initial;
        b.property(
            name, {},
            [name, initial](T& o, Arguments&) {
                // Uses find and not the [] operator, so reading a field does not add an entry, and
                // a field never assigned gives its typed initial value instead of an empty
                // Variant.
                auto at = o.fields.find(name);
                return at == o.fields.end() ? initial : at->second;
            },
            [name, convert](T& o, Arguments& a) {
                // The right side is evaluated before the map is touched, so a value that does not
                // convert raises its error and the field keeps what it had. For example "12"
                // assigned to NumPoints is stored as the Long 12, while 40000 assigned to Element
                // overflows an Integer, whose greatest value is 32767.
                o.fields[name] = convert(a.assigned());
                return none;
            });
        // Of the table's fields this is the one that holds a path; the mark applies to the
        // property just added, so it has to stay inside the loop after b.property.
        if (name == "filename")
            b.fileName();
    }
    // The place for the ordinary setter is left empty and the body is given in the next one, for
    // an object assigned with Set. The reference is kept as it comes, with no conversion.
    b.property(
        "Xml", {}, [](T& o, Arguments&) { return o.xml; }, {},
        [](T& o, Arguments& a) {
            o.xml = a.assigned();
            return none;
        });
    // Reads as Nothing and has no setter, so a script can test it but not give it an object.
    b.property("obj", {}, [](T&, Arguments&) { return Variant(vb::ObjectRef()); });
    // These names can be called with up to three arguments of any type, or with none; the
    // arguments are ignored and an empty result comes back, so a script that calls them runs on.
    for (const char* name :
         {"CloneNode", "NewNode", "AppendNode", "RemoveNode", "SetAttribute", "Run"})
        b.method(name,
                 {{"a", VarType::Variant, true},
                  {"b", VarType::Variant, true},
                  {"c", VarType::Variant, true}},
                 [](T&, Arguments&) { return none; });
    // Comes last, once the loops and the single members have all been added to the builder.
    b.registerIn(library);
}

} // namespace

// The one entry point of these registrations: a class or constant left out here is unknown to
// scripts, even if its register function exists. A new class needs its own function above and a
// call here.
void registerObjectClasses(automation::TypeLibrary& library) {
    registerKeloObject(library);
    registerKeloCollection(library);
    registerChannel(library);
    registerChannelsCollection(library);
    registerRandom(library);
    registerClassNamer(library);
    // The values are taken from the C++ constants, not written out as numbers, so scripts and
    // program cannot drift apart when one of them changes.
    library.add(automation::EnumInfo{"tzChannelTypes",
                                     {{"chanSequential", chanSequential},
                                      {"chanHistogram", chanHistogram},
                                      {"chanHistAndSeq", chanHistAndSeq},
                                      {"chanMessage", chanMessage}}});
    library.add(
        automation::EnumInfo{"tzWriteModes", {{"whWrite", whWrite}, {"whAppend", whAppend}}});
    // The same constants that Random::RaiseError raises its errors with, published so that a
    // script's error handler can name them instead of using bare numbers.
    library.add(automation::EnumInfo{"W32F_Errors",
                                     {{"W32F_UNKNOWN_ERROR", W32F_UNKNOWN_ERROR},
                                      {"W32F_FILE_ALREADY_OPEN", W32F_FILE_ALREADY_OPEN},
                                      {"W32F_PROBLEM_OPENING_FILE", W32F_PROBLEM_OPENING_FILE},
                                      {"W32F_FILE_ALREADY_CLOSED", W32F_FILE_ALREADY_CLOSED},
                                      {"W32F_Problem_seeking", W32F_Problem_seeking}}});
}

} // namespace objects
