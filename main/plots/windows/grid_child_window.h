// The part of frmTextWin and frmTable that is the same: an MDI child of the
// main window holding the grid control `egrid`, its geometry in twips, the
// user's close turned into a deferred close by the main window's timer, and
// activation handed to the window's owner.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <string>

#include "controls/grid_control.h"
#include "plots/grid_windows.h"

class QMdiArea;

namespace plots::ui {

// Puts form in a hidden sub-window of mdi that the program closes and
// deletes itself; form's event filter sees the user's close.
QMdiSubWindow* addChildWindow(QMdiArea& mdi, QWidget& form);

class GridChildWindow : public QWidget, public controls::GridEvents {
    Q_OBJECT
  public:
    // A hidden sub-window of mdi (a top-level window without one) of the
    // designed size in twips.
    GridChildWindow(QMdiArea* mdi, const std::string& key, const char* formName, int widthTwips,
                    int heightTwips);

    // The object's key; the main window reads it by name ("key" property too).
    std::string key;
    controls::GridControl* egrid;
    // The window is sizing itself: resize events are ignored.
    bool Resizing = false;

    QMdiSubWindow* subWindow() const { return sub_; }
    // The outer window: the sub-window, or this one without an MDI area.
    QWidget* outer() const;
    double windowLeft() const;
    double windowTop() const;
    double windowWidth() const;
    double windowHeight() const;
    // The outer window resized, in twips.
    void setWindowSize(double widthTwips, double heightTwips);
    // The inner width and height in twips.
    double innerWidth() const;
    double innerHeight() const;
    bool windowVisible() const;
    void setWindowVisible(bool visible);
    // Neither minimized nor maximized.
    bool normalState() const;
    // The outer width, in twips, at which the title bar shows the whole
    // caption beside its buttons; 0 without a work area (the desktop's window
    // manager draws the title then).
    double captionWidth() const;
    // The widest the outer window may be, in twips: the work area's width
    // (the screen's without a work area).
    double roomWidth() const;
    // Moves the window back into the work area where it reaches past an edge.
    void keepInsideArea();
    void setTitle(const std::string& title);
    void showWindow();
    // Closes for good (from code, not the user's close box).
    void unload();
    // Copies the selected cells to the clipboard; nothing without a grid.
    void CopyCells() { egrid->CopyCells(); }

    // The window became the active child: its owner becomes its collection's
    // active member.
    virtual void activated() = 0;

  protected:
    // The Resize step of the form.
    virtual void layoutChildren() = 0;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QMdiSubWindow> sub_;
    bool unloading_ = false;
};

// The object's side of the window; the window may go first (the main
// window's Close All), so every call checks it.
template <class Form, class Base> class GridWindowProxy : public Base {
  public:
    explicit GridWindowProxy(Form* w) : w_(w) {}
    ~GridWindowProxy() override {
        if (w_)
            w_->unload();
    }
    void setTitle(const std::string& t) override { live().setTitle(t); }
    bool visible() const override { return live().windowVisible(); }
    void setVisible(bool v) override { live().setWindowVisible(v); }
    double left() const override { return live().windowLeft(); }
    double top() const override { return live().windowTop(); }
    double width() const override { return live().windowWidth(); }
    double height() const override { return live().windowHeight(); }
    std::string TextMatrix(int32_t row, int32_t col) const override {
        return live().egrid->TextMatrix(row, col);
    }
    void setTextMatrix(int32_t row, int32_t col, const std::string& text) override {
        live().egrid->setTextMatrix(row, col, text);
    }
    bool Selected() const override { return live().egrid->Selected(); }
    void CopyCells() override { live().egrid->CopyCells(); }
    void SelectAll() override { live().egrid->SelectAll(); }
    void PrintGrid() override { live().PrintGrid(); }
    void show() override { live().showWindow(); }
    void unload() override {
        if (w_)
            w_->unload();
        w_ = nullptr;
    }
    Form* widget() const { return w_; }

  protected:
    Form& live() const {
        if (!w_)
            vb::raise(errNoWindowObject);
        return *w_;
    }

  private:
    QPointer<Form> w_;
};

// Pixels of a widget from twips, and back.
int toPixels(const QWidget* w, double twips);
double toTwips(const QWidget* w, double pixels);

// The factories of text and table windows in this MDI area (top-level
// windows without one), and the activation that makes a window's object its
// collection's active member.
void installTextWinWindows(QMdiArea* mdi);
void installTableWindows(QMdiArea* mdi);
void installGridWindows(QMdiArea* mdi);

} // namespace plots::ui
