// The text editor of one script window: a plain-text editor with a margin
// that shows line numbers, breakpoints (red dots) and the statement where a
// stopped script goes on (a yellow arrow and a highlighted line).
#pragma once

#include <QPlainTextEdit>
#include <set>

namespace basic::ide {

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CodeEditor(QWidget* parent = nullptr);

    void setBreakpoints(std::set<int> lines);
    // 0 removes the marker.
    void setNextStatementLine(int line);
    void setErrorLine(int line);
    const std::set<int>& breakpoints() const { return breakpoints_; }
    int nextStatementLine() const { return nextStatementLine_; }
    // The source line (from 1) the highlighted line of the editor stands for; 0 when none.
    int highlightedLine() const;
    // The same for the line marked as the one where a script failed.
    int errorHighlightLine() const;

    int marginWidth() const;
    void paintMargin(QPaintEvent* event);

  signals:
    // A click into the margin beside a line (from 1).
    void marginClicked(int line);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateMarginWidth();
    void updateMargin(const QRect& rect, int dy);
    void updateHighlights();
    int lineShownIn(const QColor& color) const;

    QWidget* margin_;
    std::set<int> breakpoints_;
    int nextStatementLine_ = 0;
    int errorLine_ = 0;
};

} // namespace basic::ide
