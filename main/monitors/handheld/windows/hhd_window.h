// frmHHD, the hand-held display window: a thin form over HandHeldDisplay.
// Two rows of touch buttons, five pages (annunciators, the strip chart, the
// gauges, the options and run descriptions) and the channel pick frame; it
// draws the model's state and passes the operator's touches back.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "handheld/hhd_display.h"

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QComboBox;
class QPushButton;

namespace displays {
class StripChart;
}
namespace monitors {
class Annunciator;
class TzButton;
class TzGauge;
} // namespace monitors

namespace handheld {

class frmHHD : public QWidget, public HandHeldView {
  public:
    frmHHD(testcontrol::FCNodesCollection& net, testcontrol::WorkflowServices& ui,
           QWidget* parent = nullptr);
    ~frmHHD() override;

    HandHeldDisplay& model() { return model_; }
    // The window to show, hide and place: the MDI frame around the form when
    // it has one.
    QWidget* frame();
    // Set by the program before it closes the window for good.
    bool ClosingByProgram = false;

    std::array<monitors::TzButton*, kButtonCount + 1> btn{}; // 1..12
    QWidget *toprow, *bottomrow;
    std::array<QWidget*, kPageCount + 1> contain{}; // 1..5
    std::array<monitors::Annunciator*, 14> an{};    // 1..13
    std::array<monitors::TzGauge*, 6> ang{};        // 1..5
    displays::StripChart* strip;
    QGroupBox *Checks, *RunDesc;
    QListWidget *Options, *RunList;
    QPushButton *EditAlarms, *EditRuns;
    QFrame* PickFrame;
    QListWidget* Pick;
    QComboBox* ComboPick;
    QPushButton *OK, *Cancel;
    std::array<QWidget*, 4> highlight{}; // top, bottom, left, right

    // HandHeldView.
    bool Visible() override;
    void ShowMaximized() override;
    void HideWindow() override;
    void BringToFront() override;
    WindowGeometry Geometry() override;
    std::pair<float, float> InnerSize() override;
    int32_t TextWidth(const std::string& text) override;
    float ScaleByScreenHeight(float size) override;
    void Changed(int parts) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class Strip;
    class Rim;
    void buildConfigPage();
    void buildPickFrame();
    void drawButtons();
    void drawPage();
    void drawDisplays();
    void drawValues();
    void drawOptions();
    void drawRunList();
    void drawPickFrame();
    void drawLayout();
    // Every touch of the operator runs through the model's Touch.
    void touched(const std::function<void()>& work);

    HandHeldDisplay model_;
    std::unique_ptr<Strip> stripSink_;
    std::unique_ptr<AlarmSoundSink> sound_;
    QWidget* outRim_;
    bool rendering_ = false;
};

// The alarm sound through the system's sound output.
std::unique_ptr<AlarmSoundSink> MakeSoundEffectSink();

} // namespace handheld
