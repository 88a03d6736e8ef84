/*
 * Describes the test network, its nodes and the Ovix server to the scripting type library, so that
 * a script's call by name ends in the matching C++ member. Each registration function builds a
 * class with a ClassBuilder: a handler gets the C++ object and the script's arguments, takes the
 * arguments by position, calls the object and wraps the result in a Variant. Objects go back as
 * references, empty when there is none, and handlers without a result return the shared none
 * value. registerTestControlClasses is the entry point and runs the registration functions in turn
 * on the library passed in.
 */
#include "automation/record.h"
#include "registration_helpers.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/registration.h"
#include "testcontrol/setup_management.h"

namespace testcontrol {

// Runs as the last step of registerTestControlClasses. The declaration has to stay outside the
// unnamed namespace: inside it, the call would mean a function local to this file and would not
// link.
void registerChannelAndXmlClasses(automation::TypeLibrary& library);

namespace {

using namespace registration;

// Makes a getter for members whose result is text. f is copied into the handler, so the temporary
// lambda passed in may end with its statement. The explicit std::string brings whatever f returns
// to one type before the Variant is made, and the generic o lets the collection and the node both
// use it. The script's arguments are ignored, so it suits members without parameters.
template <class F> auto text(F f) {
    return [f](auto& o, Arguments&) { return Variant(std::string(f(o))); };
}

// Built at the first call and kept until the program ends, so the reference stays valid and the
// library and the records work from one description. The field names are the ones record() fills
// in; a renamed or added field has to change in both places.
const automation::RecordInfo& testFileAttributesInfo() {
    static const automation::RecordInfo info{"TestFileAttributes",
                                             {{"name", VarType::String},
                                              {"size", VarType::Double},
                                              {"GetURL", VarType::String},
                                              {"DeleteURL", VarType::String},
                                              {"Modified", VarType::String},
                                              {"ext", VarType::String}}};
    return info;
}

// Makes a new record per call and only reads r, so a script that assigns to a field changes its
// own record and not the node's entry. The node's PossibleTransfer returns its result through
// here.
Variant record(const TestFileAttributes& r) {
    auto rec = std::make_shared<automation::Record>(testFileAttributesInfo());
    rec->field("name") = Variant(r.name);
    rec->field("size") = Variant(r.size);
    rec->field("GetURL") = Variant(r.GetURL);
    rec->field("DeleteURL") = Variant(r.DeleteURL);
    rec->field("Modified") = Variant(r.Modified);
    rec->field("ext") = Variant(r.ext);
    return Variant(vb::ObjectRef(rec));
}

// The Ovix field computers' automation server as scripts reach it: its
// command channel and its close. Callbacks into script objects are not
// offered, so SetCallback is not a member.
class OvixServerObject : public vb::Object {
  public:
    // Holds the collection weakly: a script that keeps this object does not keep the network
    // alive, and a later call learns from link() that it has gone.
    explicit OvixServerObject(std::weak_ptr<FCNodesCollection> net) : net_(std::move(net)) {}
    std::string className() const override { return "OvixServer"; }
    // Looks the connection up on each call instead of storing it, since the server can connect or
    // drop while a script holds this object. The result is null when the collection has gone, when
    // it has no Ovix link or when that link is not connected, so callers test it before use.
    OvixServerLink* link() const {
        auto net = net_.lock();
        return net && net->Ovix && net->Ovix->Connected() ? net->Ovix : nullptr;
    }

