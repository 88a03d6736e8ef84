/*
 * Describes the Application object to scripts: each member name is tied to a handler that reads
 * its arguments by position, calls the Application or a free function, and wraps the result in a
 * Variant. registerApplication builds this description in a scratch library, lets the sample
 * filters add their members, fills the names still open with refusing handlers and hands the whole
 * to the real library. That order matters, because the last filling step goes by what is already
 * there. The helpers at the top keep one rule for objects: a missing result becomes an empty
 * reference, a missing argument an error.
 */
#include <cstdlib>

#include "automation/class_builder.h"
#include "export/ascii_output.h"
#include "monitors/live/rt_plot.h"
#include "objects/output_run.h"
#include "objects/sample_filters.h"
#include "objects/write_targets.h"
#include "plots/plot_commands.h"
#include "scripting/user_forms.h"
#include "services/callback_messages.h"
#include "shell/application.h"
#include "shell/application_members.h"
#include "shell/object_xml.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/tc_server.h"
#include "vbrt/array.h"
#include "vbrt/error.h"

namespace shell {

using automation::Arguments;
using automation::ClassBuilder;
using vb::Variant;
using vb::VarType;

namespace {

// Returned by the handlers that have no value to give. Each returns a copy, so one constant serves
// them all.
const Variant none;

// A null pointer becomes an empty object reference, not a Variant without an object, so a script
// can test the result with "Is Nothing". SelectedChannelsCopy gives such a null when no channel is
// selected.
Variant object(std::shared_ptr<objects::ChannelsCollection> c) {
    return c ? Variant(vb::ObjectRef(std::move(c))) : Variant(vb::ObjectRef());
}

// Takes argument `i` as a channel, or raises errObjectRequired, so the plot commands below are
// never handed a null pointer.
std::shared_ptr<objects::Channel> channel(Arguments& a, std::size_t i) {
    auto c = a.asObject<objects::Channel>(i);
    if (!c)
        vb::raise(vb::errObjectRequired);
    return c;
}

// As channel(), but gives a reference. The local pointer ends at the return, so the collection
// lives on only through its other holders, such as the script's argument: use the reference within
// the call and do not store it.
objects::ChannelsCollection& collection(Arguments& a, std::size_t i) {
    auto c = a.asObject<objects::ChannelsCollection>(i);
    if (!c)
        vb::raise(vb::errObjectRequired);
    return *c;
}

// The pieces of `text` between the separators, as a String array from 0;
// an empty text gives an empty array, an empty separator the whole text.
Variant splitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // With text "a,b," and separator "," the loop finds commas at 1 and 3 and pushes "a" and "b",
    // leaving `start` at 4. The rest after it is empty but is still pushed, so the result has
    // three pieces, the last one empty.
    if (!text.empty()) {
        std::size_t start = 0, at;
        // The separator is tested for being empty first: an empty one would be found at `start`
        // each time, `start` would not move, and the loop would never end.
        while (!separator.empty() && (at = text.find(separator, start)) != std::string::npos) {
            pieces.push_back(text.substr(start, at - start));
            start = at + separator.size();
        }
        // `start` is at most the length of the text, which substr accepts and answers with an
        // empty piece.
        pieces.push_back(text.substr(start));
    }
    // The upper bound is the last index, not the count: three pieces give 0 to 2, and none gives 0
    // to -1, which is the empty array.
    auto array = vb::Array::vector(VarType::String, 0, int32_t(pieces.size()) - 1);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        array.set(int32_t(i), Variant(pieces[i]));
    return Variant(std::move(array));
}

// Makes a handler out of a function that needs the Application alone, for members without
// arguments. `f` is captured by value because the handler is kept long after this call has
// returned.
template <class F> auto text(F f) {
    return [f](Application& app, Arguments&) { return Variant(f(app)); };
}

} // namespace

