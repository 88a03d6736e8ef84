/*
 * Exposes channels, channel lists, XML documents and XML nodes to automation callers by describing
 * each class to a type library. A class is built up member by member: plain data members are bound
 * by pointer, while properties and methods are bound to small lambdas. Each lambda takes its
 * values from the argument list by position, calls the C++ object and wraps the result as a
 * variant or an object, or hands back none when there is no result. A description reaches the
 * library through the registerIn call that ends its chain, so a member has to be added before that
 * call.
 */
#include "registration_helpers.h"
#include "testcontrol/fc_chan.h"
#include "testcontrol/registration.h"
#include "testcontrol/xml_document.h"
#include "vbrt/array.h"

namespace testcontrol {

namespace {

using namespace registration;

// Packs a C++ vector into one variant holding an array of Doubles, the form in which PopQuvBuffer
// hands its data back.
Variant doubles(const std::vector<double>& values) {
    // The bounds are inclusive and start at 0: three values give 0 to 2. An empty vector gives 0
    // to -1, and the loop below then stores nothing.
    auto array = vb::Array::vector(VarType::Double, 0, int32_t(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        array.set(int32_t(i), Variant(values[i]));
    return Variant(std::move(array));
}

void registerChannel(automation::TypeLibrary& library) {
    using T = FCChan;
    ClassBuilder<T> b("FCChan", "One channel of the test network with its live buffers.");
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // others convert to it. Only members of the same type as ChanName can therefore join this
    // list.
    for (auto [name, member] : {std::pair{"ChanName", &T::ChanName},
                                {"Units", &T::Units},
                                {"DMType", &T::DMType},
                                {"GroupType", &T::GroupType},
                                {"HdwType", &T::HdwType},
                                {"NodeName", &T::NodeName},
                                {"Connector", &T::Connector},
                                {"CalDate", &T::CalDate}})
        field(b, name, member);
    field(b, "FSMin", &T::FSMin);
    field(b, "FSMax", &T::FSMax);
    field(b, "NodeType", &T::NodeType);
    field(b, "NodeIndex", &T::NodeIndex);
    field(b, "SampleRate", &T::SampleRate);
    field(b, "TrigIndex", &T::TrigIndex);
    field(b, "XMax", &T::XMax);
    field(b, "Quv_XMax", &T::Quv_XMax);
    field(b, "Quv_YMax", &T::Quv_YMax);
    // The limits go through the accessors instead of being bound as fields, so an assignment from
    // a script runs the channel's own setter. A property given only one lambda, such as Mask or
    // AbsMin below, has no setter here.
    b.property(
         "LowerLimit", {}, [](T& o, Arguments&) { return Variant(o.LowerLimit()); },
         [](T& o, Arguments& a) {
             // The assigned value comes apart from the positional arguments and is narrowed to
             // single precision before the setter sees it.
             o.setLowerLimit(vb::CSng(a.assigned()));
             return none;
         })
        .property(
            "UpperLimit", {}, [](T& o, Arguments&) { return Variant(o.UpperLimit()); },
            [](T& o, Arguments& a) {
                o.setUpperLimit(vb::CSng(a.assigned()));
                return none;
            })
        .property("Mask", {}, [](T& o, Arguments&) { return Variant(o.Mask()); })
        .property("AbsMin", {}, [](T& o, Arguments&) { return Variant(o.AbsMin()); })
        .property("AbsMax", {}, [](T& o, Arguments&) { return Variant(o.AbsMax()); })
        .property("Quv_NumScans", {}, [](T& o, Arguments&) { return Variant(o.QuvNumScans()); })
        .method("QuvNumScans", {}, [](T& o, Arguments&) { return Variant(o.QuvNumScans()); })
        .method("GetXYPair",
                {{"Mode", VarType::Integer},
                 {"Index", VarType::Long},
                 Parameter{"x", VarType::Double, false, true},
                 Parameter{"y", VarType::Double, false, true},
                 Parameter{"ymin", VarType::Double, false, true},
                 Parameter{"ymax", VarType::Double, false, true},
                 Parameter{"RetState", VarType::Integer, false, true}},
                [](T& o, Arguments& a) {
                    // The results are gathered in locals first, so that a failed call leaves the
                    // argument slots as they came in. The caller then gets False, and RetState is
                    // not passed back either.
                    double x = 0, y = 0, ymin = 0, ymax = 0;
                    int16_t state = 0;
                    if (!o.GetXYPair(a.asInteger(0), a.asLong(1), x, y, ymin, ymax, state))
                        return Variant(false);
                    // Slots follow the parameter list above: Mode is 0 and Index is 1, so x is 2
                    // and RetState is 6. A parameter inserted in that list shifts these numbers
                    // too.
                    a[2] = Variant(x), a[3] = Variant(y), a[4] = Variant(ymin),
                    a[5] = Variant(ymax), a[6] = Variant(state);
                    return Variant(true);
                })
        .method("FormattedY", {}, [](T& o, Arguments&) { return Variant(o.FormattedY()); })
        .property(
            "CurrentCount", {{"Mode", VarType::Integer}},
            [](T& o, Arguments& a) { return Variant(o.CurrentCount(a.asInteger(0))); },
            [](T& o, Arguments& a) {
                // This property takes an index: Mode is positional argument 0, while the new count
                // arrives through assigned().
                o.setCurrentCount(a.asInteger(0), vb::CLng(a.assigned()));
                return none;
            })
        .property(
            "BufSize", {}, [](T& o, Arguments&) { return Variant(o.BufSize()); },
            [](T& o, Arguments& a) {
                o.setBufSize(vb::CLng(a.assigned()));
                return none;
            })
        .method("Copy", {{"target", VarType::Object}},
                [](T& o, Arguments& a) {
                    // The channel the method is called on is the source, and the argument is the
                    // one written to.
                    o.Copy(required<FCChan>(a, 0));
                    return none;
                })
        .method("Quv_GetXY",
                {{"Index", VarType::Integer},
                 Parameter{"x", VarType::Double, false, true},
                 Parameter{"y", VarType::Double, false, true}},
                [](T& o, Arguments& a) {
                    // Unlike GetXYPair there is no success result to test: both slots are written
                    // after every call, and hold 0 where the channel left the local alone.
                    double x = 0, y = 0;
                    o.Quv_GetXY(a.asInteger(0), x, y);
                    a[1] = Variant(x), a[2] = Variant(y);
                    return none;
                })
        .method("PopQuvBuffer",
                {Parameter{"xdata", VarType::Variant, false, true},
                 Parameter{"ydata", VarType::Variant, false, true}},
                [](T& o, Arguments& a) {
                    std::vector<double> x, y;
                    o.PopQuvBuffer(x, y);
                    // Each slot receives a whole array, which is why both parameters are declared
                    // as Variant and not as Double.
                    a[0] = doubles(x), a[1] = doubles(y);
                    return none;
                })
        .registerIn(library);
}

void registerChannels(automation::TypeLibrary& library) {
    using T = FCChansCollection;
    ClassBuilder<T> b("FCChansCollection", "An ordered list of test-network channels.");
    positionalCollection(b);
    b.method("Add", {{"eobj", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 // The argument is optional and selects one of three paths. When it is left out,
                 // the collection's Add without a source is used and its channel returned.
                 if (!a.has(0))
                     return object(o.Add());
                 // A value that is not an object, such as the text "ch1", adds nothing and returns
                 // an empty channel reference without raising an error.
                 if (!a[0].isObject())
                     return object(std::shared_ptr<FCChan>());
                 // The cast yields null for an object of another class and also for a null
                 // reference, so either one raises a type mismatch before the list is touched.
                 auto source = std::dynamic_pointer_cast<FCChan>(a[0].object());
                 if (!source)
                     vb::raise(vb::errTypeMismatch);
                 return object(o.Add(source));
             })
        .property("CurChan", {}, [](T& o, Arguments&) { return object(o.CurChan()); })
        .method("Move", {{"Index", VarType::Integer}, {"direction", VarType::Integer}},
                [](T& o, Arguments& a) {
                    o.Move(a.asInteger(0), a.asInteger(1));
                    return none;
                })
        .registerIn(library);
}

void registerXmlDoc(automation::TypeLibrary& library) {
    using T = XMLDoc;
    ClassBuilder<T> b("XMLDoc", "An XML document.");
    // The only one of the four classes marked creatable. Nodes are instead obtained from a
    // document, for example through Root, NewNode or CloneNode.
    b.creatable();
    field(b, "INIfilename", &T::INIfilename);
    // Without an argument this marks the member registered just before it, so it has to stay
    // directly behind that field. Load and Save name the parameter to mark instead.
    b.fileName();
    field(b, "INIDirectory", &T::INIDirectory);
    b.fileName();
    for (auto [name, member] : {std::pair{"INIFileString", &T::INIFileString},
                                {"INIFileDateTime", &T::INIFileDateTime},
                                {"INIFileType", &T::INIFileType}})
        field(b, name, member);
    b.property("Root", {}, [](T& o, Arguments&) { return object(o.Root()); })
        .method("Load", {{"xmlfile", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.Load(a.asString(0))); })
        .fileName("xmlfile")
        .method("LoadXML", {{"Xml", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.LoadXML(a.asString(0))); })
        .method("Save", {{"xmlfile", VarType::String}},
                [](T& o, Arguments& a) {
                    o.Save(a.asString(0));
                    return none;
                })
        .fileName("xmlfile")
        .method("Show", {},
                [](T& o, Arguments&) {
                    o.Show();
                    return none;
                })
        .method("GetNodeFromTree", {}, [](T& o, Arguments&) { return object(o.GetNodeFromTree()); })
        .method("SelectedNode", {{"match", VarType::String}},
                [](T& o, Arguments& a) { return object(o.SelectedNode(a.asString(0))); })
        .method("NewNode", {{"NodeName", VarType::String}},
                [](T& o, Arguments& a) { return object(o.NewNode(a.asString(0))); })
        .method("CloneNode", {{"source", VarType::Object}},
                [](T& o, Arguments& a) { return object(o.CloneNode(required<XMLNode>(a, 0))); })
        .registerIn(library);
}

void registerXmlNode(automation::TypeLibrary& library) {
    using T = XMLNode;
    // The builder is a temporary that lasts until the end of this one statement, so the chain must
    // run unbroken to registerIn.
    ClassBuilder<T>("XMLNode", "One node of an XML document.")
        .property("NodeName", {}, [](T& o, Arguments&) { return Variant(o.NodeName()); })
        .property("NumAttributes", {}, [](T& o, Arguments&) { return Variant(o.NumAttributes()); })
        .method("ClearAttributes", {},
                [](T& o, Arguments&) {
                    o.ClearAttributes();
                    return none;
                })
        .property("AttributeKey", {{"Index", VarType::Long}},
                  [](T& o, Arguments& a) { return Variant(o.AttributeKey(a.asLong(0))); })
        .property(
            "AttributeValue", {{"Index"}},
            [](T& o, Arguments& a) { return Variant(o.AttributeValue(a[0])); },
            [](T& o, Arguments& a) {
                // Index is declared without a type, so the node receives the variant just as the
                // caller passed it, whereas AttributeKey takes a Long. The assigned value is
                // turned into text first: the number 5 is stored as "5".
                o.SetAttributeValue(a[0], vb::CStr(a.assigned()));
                return none;
            })
        .property("AttributeTable", {},
                  [](T& o, Arguments&) { return Variant(o.AttributeTable()); })
        .property("NumChildren", {}, [](T& o, Arguments&) { return Variant(o.NumChildren()); })
        .method("Child", {{"Index", VarType::Long}},
                [](T& o, Arguments& a) { return object(o.Child(a.asLong(0))); })
        .method("SwapChildren", {{"index1", VarType::Long}, {"index2", VarType::Long}},
                [](T& o, Arguments& a) {
                    o.SwapChildren(a.asLong(0), a.asLong(1));
                    return none;
                })
        .method("RemoveChild", {{"IndexOrKey"}},
                [](T& o, Arguments& a) {
                    // The untyped argument is passed on whole, leaving it to the node to tell an
                    // index from a key.
                    o.RemoveChild(a[0]);
                    return none;
                })
        .method("ChildIndex", {{"name", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.ChildIndex(a.asString(0))); })
        .method("AppendChild", {{"NewNode", VarType::Object}},
                [](T& o, Arguments& a) {
                    o.AppendChild(required<XMLNode>(a, 0));
                    return none;
                })
        .method("InsertChild", {{"NewNode", VarType::Object}, {"refnode", VarType::Object}},
                [](T& o, Arguments& a) {
                    // The order matters, as both arguments are nodes and a swap would still
                    // compile: first the node to insert, then the reference node.
                    o.InsertChild(required<XMLNode>(a, 0), required<XMLNode>(a, 1));
                    return none;
                })
        .method("SetAttribute", {{"name", VarType::String}, {"value", VarType::String}},
                [](T& o, Arguments& a) {
                    o.SetAttribute(a.asString(0), a.asString(1));
                    return none;
                })
        .registerIn(library);
}

} // namespace

// The one function here visible outside the unnamed namespace; a further class registered in this
// style needs its call added to this list.
void registerChannelAndXmlClasses(automation::TypeLibrary& library) {
    registerChannel(library);
    registerChannels(library);
    registerXmlDoc(library);
    registerXmlNode(library);
}

} // namespace testcontrol
