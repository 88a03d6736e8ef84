// frmChanFilter, "Channels List Filter": the user ticks runs, channel names
// and data modes; OK shows only the channels whose three texts are ticked,
// coloured by file and run.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>

#include "services/application_model.h"

namespace channels {

class frmChanList;

class frmChanFilter : public QDialog {
    Q_OBJECT
  public:
    frmChanFilter(shell::ApplicationModel& app, frmChanList& list);

    // Fills the three lists from the Channels List, every item ticked.
    void FormFilters();
    // OK: applies the ticks and hides the dialog.
    void ApplyFilter();
    // Sets the tick of the item with this text in a list (0 runs, 1 channels, 2 modes).
    bool setTicked(int list, const std::string& text, bool on);

    QListWidget *RunsList, *ChanList, *DMList;
    QCheckBox *AllRuns, *AllChans, *AllDMs;

  private:
    shell::ApplicationModel& app_;
    frmChanList& chanList_;
};

} // namespace channels