  private:
    std::weak_ptr<FCNodesCollection> net_;
};

void registerOvixServer(automation::TypeLibrary& library) {
    using T = OvixServerObject;
    ClassBuilder<T> b("OvixServer", "The Ovix field computers' automation server.");
    b.method("command", {{"cmd", VarType::String}},
             [](T& o, Arguments& a) {
                 OvixServerLink* link = o.link();
                 // Without a connection the script gets an empty string and no error, and the
                 // argument is not read at all.
                 return Variant(link ? link->ServerCommand(a.asString(0)) : std::string());
             })
        .method("CloseServer", {},
                [](T& o, Arguments&) {
                    // Closing when there is no connection does nothing and raises no error.
                    if (OvixServerLink* link = o.link())
                        link->DisconnectServer();
                    return none;
                })
        .registerIn(library);
}

// Registers the plain fields first, readable and writable with conversion to the field's own type,
// then the members that need handlers of their own. A property given just a getter, such as
// TotalChans, has no handler for an assignment. registerIn ends the chain, so new members belong
// before it.
void registerNodes(automation::TypeLibrary& library) {
    using T = FCNodesCollection;
    ClassBuilder<T> b("FCNodesCollection", "The test network: its nodes, channels and setups.");
    field(b, "CurrentChanIndex", &T::CurrentChanIndex);
    field(b, "CurrentNodeIndex", &T::CurrentNodeIndex);
    field(b, "LastSetupFile", &T::LastSetupFile);
    // Names no member, so its place right after LastSetupFile is what ties the two together. Keep
    // such pairs adjacent when reordering; the calls with a name further down refer to a parameter
    // instead.
    b.fileName();
    field(b, "TCNTestOpen", &T::TCNTestOpen);
    field(b, "CurrentTCNDirectory", &T::CurrentTCNDirectory);
    b.fileName();
    field(b, "CurrentFileString", &T::CurrentFileString);
    field(b, "CurrentFileDateTime", &T::CurrentFileDateTime);
    field(b, "RunDescription", &T::RunDescription);
    field(b, "NextRunNumber", &T::NextRunNumber);
    field(b, "RuxaPresent", &T::RuxaPresent);
    field(b, "OvixPresent", &T::OvixPresent);
    field(b, "NumSetups", &T::NumSetups);
    field(b, "TestGetFileStem", &T::TestGetFileStem);
    b.fileName();
    // Scripts count nodes from 1 here, and a text index raises an error even when it reads as a
    // number, such as "2". For Each walks a list copied when the enumerator is made, so adding or
    // removing nodes inside the loop does not change what it visits.
    positionalCollection(b);
    // The handler reads RunNum into a local, lets TestStart change it and stores it in the
    // argument again. TestStart of this class therefore has to take an int16_t by reference as its
    // second parameter.
    testStartMethod(b);
    b.method("Add", {{"NodeType", VarType::Long}},
             [](T& o, Arguments& a) { return object(o.Add(a.asLong(0))); })
        .method("CurFCNode", {{"Name", VarType::Variant, true}},
                [](T& o, Arguments& a) {
                    // An omitted Name goes on as the missing marker and not as an empty value, so
                    // CurFCNode can tell no argument from an empty one.
                    return object(o.CurFCNode(a.has(0) ? a[0] : Variant::missing()));
                })
        .method("Xml", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return object(o.Xml(a.asInteger(0))); })
        .property("TotalChans", {}, [](T& o, Arguments&) { return object(o.TotalChans); })
        .property("TotalTransducerChans", {},
                  [](T& o, Arguments&) { return object(o.TotalTransducerChans); })
        .property("TotalComputedChans", {},
                  [](T& o, Arguments&) { return object(o.TotalComputedChans); })
        .property("QufChans", {}, [](T& o, Arguments&) { return object(o.QufChans); })
        .property("RTChans", {}, [](T& o, Arguments&) { return object(o.RTChans); })
        .method("LoadSetup", {{"filename", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.LoadSetup(a.asString(0))); })
        .fileName("filename")
        .method("LoadLastSetup", {}, [](T& o, Arguments&) { return Variant(o.LoadLastSetup()); })
        .method("RunTestControlProgram", {{"NodeType", VarType::Long}},
                [](T& o, Arguments& a) {
                    o.RunTestControlProgram(a.asLong(0));
                    return none;
                })
        .property(
            "Visible", {}, [](T& o, Arguments&) { return Variant(o.Visible()); },
            [](T& o, Arguments& a) {
                // CBool turns any nonzero number into True, so a script may assign 1 or -1 as well
                // as True.
                o.setVisible(vb::CBool(a.assigned()));
                return none;
            })
        .method("Show", {},
                [](T& o, Arguments&) {
                    o.Show();
                    return none;
                })
        .method("ViewSetup", {},
                [](T& o, Arguments&) {
                    o.ViewSetup();
                    return none;
                })
        .property("OST", {},
                  [](T& o, Arguments&) {
                      // A server that is not connected reads as an empty object reference, which a
                      // script can test with Is Nothing. The null pointer has to be typed, because
                      // object() deduces its class from the argument and a bare nullptr would not
                      // compile.
                      if (!o.Ovix || !o.Ovix->Connected())
                          return object(std::shared_ptr<OvixServerObject>());
                      // Each read makes a new wrapper, so two reads give two objects for the same
                      // server. weak_from_this() yields a usable reference only while a shared_ptr
                      // owns the collection; otherwise the wrapper's link() would be null on every
                      // call.
                      return object(std::make_shared<OvixServerObject>(o.weak_from_this()));
                  })
        .method("SaveSetup", {{"filename", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.SaveSetup(a.asString(0))); })
        .fileName("filename")
        .property("CurrentTCNSetup", {}, text([](T& o) { return o.CurrentTCNSetup(); }),
                  [](T&, Arguments&) { return none; }) // accepted, changes nothing
        .method("CurrentSetupString", {}, text([](T& o) { return o.CurrentSetupString(); }))
        .method(
            "SetupStringFromIP", {{"IP", VarType::String}},
            [](T& o, Arguments& a) { return Variant(modTCN::ReadSetupFromUnit(o, a.asString(0))); })
        .method("TestDir", {}, text([](T& o) { return o.TestDir(); }))
        .method("SetupChanged", {}, [](T& o, Arguments&) { return Variant(o.SetupChanged()); })
        .method("ReadSetupFromBox", {},
                [](T& o, Arguments&) {
                    o.ReadSetupFromBox();
                    return none;
                })
        .method("Initialized", {}, [](T& o, Arguments&) { return Variant(o.Initialized()); })
        .method("SetupsMatch", {}, [](T& o, Arguments&) { return Variant(o.SetupsMatch()); })
        .method("TestInit", {}, text([](T& o) { return o.TestInit(); }))
        .method("TestPreview", {}, text([](T& o) { return o.TestPreview(); }))
        .method("TestStop", {}, text([](T& o) { return o.TestStop(); }))
        .method("EndTest", {},
                [](T& o, Arguments&) {
                    o.EndTest();
                    return none;
                })
        .method("TestStatus", {}, text([](T& o) { return o.TestStatus(); }))
        .method("CurrentStatus", {}, [](T& o, Arguments&) { return Variant(o.CurrentStatus()); })
        .method("StartContinuousStatus", {},
                [](T& o, Arguments&) { return Variant(o.StartContinuousStatus()); })
        .method("StopContinuousStatus", {},
                [](T& o, Arguments&) {
                    o.StopContinuousStatus();
                    return none;
                })
        .method("SetBaseTime", {},
                [](T& o, Arguments&) {
                    o.SetBaseTime();
                    return none;
                })
        .method("ResetTimeBase", {{"all", VarType::Boolean}},
                [](T& o, Arguments& a) { return Variant(o.ResetTimeBase(a.asBool(0))); })
        .property(
            "Streaming", {}, [](T& o, Arguments&) { return Variant(o.Streaming()); },
            [](T& o, Arguments& a) {
                o.setStreaming(vb::CBool(a.assigned()));
                return none;
            })
        .method("DataAvailable", {}, [](T& o, Arguments&) { return Variant(o.DataAvailable()); })
        .method(
            "TestGetDataFile",
            {{"filename", VarType::String}, {"Mode", VarType::Long}, {"Testing", VarType::Boolean}},
            [](T& o, Arguments& a) {
                // Arguments are taken by position, so this order and the parameter list above have
                // to change together. TryTransfer makes the same call with Testing true to learn
                // the file names before the real transfer.
                return Variant(o.TestGetDataFile(a.asString(0), a.asLong(1), a.asBool(2)));
            })
        .fileName("filename")
        .method("PerformPostRunTasks", {},
                [](T& o, Arguments&) {
                    o.PerformPostRunTasks();
                    return none;
                })
        .method("FindRUXAS", {{"LocalIP", VarType::String}},
                [](T& o, Arguments& a) {
                    o.FindRUXAS(a.asString(0));
                    return none;
                })
        .method("NumRUXAS", {}, [](T& o, Arguments&) { return Variant(o.NumRUXAS()); })
        .method("RUXAIP", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return Variant(o.RUXAIP(a.asInteger(0))); })
        .method("RUXASerialNum", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return Variant(o.RUXASerialNum(a.asInteger(0))); })
        .method("OSTCommand",
                {{"cmd", VarType::String},
                 {"arg", VarType::Variant, true},
                 {"w", VarType::Variant, true}},
                [](T& o, Arguments& a) {
                    return Variant(
                        o.OSTCommand(a.asString(0), a.has(1) ? a[1] : Variant::missing()));
                })
        .event("NodeDataAvailable", {{"Index", VarType::Integer}, {"callbacktype", VarType::Long}})
        .registerIn(library);
}

