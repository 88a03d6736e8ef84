// The windows around a property list and its PropObject: PrpSheetMDI, a
// child window of the main window that hides when the user closes it, and
// PrpSheet, the same sheet as a modal dialog with OK and Cancel.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "controls/modal_form.h"
#include "controls/prop_object.h"
#include "proplist/property_list.h"

namespace controls {

// The controls both windows hold, laid out by the same rules.
struct SheetLayout {
    proplist::PropertyList* prp;
    QGroupBox* Frame1;
    QLabel *Header, *Description;
    void build(QWidget* window);
    // height: the twips the list and frame share; returns the frame width.
    int place(QWidget* window, int widthTwips, int heightTwips);
};

class PrpSheetMDI : public QWidget {
    Q_OBJECT
  public:
    explicit PrpSheetMDI(QWidget* parent = nullptr);
    SheetOwner* OwnerFrm = nullptr;
    void LoadPropSheet(std::shared_ptr<objects::keloObject> obj);
    void ChangeProperty(const std::string& name, const std::string& value);
    // Closes for good (not as the user's close box, which only hides it).
    void Unload();
    // Shows the sheet as a child window of the main window.
    void ShowInMainWindow();

    PropObject& binder() { return binder_; }
    SheetLayout sheet;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    PropObject binder_;
    bool unloading_ = false;
};

class PrpSheet : public ModalForm {
    Q_OBJECT
  public:
    explicit PrpSheet(QWidget* parent = nullptr);
    bool OK = false;
    void LoadPropSheet(std::shared_ptr<objects::keloObject> obj);
    void ChangeProperty(const std::string& name, const std::string& value);

    PropObject& binder() { return binder_; }
    SheetLayout sheet;
    QPushButton *OKButton, *CancelButton;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    PropObject binder_;
};

// The one sheet the program shows any object's parameters in.
PrpSheetMDI& SharedPropertySheet();

} // namespace controls
