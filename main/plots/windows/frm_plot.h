// frmPlot: the MDI child window of one plot. It shows the plot's drawing
// surface and forwards mouse, keys, toolbar, scroller and resize to the
// plot's PlotView, which holds all of the window's logic.
#pragma once

#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <map>
#include <memory>

#include "plots/plot.h"
#include "plots/plot_view.h"

class QMdiArea;
class QMdiSubWindow;

namespace plots::ui {

class Canvas;

class frmPlot : public QWidget, public ViewHost {
    Q_OBJECT
  public:
    frmPlot(const std::shared_ptr<Plot>& plot, QMdiArea* mdi);
    ~frmPlot() override;

    PlotView& view() { return *view_; }
    std::shared_ptr<Plot> plot() const { return plot_.lock(); }
    QMdiSubWindow* subWindow() const { return sub_; }
    Canvas* canvas() const { return canvas_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAction* button(const std::string& key) const;
    std::string key;

    // What the plot asks of its window (through its proxy).
    int32_t surface(int& widthPixels, int& heightPixels);
    void setTitle(const std::string& title);
    double windowLeft() const override;
    double windowTop() const override;
    double windowWidth() const override;
    double windowHeight() const override;
    void setWindowGeometry(double left, double top, double width, double height);
    bool windowVisible() const;
    void setWindowVisible(bool visible);
    void focusWindow();
    void zOrder(int position);
    void showWindow();
    bool printPage(const std::function<std::string(double, double)>& draw);
    void unload();

    // ViewHost
    int32_t dc() override { return surface_; }
    void showSurface() override;
    void startSettleTimer() override { settle_.start(300); }
    void stopSettleTimer() override { settle_.stop(); }
    void updateToolbar() override;
    void showHelpTopic(const std::string& topic) override;
    bool showOptions() override;
    void showExport() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layoutChildren();
    double innerWidthTwips() const;
    double innerHeightTwips() const;

    std::weak_ptr<Plot> plot_;
    std::unique_ptr<PlotView> view_;
    QMdiSubWindow* sub_ = nullptr;
    QToolBar* toolbar_;
    Canvas* canvas_;
    QScrollBar* scroller_;
    QTimer settle_;
    std::map<std::string, QAction*> buttons_;
    int32_t surface_ = 0;
    bool unloading_ = false;
};

// The drawing surface of the window (Picture1): paints the surface image.
class Canvas : public QWidget {
    Q_OBJECT
  public:
    explicit Canvas(frmPlot& owner);
    int32_t surface = 0;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    frmPlot& owner_;
};

// Makes the program's plot windows children of this MDI area.
void installPlotWindows(QMdiArea* mdi);
// The window of a plot, or none.
frmPlot* windowOf(Plot& plot);

} // namespace plots::ui
