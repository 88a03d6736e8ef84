// The program's file box: a thin window over OpenBoxModel that opens files,
// saves under a name, or chooses a folder. It lists every name the folder
// holds, also those that are no valid UTF-8, and answers the chosen files
// (or folder) as the bytes they are.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "services/open_box_model.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;

namespace shell::ui {

class FileRows;

class OpenBox : public QDialog {
  public:
    OpenBox(const FileDialogRequest& request, QWidget* parent,
            FileBoxMode mode = FileBoxMode::Open);

    // After an accepted exec(): the chosen files' (the folder's) full paths,
    // in the order picked or typed.
    const std::vector<std::string>& chosen() const { return chosen_.paths; }
    // The filter entry in use and the folder of the choice, after a choice.
    void WriteBack(FileDialogRequest& request) const { model_.WriteBack(request, chosen_); }
    const OpenBoxModel& model() const { return model_; }

    QLineEdit* lookIn;
    QToolButton* upButton;
    QListWidget* places;
    // The folder's entries, row for row as the model lists them.
    QTreeView* files;
    QLineEdit* fileName;
    QComboBox* fileTypes;
    QPushButton* openButton;
    QPushButton* cancelButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void refill();
    void showGrowth();
    void showTypes();
    void openPressed();
    void act(const OpenBoxOutcome& outcome);
    void forgetPickedName();
    void showFolderError(const std::string& error);
    std::vector<std::size_t> picked() const;

    OpenBoxModel model_;
    FileRows* rows_;
    OpenBoxOutcome chosen_;
    // The rows in the order the user picked them, and what that put into the
    // name box: Open then takes those rows' bytes, not the shown names.
    std::vector<std::size_t> pickOrder_;
    QString nameFromPick_;
    // The text typed that put a pattern in force: it goes with the pattern.
    QString patternTyped_;
    // Whether the user moved the list's current row (a click, the arrows)
    // since the folder was listed.
    bool currentMoved_ = false, refilling_ = false;
};

} // namespace shell::ui
