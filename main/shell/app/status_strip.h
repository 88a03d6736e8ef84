// The status strip at the bottom of the main window: the status box, the
// Cancel button, the progress box and the data lamp; and the progress box
// widget that the quiet-mode progress window uses too.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "data_lamp.h"
#include "services/progress.h"

namespace shell::ui {

// Shows the task text over the bar: the done part in the palette's highlight
// and the rest on its button face, the text in each part in a colour that
// reads there (4.5:1), whatever the palette. A text wider than the box is
// shortened in its middle and shown whole in the tool tip.
class ProgressBox : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressBox(QWidget* parent = nullptr);
    void draw(int percent, const std::string& task);
    void clearDrawing();
    const ProgressBarModel& model() const { return model_; }
    // The width that shows the whole task text; 0 without one.
    int wholeTextWidth() const;
    // The colours the text is drawn in: on the face, and on the bar.
    QColor textColour() const;
    QColor barTextColour() const;
  signals:
    void clicked();
    // The task text changed (its width may have).
    void textChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }

  private:
    QString shownText() const;
    ProgressBarModel model_;
};

// The status box: one line of plain text. A line wider than the box shows
// its beginning and its end around "…", and the whole line in its tool tip;
// text() is always the whole line.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);
    void showLine(const QString& line);
    // Whether `line` fits the box whole.
    bool fits(const QString& line) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    int room() const;
    void updateToolTip();
};

class StatusStrip : public QWidget {
    Q_OBJECT
  public:
    explicit StatusStrip(QWidget* parent = nullptr);
    void showStatus(const std::string& text);
    // Whether the status box has room for the whole of `text`.
    bool showsWhole(const std::string& text) const;
    void showProgressControls(bool visible);
    ProgressBox* progressBox() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* statusBox() const { return status_; }
    DataLamp* dataLamp() const { return lamp_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    // The lamp at the right end, the bar and its Cancel left of it as wide as
    // the task's text needs, the status box in what is left.
    void layoutControls();
    StatusLine* status_;
    QPushButton* cancel_;
    ProgressBox* progress_;
    DataLamp* lamp_;
    bool progressShown_ = false;
    // The bar's width while it shows: it only grows, so a text that counts
    // (seconds, bytes) does not make it jump back and forth.
    int barWidth_ = 0;
};

} // namespace shell::ui
