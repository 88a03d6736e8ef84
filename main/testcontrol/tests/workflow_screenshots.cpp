// Saves pictures of the test-control workflows' windows over a loaded setup,
// for a person to look at: testcontrol_workflow_screenshots <folder>.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <fstream>

#include "controls/control_host.h"
#include "controls/ordered_list_dialog.h"
#include "fake_drivers.h"
#include "keloapi.h"
#include "objects/channels_collection.h"
#include "objects/object_context.h"
#include "quiet_shell.h"
#include "services/ui_services.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/tc_server.h"
#include "windows_only.h"

using namespace testcontrol;

namespace {

// Set once in main before the first picture; without an argument the pictures go to the current
// directory.
QString folder;

// Shows the widget and runs the pending events first, so that layout and painting are done when it
// is grabbed. A picture that can't be written is only reported on stderr, and the remaining ones
// are still taken.
void save(QWidget& w, const std::string& name) {
    w.show();
    QApplication::processEvents();
    QString path = folder + "/" + QString::fromStdString(name) + ".png";
    if (!w.grab().save(path))
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

// Every modal dialog is photographed as it opens, then cancelled.
struct PhotographingUi : shell::ScriptedUi {
    // File name for the dialogs that follow. It stays in force until main sets it again, so set it
    // before each workflow call; when empty, the dialog's own name is used.
    std::string next;
    void ShowModal(shell::ModalDialog& dialog) override {
        auto* widget = dynamic_cast<QWidget*>(&dialog);
        // Moves the first entry across so the picture shows a choice already made. The input list
        // must hold at least one row, since item(0) is dereferenced.
        if (auto* pick = dynamic_cast<controls::frmOrderedList*>(&dialog)) {
            pick->InList->setCurrentRow(0);
            pick->InList->item(0)->setSelected(true);
            pick->AddSelected();
        }
        // A dialog that is not a QWidget gives no picture but is still cancelled below, so the
        // workflow that opened it can return with nobody there to press a button.
        if (widget)
            save(*widget, next.empty() ? dialog.dialogName() : next);
        dialog.cancelModal();
    }
};

// Two nodes with two channels each. NodeName ties a channel to its node, and InputChs=2 matches
// the two InputCh lines, which name Front's strain channels.
const char* const kSetup =
    "[Main]\r\nDataFormat=QUV and QUF\r\n[NetNode_1]\r\nNodeName=Front\r\nNodeType=1\r\n"
    "[NetNode_2]\r\nNodeName=Rear\r\nNodeType=1\r\n"
    "[ChanItem_1]\r\nNumIDs=1\r\nNodeName=Front\r\nConnector=LoLev_1.c01\r\nPrefix=XDMS_LOLEV\r\n"
    "ID_1=Strain_FL\r\nUnits_1=ue\r\nFS_Min_1=-2500\r\nFS_Max_1=2500\r\nSampleRate=1000\r\n"
    "BreakFreq=250\r\nCalDate=2026-03-14\r\n"
    "[ChanItem_2]\r\nNumIDs=1\r\nNodeName=Front\r\nConnector=LoLev_1.c02\r\nPrefix=XDMS_LOLEV\r\n"
    "ID_1=Strain_FR\r\nUnits_1=ue\r\nFS_Min_1=-2500\r\nFS_Max_1=2500\r\nSampleRate=1000\r\n"
    "BreakFreq=250\r\nCalDate=2026-03-14\r\n"
    "[ChanItem_3]\r\nNumIDs=1\r\nNodeName=Rear\r\nConnector=HiLev_1.c01\r\nPrefix=XDMS_HILEV\r\n"
    "ID_1=Accel_Z\r\nUnits_1=g\r\nFS_Min_1=-50\r\nFS_Max_1=50\r\nSampleRate=5000\r\n"
    "[ChanItem_4]\r\nNumIDs=1\r\nNodeName=Rear\r\nConnector=LoLev_1.c01\r\nPrefix=XDMS_LOLEV\r\n"
    "ID_1=Load_Axle\r\nUnits_1=kN\r\nFS_Min_1=-100\r\nFS_Max_1=100\r\nSampleRate=1000\r\n"
    "[DataItem_1]\r\nNodeName=Front\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=2\r\n"
    "InputCh_1=Strain_FL\r\nInputCh_2=Strain_FR\r\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    folder = argc > 1 ? argv[1] : ".";
    if (keloInit(1) != 1) {
        std::fprintf(stderr, "the kernel did not start\n");
        return 1;
    }
    // The object context keeps a pointer to this local, so it has to live until the context is
    // reset at the end of main.
    workflow_test::QuietShell quiet(
        [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    objects::context().root = keloObjectNew(0, "KELO");
    objects::context().shell = &quiet;
    PhotographingUi ui;
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);

    fakes::FakeNetwork fake;
    FCNodesCollection& net = fake.net;
    std::string setup = (folder + "/front.tcn").toStdString();
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before LoadSetup reads it. Binary mode leaves the CRLF line ends as written.
    std::ofstream(setup, std::ios::binary) << kSetup;
    if (!net.LoadSetup(setup)) {
        std::fprintf(stderr, "the setup did not load\n");
        return 1;
    }
    for (const auto& node : net.nodes()) {
        node->Init();
        fake.units[node->NodeName].runNumber = 3;
    }
    workflow_test::WindowsOnly windows;
    net.Workflows = &windows;

    std::string kind;
    ui.next = "select_live_monitor";
    modTCN::AddLiveMonitor(net, windows, kind);
    kind = "XYPlot";
    ui.next = "pick_xy_channels";
    modTCN::AddLiveMonitor(net, windows, kind);
    ui.next = "alarm_limits";
    modTCN::EditChannelLimits(net, windows);
    ui.next = "edit_channel";
    modTCServer::EditNodeTransducers(net, windows, 1);
    net.Module.RunDescriptionsText = "Hot day, loaded\r\nCold start\r\nPothole track";
    ui.next = "run_descriptions";
    modTCN::EditRunDescriptions(net, windows);
    std::string mode;
    ui.next = "select_post_run_task";
    modTCN::AddPostRunTask(net, windows, mode);
    mode = "XYPlot";
    ui.next = "pick_post_run_channels";
    modTCN::AddPostRunTask(net, windows, mode);

    // Done before the prompt is built, so that it opens with the three descriptions set above.
    net.Module.SetRunDescriptions(net.Module.RunDescriptionsText);
    frmRunPrompt prompt(net);
    save(prompt, "run_prompt");
    UploadModel model(net);
    model.Load();
    frmUpload upload(model);
    save(upload, "upload_options");
    model.ClickNode(2);
    upload.close();
    // A second form on the same model, built after ClickNode(2), pictures the changed selection.
    frmUpload rear(model);
    save(rear, "upload_options_rear");

    // Undone while the host still exists. The root is deleted before the context forgets its
    // handle, and the kernel is closed last because the deletion needs it running.
    controls::installHost(nullptr);
    net.Clear();
    keloObjectDelete(objects::context().root);
    objects::context() = {};
    keloDestroy();
    return 0;
}
