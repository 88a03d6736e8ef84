// frmRTPlot, the window of one live monitor: a thin form over
// RTPlotWindowModel. It makes the display controls of the monitor's kind
// (plots, the XY plot, gauges, annunciator tiles and table rows) on tab
// containers, lays them out in twips, draws what the data path hands it,
// and passes keys, mouse buttons and tab clicks to the model. Closing it
// with its close box only hides it.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "monitors/live/monitor_window.h"
#include "monitorwindows/monitor_window_model.h"

class QMdiArea;
class QTabBar;

namespace displays {
class LivePlot;
class XYPlot;
class AngularGauge;
} // namespace displays

namespace monitors {

class MonitorOptionWindows;
class RTPlotsCollection;

class frmRTPlot : public QWidget, public LiveDisplaySink, private MonitorWindowView {
  public:
    // With an MDI area the window is a child window of it.
    frmRTPlot(RTPlot& owner, QMdiArea* area = nullptr);
    ~frmRTPlot() override;

    RTPlotWindowModel& model() { return model_; }
    // The window to show, hide and place: the MDI frame when it has one.
    QWidget* frame();
    const QWidget* frame() const;

    // What the owner calls (through MonitorWindow).
    void SetMode(const std::string& mode) { model_.Mode = mode; }
    // The first show loads the window: its displays are built.
    void ShowWindow(const std::string& caption);
    void HideWindow();
    bool IsVisible() const;
    WindowState State() const;
    TwipsRect Geometry() const;
    void SetGeometry(const TwipsRect& rect);
    void BringToFront();
    // The program closes the window for good: the close is not refused.
    void Unload() { closingByProgram_ = true; }

    // LiveDisplaySink.
    void BeginBatch(PlotId plot) override;
    void EndBatch(PlotId plot) override;
    void AppendPoint(PlotId plot, int32_t trace, double x, double y) override;
    void ClearPlot(PlotId plot) override;
    void ClearTrace(PlotId plot, int32_t trace) override;
    void SetGaugeValue(int32_t channel, double value) override;
    void SetCell(int32_t channel, const std::string& text, uint32_t colour) override;
    void SetTabAlarmImage(int16_t state, int16_t tab) override;

    // The controls, 1-based as the monitor's channels and tabs (element 0
    // stays empty).
    QTabBar* TabStrip1;
    std::vector<QWidget*> contain;
    std::vector<displays::LivePlot*> rt, ov;
    displays::XYPlot* xy = nullptr;
    std::vector<QWidget*> an;
    std::vector<displays::AngularGauge*> ang;
    // The three tab lamps: "AlarmNever", "AlarmBefore", "AlarmNow".
    std::array<QIcon, 3> AlarmArray;
    // The lamp a tab (0-based) shows, 0..2.
    int16_t TabAlarm(int tab) const;

    // The gauges' size in twips, as designed.
    static constexpr int32_t kGaugeWidth = 3135, kGaugeHeight = 3015;
    // The size a new window opens with (twips), until its monitor keeps one.
    static constexpr int32_t kDesignWidth = 9000, kDesignHeight = 6000;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // MonitorWindowView.
    bool WindowVisible() const override { return IsVisible(); }
    void BuildDisplays(const DisplaySetup& plan) override;
    void DropDisplays() override;
    int32_t DisplayCount() const override;
    void ClearPlots() override;
    void ShowTab(int16_t tab, bool select) override;
    void Relayout() override;

    displays::LivePlot& plot(PlotId id);
    QWidget* containerFor(int32_t tab);
    void watch(QWidget* w);
    void buildTableRows(const DisplaySetup& plan);
    // The tab frame of the tabbed kinds: at least 1500 twips high, the tab
    // strip over the window, the current container under its tabs. False
    // while minimised.
    bool layoutTabFrame();
    void layoutStripCharts();
    void layoutOverlays();
    void layoutAnnunciators();
    void layoutGauges();
    void place(QWidget* w, double left, double top, double width, double height);
    // Moves (and shrinks) a shown window in the MDI area into its visible part.
    void keepInsideArea();
    int32_t toTwips(int pixels) const;
    // Runs an event's work; a failure never passes into Qt.
    void guarded(const char* what, const std::function<void()>& work);

    RTPlotWindowModel model_;
    std::vector<int16_t> tabAlarms_;
    bool loaded_ = false, closingByProgram_ = false, layingOut_ = false;
};

// The monitor's hold on its window. The form is a Qt widget that its MDI
// area may delete first (when the main window goes): then every call does
// nothing, and a form still there goes with the monitor.
class MonitorWindow : public MonitorWindowHooks {
  public:
    MonitorWindow(RTPlot& owner, QMdiArea* area);
    ~MonitorWindow() override;

    frmRTPlot* form() const { return form_.data(); }

    void SetMode(const std::string& mode) override;
    void ShowWindow(const std::string& caption) override;
    void HideWindow() override;
    bool IsVisible() const override;
    WindowState State() const override;
    TwipsRect Geometry() const override;
    void SetGeometry(const TwipsRect& rect) override;
    void BringToFront(int32_t position) override;
    void Reset() override;
    void LoadControls() override;
    void UnloadControls() override;
    void ShowNewData(int16_t nodenum) override;
    void Unload() override;

  private:
    QPointer<frmRTPlot> form_;
};

// Makes the monitors' windows in the MDI area (top-level windows without one).
MonitorWindowFactory MakeMonitorWindowFactory(QMdiArea* area);

// The program's part: the monitors open their windows in the main window's
// MDI area and their options in the two dialogs, loaded once. Drop it while
// the monitors and the main window are still there: it closes every monitor
// window and gives the monitors back their headless windows.
class MonitorWindowsInstallation {
  public:
    MonitorWindowsInstallation(RTPlotsCollection& plots, QMdiArea* area, QWidget* mainWindow);
    ~MonitorWindowsInstallation();
    MonitorWindowsInstallation(const MonitorWindowsInstallation&) = delete;
    MonitorWindowsInstallation& operator=(const MonitorWindowsInstallation&) = delete;

    MonitorOptionWindows& options() { return *options_; }

  private:
    RTPlotsCollection& plots_;
    std::unique_ptr<MonitorOptionWindows> options_;
};

} // namespace monitors
