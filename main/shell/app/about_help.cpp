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
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <map>
#include <optional>

#include "automation/object_help.h"
#include "displays/plain_text.h"
#include "main_window.h"
#include "shell/feature_visibility.h"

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

// A window's frame on the screen as the window system last told it.
// QWidget's own frameGeometry() adds margins it caches apart, and can lag
// behind: a dialog just shown read as 1x1 there.
QRect frameOnScreen(const QWidget& w) {
    const QWindow* handle = w.windowHandle();
    return handle ? handle->frameGeometry() : w.frameGeometry();
}

} // namespace

// A dialog to the window system: it is kept above the window it belongs to
// (a window manager stacks a dialog over its owner), with the buttons of a
// main window.
constexpr Qt::WindowFlags helpWindowFlags = Qt::Dialog | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                            Qt::WindowCloseButtonHint;

HelpWindow::HelpWindow() : QWidget(nullptr, helpWindowFlags) {
    setWindowTitle("Tazmero Help");
    auto* layout = new QVBoxLayout(this);
    browser_ = new HelpBrowser(this);
    browser_->setOpenLinks(true);
    layout->addWidget(browser_);
    resize(wanted_);
}

bool HelpWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const QEvent::Type type = event->type();
    if (placing_.isValid() && isVisible() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
        frameGeometry() != geometry()) {
        const QRect frame = frameGeometry(), inside = geometry();
        const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                               frame.right() - inside.right(), frame.bottom() - inside.bottom());
        const QRect place = placing_;
        placing_ = {};
        if (frame != place) {
            placed_ = place.size().shrunkBy(margins);
            setGeometry(place.marginsRemoved(margins));
        }
    }
    return handled;
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    // The size the user gives it is the one it comes back at, where there is
    // room; the smaller one a placement chose is not.
    if (event->spontaneous() && isVisible() && event->size() != placed_)
        wanted_ = placed_ = event->size();
    QWidget::resizeEvent(event);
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
    setParent(owner, helpWindowFlags);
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

QRect PlaceBeside(const QRect& asker, QSize size, const QRect& area) {
    const QSize whole = size.boundedTo(area.size());
    // Narrower or lower than this, a page is hard to read: the window then
    // rather covers part of the asker.
    const QSize least = whole.boundedTo({400, 300});
    struct Side {
        int room;
        bool horizontal, after;
    };
    const Side sides[] = {
        {area.right() - asker.right(), true, true},
        {asker.left() - area.left(), true, false},
        {area.bottom() - asker.bottom(), false, true},
        {asker.top() - area.top(), false, false},
    };
    auto place = [&](const Side& side, QSize s) {
        QPoint at =
            side.horizontal
                ? QPoint(side.after ? asker.right() + 1 : asker.left() - s.width(), asker.top())
                : QPoint(asker.left(), side.after ? asker.bottom() + 1 : asker.top() - s.height());
        at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - s.width()));
        at.setY(std::clamp(at.y(), area.top(), area.bottom() + 1 - s.height()));
        return QRect(at, s);
    };
    auto fitted = [&](const Side& side) {
        return side.horizontal ? QSize(std::min(side.room, whole.width()), whole.height())
                               : QSize(whole.width(), std::min(side.room, whole.height()));
    };
    // Whole beside it: right, left, below, above.
    for (const Side& side : sides)
        if (fitted(side) == whole)
            return place(side, whole);
    // Made smaller to the side with the most room, while still readable.
    const Side* best = nullptr;
    for (const Side& side : sides) {
        const QSize s = fitted(side);
        if (s.width() >= least.width() && s.height() >= least.height() &&
            (!best || s.width() * s.height() > fitted(*best).width() * fitted(*best).height()))
            best = &side;
    }
    if (best)
        return place(*best, fitted(*best));
    // No room beside: over its side with more room, at the screen's edge.
    return place(sides[0].room >= sides[1].room ? sides[0] : sides[1], whole);
}

namespace {

// The window the user asked from, in screen coordinates: a modal dialog
// that is up, else the MDI child holding the focus, else the active window.
std::optional<QRect> askingWindow(const QWidget* help) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != help)
        return frameOnScreen(*modal);
    for (QWidget* w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    QWidget* active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    if (!active || active == help)
        return std::nullopt;
    return frameOnScreen(*active);
}

} // namespace

void HelpWindow::present() {
    QWidget* modal = QApplication::activeModalWidget();
    belongTo(modal && modal != this ? modal : home_.data());
    if (!isVisible()) {
        const std::optional<QRect> asker = askingWindow(this);
        QScreen* screen = asker ? QGuiApplication::screenAt(asker->center()) : nullptr;
        if (!screen)
            screen = home_ ? home_->screen() : QGuiApplication::primaryScreen();
        QRect area = screen->availableGeometry();
        // The main window's menu bar stays in sight.
        if (auto* main = qobject_cast<QMainWindow*>(home_.data());
            main && main->isVisible() && main->menuWidget() && main->menuWidget()->isVisible()) {
            const QWidget* bar = main->menuWidget();
            const int below = bar->mapToGlobal(QPoint(0, bar->height())).y();
            if (below > area.top() && below < area.bottom())
                area.setTop(below);
        }
        // The frame the window manager adds, as it gives the main window one.
        const QWidget* framed = home_ && home_->isVisible() ? home_.data() : this;
        const QMargins frame(framed->geometry().left() - framed->frameGeometry().left(),
                             framed->geometry().top() - framed->frameGeometry().top(),
                             framed->frameGeometry().right() - framed->geometry().right(),
                             framed->frameGeometry().bottom() - framed->geometry().bottom());
        const QRect place = PlaceBeside(asker.value_or(area), wanted_.grownBy(frame), area);
        placed_ = place.size().shrunkBy(frame);
        resize(placed_);
        move(place.topLeft());
        // Its own frame may differ (a maximised main window has no border):
        // the place is set again once the window manager has framed it.
        placing_ = place;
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
    return std::string("Kelo kernel ") + shell::VersionNumber() + "\nQt " + qVersion() + "\nPerl " +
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
    // The program's own name, styled: nothing quoted.
    icon->setTextFormat(Qt::RichText);
    icon->setObjectName("picIcon");
    layout->addWidget(icon);
    auto* form = new QFormLayout;
    const std::string release = shell::ProgramVersion();
    for (auto [label, value] : {std::pair{"Release :", release.c_str()},
                                {"Compatible YOL Version :", "v3.8.6"},
                                {"Compatible OST Version :", "v2.1.4"},
                                {"SAX Interface Version :", "1"}}) {
        auto* v = displays::PlainLabel(value, this);
        QFont bold = v->font();
        bold.setBold(true);
        v->setFont(bold);
        form->addRow(label, v);
    }
    layout->addLayout(form);
    for (const char* line : {"Copyright Kavro. All rights reserved.",
                             "Support: see the Tazmero help pages for contacts."}) {
        auto* l = displays::PlainLabel(line, this);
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
        displays::PlainMessageBox(this, QMessageBox::Information, "System Information",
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
