// frmOrderedList: the dialog in which the user builds an ordered list of
// selections from candidates. Candidates may carry a group (qualifier): the
// selections hold candidates of one group only. OK checks the least and
// most numbers of selections. The selection list always ends with an empty
// entry, the end marker, so that adding while it is chosen appends.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

#include "controls/modal_form.h"

namespace controls {

// Modes of the dialog (tzOrderedListModes).
inline constexpr int32_t olMove = 1, olCopy = 2;

class frmOrderedList : public ModalForm {
    Q_OBJECT
  public:
    explicit frmOrderedList(QWidget* parent = nullptr);

    int32_t NumCandidates = 0;
    int32_t NumChoices = 0;
    std::string frmHelpTopic;
    bool OKSelected = false;
    int32_t MinimumChoices = 0, MaximumChoices = 0;
    int32_t Mode = olMove;

    void ResetOrderedList();
    void AddCandidate(const std::string& item, const std::string& qualifier = "");
    void AddChoice(const std::string& item);
    // Fills the lists for showing; a new request starts with OKSelected false.
    void StartOrderedList();
    void ReformCandidates();
    // The i-th selection from 1; "" outside 1..NumChoices.
    std::string GetChoice(int32_t i) const;

    // The buttons' actions.
    void AddSelected();
    void RemoveChosen();
    void MoveUp();
    void MoveDown();
    void ClearSelections();
    void PressOK();

    QListWidget *InList, *OutList;
    QLabel *Label1, *Label2;
    QPushButton *Add, *Delete, *Up, *Down, *Clear, *HelpButton, *OKButton, *CancelButton;

  private:
    int32_t selectionCount() const { return std::max(OutList->count() - 1, 0); }
    std::vector<std::string> candidates_, qualifiers_, presetChoices_;
    std::string activeGroup_;
};

} // namespace controls