// Uses one builder over several statements, because noResult returns nothing and so cannot be part
// of a chain. The library is first touched by registerIn in the last line, which has to stay
// behind all the members.
void registerNode(automation::TypeLibrary& library) {
    using T = FCNode;
    ClassBuilder<T> b("FCNode", "One data-acquisition node of the test network.");
    field(b, "IP", &T::IP);
    field(b, "NodeName", &T::NodeName);
    field(b, "Setupfilename", &T::Setupfilename);
    b.fileName();
    field(b, "ShortStatus", &T::ShortStatus);
    field(b, "StatusIndex", &T::StatusIndex);
    field(b, "ScanRate", &T::ScanRate);
    field(b, "CurrentSetupFromBox", &T::CurrentSetupFromBox);
    field(b, "SetupFileIndex", &T::SetupFileIndex);
    field(b, "NumTransfers", &T::NumTransfers);
    field(b, "NumPossibleTransfers", &T::NumPossibleTransfers);
    field(b, "NodeIndex", &T::NodeIndex);
    field(b, "NodeType", &T::NodeType);
    field(b, "MasterSlave", &T::MasterSlave);
    field(b, "ExportDir", &T::ExportDir);
    b.fileName();
    field(b, "Simulation", &T::Simulation);
    field(b, "FileTypeChosen", &T::FileTypeChosen);
    testStartMethod(b);
    // Registers a member function without parameters or result under a script name. The pointer f
    // is copied into the handler, while b is captured by reference for the registration alone, so
    // the stored handler does not depend on the builder.
    auto noResult = [&b](const char* name, void (T::*f)()) {
        b.method(name, {}, [f](T& o, Arguments&) {
            (o.*f)();
            return none;
        });
    };
    // The fourth argument, where the other properties put their assignment handler, is left empty.
    // The handler stands in the fifth place instead and reads the assigned value as an object.
    b.property(
        "Xml", {}, [](T& o, Arguments&) { return object(o.Xml); }, {},
        [](T& o, Arguments& a) {
            // The cast shares ownership with the script's reference. An object of another class,
            // like an empty reference, gives a null pointer, so Xml ends up empty without an error
            // from the cast.
            o.Xml = std::dynamic_pointer_cast<XMLDoc>(a.assigned().object());
            return none;
        });
    // Goes through functions of the node and not through a field. The value BOTH matters to
    // UploadModel, which then offers the choice between QUV and QUF.
    b.property("FileTypeAvailable", {}, text([](T& o) { return o.FileTypeAvailable(); }),
               [](T& o, Arguments& a) {
                   o.setFileTypeAvailable(vb::CStr(a.assigned()));
                   return none;
               });
    b.method("Init", {}, [](T& o, Arguments&) { return Variant(o.Init()); })
        .method("CurrentStatus", {}, [](T& o, Arguments&) { return Variant(o.CurrentStatus()); })
        .method("ErrorCode", {}, [](T& o, Arguments&) { return Variant(o.ErrorCode()); })
        .method("ErrorString", {}, text([](T& o) { return o.ErrorString(); }))
        .method("RunTime", {}, text([](T& o) { return o.RunTime(); }))
        .method("RAMUsed", {}, [](T& o, Arguments&) { return Variant(o.RAMUsed()); })
        .method("RAMTotal", {}, [](T& o, Arguments&) { return Variant(o.RAMTotal()); })
        .method("PCCardUsed", {}, [](T& o, Arguments&) { return Variant(o.PCCardUsed()); })
        .method("PCCardTotal", {}, [](T& o, Arguments&) { return Variant(o.PCCardTotal()); })
        .method("RunNumber", {}, [](T& o, Arguments&) { return Variant(o.RunNumber()); })
        .method("DataAvailable", {}, [](T& o, Arguments&) { return Variant(o.DataAvailable()); })
        .method("Zero", {}, [](T& o, Arguments&) { return Variant(o.Zero()); })
        .method("DataSetName", {}, text([](T& o) { return o.DataSetName(); }))
        .method("StartStream", {}, [](T& o, Arguments&) { return Variant(o.StartStream()); })
        .method("Streaming", {}, [](T& o, Arguments&) { return Variant(o.Streaming()); })
        .method("WebCommand", {{"cmd", VarType::String}},
                [](T& o, Arguments& a) {
                    o.WebCommand(a.asString(0));
                    return none;
                })
        .method("WriteKeyWord", {{"key", VarType::String}, {"value", VarType::String}},
                [](T& o, Arguments& a) {
                    o.WriteKeyWord(a.asString(0), a.asString(1));
                    return none;
                })
        .method("ReadKeyWord", {{"key", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.ReadKeyWord(a.asString(0))); })
        .method("GetHardwareInfo", {}, text([](T& o) { return o.GetHardwareInfo(); }))
        .method(
            "TestGetDataFile",
            {{"filename", VarType::String}, {"Mode", VarType::Long}, {"Testing", VarType::Boolean}},
            [](T& o, Arguments& a) {
                return Variant(o.TestGetDataFile(a.asString(0), a.asLong(1), a.asBool(2)));
            })
        .fileName("filename")
        .method("GetDataFile",
                {{"filename", VarType::String},
                 {"Run", VarType::Integer},
                 {"Testing", VarType::Boolean}},
                [](T& o, Arguments& a) {
                    // Differs from TestGetDataFile in the second argument: a 16-bit run number in
                    // place of the 32-bit mode that chooses between all runs and the current one.
                    return Variant(o.GetDataFile(a.asString(0), a.asInteger(1), a.asBool(2)));
                })
        .fileName("filename")
        .method("DataFileSize", {{"Run", VarType::Integer}},
                [](T& o, Arguments& a) { return Variant(o.DataFileSize(a.asInteger(0))); })
        .method("TestStatus", {{"Timeout", VarType::Variant, true}},
                [](T& o, Arguments& a) {
                    // As with CurFCNode, an omitted Timeout arrives as missing, and the node's
                    // TestStatus decides what that means.
                    return Variant(o.TestStatus(a.has(0) ? a[0] : Variant::missing()));
                })
        .method("StartContinuousStatus", {},
                [](T& o, Arguments&) { return Variant(o.StartContinuousStatus()); })
        .method("TestInit", {}, text([](T& o) { return o.TestInit(); }))
        .method("TestPreview", {}, text([](T& o) { return o.TestPreview(); }))
        .method("TestStop", {}, text([](T& o) { return o.TestStop(); }))
        .method("GetSetupString", {}, text([](T& o) { return o.GetSetupString(); }))
        .method("FilenameFromBox", {}, text([](T& o) { return o.FilenameFromBox(); }))
        .method("Initialized", {}, [](T& o, Arguments&) { return Variant(o.Initialized()); })
        .method("SetupsMatch", {}, [](T& o, Arguments&) { return Variant(o.SetupsMatch()); })
        .method("RecentTransfer", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return Variant(o.RecentTransfer(a.asInteger(0))); })
        .method("PossibleTransfer", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return record(o.PossibleTransfer(a.asInteger(0))); })
        .property(
            "Trigger", {{"Index", VarType::Integer}},
            [](T& o, Arguments& a) { return Variant(o.Trigger(a.asInteger(0))); },
            [](T& o, Arguments& a) {
                // The index is argument 0, and the value on the right of the assignment is kept
                // apart from it in assigned(). Trigger(2) = True thus calls setTrigger(2, true).
                o.setTrigger(a.asInteger(0), vb::CBool(a.assigned()));
                return none;
            })
        .method("SetTriggers", {{"Mask", VarType::Integer}, {"Value", VarType::Integer}},
                [](T& o, Arguments& a) {
                    o.SetTriggers(a.asInteger(0), a.asInteger(1));
                    return none;
                })
        .method("GetTriggers", {}, [](T& o, Arguments&) { return Variant(o.GetTriggers()); })
        .property("NodeChans", {}, [](T& o, Arguments&) { return object(o.NodeChans()); })
        .property("RTChans", {}, [](T& o, Arguments&) { return object(o.RTChans()); })
        .property("Owner", {}, [](T& o, Arguments&) {
            // Owner is a plain pointer, so the shared reference comes from the collection's own
            // weak one. A shared_ptr made directly from the pointer would be a second, independent
            // owner and would delete the collection a second time. A node without an owner gives
            // the none value and not an empty object reference.
            return o.Owner ? object(o.Owner->weak_from_this().lock()) : none;
        });
    // Each function passed here has to match void (T::*)() exactly. StartStream returns a value,
    // so it stands in the chain above while StopStream is listed here.
    noResult("Show", &T::Show);
    noResult("StopStream", &T::StopStream);
    noResult("StopContinuousStatus", &T::StopContinuousStatus);
    noResult("EndTest", &T::EndTest);
    noResult("ReadSetupFromBox", &T::ReadSetupFromBox);
    noResult("FindPossibleTransfers", &T::FindPossibleTransfers);
    noResult("ClearErrorFlags", &T::ClearErrorFlags);
    noResult("SetBaseTime", &T::SetBaseTime);
    noResult("ChooseDefaultFileType", &T::ChooseDefaultFileType);
    b.registerIn(library);
}

} // namespace

