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

// Shows the task text with the done part of the bar drawn inverted over it.
class ProgressBox : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressBox(QWidget* parent = nullptr);
    void draw(int percent, const std::string& task);
    void clearDrawing();
    const ProgressBarModel& model() const { return model_; }
  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }

  private:
    ProgressBarModel model_;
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
    QLabel* status_;
    QPushButton* cancel_;
    ProgressBox* progress_;
    DataLamp* lamp_;
};

} // namespace shell::ui
