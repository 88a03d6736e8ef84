/*
 * A plain text editor with a margin at its left that shows line numbers, breakpoint dots and an
 * arrow at the next statement. The margin is a child widget without state of its own: it hands
 * painting to the editor and turns a mouse press into the marginClicked signal. A press changes no
 * breakpoint by itself; the dots follow setBreakpoints. Lines count from 1 throughout, while Qt's
 * blocks count from 0, and 0 means no line. Signals of the text widget keep the margin's width and
 * scrolling in step with the text.
 */
#include "code_editor.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>

namespace basic::ide {

namespace {

// lineShownIn tells the highlights apart by colour, so this colour and errorColor must stay
// different.
const QColor nextStatementColor(255, 238, 128);
const QColor errorColor(255, 200, 200);
const QColor breakpointColor(192, 0, 0);

class Margin : public QWidget {
  public:
    explicit Margin(CodeEditor* editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->marginWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintMargin(event); }
    void mousePressEvent(QMouseEvent* event) override {
        // Only the height of the press matters, so the column is fixed at 0, the start of the line
        // beside it.
        QTextCursor cursor = editor_->cursorForPosition(QPoint(0, int(event->position().y())));
        emit editor_->marginClicked(cursor.blockNumber() + 1);
    }

  private:
    CodeEditor* editor_;
};

} // namespace

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent), margin_(new Margin(this)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMarginWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this,
            [this](const QRect& rect, int dy) { updateMargin(rect, dy); });
    updateMarginWidth();
}

int CodeEditor::marginWidth() const {
    // Counts the digits of the largest line number: 250 goes to 25 and then 2, which makes 3
    // digits.
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // Room for the breakpoint dot and the arrow left of the numbers.
    return fontMetrics().height() + 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::updateMarginWidth() {
    // This only keeps the strip free of text; the margin widget is laid over it in resizeEvent.
    setViewportMargins(marginWidth(), 0, 0, 0);
}

void CodeEditor::updateMargin(const QRect& rect, int dy) {
    // When the text scrolls, the painted pixels are moved along and just the uncovered part is
    // painted again; otherwise only the strip beside the changed area is.
    if (dy)
        margin_->scroll(0, dy);
    else
        margin_->update(0, rect.y(), margin_->width(), rect.height());
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    QRect area = contentsRect();
    margin_->setGeometry(QRect(area.left(), area.top(), marginWidth(), area.height()));
}

void CodeEditor::setBreakpoints(std::set<int> lines) {
    breakpoints_ = std::move(lines);
    margin_->update();
}

void CodeEditor::setNextStatementLine(int line) {
    // The line shows twice, as a background in the text and as an arrow in the margin, so both are
    // renewed. An error line has no mark in the margin.
    nextStatementLine_ = line;
    updateHighlights();
    margin_->update();
}

void CodeEditor::setErrorLine(int line) {
    errorLine_ = line;
    updateHighlights();
}

int CodeEditor::highlightedLine() const {
    return lineShownIn(nextStatementColor);
}

int CodeEditor::errorHighlightLine() const {
    return lineShownIn(errorColor);
}

// Reads back what is on display and not the stored number, so a line outside the text gives 0
// although it was set.
int CodeEditor::lineShownIn(const QColor& color) const {
    for (const auto& selection : extraSelections())
        if (selection.format.background().color() == color)
            return selection.cursor.blockNumber() + 1;
    return 0;
}

void CodeEditor::updateHighlights() {
    QList<QTextEdit::ExtraSelection> selections;
    auto add = [&](int line, const QColor& color) {
        QTextBlock block = document()->findBlockByNumber(line - 1);
        if (line < 1 || !block.isValid())
            return;
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(color);
        // The cursor selects no text; with this property the background still fills the whole
        // width of the line.
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(block);
        selections.append(selection);
    };
    add(errorLine_, errorColor);
    add(nextStatementLine_, nextStatementColor);
    setExtraSelections(selections);
}

void CodeEditor::paintMargin(QPaintEvent* event) {
    QPainter painter(margin_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    int mark = fontMetrics().height();
    // Starts at the first block in view and stops below the area to be painted, so the cost does
    // not grow with the length of the text.
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        int height = qRound(blockBoundingRect(block).height());
        int line = block.blockNumber() + 1;
        // Blocks that are hidden or above the area are not drawn, but their height still counts
        // towards top below.
        if (block.isVisible() && top + height >= event->rect().top()) {
            QRect markRect(2, top + 2, mark - 4, mark - 4);
            if (breakpoints_.count(line)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(breakpointColor);
                painter.drawEllipse(markRect);
            }
            // Drawn after the dot, so that on a line with both the arrow lies over the breakpoint.
            if (line == nextStatementLine_) {
                QPolygon arrow;
                arrow << markRect.topLeft() << QPoint(markRect.right(), markRect.center().y())
                      << markRect.bottomLeft();
                painter.setPen(Qt::black);
                painter.setBrush(QColor(255, 220, 0));
                painter.drawPolygon(arrow);
            }
            painter.setPen(palette().color(QPalette::PlaceholderText));
            // The box starts right of the marks and ends 4 pixels before the margin's edge. With
            // the width from marginWidth it is exactly as wide as the digits counted there.
            painter.drawText(mark + 2, top, margin_->width() - mark - 6, height, Qt::AlignRight,
                             QString::number(line));
        }
        block = block.next();
        top += height;
    }
}

} // namespace basic::ide