// Fills the library passed in: enumerations and the record description are added directly, the
// classes through their own functions. A class registered by a new function becomes visible to
// scripts only once it is called from here.
void registerTestControlClasses(automation::TypeLibrary& library) {
    // The values come from the C++ constants, so a changed constant reaches scripts without an
    // edit here. The names are written by hand, and a new constant stays hidden from scripts until
    // it is listed.
    library.add(automation::EnumInfo{
        "tzFCNodeTypes", {{"fcruxa", fcruxa}, {"fcOvix", fcOvix}, {"fcclassic", fcclassic}}});
    library.add(automation::EnumInfo{"tzFCMasterSlaveTypes",
                                     {{"fcStandAlone", fcStandAlone},
                                      {"fcSlave", fcSlave},
                                      {"fcMaster", fcMaster},
                                      {"fcMegadacMaster", fcMegadacMaster},
                                      {"fcGPSMaster", fcGPSMaster},
                                      {"fcGPSStandAlone", fcGPSStandAlone}}});
    // UploadDataFiles passes one of these two as the mode of TestGetDataFile, the same numbers a
    // script gives as Mode.
    library.add(automation::EnumInfo{"tzGetDataModes",
                                     {{"fcAllRuns", fcAllRuns}, {"fcCurrentRun", fcCurrentRun}}});
    library.add(automation::EnumInfo{"fcCallbackTypes",
                                     {{"fcStatusChange", fcStatusChange},
                                      {"fcPlotDataAvailable", fcPlotDataAvailable},
                                      {"fcHiSpeedDataAvailable", fcHiSpeedDataAvailable},
                                      {"fcRunStopped", fcRunStopped}}});
    // Adds the very description that record() builds from, so the type scripts see and the records
    // they receive agree field for field.
    library.add(testFileAttributesInfo());
    registerOvixServer(library);
    registerPostRunTaskClasses(library);
    registerNodes(library);
    registerNode(library);
    registerChannelAndXmlClasses(library);
}

} // namespace testcontrol
