// frmOptions, "Tazmero Options": the program-wide options. Every control
// shows one property of the workspace object or of its test-control
// settings; OK writes them back, Cancel drops the edits. Nothing is written
// to disk here: the workspace save does that.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <functional>
#include <string>

#include "objects/kelo_object.h"
#include "services/local_ip.h"
#include "services/ui_services.h"

namespace testcontrol {
class FCNodesCollection;
}

namespace dialogs {

class frmOptions : public QDialog, public shell::ModalDialog {
    Q_OBJECT
  public:
    frmOptions(objects::keloObject& workspace, objects::keloObject& testControl,
               shell::LocalIPs& localIPs, shell::UiServices& ui, QWidget* parent = nullptr);

    // 1 "General", 2 "Test Control".
    void EnterTab(int index);
    void LoadOptions();
    void StoreOptions();
    // The OK button: store, let the main window follow, hide.
    void PressOK();

    // The rows of the check list: workspace property, caption.
    static const std::vector<std::pair<const char*, const char*>>& optionRows();

    QTabWidget* TabStrip1;
    QListWidget* Options;
    QComboBox *BinDisplay, *MaxSubPlots, *HistogramDisplay, *TableCols, *TableRows, *LocalIPAdrs;
    QLineEdit *HistHAngle, *HistVAngle, *Timeout;
    std::array<QLineEdit*, 3> Paths{};
    std::array<QPushButton*, 3> Browse{};

    // The test network whose program finders the Browse buttons open.
    testcontrol::FCNodesCollection* network = nullptr;
    // Runs after OK has stored the options (menus and toolbars follow them).
    std::function<void()> applyFeatureVisibility;

    std::string dialogName() const override { return "frmOptions"; }
    void runModal() override { exec(); }
    void cancelModal() override { reject(); }

  private:
    objects::keloObject& workspace_;
    objects::keloObject& testControl_;
    shell::LocalIPs& localIPs_;
    shell::UiServices& ui_;
};

} // namespace dialogs
