// The header rows and columns of the grid stay in place while the table
// scrolls: three views over the same model and selection lie over the
// table's top rows, left columns and their corner, and follow its
// scrolling and its row and column sizes.
#pragma once

#include <QObject>
#include <QTableView>

#include <vector>

namespace controls {

class FrozenHeaders : public QObject {
    Q_OBJECT
  public:
    explicit FrozenHeaders(QTableView* table);
    void setFixed(int rows, int cols);
    void relayout();
    std::vector<QTableView*> views() const { return {top_, left_, corner_}; }
    // The views showing the header rows (where columns are resized).
    bool showsHeaderRows(QObject* viewport) const {
        return viewport == top_->viewport() || viewport == corner_->viewport();
    }
    // Scrolls so that a cell the keys moved to is not under a frozen part.
    void keepVisible(const QModelIndex& index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTableView* makeView();
    void copySizes();
    int frozenHeight() const;
    int frozenWidth() const;

    QTableView* table_;
    QTableView *top_, *left_, *corner_;
    int rows_ = 0, cols_ = 0;
};

} // namespace controls
