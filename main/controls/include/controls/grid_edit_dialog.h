// frmGridEdit: the modal "Grid Edit" dialog around one GridControl. It edits
// a collection of Kelo objects (a row per member), the list properties of
// one object (a row per element), or a plain grid text whose edited form
// comes back in GridString. OK writes the objects; Cancel leaves them as
// they were when the dialog was filled.
#pragma once

#include <QPushButton>

#include <memory>
#include <string>

#include "controls/grid_control.h"
#include "controls/kelo_matrix.h"
#include "controls/modal_form.h"

namespace controls {

// The window that offers the dialog's user button.
class GridEditOwner {
  public:
    virtual ~GridEditOwner() = default;
    virtual void UserButtonRoutine() = 0;
};

class frmGridEdit : public ModalForm, private GridEvents {
    Q_OBJECT
  public:
    explicit frmGridEdit(QWidget* parent = nullptr);

    bool OK = false;
    std::string HelpTopic;
    std::string UserButtonCaption;
    GridEditOwner* Owner = nullptr;
    std::string GridString;

    void GetGridObject(std::shared_ptr<objects::keloObject> object);
    void GetGridCollection(std::shared_ptr<objects::keloCollection> collection, int32_t count = 0);
    void GetGridFromString(const std::string& text);
    void ClearLastColumn();
    // Shows the user button when a caption was given.
    void activate() override;

    GridControl* egrid;
    QPushButton *HelpButton, *UserButton, *OKButton, *CancelButton;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

  private:
    void CellChoices(int32_t row, int32_t col, std::string& choices) override;
    void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                     const std::string& newvalue) override;
    void fill(const std::string& text, int32_t fixedCols, bool stringMode);
    void unload();

    bool stringMode_ = false;
    bool unloaded_ = false;
    std::unique_ptr<keloMatrix> matrix_;
};

} // namespace controls
