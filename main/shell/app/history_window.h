// frmHistory, "Tazmero Execution History": the recorded executions on the
// left (type, date, start time, execution time), the chosen one's result
// table on the right, a splitter between them that the user drags, and a
// context menu to copy the list or open an execution again as an analysis.
// It reads the history when it opens; later recordings show the next time.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "controls/grid_control.h"
#include "controls/list_object.h"
#include "services/ui_services.h"
#include "shell/history.h"
#include "shell/popup_menu.h"

namespace shell::ui {

class frmHistory : public QWidget, public controls::ListOwner {
    Q_OBJECT
  public:
    frmHistory(KeloHandle historyObject, UiServices& ui, QWidget* parent = nullptr);
    ~frmHistory() override;

    // ListOwner: a new pick shows its execution's result.
    void SetSelectedItems() override;
    void ShowPopup() override;

    // The size it opens at.
    QSize sizeHint() const override;
    // Lays the list, the splitter and the grid out with the splitter at x twips.
    void SizeControls(double x);
    // The execution at this position of the history (1-based) becomes current.
    void ChooseEntry(int32_t position);
    void ShowResult();
    void EditEntry();
    void ShowContextMenu();

    // The splitter drag, in twips of the window.
    void SplitterDown();
    void SplitterMove(double x);
    void SplitterUp();

    // Opens an execution again as an analysis dialog (AnalysisCollection).
    std::function<void(KeloHandle)> editAnalysis;

    const HistoryModel& history() const { return history_; }
    int32_t currentEntry() const { return current_; }
    controls::ListObject& list() { return list_; }
    controls::ListView& listView() { return *lv; }
    controls::GridControl& grid() { return *egrid; }
    QWidget& splitterHandle() { return *imgSplitter; }
    QWidget& splitterBar() { return *picSplitter; }
    bool dragging() const { return moving_; }
    double splitterLeft() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillList();
    double widthTwips() const;

    HistoryModel history_;
    UiServices& ui_;
    controls::ListView* lv;
    controls::GridControl* egrid;
    QWidget* imgSplitter;
    QWidget* picSplitter;
    QTimer Timer1;
    controls::ListObject list_;
    PopupMenu popup_;
    int32_t current_ = 1;
    bool moving_ = false;
};

} // namespace shell::ui
