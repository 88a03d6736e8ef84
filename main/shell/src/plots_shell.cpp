/*
 * Carries what the plot windows ask of the program over to the application object: its
 * collections, its state, its boxes and the window key list. Nothing is kept here besides the
 * application, so each call sees its collections and flags as they are at that moment. A missing
 * collection raises a VB error, while a missing box or shell is tolerated.
 */
#include "shell/plots_shell.h"

#include "objects/object_context.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "services/callback_messages.h"
#include "services/window_keys.h"
#include "shell/application.h"
#include "vbrt/error.h"

namespace shell {

std::shared_ptr<objects::ChannelsCollection> PlotsShell::selectedChannels() {
    // Unlike the collections below, a missing selection raises nothing: the pointer is handed on
    // empty.
    return app_.SelectedChannels;
}

plots::PlotsCollection& PlotsShell::plots() {
    // The result is a reference, which cannot stand for "none", so the missing collection is
    // raised before it is dereferenced.
    if (!app_.Plots)
        vb::raise(vb::errObjectRequired);
    return *app_.Plots;
}

plots::TextWinsCollection& PlotsShell::textWins() {
    if (!app_.TextWins)
        vb::raise(vb::errObjectRequired);
    return *app_.TextWins;
}

plots::TablesCollection& PlotsShell::tables() {
    if (!app_.Tables)
        vb::raise(vb::errObjectRequired);
    return *app_.Tables;
}

void PlotsShell::setActiveWindowKind(const std::string& kind) {
    app_.state().activeMDIChildType = kind;
}

int PlotsShell::queueWindowClose(const std::string& key, int unloadMode) {
    // The close is only queued here, with its unload mode.
    return app_.state().pendingCloses.QueueWindowClose(key, unloadMode);
}

void PlotsShell::messageBox(const std::string& text) {
    // Without a shell in the object context the text is dropped silently.
    if (auto* s = objects::context().shell)
        s->MessageBox(text);
}

void PlotsShell::warningBox(const std::string& text) {
    if (app_.ui)
        app_.ui->MessageBox(text, Buttons::Ok, titleWarning);
    else
        messageBox(text);
}

std::string PlotsShell::dataFolder() {
    return app_.state().appDataDir;
}

void PlotsShell::addWindowKey(const std::string& key) {
    windowKeys().AddWindowKey(key);
}

void PlotsShell::moveWindowKeyToEnd(const std::string& key) {
    // Marked at once: the plot clicked becomes the selection before any command.
    windowKeys().MoveWindowKeyToEnd(key);
    windowKeys().RefreshActiveMarks();
}

bool PlotsShell::writeTellingOnce(const std::string& file,
                                  const std::function<bool(std::string&)>& write) {
    // A picture's every failure is the kernel's to tell.
    return WriteTellingOnce(app_.state().flags, app_.ui, write,
                            "The plot was not written to " + file, false);
}

void PlotsShell::removeWindowKey(const std::string& key) {
    // While the program closes, the list is left as it is.
    if (!app_.state().closing)
        windowKeys().RemoveWindowKey(key);
}

} // namespace shell
