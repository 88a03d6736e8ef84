// The hand-held display object: its slots and options, geometry, opening in
// place of the panel, and its place in the setup file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_drivers.h"
#include "handheld/hhd_display.h"
#include "handheld/hhd_plot.h"
#include "testcontrol/module_services.h"
#include "vbrt/error.h"
#include "workflow_support.h"

using namespace handheld;
using testcontrol::FCNodesCollection;
namespace fs = std::filesystem;

namespace {

// The panel and main window around the display, as a log.
struct LoggedSurroundings : HandHeldSurroundings {
    bool maximised = false;
    std::vector<std::string> log;
    bool PanelMaximized() override { return maximised; }
    void SetPanelNormal() override { log.push_back("panel normal"); }
    void SetPanelVisible(bool v) override { log.push_back(v ? "panel shown" : "panel hidden"); }
    void SetMainFrmState(bool e) override { log.push_back(e ? "menus on" : "menus off"); }
};

struct PlotWindowView : HandHeldView {
    bool visible = false;
    WindowGeometry geometry{0, 0, 0, 0};
    bool Visible() override { return visible; }
    void ShowMaximized() override { visible = true; }
    void HideWindow() override { visible = false; }
    WindowGeometry Geometry() override { return geometry; }
};

} // namespace

TEST(HHDPlot, ANewObject) {
    HHDPlot hhd;
    ASSERT_EQ(hhd.RTChans().Count(), 24);
    for (const auto& slot : hhd.RTChans().items()) {
        EXPECT_EQ(slot->ChanName, "");
        EXPECT_EQ(slot->FSMin, 0);
        EXPECT_EQ(slot->FSMax, 1);
    }
    EXPECT_EQ(hhd.HandHeld().PlotMode, "None");
    EXPECT_EQ(hhd.HandHeld().WidthInSeconds, 30);
    EXPECT_TRUE(hhd.HandHeld().ShowMaxMin);
    EXPECT_TRUE(hhd.TraceVisible);
    for (int16_t i = 0; i <= 20; ++i)
        EXPECT_EQ(hhd.CheckValue(i), 0) << i;
    EXPECT_EQ(hhd.CheckStr(1), "Use Selected Run Description");
    EXPECT_EQ(hhd.CheckStr(9), "Warning - Memory Below 50%");
    EXPECT_FALSE(hhd.Visible());
    hhd.Reset(); // before any Show: nothing to reset, no failure
}

// The type library carries the class with its text; its members reach the
// one object, the typed options and their indices the same values.
TEST(HHDPlot, InTheTypeLibrary) {
    automation::TypeLibrary library;
    registerHHDPlot(library);
    const automation::ClassInfo* info = library.findClass("HHDPlot");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->description,
              "A HHD object provides properties and methods for displaying realtime data from "
              "selected data acquisition systems in the form or a hand held display.");
    EXPECT_FALSE(info->create) << "the program's one display is the only one";
    HHDPlot hhd;
    vb::Variant on(true), mode("Strip");
    library.invoke(hhd, "AudibleAlarm", automation::InvokeKind::PropertyLet, {}, &on);
    EXPECT_EQ(hhd.CheckValue(3), 1);
    std::vector<vb::Variant> pan = {vb::Variant(int16_t(4)), vb::Variant(true)};
    library.invoke(hhd, "SetCheckOption", automation::InvokeKind::Method, pan);
    EXPECT_EQ(library.invoke(hhd, "PanMode", automation::InvokeKind::PropertyGet, {}),
              vb::Variant(true));
    library.invoke(hhd, "PlotMode", automation::InvokeKind::PropertyLet, {}, &mode);
    EXPECT_EQ(hhd.HandHeld().PlotMode, "Strip");
    const vb::Variant slotList =
        library.invoke(hhd, "RTChans", automation::InvokeKind::PropertyGet, {});
    EXPECT_EQ(slotList.object().get(), &hhd.RTChans());
    std::vector<vb::Variant> five = {vb::Variant(int16_t(5))};
    EXPECT_EQ(library.invoke(hhd, "CheckStr", automation::InvokeKind::Method, five),
              vb::Variant("Upload on Test Stop"));
}