// Adds the Application class to `library`. The handlers get their Application as an argument at
// each call and hold none themselves, so the class can be described before an Application exists.
void registerApplication(automation::TypeLibrary& library) {
    using T = Application;
    using P = automation::Parameter;
    // The name given here is the one findClass looks for at the end; the two have to stay the
    // same.
    ClassBuilder<T> b("Application", "The Tazmero program.");
    // The list in braces gives the parameters' names and types, while the handler takes the values
    // by position from 0. When a parameter is added or moved, both have to change together.
    b.method("Sleep", {{"milliseconds", VarType::Long}},
             [](T& o, Arguments& a) {
                 o.Sleep(a.asLong(0));
                 return none;
             })
        .method(
            "GetParameter", {{"inputstring", VarType::String}, {"Keyword", VarType::String}},
            [](T&, Arguments& a) { return Variant(ParseKeyValue(a.asString(0), a.asString(1))); })
        .method("SelectedChannelsCopy", {},
                [](T& o, Arguments&) { return object(o.SelectedChannelsCopy()); })
        .method(
            "SaveChannelsToASCII",
            {{"cl", VarType::Object}, {"outname", VarType::String}, {"addtime", VarType::Boolean}},
            [](T& o, Arguments& a) {
                // Taken before anything else, so an argument that is no collection raises its
                // error before a box is shown or a file is noted as unwritten.
                objects::ChannelsCollection& channels = collection(a, 0);
                const std::string target = a.asString(1);
                // No channel, no file: the call fails saying so, and the run
                // fails for the file it asked for, as for any file not written.
                if (channels.Count() == 0) {
                    // Without a user interface there is no box, but the file is still noted as
                    // unwritten and the script still gets False.
                    if (o.ui)
                        o.ui->MessageBox("No channels selected! " + target +
                                             " was not written: the collection holds no channel.",
                                         Buttons::Ok, titleError);
                    objects::runs::noteUnwritten(target);
                    return Variant(false);
                }
                // The one rule of every writer, before anything is written.
                if (objects::RefuseOwnInput(target, objects::FilesOfChannels(channels),
                                            "the channels to save"))
                    return Variant(false);
                // What the write could not keep of the file it replaced (its
                // group, owner, access list, mode) comes in one box after it,
                // as from the Save As dialog.
                return Variant(WriteTellingOnce(o.state().flags, o.ui, [&](std::string&) {
                    return modASCII::SaveChannelsToASCII(channels, target, a.asBool(2));
                }));
            })
        .fileName("outname")
        .method("SetXLimits", {{"target", VarType::Object}, {"old", VarType::Object}},
                [](T& o, Arguments& a) {
                    o.SetXLimits(collection(a, 0), collection(a, 1));
                    return none;
                })
        .method(
            "NextAvailableOutputName", {{"name", VarType::String}},
            [](T& o, Arguments& a) { return Variant(o.NextAvailableOutputName(a.asString(0))); })
        .fileName("name")
        .method(
            "NextAvailableOutputStem", {{"name", VarType::String}},
            [](T& o, Arguments& a) { return Variant(o.NextAvailableOutputStem(a.asString(0))); })
        .fileName("name")
        .method("OpenProgress", {P{"suppress", VarType::Variant, true}},
                [](T& o, Arguments& a) {
                    // An argument left out is passed on as missing, which OpenProgress tells apart
                    // from a Boolean: only a Boolean changes ignoreCallbackProgress. A script that
                    // passes the number 1 therefore leaves the flag as it was.
                    o.OpenProgress(a.has(0) ? a[0] : Variant::missing());
                    return none;
                })
        .method("CloseProgress", {},
                [](T& o, Arguments&) {
                    // This also sets ignoreCallbackProgress back to false, so what a script asked
                    // for with OpenProgress(True) lasts until the next close and has to be asked
                    // for again after it.
                    o.CloseProgress();
                    return none;
                })
        .method("ShowProgress",
                {{"task", VarType::String}, {"Count", VarType::Double}, {"total", VarType::Double}},
                [](T& o, Arguments& a) {
                    return Variant(o.ShowProgress(a.asString(0), a.asDouble(1), a.asDouble(2)));
                })
        .method("ShowFeedback", {{"s", VarType::String}},
                [](T& o, Arguments& a) {
                    o.ShowFeedback(a.asString(0));
                    return none;
                })
        .property(
            "WinState", {}, [](T& o, Arguments&) { return Variant(o.WinState()); },
            [](T& o, Arguments& a) {
                // setWinState takes 0 and 1 and drops other values without an error: after
                // assigning 2, the window and the value read back are as before.
                o.setWinState(vb::CInt(a.assigned()));
                return none;
            })
        .property(
            "MainFrmEnabled", {}, [](T& o, Arguments&) { return Variant(o.MainFrmEnabled()); },
            [](T& o, Arguments& a) {
                // CBool takes every number but 0 as True, so a script's True, which is -1 as a
                // number, and a plain 1 do the same.
                o.setMainFrmEnabled(vb::CBool(a.assigned()));
                return none;
            })
        .property(
            "ChanListVisible", {}, [](T& o, Arguments&) { return Variant(o.ChanListVisible()); },
            [](T& o, Arguments& a) {
                o.setChanListVisible(vb::CBool(a.assigned()));
                return none;
            })
        .method("ShowWeb", {{"URL", VarType::String}},
                [](T& o, Arguments& a) {
                    o.ShowWeb(a.asString(0));
                    return none;
                })
        .method("GetDirPath", {{"path", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.GetDirPath(a.asString(0))); })
        .fileName("path")
        .property(
            "ViewerInterface", {}, [](T& o, Arguments&) { return Variant(o.ViewerInterface()); },
            [](T& o, Arguments& a) {
                // Either value applies the feature visibility again; False also has the host load
                // all toolbars.
                o.setViewerInterface(vb::CBool(a.assigned()));
                return none;
            })
        .property(
            "Tazmerovisible", {}, [](T& o, Arguments&) { return Variant(o.Tazmerovisible()); },
            [](T& o, Arguments& a) {
                // This does more than show or hide the window: quietMode is set to the opposite of
                // the value. False thus turns quiet mode on, which the analyses read through their
                // services as well.
                o.setTazmerovisible(vb::CBool(a.assigned()));
                return none;
            })
        .property("ChannelsList", {}, [](T& o, Arguments&) { return object(o.ChannelsList); })
        .property("OutputChannelsList", {},
                  [](T& o, Arguments&) { return object(o.OutputChannelsList); })
        .property("SelectedChannels", {},
                  [](T& o, Arguments&) { return object(o.SelectedChannels); })
        .property("PostRunChannels", {}, [](T& o, Arguments&) { return object(o.PostRunChannels); })
        .property("FCNodes", {},
                  [](T& o, Arguments&) {
                      // Terminate resets this pointer, and a script may still hold the Application
                      // then; it gets an empty reference instead of a Variant around a null
                      // pointer.
                      return o.FCNodes ? Variant(vb::ObjectRef(o.FCNodes))
                                       : Variant(vb::ObjectRef());
                  })
        .property("RTPlots", {},
                  [](T& o, Arguments&) {
                      // Unlike FCNodes, this pointer is not reset by Terminate, which clears the
                      // collection and takes its network and host away. A script that asks
                      // afterwards still gets that same collection.
                      return o.RTPlots ? Variant(vb::ObjectRef(o.RTPlots))
                                       : Variant(vb::ObjectRef());
                  })
        .property("PRTasks", {},
                  [](T& o, Arguments&) {
                      // The tasks are a member of the network object, so FCNodes is the pointer to
                      // test: it has to be there before PRTasks can be read.
                      return o.FCNodes ? Variant(vb::ObjectRef(o.FCNodes->PRTasks))
                                       : Variant(vb::ObjectRef());
                  })
        .method("INI2XML", {{"Root", VarType::String}, {"ini", VarType::String}},
                [](T&, Arguments& a) {
                    // How hashes in keys are treated is fixed here; a script has no argument to
                    // choose it.
                    return Variant(testcontrol::ConvertINIToXML(
                        a.asString(0), a.asString(1), testcontrol::KeyHashes::Underscores));
                })
        .help("Returns a string with an XML representation of an INI-style file.")
        .method("XML2INI", {{"dom", VarType::Object}},
                [](T&, Arguments& a) {
                    // The document is dereferenced for the conversion below, so an argument that
                    // gives no XMLDoc has to stop the call first.
                    auto doc = a.asObject<testcontrol::XMLDoc>(0);
                    if (!doc)
                        vb::raise(vb::errObjectRequired);
                    return Variant(testcontrol::ConvertXMLToINI(*doc));
                })
        .help("Returns a string with an INI-style representaion of an XML document specified by "
              "dom.")
        .method("Obj2XML", {{"obj", VarType::Object}, {"xmlfile", VarType::String}},
                [](T&, Arguments& a) {
                    // The base class is enough, as the writer needs nothing but the handle. Within
                    // this handler the local `object` hides the helper function of the same name.
                    auto object = a.asObject<objects::keloObject>(0);
                    if (!object)
                        vb::raise(vb::errObjectRequired);
                    WriteObjectXml(object->Handle(), a.asString(1));
                    return none;
                })
        .fileName("xmlfile")
        .property("Plots", {},
                  [](T& o, Arguments&) {
                      // Terminate resets Plots, UserForms, TextWins and Analyses too, so each of
                      // their getters has the same test for null.
                      return o.Plots ? Variant(vb::ObjectRef(o.Plots)) : Variant(vb::ObjectRef());
                  })
        .property("UserForms", {},
                  [](T& o, Arguments&) {
                      return o.UserForms ? Variant(vb::ObjectRef(o.UserForms))
                                         : Variant(vb::ObjectRef());
                  })
        .property("TextWins", {},
                  [](T& o, Arguments&) {
                      return o.TextWins ? Variant(vb::ObjectRef(o.TextWins))
                                        : Variant(vb::ObjectRef());
                  })
        .method("DoSinglePlot", {{"chan", VarType::Object}},
                [](T&, Arguments& a) {
                    // The plot commands are free functions, which is why these handlers leave the
                    // Application unnamed. The argument is checked by channel() or collection()
                    // before the command starts, so a wrong one raises its error with nothing
                    // plotted.
                    plots::SinglePlot(channel(a, 0));
                    return none;
                })
        .method("DoSinglePlots", {{"ChanList", VarType::Object}},
                [](T&, Arguments& a) {
                    plots::SinglePlots(collection(a, 0));
                    return none;
                })
        .method("DoMultiPlot", {{"ChanList", VarType::Object}},
                [](T&, Arguments& a) {
                    plots::MultiPlotChannels(collection(a, 0));
                    return none;
                })
        .method("DoOverPlot", {{"ChanList", VarType::Object}},
                [](T&, Arguments& a) {
                    plots::OverPlotChannels(collection(a, 0));
                    return none;
                })
        .method("DoPreferredPlots", {{"ChanList", VarType::Object}},
                [](T&, Arguments& a) {
                    plots::PreferredPlots(collection(a, 0));
                    return none;
                })
        .method("DoPreferredPlot", {{"chan", VarType::Object}},
                [](T&, Arguments& a) {
                    // The same command that the analyses reach through preferredPlot of their
                    // services, so a change to it shows in both.
                    plots::PreferredPlot(channel(a, 0));
                    return none;
                })
        .property("Analyses", {},
                  [](T& o, Arguments&) {
                      // Analyses, UserForms and OpenURL are not in ApplicationMemberNames. Were
                      // one of these entries taken out, no refusing handler would take its place
                      // and the name would be missing from the class.
                      return o.Analyses ? Variant(vb::ObjectRef(o.Analyses))
                                        : Variant(vb::ObjectRef());
                  })
        .property("CurrentMacroFile", {}, text([](T& o) { return o.host().currentMacroFile(); }))
        .property("InstallDir", {}, text([](T& o) { return o.state().installDir; }))
        .property("ConfigDir", {}, text([](T& o) { return o.state().usersDir; }))
        .property("VBScriptDir", {}, text([](T& o) { return o.state().vbScriptsDir; }))
        .property("OutputFilesDir", {}, text([](T& o) { return o.state().outputFilesDir; }))
        .method("FileExists", {{"filename", VarType::String}},
                [](T&, Arguments& a) { return Variant(FileExists(a.asString(0))); })
        .fileName("filename")
        .method("DirExists", {{"dirname", VarType::String}},
                [](T&, Arguments& a) { return Variant(DirExists(a.asString(0))); })
        .fileName("dirname")
        .method("keloTmpFile", {}, text([](T& o) { return o.keloTmpFile(); }))
        .method("keloDeleteFile", {{"filename", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.keloDeleteFile(a.asString(0))); })
        .fileName("filename")
        .method("CallbackWnd", {}, [](T& o, Arguments&) { return Variant(o.host().callbackWnd()); })
        .method("MainWnd", {}, [](T& o, Arguments&) { return Variant(o.host().mainWnd()); })
        .property("NumParams", {}, [](T& o, Arguments&) { return Variant(o.NumParams()); })
        .property("GetParam", {{"Index", VarType::Integer}},
                  [](T& o, Arguments& a) { return Variant(o.GetParam(a.asInteger(0))); })
        .method("ClearParams", {},
                [](T& o, Arguments&) {
                    o.ClearParams();
                    return none;
                })
        .method("AddParam", {{"s", VarType::String}},
                [](T& o, Arguments& a) {
                    // AddParam raises errSubscriptOutOfRange once paramCount has reached
                    // maxParams. It counts up before it stores, so with paramCount at 0 the text
                    // goes to index 1, not 0; GetParam accepts 0 up to and including maxParams.
                    o.AddParam(a.asString(0));
                    return none;
                })
        .method("DownloadFile", {{"filename", VarType::String}, {"URL", VarType::String}},
                [](T& o, Arguments& a) {
                    // The file name comes first and the URL second, and so it is for the upload
                    // below, although the data goes the other way there. Both are strings, so
                    // swapping them would raise no type error.
                    return Variant(o.DownloadFile(a.asString(0), a.asString(1)));
                })
        .fileName("filename")
        .method("UploadFileToRuxa", {{"filename", VarType::String}, {"URL", VarType::String}},
                [](T& o, Arguments& a) {
                    return Variant(o.UploadFileToRuxa(a.asString(0), a.asString(1)));
                })
        .fileName("filename")
        .method("OpenURLperl", {{"URL", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.OpenURLperl(a.asString(0))); })
        .method("OpenURL", {{"URL", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.OpenURL(a.asString(0))); })
        .method("FindLocalIPs", {},
                [](T& o, Arguments&) {
                    o.FindLocalIPs();
                    return none;
                })
        .method("NumIPs", {}, [](T& o, Arguments&) { return Variant(o.NumIPs()); })
        .method("LocalIP", {{"Index", VarType::Integer}},
                [](T& o, Arguments& a) { return Variant(o.LocalIP(a.asInteger(0))); })
        .method("CrashMe", {},
                [](T&, Arguments&) -> Variant {
                    // No close request, no workspace save, no shutdown.
                    std::_Exit(1);
                })
        .method("CloseTazmero", {},
                [](T& o, Arguments&) {
                    // Set before the close is asked for, so the host finds the flag already there
                    // when closeProgram runs.
                    o.state().command.exitAfterScript = true;
                    o.host().closeProgram();
                    return none;
                })
        .method("RunScript", {{"scriptfile", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.host().runScript(a.asString(0))); })
        .fileName("scriptfile")
        .method("OKtoWrite", {{"sfilename", VarType::String}},
                [](T& o, Arguments& a) { return Variant(o.OKtoWrite(a.asString(0))); })
        .fileName("sfilename")
        .method("Split", {{"str1", VarType::String}, {"str2", VarType::String}},
                [](T&, Arguments& a) { return splitText(a.asString(0), a.asString(1)); })
        // For the program's own use: one test-control server command, its
        // value or Empty for a verb it does not know.
        .method("ExecuteCommand", {{"text", VarType::String}}, [](T&, Arguments& a) {
            return testcontrol::modTCServer::ExecuteCommand(a.asString(0));
        });
    // The builder only registers whole classes; the filters add their members
    // to the finished description.
    automation::TypeLibrary scratch;
    // `scratch` exists to receive the finished class; it ends with this function and is never seen
    // by scripts.
    b.registerIn(scratch);
    // A copy, so the members added below go into `info` and not into the scratch library. The
    // pointer from findClass can be dereferenced because the class was registered under this name
    // one line above.
    automation::ClassInfo info = *scratch.findClass("Application");
    // Has to come before the pending members. Those are added for names not found yet, so in the
    // other order a name the filters bring would already have a refusing handler.
    objects::filters::addSampleFilterMembers(info);
    // Last of the additions, because it takes whatever is still not described as not available.
    addPendingApplicationMembers(info);
    // `info` is moved into the library and must not be used after this; further members have to be
    // added above.
    library.add(std::move(info));
}

} // namespace shell
