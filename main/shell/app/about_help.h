// The about box, the help viewer over the .htm pages of the install's help
// folder, and the web window.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>

#include <string>

namespace shell::ui {

// HTMLHelp.HelpFilePath: the folder of help set n (1 the program's pages,
// 2 the script language's); "" for any other n.
std::string HelpFilePath(const std::string& installDir, int n);

// The file a help page name stands for and the anchor to show in it. A name
// is a topic with ".htm" appended; a topic that names a page and an anchor
// itself ("Page.html#Anchor") stands for Page.htm at that anchor. The file is
// "" when the folder holds no such page.
struct HelpPageFile {
    std::string file, anchor;
};
HelpPageFile FindHelpPage(const std::string& folder, const std::string& page);

// The help window: a window of its own, modeless, so the program stays
// usable beside it. It belongs to the main window and stays above it, and
// while a modal dialog asks for help it belongs to that dialog, so it is in
// front of it, stays there when the dialog is clicked, and takes clicks.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    HelpWindow();
    // Opens <folder>/<page>; a missing page shows why instead.
    void ShowTopic(const std::string& folder, const std::string& page);
    void ShowContents(const std::string& folder);
    // Shows a page the program made as if it were <folder>/<page>, so its
    // links resolve in that folder and its own anchors stay on it.
    void ShowPage(const std::string& folder, const std::string& page, const std::string& html);
    QTextBrowser* browser() const { return browser_; }
    static HelpWindow& instance();
    // The window the help window belongs to when no modal dialog asks.
    void setHome(QWidget* home);

  protected:
    // F1 here shows the contents of the pages shown.
    void keyPressEvent(QKeyEvent* event) override;
    // Closed, it gives the activation back to the window it belongs to, as
    // a window manager does (and where none runs).
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Shown in front of the window that asked, and active; placed beside
    // that window, clear of the main window's menu bar, when it was not
    // shown yet.
    void present();
    void belongTo(QWidget* owner);
    QTextBrowser* browser_;
    QPointer<QWidget> home_;
    std::string folder_;
    // The size to come up at, and the one the last placement gave.
    QSize wanted_{720, 560}, placed_;
    // The frame's place while the window manager has not framed it yet.
    QRect placing_;
};

// Where a window asked for from `asker` comes up within `area` (the free
// part of the screen): whole beside it (right, left, below, above) where
// there is room; else made smaller to the side with the most room while at
// least 400 x 300; else over the asker's side with more room, at the edge of
// the area. Never larger than the area.
QRect PlaceBeside(const QRect& asker, QSize size, const QRect& area);

// The versions the System Info button reports.
std::string SystemInfoText();

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget* parent);
    // Shown by "&System Info...": kernel, Qt and Perl versions.
    std::string StartSysInfo();
};

// frmWeb: "Tazmero Help" with a Back button and an empty target area.
class WebWindow : public QWidget {
    Q_OBJECT
  public:
    WebWindow();
    std::string URL;
    void Navigate(const std::string&) {}
};

} // namespace shell::ui