TEST(HHDPlot, OptionsByIndexAreTheTypedSettings) {
    HHDPlot hhd;
    testcontrol::HandHeldSettings& s = hhd.HandHeld();
    const std::pair<int16_t, bool*> options[] = {
        {1, &s.UseRunDescriptions},    {2, &s.MaintainAlarmConditions},
        {3, &s.AudibleAlarm},          {4, &s.PanMode},
        {5, &s.UploadOnTestStop},      {6, &s.WarnMemBelow5Percent},
        {7, &s.WarnMemBelow10Percent}, {8, &s.WarnMemBelow25Percent},
        {9, &s.WarnMemBelow50Percent}};
    for (auto [index, field] : options) {
        EXPECT_EQ(hhd.SetCheckOption(index, true), "");
        EXPECT_TRUE(*field) << index;
        EXPECT_EQ(hhd.CheckValue(index), 1) << index; // 1, never -1
        *field = false;
        EXPECT_EQ(hhd.CheckValue(index), 0) << index;
    }
    // The spare indices hold a value and no text; past them is an error.
    hhd.SetCheckOption(15, true);
    EXPECT_EQ(hhd.CheckValue(15), 1);
    for (int16_t i : {0, 10, 15, 20})
        EXPECT_EQ(hhd.CheckStr(i), "") << i;
    for (int16_t i : {-1, 21}) {
        EXPECT_THROW(hhd.CheckValue(i), vb::Error) << i;
        EXPECT_THROW(hhd.CheckStr(i), vb::Error) << i;
        EXPECT_THROW(hhd.SetCheckOption(i, true), vb::Error) << i;
    }
}

TEST(HHDPlot, ClearEmptiesTheSlotsAndKeepsOptionsAndGeometry) {
    HHDPlot hhd;
    hhd.SetCheckOption(3, true);
    hhd.setWidth(9000);
    hhd.Caption = "kept";
    hhd.HandHeld().WidthInSeconds = 12;
    hhd.HandHeld().ShowMaxMin = false;
    hhd.RTChans().Item(5)->ChanName = "Strain";
    hhd.RTChans().Item(5)->FSMax = 50;
    hhd.Clear();
    EXPECT_EQ(hhd.CheckValue(3), 1);
    EXPECT_EQ(hhd.Width(), 9000);
    EXPECT_EQ(hhd.Caption, "kept");
    EXPECT_EQ(hhd.HandHeld().WidthInSeconds, 30);
    EXPECT_TRUE(hhd.HandHeld().ShowMaxMin);
    EXPECT_EQ(hhd.RTChans().Count(), 24);
    EXPECT_EQ(hhd.RTChans().Item(5)->ChanName, "");
    EXPECT_EQ(hhd.RTChans().Item(5)->FSMax, 1);
}

TEST(HHDPlot, GeometryFollowsTheShownWindow) {
    testcontrol::fakes::FakeNetwork f;
    testcontrol::TestControlHost host;
    f.net.Host = &host;
    workflow_test::QueuedWorkflows ui;
    HHDPlot hhd;
    HandHeldDisplay display(f.net, ui);
    PlotWindowView view;
    display.View = &view;
    hhd.OpenWindow = [&] { return &display; };
    LoggedSurroundings around;
    hhd.Surroundings = &around;
    display.Load();

    hhd.setWidth(4000);
    view.geometry = {15.5, 30, 60000, 9000.5};
    EXPECT_EQ(hhd.Width(), 4000); // hidden: the stored value

    // Show with the panel maximised, then Hide: the panel's state is left.
    around.maximised = true;
    EXPECT_TRUE(hhd.ShowHandHeld());
    EXPECT_TRUE(hhd.Visible());
    EXPECT_TRUE(hhd.PanelWasMaximized);
    EXPECT_EQ(display.Owner, &hhd);
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel normal", "panel hidden", "menus off"}));
    // Shown: the window's own size in whole twips (halves to even), kept in
    // the field; a wide window's width passes 32767.
    EXPECT_EQ(hhd.Width(), 60000);
    EXPECT_EQ(hhd.Left(), 16);
    EXPECT_EQ(hhd.Height(), 9000);
    around.log.clear();
    display.ButtonClick(7); // EXIT
    EXPECT_FALSE(hhd.Visible());
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel shown", "menus on"}));
    EXPECT_EQ(hhd.Width(), 60000); // kept from the last time it was shown

    // With the panel normal, Hide sets it normal again.
    around.maximised = false;
    hhd.Show();
    EXPECT_FALSE(hhd.PanelWasMaximized);
    around.log.clear();
    hhd.Hide();
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel shown", "panel normal", "menus on"}));
}

