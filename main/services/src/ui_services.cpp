#include "services/ui_services.h"

namespace shell {

Answer ScriptedUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    shown.push_back({text, title.empty() ? titleDefault : title, buttons});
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
    auto answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    answer(dialog);
}

std::string ScriptedUi::BrowseForFolder(const std::string&, const std::string& startFolder, bool) {
    folderStarts.push_back(startFolder);
    return next(folderAnswers);
}

std::string ScriptedUi::ShowSaveDialog(FileDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
        return {};
    SaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    if (a.path.empty())
        return {};
    if (a.filterIndex > 0)
        request.FilterIndex = a.filterIndex;
    const std::size_t slash = a.path.find_last_of('/');
    request.InitDir = slash == std::string::npos ? std::string() : a.path.substr(0, slash);
    return a.path;
}

std::optional<int32_t> ScriptedUi::ChooseColor(int32_t initial) {
    colorStarts.push_back(initial);
    if (colorAnswers.empty())
        return std::nullopt;
    auto answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

} // namespace shell
