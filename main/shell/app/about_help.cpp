#include "about_help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>

#include "automation/object_help.h"
#include "main_window.h"

namespace shell::ui {

std::string HelpFilePath(const std::string& installDir, int n) {
    if (n == 1)
        return installDir + "/help";
    if (n == 2)
        return installDir + "/help/scripts";
    return {};
}

namespace {

// A browser that also knows pages the program made, each under the file
// name it stands for.
class HelpBrowser : public QTextBrowser {
  public:
    using QTextBrowser::QTextBrowser;
    std::map<QUrl, QString> madePages;
    QVariant loadResource(int type, const QUrl& name) override {
        QUrl page = name;
        page.setFragment({});
        auto it = madePages.find(page);
        if (type == QTextDocument::HtmlResource && it != madePages.end())
            return it->second;
        return QTextBrowser::loadResource(type, name);
    }
};

} // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle("Tazmero Help");
    auto* layout = new QVBoxLayout(this);
    browser_ = new HelpBrowser(this);
    browser_->setOpenLinks(true);
    layout->addWidget(browser_);
    resize(720, 560);
}

HelpWindow& HelpWindow::instance() {
    // The window goes with the window it belongs to; the next request makes
    // a new one.
    static QPointer<HelpWindow> window;
    if (!window)
        window = new HelpWindow;
    return *window;
}

void HelpWindow::setHome(QWidget* home) {
    home_ = home;
}

void HelpWindow::belongTo(QWidget* owner) {
    if (parentWidget() == owner)
        return;
    if (parentWidget() && parentWidget() != home_)
        parentWidget()->removeEventFilter(this);
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(owner, Qt::Window);
    if (owner && owner != home_)
        owner->installEventFilter(this);
    if (shown) {
        // Moved from a closing dialog: it stays where it was and leaves the
        // activation to the window the user goes back to.
        setGeometry(place);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // The modal dialog it belongs to closes: back to the dialog that opened
    // that one while it is still up, else home; never closed with it.
    if (event->type() == QEvent::Hide && watched == parentWidget()) {
        QWidget* next =
            parentWidget()->parentWidget() ? parentWidget()->parentWidget()->window() : nullptr;
        belongTo(next && next->isModal() && next->isVisible() ? next : home_.data());
    }
    return QWidget::eventFilter(watched, event);
}

QRect PlaceBeside(const QRect& asker, QSize size, const QRect& screen) {
    const QSize s = size.boundedTo(screen.size());
    QPoint at(asker.x() + (asker.width() - s.width()) / 2,
              asker.y() + (asker.height() - s.height()) / 2);
    if (asker.right() + 1 + s.width() <= screen.right() + 1)
        at = {asker.right() + 1, asker.top()};
    else if (asker.left() - s.width() >= screen.left())
        at = {asker.left() - s.width(), asker.top()};
    at.setX(std::clamp(at.x(), screen.left(), screen.right() + 1 - s.width()));
    at.setY(std::clamp(at.y(), screen.top(), screen.bottom() + 1 - s.height()));
    return {at, s};
}

namespace {

// The window the user asked from, in screen coordinates: a modal dialog
// that is up, else the MDI child holding the focus, else the active window.
std::optional<QRect> askingWindow(const QWidget* help) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != help)
        return modal->frameGeometry();
    for (QWidget* w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    QWidget* active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    if (!active || active == help)
        return std::nullopt;
    return active->frameGeometry();
}

} // namespace

void HelpWindow::present() {
    QWidget* modal = QApplication::activeModalWidget();
    belongTo(modal && modal != this ? modal : home_.data());
    if (!isVisible()) {
        QScreen* screen = home_ ? home_->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const QRect place = PlaceBeside(askingWindow(this).value_or(area), size(), area);
        resize(place.size());
        move(place.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowContents(folder_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (QWidget* owner = parentWidget();
        owner && owner->isVisible() && QApplication::activeWindow() == this)
        owner->activateWindow();
}

HelpPageFile FindHelpPage(const std::string& folder, const std::string& page) {
    if (folder.empty() || page.empty())
        return {};
    if (QFileInfo(QString::fromStdString(folder + "/" + page)).isFile())
        return {folder + "/" + page, {}};
    const std::string anchored = ".html#", extension = ".htm";
    const auto mark = page.find(anchored);
    if (mark == std::string::npos || page.size() < extension.size() ||
        page.compare(page.size() - extension.size(), extension.size(), extension) != 0)
        return {};
    const std::string file = folder + "/" + page.substr(0, mark) + extension;
    if (!QFileInfo(QString::fromStdString(file)).isFile())
        return {};
    const auto anchorStart = mark + anchored.size();
    return {file, page.substr(anchorStart, page.size() - extension.size() - anchorStart)};
}

void HelpWindow::ShowTopic(const std::string& folder, const std::string& page) {
    const HelpPageFile found = FindHelpPage(folder, page);
    if (found.file.empty()) {
        browser_->setHtml("<h2>Page not found</h2><p>The help does not hold the page <b>" +
                          QString::fromStdString(page).toHtmlEscaped() + "</b>.</p>");
    } else {
        browser_->setSearchPaths({QString::fromStdString(folder)});
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(found.file));
        if (!found.anchor.empty())
            url.setFragment(QString::fromStdString(found.anchor));
        browser_->setSource(url);
    }
    folder_ = folder;
    present();
}

void HelpWindow::ShowContents(const std::string& folder) {
    ShowTopic(folder, "index.htm");
}

void HelpWindow::ShowPage(const std::string& folder, const std::string& page,
                          const std::string& html) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder + "/" + page));
    static_cast<HelpBrowser*>(browser_)->madePages[url] = QString::fromStdString(html);
    browser_->setSearchPaths({QString::fromStdString(folder)});
    // The same page again is made afresh: the library may have grown.
    if (browser_->source() == url)
        browser_->reload();
    else
        browser_->setSource(url);
    folder_ = folder;
    present();
}