TEST(HHDPlot, ASetupSavedAndLoadedAgainKeepsTheSlotsAndOptions) {
    const fs::path dir = fs::temp_directory_path() / ("tz_hhd_setup_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(TZ_SOURCE_DIR) / "main/testcontrol/tests/corpus/ruxa_network.tcn",
                  dir / "net.tcn", fs::copy_options::overwrite_existing);
    testcontrol::TestControlHost host;
    testcontrol::fakes::FakeNetwork f;
    f.net.Host = &host;
    HHDPlot hhd;
    f.net.Monitors->SetHandHeld(&hhd);
    hhd.SetCheckOption(3, true); // the reader clears the slots, not the options
    ASSERT_TRUE(f.net.LoadSetup((dir / "net.tcn").string()));
    EXPECT_EQ(hhd.RTChans().Item(1)->ChanName, "Strain_B");
    EXPECT_EQ(hhd.RTChans().Item(1)->FSMin, -1000);
    EXPECT_EQ(hhd.RTChans().Item(1)->SourceChan(), f.net.TotalChans->Item(2));
    EXPECT_EQ(hhd.Width(), 9000);
    EXPECT_EQ(hhd.CheckValue(1), 1);
    EXPECT_EQ(hhd.CheckValue(3), 0); // "AudibleAlarm=False" is in the file

    // Slot 14 bound to another channel with its own range, option 9 on.
    auto slot = hhd.RTChans().Item(14);
    slot->setSourceChan(f.net.TotalChans->Item(1));
    f.net.TotalChans->Item(1)->Copy(*slot);
    slot->FSMin = -5;
    slot->FSMax = 5;
    hhd.SetCheckOption(9, true);
    hhd.setLeft(321);
    ASSERT_TRUE(f.net.SaveSetup((dir / "saved.tcn").string()));

    testcontrol::fakes::FakeNetwork again;
    again.net.Host = &host;
    HHDPlot loaded;
    again.net.Monitors->SetHandHeld(&loaded);
    ASSERT_TRUE(again.net.LoadSetup((dir / "saved.tcn").string()));
    for (int16_t i = 1; i <= 24; ++i) {
        auto a = hhd.RTChans().Item(i), b = loaded.RTChans().Item(i);
        EXPECT_EQ(b->ChanName, a->ChanName) << i;
        EXPECT_EQ(b->FSMin, a->FSMin) << i;
        EXPECT_EQ(b->FSMax, a->FSMax) << i;
    }
    EXPECT_EQ(loaded.RTChans().Item(14)->SourceChan(), again.net.TotalChans->Item(1));
    for (int16_t i = 1; i <= 9; ++i)
        EXPECT_EQ(loaded.CheckValue(i), hhd.CheckValue(i)) << i;
    EXPECT_EQ(loaded.Left(), 321);
    again.net.Monitors->SetHandHeld(nullptr);
    f.net.Monitors->SetHandHeld(nullptr);
    fs::remove_all(dir);
}

// Loading a setup clears the slots of whichever display holds them: the
// program's, or the network's own before the program has one (quiet runs,
// start scripts). The operator's options and the window's place stay, and a
// key the section lacks changes nothing.
TEST(HHDPlot, ASetupKeepsWhatItsHandHeldSectionDoesNotSay) {
    const fs::path dir = fs::temp_directory_path() / ("tz_hhd_keys_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path setup = dir / "few_keys.tcn";
    std::ofstream(setup) << "[Main]\r\nDataFormat=QUV and QUF\r\n"
                            "[NetNode_1]\r\nNodeName=ruxa1\r\nNodeType=3\r\n"
                            "[HandHeldDisplay]\r\nLeft=5\r\nUseRunDescriptions=True\r\n";
    testcontrol::TestControlHost host;
    HHDPlot program;
    for (testcontrol::HandHeldHooks* display : {static_cast<testcontrol::HandHeldHooks*>(&program),
                                                (testcontrol::HandHeldHooks*)nullptr}) {
        SCOPED_TRACE(display ? "the program's display" : "the network's own");
        testcontrol::fakes::FakeNetwork f;
        f.net.Host = &host;
        f.net.Monitors->SetHandHeld(display);
        testcontrol::HandHeldSettings& h = f.net.Monitors->HandHeld();
        h.Left = 100;
        h.Top = 200;
        h.Width = 9000;
        h.Height = 7000;
        h.AudibleAlarm = h.PanMode = h.WarnMemBelow25Percent = true;
        h.WidthInSeconds = 12;
        h.ShowMaxMin = false;
        h.RTChans->Item(5)->ChanName = "Strain";
        h.RTChans->Item(5)->FSMax = 50;

        ASSERT_TRUE(f.net.LoadSetup(setup.string()));
        testcontrol::HandHeldSettings& after = f.net.Monitors->HandHeld();
        EXPECT_EQ(after.Left, 5);
        EXPECT_EQ(after.Top, 200);
        EXPECT_EQ(after.Width, 9000);
        EXPECT_EQ(after.Height, 7000);
        EXPECT_TRUE(after.UseRunDescriptions);
        EXPECT_TRUE(after.AudibleAlarm);
        EXPECT_TRUE(after.PanMode);
        EXPECT_TRUE(after.WarnMemBelow25Percent);
        // The slots and the plot settings start again.
        EXPECT_EQ(after.WidthInSeconds, 30);
        EXPECT_TRUE(after.ShowMaxMin);
        ASSERT_EQ(after.RTChans->Count(), 24);
        EXPECT_EQ(after.RTChans->Item(5)->ChanName, "");
        EXPECT_EQ(after.RTChans->Item(5)->FSMax, 1);
        f.net.Monitors->SetHandHeld(nullptr);
    }
    fs::remove_all(dir);
}
