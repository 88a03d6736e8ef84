// anMultiSplitter, the "Export Tool" window: the dialog of analysis type
// "MultiSplitter". A thin form over ExportTool: its controls mirror the
// tool's settings, its buttons call the tool's commands, and it shows what
// the tool asks to show (status line, report windows, the alias grid).
//
// Ownership: the analysis owns this object (the framework's dialog); the
// object owns its form, which lives in an MDI sub-window when the program
// gives an MDI area, else as a window of its own. Report windows delete
// themselves when closed.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>

#include "analysis/framed_dialog.h"
#include "controls/combo_control.h"
#include "controls/grid_edit_dialog.h"
#include "export/export_tool.h"

namespace shell {
class ApplicationModel;
}

namespace exporttool {

class ExportToolForm;

class anMultiSplitter : public analysis::FramedDialog,
                        public ExportToolView,
                        public controls::GridEditOwner {
  public:
    anMultiSplitter(shell::ApplicationModel& app, QMdiArea* area);
    ~anMultiSplitter() override;

    // The analysis-dialog interface.
    void Init(analysis::Analysis& analysis) override;
    void CloseForm() override;
    void PlotResults(const std::string&) override {}
    void UpdateSelectedChannels() override;
    void setKey(const std::string& key) override;
    void show() override;
    void unload() override;

    // ExportToolView.
    void setStatus(const std::string& text) override;
    void showReport(const std::string& report, const std::string& caption, bool yellow) override;
    std::optional<std::string> editAliasTable(const std::string& text,
                                              const std::string& caption) override;
    // The grid editor's "Clear Table" button.
    void UserButtonRoutine() override;

    // Activation of the window: caption and settings back from the object;
    // deactivation stores them.
    void Activate();
    void Deactivate();
    // The buttons.
    void PressOK();
    void PressCancel();
    void Browse();
    // The token menu of a scheme box.
    void PickToken(controls::ComboControl& box);

    ExportTool& tool() { return *tool_; }
    ExportToolForm& form() { return *form_; }
    const std::string& key() const { return key_; }

  private:
    friend class ExportToolForm;
    void controlsFromTool();
    // LoadSettings into the controls, keeping the folder typed in the box.
    void reloadSettings();
    void toolFromControls();

    shell::ApplicationModel& app_;
    std::unique_ptr<ExportWriter> writer_;
    std::unique_ptr<ExportTool> tool_;
    QPointer<ExportToolForm> form_;
    QMetaObject::Connection activation_;
    analysis::Analysis* analysis_ = nullptr;
    controls::frmGridEdit* gridEditor_ = nullptr;
    std::string key_;
    bool active_ = false;
};

class ExportToolForm : public QWidget {
    Q_OBJECT
  public:
    explicit ExportToolForm(anMultiSplitter& owner);

    controls::ComboControl *FileScheme, *ChanScheme;
    QComboBox *OutputDir, *OutputFormat;
    QPushButton *Browse, *EditAliasFile, *EditRunAliasList, *HelpButton, *Preview, *OKButton,
        *CancelButton, *Split;
    QCheckBox *SplitToRuns, *SplitToChannels, *UseAllFilteredChannels, *AddToChanList,
        *UseRunAliasList, *UseChanAliasList;
    QLabel* Status;
};

// Makes the tool known to the analysis framework as the "MultiSplitter"
// dialog; its windows go into `area` (none: windows of their own).
void registerExportTool(shell::ApplicationModel& app, QMdiArea* area);

} // namespace exporttool