std::string SystemInfoText() {
    return std::string("Kelo kernel ") + TAZMERO_VERSION + "\nQt " + qVersion() + "\nPerl " +
           TZ_PERL_VERSION;
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Kavro Tazmero");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel("<span style='font-size:20pt; font-weight:bold; color:#1f4e79'>"
                            "Kavro Tazmero</span>",
                            this);
    icon->setObjectName("picIcon");
    layout->addWidget(icon);
    auto* form = new QFormLayout;
    for (auto [label, value] : {std::pair{"Release :", "Version 2.5.0"},
                                {"Compatible YOL Version :", "v3.8.6"},
                                {"Compatible OST Version :", "v2.1.4"},
                                {"SAX Interface Version :", "1"}}) {
        auto* v = new QLabel(value, this);
        QFont bold = v->font();
        bold.setBold(true);
        v->setFont(bold);
        form->addRow(label, v);
    }
    layout->addLayout(form);
    for (const char* line : {"Copyright Kavro. All rights reserved.",
                             "Support: see the Tazmero help pages for contacts."}) {
        auto* l = new QLabel(line, this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    auto* ack = new QPlainTextEdit(this);
    ack->setObjectName("Acknowledgements");
    ack->setReadOnly(true);
    ack->setPlainText(
        "This product embeds the Perl interpreter, copyright Larry Wall and others, "
        "distributed under the Artistic License or the GNU General Public License: "
        "https://dev.perl.org/licenses/\n\n"
        "Portions use the Perl Data Language conventions for numeric data.\n\n"
        "Portions are used under licence from a measurement-hardware maker.\n"
        "This product includes software developed by open-source projects: the Qt toolkit "
        "(https://www.qt.io), FFTW (https://www.fftw.org), Eigen (https://eigen.tuxfamily.org) "
        "and pugixml (https://pugixml.org).\n"
        "Portions are based on software of their respective rights holders, used under their "
        "permission notices.\n\n"
        "Warning: this computer program is protected by copyright law. Unauthorised "
        "reproduction or distribution of this program, or any portion of it, may result in "
        "severe civil and criminal penalties.");
    ack->setMinimumHeight(140);
    layout->addWidget(ack);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    QPushButton* sysInfo = buttons->addButton("&System Info...", QDialogButtonBox::ActionRole);
    sysInfo->setObjectName("cmdSysInfo");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, "System Information",
                                 QString::fromStdString(StartSysInfo()));
    });
    layout->addWidget(buttons);
    setFixedWidth(460);
}

std::string AboutBox::StartSysInfo() {
    return SystemInfoText();
}

WebWindow::WebWindow() {
    setWindowTitle("Tazmero Help");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QPushButton("Back", this), 0, Qt::AlignLeft);
    auto* target = new QWidget(this);
    target->setObjectName("WebTarget");
    layout->addWidget(target, 1);
}

void MainWindow::ShowHelpTopic(const std::string& topic) {
    const std::string page = topic + ".htm";
    if (debugMessages())
        session_->ui->MessageBox(page, Buttons::Ok, titleDefault);
    const std::string install = session_ ? session_->state.installDir : std::string();
    HelpWindow::instance().setHome(this);
    HelpWindow::instance().ShowTopic(HelpFilePath(install, 1), page);
}

// Made from the type library each time, so it lists what scripts can call.
void MainWindow::showObjectHelp() {
    const std::string install = session_ ? session_->state.installDir : std::string();
    HelpWindow::instance().setHome(this);
    HelpWindow::instance().ShowPage(HelpFilePath(install, 2), "objects.htm",
                                    automation::objectHelpPage(automation::typeLibrary()));
}

void MainWindow::showAbout() {
    // A quiet run never waits on a modal box.
    if (quiet())
        return;
    AboutBox box(this);
    box.exec();
}

QWidget* MainWindow::ShowWeb(const std::string& url) {
    auto* web = new WebWindow;
    web->URL = url;
    QMdiSubWindow* sub = mdi_->addSubWindow(web);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return web;
}

} // namespace shell::ui
