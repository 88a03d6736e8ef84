// frmFind: "Find", the find-next dialog over the text of a text window. Ctrl+F
// in a text window opens it; it stays open between searches.
#pragma once

#include <QDialog>

#include <functional>

#include "plots/text_find.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace plots::ui {

class frmFind : public QDialog {
    Q_OBJECT
  public:
    // target: the text box the search runs over (the active window's), or none.
    frmFind(QWidget* parent, std::function<QPlainTextEdit*()> target);

    QLineEdit* Text1;
    QCheckBox* chkCase;
    QRadioButton* optDirection[2];
    QPushButton *cmdFind, *cmdcancel;

    // The settings kept while the program runs.
    static FindSettings& settings();

  private:
    void find();
    std::function<QPlainTextEdit*()> target_;
};

} // namespace plots::ui
