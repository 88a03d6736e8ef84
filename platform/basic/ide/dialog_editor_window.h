// The dialog editor's window: a thin form over DialogEditor. The dialog's
// caption, size and function; its items in block order with the selected
// one's place, size, caption, name and list; Add of any kind, Up, Down and
// Delete; a preview that shows the dialog as a script will (a click on it
// picks the control there). OK writes the block (after DialogEditor::check),
// Cancel leaves the script as it was.
#pragma once

#include <QDialog>

#include "dialog_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace basic {
class DialogWindow;
}

namespace basic::ide {

class DialogEditorWindow : public QDialog {
    Q_OBJECT
  public:
    explicit DialogEditorWindow(DialogEditor editor, QWidget* parent = nullptr);
    ~DialogEditorWindow() override;
    const DialogEditor& editor() const { return editor_; }

    QLineEdit *Title, *Function, *Caption, *FieldName, *List;
    QSpinBox *DialogWidth, *DialogHeight, *X, *Y, *ItemWidth, *ItemHeight;
    QListWidget* Items;
    QComboBox* Kind;
    QPushButton *AddButton, *UpButton, *DownButton, *DeleteButton, *OKButton, *CancelButton;
    QLabel* Problem;
    QWidget* Preview;

    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fillItems();
    void showSelected();
    void dialogFromFields();
    void itemFromFields();
    void rebuildPreview();
    int selected() const;

    DialogEditor editor_;
    UserDialog previewModel_;
    DialogWindow* previewWindow_ = nullptr;
    QLabel* previewTitle_ = nullptr;
    bool filling_ = false;
};

} // namespace basic::ide
