#include "widget_ui.h"

#include <QColorDialog>

#include "displays/plain_text.h"
#include "open_box.h"
#include "services/busy_events.h"
#include "shell/popup_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace shell::ui {

namespace {

using B = QMessageBox::StandardButton;

// The buttons of a set in the order the box shows them.
std::vector<B> buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::YesNo:
        return {B::Yes, B::No};
    case Buttons::OkCancel:
        return {B::Ok, B::Cancel};
    case Buttons::AbortRetryIgnore:
        return {B::Abort, B::Retry, B::Ignore};
    case Buttons::YesNoCancel:
        return {B::Yes, B::No, B::Cancel};
    case Buttons::RetryCancel:
        return {B::Retry, B::Cancel};
    }
    return {B::Ok};
}

// A modal box; defaultButton is 1-based in the set's order, 0 leaves the
// choice to the box.
Answer showBox(QWidget* parent, const std::string& text, Buttons buttons, const std::string& title,
               QMessageBox::Icon icon, int defaultButton) {
    static const std::pair<B, Answer> answers[] = {
        {B::Ok, Answer::Ok},         {B::Yes, Answer::Yes},     {B::No, Answer::No},
        {B::Cancel, Answer::Cancel}, {B::Abort, Answer::Abort}, {B::Retry, Answer::Retry},
        {B::Ignore, Answer::Ignore}};
    const std::vector<B> set = buttonsOf(buttons);
    QMessageBox::StandardButtons shown;
    for (B b : set)
        shown |= b;
    // A default past the last button is the first, as scripts expect.
    const B preset =
        defaultButton < 1
            ? B::NoButton
            : set[std::size_t(defaultButton) <= set.size() ? std::size_t(defaultButton) - 1 : 0];
    // Boxes quote files, units and scripts: their text is shown as it is.
    // A script's box leaves its stop controls reachable while it waits.
    const B chosen = displays::PlainMessageBox(
        parent, icon, QString::fromStdString(title.empty() ? titleDefault : title),
        QString::fromStdString(text), shown, preset,
        StopControlsReachable() ? displays::BoxModality::InFront : displays::BoxModality::Parent);
    for (const auto& [button, answer] : answers)
        if (button == chosen)
            return answer;
    // Closed with Escape or the window's close box.
    return buttons == Buttons::Ok      ? Answer::Ok
           : buttons == Buttons::YesNo ? Answer::No
                                       : Answer::Cancel;
}

} // namespace

Answer WidgetUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    // The icon says what kind of message it is, as the title does.
    QMessageBox::Icon icon =
        buttons == Buttons::Ok ? QMessageBox::Information : QMessageBox::Question;
    if (title == titleError)
        icon = QMessageBox::Critical;
    else if (title == titleWarning)
        icon = QMessageBox::Warning;
    return showBox(parent, text, buttons, title, icon, 0);
}

Answer WidgetUi::StyledMessageBox(const std::string& text, const MessageStyle& style,
                                  const std::string& title) {
    static const std::pair<MessageIcon, QMessageBox::Icon> icons[] = {
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Critical, QMessageBox::Critical},
        {MessageIcon::Question, QMessageBox::Question},
        {MessageIcon::Exclamation, QMessageBox::Warning},
        {MessageIcon::Information, QMessageBox::Information}};
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    for (const auto& [kind, shown] : icons)
        if (kind == style.icon)
            icon = shown;
    return showBox(parent, text, style.buttons, title, icon, style.defaultButton);
}

