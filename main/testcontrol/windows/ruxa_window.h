// frmRUXA's window: the interactive-trigger panel, and with Ctrl+E the test
// panel with the Feedback box and the strip chart of the Quv live view. A thin
// form over RuxaPanel; closing it by the user only hides it.
#pragma once

#include <QWidget>

#include <map>
#include <memory>

#include "testcontrol/ruxa_panel.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace testcontrol {

class StripChart;

class RuxaWindow : public QWidget {
  public:
    RuxaWindow(frmRUXA& driver, FCNode& node, QWidget* parent = nullptr);
    ~RuxaWindow() override;

    RuxaPanel& panel() { return panel_; }
    QPushButton* button(const QString& caption) const;
    QCheckBox* triggerBox(int index) const { return triggers_[std::size_t(index - 1)]; }
    QCheckBox* simulationBox() const { return simulation_; }
    QPlainTextEdit* feedback() const { return feedback_; }
    // Ctrl+E: the test panel.
    void setLarge(bool large);
    // The panel's state into the widgets.
    void refresh();
    void activate();

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QPushButton* add(const QString& caption, int left, int top, int width);

    RuxaPanel panel_;
    std::array<QCheckBox*, 8> triggers_{};
    QCheckBox* simulation_ = nullptr;
    QPlainTextEdit* feedback_ = nullptr;
    StripChart* chart_ = nullptr;
    QWidget* testPanel_ = nullptr;
    std::map<QString, QPushButton*> buttons_;
    std::unique_ptr<class QTimer> refresh_;
};

// Shows each Ruxa node's window on demand and drops it with the node.
class RuxaWindows : public RuxaDriverWindows {
  public:
    explicit RuxaWindows(QWidget* parent = nullptr) : parent_(parent) {}
    void Show(frmRUXA& driver) override;
    void Unload(frmRUXA& driver) override;
    RuxaWindow* window(frmRUXA& driver) const;

  private:
    QWidget* parent_;
    std::map<frmRUXA*, std::unique_ptr<RuxaWindow>> windows_;
};

} // namespace testcontrol
