/*
 * Answers user interface requests from prepared queues instead of a person, and holds the text
 * helpers that go with file dialogs and messages. A ScriptedUi call records what was asked, then
 * as a rule takes the next answer from the front of the queue for its kind; an empty queue gives
 * the declining or cancelled result. Answers must therefore be queued before the calls that use
 * them, in the order of those calls. An open dialog returns its paths as one string joined with
 * bars, which SplitOpenSelection takes apart.
 */
#include "services/ui_services.h"

#include <algorithm>
#include <cstdio>

#include "vbrt/code_page.h"

namespace shell {

Answer ScriptedUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    shown.push_back({text, title.empty() ? titleDefault : title, buttons});
    // A message with just an OK button takes nothing from the queue, so the answers line up with
    // the questions that offer a choice.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.empty()) {
        // Nobody answers: the refusing choice of each set.
        switch (buttons) {
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        default:
            return Answer::Cancel;
        }
    }
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

namespace {

std::string next(std::deque<std::string>& queue) {
    if (queue.empty())
        return {};
    std::string a = queue.front();
    queue.pop_front();
    return a;
}

} // namespace

std::string ScriptedUi::ChooseOpenFile(const std::string& title, const std::string& filter,
                                       const std::string& initialFolder) {
    fileRequests.push_back({title, filter, initialFolder});
    return next(fileAnswers);
}

std::optional<std::string> ScriptedUi::InputBox(const std::string& prompt, const std::string&,
                                                const std::string&) {
    inputPrompts.push_back(prompt);
    if (inputAnswers.empty())
        return std::nullopt;
    std::optional<std::string> a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

std::string ScriptedUi::ShowPopupMenu(const std::vector<PopupItem>& items) {
    popups.push_back(items);
    return next(popupAnswers);
}

void ScriptedUi::ShowModal(ModalDialog& dialog) {
    dialogsShown.push_back(dialog.dialogName());
    if (dialogAnswers.empty()) {
        dialog.cancelModal();
        return;
    }
    // Taken off the queue before it runs, so an answer that opens another dialog gets the next
    // entry and not itself again.
    auto answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    answer(dialog);
}

std::string ScriptedUi::BrowseForFolder(const std::string&, const std::string& startFolder, bool) {
    folderStarts.push_back(startFolder);
    return next(folderAnswers);
}

namespace {

// The folder of a chosen path, without its trailing slash, as the dialogs
// write it back.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::string ScriptedUi::ShowSaveDialog(FileDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
        return {};
    SaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    // An empty path plays the cancelled dialog and leaves the request as the caller filled it.
    if (a.path.empty())
        return {};
    if (a.filterIndex > 0)
        request.FilterIndex = a.filterIndex;
    request.InitDir = folderOf(a.path);
    return a.path;
}

std::string ScriptedUi::ShowOpenDialog(FileDialogRequest& request) {
    openRequests.push_back(request);
    if (openAnswers.empty())
        return {};
    OpenAnswer a = openAnswers.front();
    openAnswers.pop_front();
    if (a.paths.empty())
        return {};
    // The list holds at least one path here, so resize can shorten it but never adds an empty one.
    if (!request.MultiSelect)
        a.paths.resize(1);
    if (a.filterIndex > 0)
        request.FilterIndex = a.filterIndex;
    request.InitDir = folderOf(a.paths.front());
    return JoinOpenSelection(a.paths);
}

void SplitPath(const std::string& path, PathParts& parts) {
    // Cleared first so that an extension from an earlier call does not survive a path without a
    // dot; path must therefore not refer to a field of parts. "/jobs/run.1.quf" gives Dir
    // "/jobs/", Name "run.1" and Ext "quf".
    parts = {};
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    parts.Dir = path.substr(0, start);
    const std::string last = path.substr(start);
    const std::size_t dot = last.find_last_of('.');
    parts.Name = last.substr(0, dot);
    if (dot != std::string::npos)
        parts.Ext = last.substr(dot + 1);
}

PathParts SplitPath(const std::string& path) {
    PathParts parts;
    SplitPath(path, parts);
    return parts;
}

std::string FilterString(const FileDialogRequest& request) {
    std::string text;
    for (std::size_t i = 0; i < request.Filters.size(); ++i)
        text += (i ? "|" : "") + request.Filters[i];
    return text;
}

std::string JoinOpenSelection(const std::vector<std::string>& listed) {
    std::string joined;
    // Joined last to first: a, b, c becomes "c|b|a". SplitOpenSelection keeps that order and does
    // not turn it back.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        joined += (it == listed.rbegin() ? "" : "|") + *it;
    return joined;
}

std::vector<std::string> SplitOpenSelection(const std::string& answer) {
    std::vector<std::string> paths;
    std::size_t from = 0;
    while (from < answer.size()) {
        // Without a further bar the end of the text closes the last path. Empty pieces are
        // skipped, so "a||b" gives a and b.
        const std::size_t bar = std::min(answer.find('|', from), answer.size());
        if (bar > from)
            paths.push_back(answer.substr(from, bar - from));
        from = bar + 1;
    }
    return paths;
}

std::optional<int32_t> ScriptedUi::ChooseColor(int32_t initial) {
    colorStarts.push_back(initial);
    if (colorAnswers.empty())
        return std::nullopt;
    auto answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

namespace {

// C0 and C1 controls, DEL, and the marks that reorder text around them.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string ShownAsText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Worked out before decodeCharacter moves at forward. A CR counts as a line end just when
        // an LF follows; a lone one is written out as \x0d.
        const bool lineEnd =
            text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
        const char32_t c = vb::decodeCharacter(text, at);
        if (c == '\t' || lineEnd || !isControl(c)) {
            vb::appendCharacter(shown, c);
            continue;
        }
        char written[8];
        std::snprintf(written, sizeof written, c < 0x100 ? "\\x%02x" : "\\u%04x", unsigned(c));
        shown += written;
    }
    return shown;
}

} // namespace shell