std::optional<std::string> WidgetUi::InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& defaultText) {
    // A script's box leaves its stop controls reachable while it waits.
    const bool inFront = StopControlsReachable();
    QInputDialog dialog(inFront ? nullptr : parent);
    if (inFront)
        displays::PlaceInFront(dialog, parent);
    dialog.setWindowTitle(QString::fromStdString(title.empty() ? titleDefault : title));
    dialog.setLabelText(QString::fromStdString(prompt));
    // The prompt is a script's text, shown as it is.
    if (auto* label = dialog.findChild<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(QString::fromStdString(defaultText));
    // Its size follows the prompt: the window offers no resizing (fixed once
    // shown, as the box lays itself out then).
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (QLayout* layout = dialog.layout())
            layout->setSizeConstraint(QLayout::SetFixedSize);
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

namespace {

// A file box opened from a modal dialog (Export, a script's dialog) or from
// another top-level window (the script editor) stands over it.
QWidget* boxParent(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

} // namespace

// The chosen files of a file box as the bytes they are, with the request
// written back; none when it was cancelled.
std::vector<std::string> WidgetUi::runFileBox(FileDialogRequest& request, FileBoxMode mode) {
    std::vector<std::string> chosen;
    {
        OpenBox box(folders_.StartOf(request, mode), boxParent(parent), mode);
        if (box.exec() != QDialog::Accepted || box.chosen().empty())
            return {};
        box.WriteBack(request);
        chosen = box.chosen();
    }
    folders_.Remember(request, mode, request.InitDir);
    return chosen;
}

std::string WidgetUi::ShowSaveDialog(FileDialogRequest& request) {
    const std::vector<std::string> chosen = runFileBox(request, FileBoxMode::Save);
    return chosen.empty() ? std::string() : chosen.front();
}

std::string WidgetUi::ShowOpenDialog(FileDialogRequest& request) {
    // The box hands the names over in its own order (as picked or typed);
    // the answer lists them from the last one back, as callers and scripts
    // written for this answer expect.
    return JoinOpenSelection(runFileBox(request, FileBoxMode::Open));
}

void WidgetUi::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string WidgetUi::ChooseOpenFile(const std::string& title, const std::string& filter,
                                     const std::string& initialFolder) {
    FileDialogRequest request;
    request.DialogTitle = title;
    request.InitDir = initialFolder;
    // "Description|patterns|Description|patterns": one entry per pair.
    std::size_t from = 0;
    while (from < filter.size()) {
        const std::size_t bar = filter.find('|', from);
        if (bar == std::string::npos)
            break;
        const std::size_t next = std::min(filter.find('|', bar + 1), filter.size());
        request.Filters.push_back(filter.substr(from, next - from));
        from = next + 1;
    }
    const std::vector<std::string> chosen = runFileBox(request, FileBoxMode::Open);
    return chosen.empty() ? std::string() : chosen.front();
}

namespace {

void fillPopup(QMenu& menu, const std::vector<PopupEntry>& entries) {
    for (const PopupEntry& entry : entries) {
        if (!entry.children.empty()) {
            fillPopup(*menu.addMenu(QString::fromStdString(entry.caption)), entry.children);
        } else if (entry.separator) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addAction(QString::fromStdString(entry.caption));
            action->setData(entry.id);
            action->setCheckable(entry.checked);
            action->setChecked(entry.checked);
        }
    }
}

} // namespace

std::string WidgetUi::ShowPopupMenu(const std::vector<PopupItem>& items) {
    std::vector<int32_t> ids;
    const std::vector<PopupEntry> tree = BuildPopupTree(items, ids);
    QMenu menu(parent);
    fillPopup(menu, tree);
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return {};
    const int32_t id = chosen->data().toInt();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ids[i] == id)
            return items[i].key;
    return {};
}

std::string WidgetUi::BrowseForFolder(const std::string& title, const std::string& startFolder,
                                      bool /*newStyle*/) {
    // Both styles are the program's own box: it reaches folders named in
    // any bytes. A start folder that is gone opens the nearest one above.
    FileDialogRequest request;
    request.DialogTitle = title;
    request.InitDir = startFolder;
    const std::vector<std::string> chosen = runFileBox(request, FileBoxMode::Folder);
    return chosen.empty() ? std::string() : chosen.front();
}

std::optional<std::string> QuietUi::InputBox(const std::string& prompt, const std::string& title,
                                             const std::string& defaultText) {
    std::fprintf(stderr, "%s: %s\n", title.empty() ? titleDefault.c_str() : title.c_str(),
                 prompt.c_str());
    return ScriptedUi::InputBox(prompt, title, defaultText);
}

Answer QuietUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    Answer a = ScriptedUi::MessageBox(text, buttons, title);
    const ShownMessage& m = shown.back();
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    return a;
}

std::optional<int32_t> WidgetUi::ChooseColor(int32_t initial) {
    // Windows RGB values keep red in the low byte.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

bool noDisplay() {
    return QGuiApplication::platformName() == "offscreen" ||
           QGuiApplication::platformName() == "minimal";
}

} // namespace shell::ui
