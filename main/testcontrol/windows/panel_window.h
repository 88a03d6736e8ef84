// frmTCN, the test-control panel: a thin form over TCNPanel. It draws the
// model's lists, buttons, LEDs and status, and passes the operator's clicks,
// checks and keys back to it.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>

#include "controls/list_object.h"
#include "testcontrol/panel.h"

class QAction;
class QCheckBox;
class QPushButton;
class QTabBar;
class QToolBar;

namespace controls {
class GridControl;
}
namespace displays {
class LedSwitch;
}

namespace testcontrol {

class frmTCN : public QWidget, public PanelView {
  public:
    frmTCN(FCNodesCollection& net, WorkflowServices& ui, QWidget* parent = nullptr);
    ~frmTCN() override;

    TCNPanel& model() { return model_; }
    // The window to show, hide and place: the MDI frame around the panel
    // when it has one.
    QWidget* frame();

    // Geometry and column widths into the settings (at workspace save), and
    // back from them (once, when the panel has its frame).
    void RecordPosition();
    void ShowPosition();
    // Set by the program before it closes the panel for good.
    bool ClosingByProgram = false;

    QToolBar* Toolbar1;
    std::array<displays::LedSwitch*, 5> ledButton{};
    QTabBar* TabStrip1;
    std::array<controls::ListView*, 6> lv{}; // 1..5
    controls::GridControl* grid;
    QPushButton *AddButton, *DelButton, *EditButton;
    QCheckBox* AllCheckBox;
    QTimer FileChangeTimer, Timer1;
    QAction* toolbarAction(const std::string& key) const;
    controls::ListObject& list(int n) { return *lists_[std::size_t(n)]; }

    // PanelView.
    void ListRebuilt(int list) override;
    void RowChanged(int list, int32_t row) override;
    void ChecksChanged(int list) override;
    void SelectionChanged(int list) override;
    void EnsureVisible(int list, int32_t row) override;
    void StateChanged() override;
    void Relayout() override;
    void FocusList(int list) override;
    void CopyListToClipboard(int list) override;
    void SetVisible(bool visible) override;
    bool Visible() override;
    void BringToFront() override;

    // The design size, which an MDI frame takes when nothing is stored.
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Owner;
    class LedAction;
    class StayBehind;
    int32_t toTwips(int pixels) const;

    TCNPanel model_;
    std::array<std::unique_ptr<controls::ListObject>, 6> lists_;
    std::array<std::unique_ptr<Owner>, 6> owners_;
    std::map<std::string, QAction*> actions_;
    std::array<LedAction*, 5> ledActions_{};
    bool rendering_ = false;
};

} // namespace testcontrol
