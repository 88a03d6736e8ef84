// OrderedList: the script class over the ordered-choice dialog. The caller
// fills candidates (with optional groups) and preset choices, GetNewList
// shows the dialog modally, and GetChoice reads the choices back in the order
// of the dialog's Selections list. Each object owns one dialog for its life.
#pragma once

#include <memory>
#include <string>

#include "automation/type_library.h"
#include "controls/ordered_list_dialog.h"
#include "vbrt/variant.h"

namespace controls {

class OrderedList : public vb::Object {
  public:
    OrderedList();
    ~OrderedList() override;
    std::string className() const override { return "OrderedList"; }

    int32_t NumChoices() const { return dialog_->NumChoices; }
    std::string Caption() const;
    void setCaption(const std::string& caption);
    std::string HelpTopic() const { return dialog_->frmHelpTopic; }
    void setHelpTopic(const std::string& topic) { dialog_->frmHelpTopic = topic; }
    int32_t MinimumChoices() const { return dialog_->MinimumChoices; }
    void setMinimumChoices(int32_t n) { dialog_->MinimumChoices = n; }
    int32_t MaximumChoices() const { return dialog_->MaximumChoices; }
    void setMaximumChoices(int32_t n) { dialog_->MaximumChoices = n; }
    int32_t Mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }

    // Shows the dialog; true when it was closed with OK.
    bool GetNewList();
    void AddCandidate(const std::string& item, const std::string& qualifier = "");
    void AddChoice(const std::string& item);
    // Choice `index` counted from 1; "" outside 1..NumChoices.
    std::string GetChoice(int32_t index) const { return dialog_->GetChoice(index); }

    frmOrderedList& dialog() { return *dialog_; }

  private:
    std::unique_ptr<frmOrderedList> dialog_;
    int32_t mode_ = olMove;
};

void registerOrderedList(automation::TypeLibrary& library);

} // namespace controls
