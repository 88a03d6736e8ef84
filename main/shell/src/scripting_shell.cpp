/*
 * Gives scripts, and the code that runs them, a single way into the running application. Most
 * calls pass straight on to the Application, its host or its state, and dialogs go through the UI
 * services the Application points to. Workspace loading and saving, text display and shortcut
 * editing go through callbacks set from outside; the Session installs the two workspace ones once
 * the kernel has started. The remaining functions turn a chosen file into a shortcut icon and pass
 * hot keys to an icon collection that may be absent.
 */
#include "shell/scripting_shell.h"

#include <filesystem>

#include "analysis/analysis_collection.h"
#include "plots/plots_collection.h"
#include "shell/application.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace shell {

namespace {

// Raises the "object required" error when no UI is attached, so callers can use the returned
// reference without a null check of their own.
UiServices& uiOf(Application& app) {
    if (!app.ui)
        vb::raise(vb::errObjectRequired);
    return *app.ui;
}

} // namespace

bool ScriptingShell::runScript(const std::string& path) {
    return app_.host().runScript(path);
}

bool ScriptingShell::runScriptHeldTo(const std::string& path,
                                     std::function<std::string(const std::string&)> moduleRule) {
    return app_.host().runScriptHeldTo(path, std::move(moduleRule));
}

void ScriptingShell::setScriptArguments(const std::vector<std::string>& arguments) {
    // Clearing first keeps the arguments of an earlier run out of this one; an empty list
    // therefore leaves no parameters.
    app_.ClearParams();
    for (const std::string& argument : arguments)
        app_.AddParam(argument);
}

void ScriptingShell::loadWorkspace(const std::string& path) {
    if (onLoadWorkspace)
        onLoadWorkspace(path);
}

bool ScriptingShell::saveWorkspace(const std::string& path) {
    // With no callback installed the result is false, which a caller cannot tell from a save that
    // failed.
    return onSaveWorkspace && onSaveWorkspace(path);
}

std::shared_ptr<objects::ChannelsCollection> ScriptingShell::selectedChannels() {
    return app_.SelectedChannels;
}

plots::PlotsCollection& ScriptingShell::plots() {
    if (!app_.Plots)
        vb::raise(vb::errObjectRequired);
    return *app_.Plots;
}

analysis::AnalysisCollection& ScriptingShell::analyses() {
    if (!app_.Analyses)
        vb::raise(vb::errObjectRequired);
    return *app_.Analyses;
}

void ScriptingShell::openProgress() {
    app_.OpenProgress();
}

void ScriptingShell::endProgress() {
    app_.CloseProgress();
}

void ScriptingShell::messageBox(const std::string& text) {
    uiOf(app_).MessageBox(text, Buttons::Ok, titleDefault);
}

bool ScriptingShell::showText(const std::string& caption, const std::string& text) {
    // An installed callback has the final word: when it returns false, the text window below is
    // not tried as well.
    if (onShowText)
        return onShowText(caption, text);
    if (!app_.TextWins)
        return false;
    app_.TextWins->Add();
    // Relies on Add having made the new window the active one, since the code below shows, fills
    // or removes whatever Active returns.
    auto win = app_.TextWins->Active;
    win->Show();
    if (!win->window()) {
        // No window to show it in (a run without the main window).
        app_.TextWins->Remove(vb::Variant(win->key));
        return false;
    }
    win->ShowText(text);
    win->setCaption(caption);
    return true;
}

void ScriptingShell::applyFeatureVisibility() {
    app_.host().applyFeatureVisibility();
}

void ScriptingShell::queueWindowClose(const std::string& key) {
    app_.state().pendingCloses.QueueWindowClose(key, 0);
}

std::string ScriptingShell::showPopup(const std::vector<scripting::MenuChoice>& items) {
    std::vector<PopupItem> popup;
    for (const auto& item : items)
        popup.push_back({item.key, item.caption, item.checked});
    return uiOf(app_).ShowPopupMenu(popup);
}

std::optional<int32_t> ScriptingShell::chooseColor(int32_t initial) {
    return uiOf(app_).ChooseColor(initial);
}

std::string ScriptingShell::chooseOpenFile(const std::string& title,
                                           const std::vector<std::string>& filters,
                                           const std::string& initialPath) {
    std::string filter;
    // The separator goes only between entries: "A|*.a" and "B|*.b" become "A|*.a|B|*.b", and an
    // empty list gives an empty filter.
    for (const std::string& f : filters)
        filter += (filter.empty() ? "" : "|") + f;
    return uiOf(app_).ChooseOpenFile(title, filter, initialPath);
}

bool ScriptingShell::editShortcut(scripting::UserIcon& icon) {
    if (!onEditShortcut) {
        messageBox("The Edit Shortcut form is not available without the program's windows.");
        return false;
    }
    return onEditShortcut(icon);
}

bool ScriptingShell::quiet() {
    return app_.state().command.quietMode;
}

void ScriptingShell::debugStatus(const std::string& text) {
    app_.DebugStatus(text);
}

std::string ChooseDocumentFile(Application& app) {
    return uiOf(app).ChooseOpenFile(
        "Load Tazmero Script",
        "Tazmero Basic Script (*.BAS)|*.bas|Tazmero Plot Script (*.PLT)|*.plt|"
        "Tazmero Analysis Script (*.ANA)|*.ana|Tazmero Workspace (*.WRK)|*.wrk",
        app.state().scriptsDir);
}

std::shared_ptr<scripting::UserIcon> NewShortcutAt(Application& app, double left, double top) {
    const std::string path = ChooseDocumentFile(app);
    // An empty path means no file was chosen; leaving before Add keeps a blank icon out of the
    // collection.
    if (path.empty() || !app.UserIcons)
        return nullptr;
    auto icon = app.UserIcons->Add();
    if (!icon) {
        uiOf(app).MessageBox("The shortcut to " + path + " could not be made.", Buttons::Ok,
                             titleError);
        return nullptr;
    }
    icon->setFullpath(path);
    const std::string name = std::filesystem::path(path).filename().string();
    // The description ends at the first dot, not the last: "my.plot.bas" gives "my". A name
    // without a dot is kept whole.
    icon->setDescription(name.substr(0, name.find('.')));
    icon->Show();
    icon->setLeft(vb::CLng(vb::Variant(left)));
    icon->setTop(vb::CLng(vb::Variant(top)));
    return icon;
}

bool UserIconHotKeys::HotKeyUsed(int32_t code) {
    // The collection is asked for anew on each call, and null simply means that no hot key is in
    // use.
    auto* icons = icons_();
    return icons && icons->HotKeyUsed(code);
}

int32_t UserIconHotKeys::IndexFromHotKey(int32_t code) {
    auto* icons = icons_();
    return icons ? icons->IndexFromHotKey(code) : 0;
}

std::string UserIconHotKeys::Description(int32_t index) {
    auto* icons = icons_();
    return icons ? icons->Item(vb::Variant(index))->Description() : std::string();
}

void UserIconHotKeys::Run(int32_t code) {
    if (auto* icons = icons_())
        icons->Run(code);
}

} // namespace shell
