// Application members whose windows are not part of this build: each is in
// the type library, so a script that uses one gets an automation error
// naming it, never an empty value that fails later.
#include "shell/application_members.h"

#include "vbrt/error.h"

namespace shell {

// The Application's member names, each with a flag that is true for a property and false for a
// method. Names that have a real handler may stay in the list, because
// addPendingApplicationMembers skips what it finds already described. The table is built at the
// first call and lives to the program's end, so the reference stays good.
const std::vector<ApplicationMemberName>& ApplicationMemberNames() {
    static const std::vector<ApplicationMemberName> names = {
        {"Sleep", false},
        {"GetParameter", false},
        {"SelectedChannelsCopy", false},
        {"SetXLimits", false},
        {"NextAvailableOutputName", false},
        {"NextAvailableOutputStem", false},
        {"OpenProgress", false},
        {"CloseProgress", false},
        {"ShowProgress", false},
        {"ShowFeedback", false},
        {"ShowWeb", false},
        {"WinState", true},
        {"MainFrmEnabled", true},
        {"ViewerInterface", true},
        {"ChanListVisible", true},
        {"Tazmerovisible", true},
        {"ChannelsList", true},
        {"OutputChannelsList", true},
        {"SelectedChannels", true},
        {"PostRunChannels", true},
        {"FCNodes", true},
        {"Plots", true},
        {"RTPlots", true},
        {"PRTasks", true},
        {"TextWins", true},
        {"INI2XML", false},
        {"XML2INI", false},
        {"CurrentMacroFile", true},
        {"InstallDir", true},
        {"ConfigDir", true},
        {"VBScriptDir", true},
        {"OutputFilesDir", true},
        {"GetDirPath", false},
        {"FileExists", false},
        {"DirExists", false},
        {"Obj2XML", false},
        {"keloTmpFile", false},
        {"keloDeleteFile", false},
        {"CallbackWnd", false},
        {"MainWnd", false},
        {"ClipChannel", false},
        {"LoessChannel", false},
        {"Avg", false},
        {"NumParams", true},
        {"GetParam", true},
        {"ClearParams", false},
        {"AddParam", false},
        {"DownloadFile", false},
        {"UploadFileToRuxa", false},
        {"OpenURLperl", false},
        {"FindLocalIPs", false},
        {"NumIPs", false},
        {"LocalIP", false},
        {"DoSinglePlot", false},
        {"DoSinglePlots", false},
        {"DoMultiPlot", false},
        {"DoOverPlot", false},
        {"DoPreferredPlots", false},
        {"DoPreferredPlot", false},
        {"CrashMe", false},
        {"CloseTazmero", false},
        {"SaveChannelsToASCII", false},
        {"RunScript", false},
        {"OKtoWrite", false},
        {"Split", false},
        {"ExecuteCommand", false},
    };
    return names;
}

// Gives each listed name that `info` still lacks a handler that raises an error. It has to run
// after the real members are in: on an empty `info` it would add a refusing "Sleep" as well.
void addPendingApplicationMembers(automation::ClassInfo& info) {
    for (const ApplicationMemberName& name : ApplicationMemberNames()) {
        if (info.find(name.name))
            continue;
        // The handler outlives this loop, so it captures its own copy of the name for the error
        // text.
        const std::string member = name.name;
        automation::Handler refuse = [member](vb::Object&, automation::Arguments&) -> vb::Variant {
            throw vb::Error(vb::errInvalidProcedureCall, "Tazmero.Application",
                            "Application." + member + " is not available in this build yet.");
        };
        automation::Member m;
        m.name = member;
        if (name.property) {
            // Reading and assigning are separate handlers; both are set, so that a script gets the
            // same named error whichever it tries.
            m.get = refuse;
            m.let = refuse;
        } else {
            // A method has the one way in, so `get` and `let` stay unset.
            m.call = refuse;
        }
        // `m` is moved from here and made afresh on the next turn, so no handler carries over from
        // one member to the next.
        info.members.push_back(std::move(m));
    }
}

} // namespace shell
