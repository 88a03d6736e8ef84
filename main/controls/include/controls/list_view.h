// The report-view list that ListObject and ListControl drive: a tree view
// without branches over a ListModel. It draws the selection the driver keeps
// in the model and hands its mouse, key, header and check events to the
// driver, with coordinates in twips.
#pragma once

#include <QTreeView>

#include <functional>
#include <map>

#include "controls/list_model.h"

namespace controls {

// Mouse buttons and shift states as the list events pass them.
inline constexpr int buttonLeft = 1, buttonRight = 2, buttonMiddle = 4;
inline constexpr int shiftMask = 1, ctrlMask = 2, altMask = 4;
inline constexpr int keyDelete = 46, keyDown = 40, keyPageDown = 34, keyUp = 38, keyPageUp = 33,
                     keyHome = 36, keyEnd = 35, keySpace = 32;

class ListView : public QTreeView {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent = nullptr);
    ListModel& list() { return model_; }

    int32_t count() const { return model_.count(); }
    // The focused row (1-based), 0 when there is none.
    int32_t selectedItem() const;
    void setSelectedItem(int32_t position);
    int32_t firstVisibleRow() const;
    // Geometry of a row in twips from the top of the rows area.
    double rowTopTwips(int32_t position) const;
    double rowHeightTwips(int32_t position) const;
    double heightTwips() const;
    double widthTwips() const;
    int32_t columnWidthTwips(int column) const;
    void setColumnWidthTwips(int column, int32_t twips);
    void scrollToRow(int32_t position);
    bool insideRows(const QPoint& viewportPoint) const;
    QModelIndex rowIndex(int32_t position) const;

    std::function<void(int button, int shift, float x, float y)> onMouseDown, onMouseMove,
        onMouseUp;
    std::function<void(int keyCode, int shift)> onKeyUp;
    std::function<void(int column)> onColumnClick; // 1-based control column
    std::function<void(int position)> onItemCheck;
    std::function<void(float x, float y)> onBeginDrag;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void forwardMouse(const std::function<void(int, int, float, float)>& handler, int button,
                      QMouseEvent* event);

    ListModel model_;
    // The shift state each key was pressed with, by key code: the key up
    // reports it, as the rows moved with it, even when Shift or Alt was
    // let go before the key.
    std::map<int, int> pressedShift_;
    QPoint pressPoint_;
    bool dragReported_ = true;
};

int vbKeyCode(int qtKey);
int vbShiftState(Qt::KeyboardModifiers modifiers);

} // namespace controls
