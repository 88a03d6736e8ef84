// The fatigue and material script classes in a real session: the Basic
// script of their members, and who frees the objects of a materials list and
// its selected material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "analysis/listed_properties.h"
#include "analysis/material_classes.h"
#include "analysis/run_flows.h"
#include "automation/type_library.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"

namespace {

using namespace shell_test;

class FatigueClasses : public ScriptHostTest {
  protected:
    // The kernel's count of live objects, passed out through a file.
    long liveObjects() {
        const fs::path file = home / "live-objects";
        const std::string code = "open(my $out, '>', '" + file.string() +
                                 "') or die; print $out KELO::Object::LiveCount(); close $out";
        if (keloObjectRunPerl(objects::context().root, code.c_str()) != 1)
            return -1;
        return std::atol(readBytes(file).c_str());
    }
    static vb::Variant get(const vb::ObjectRef& o, const char* member) {
        return automation::typeLibrary().invoke(*o, member, automation::InvokeKind::PropertyGet,
                                                {});
    }
};

TEST_F(FatigueClasses, ScriptSetsEnumsReadsTheListAndPlotsTwoCurves) {
    const int32_t plots = session->app->Plots->Count();
    ::testing::internal::CaptureStdout();
    const bool ran =
        scriptHost->RunScript(std::string(ANALYSIS_TEST_SCRIPTS) + "/fatigue_classes.bas");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(scriptHost->lastRunFailed()) << out;
    EXPECT_NE(out.find("failures: 0"), std::string::npos) << out;
    EXPECT_EQ(session->app->Plots->Count(), plots + 2) << "each curve file plotted once";
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// Dropping a list frees its object and its material once; a selected
// material the script still holds then wraps nothing, and a script's own
// material frees what it created or loaded.
TEST_F(FatigueClasses, ObjectsAreFreedOnceAndNeverReachedAfterwards) {
    const long start = liveObjects();
    ASSERT_GT(start, 0);
    vb::ObjectRef selected;
    {
        vb::ObjectRef list = automation::typeLibrary().create("MaterialsList");
        selected = get(list, "SelectedMaterial").object();
        ASSERT_TRUE(selected);
        EXPECT_NE(vb::CStr(get(selected, "MaterialName")), "");
        EXPECT_GT(liveObjects(), start);
    }
    EXPECT_EQ(liveObjects(), start) << "the list and its material are freed";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vb::CDbl(get(selected, "E")), 0.0);
    EXPECT_EQ(vb::CStr(get(selected, "MaterialName")), "");
    vb::Variant value(1.0);
    automation::typeLibrary().invoke(*selected, "E", automation::InvokeKind::PropertyLet, {},
                                     &value);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "nothing reached a deleted object";
    selected.reset();
    EXPECT_EQ(liveObjects(), start);

    const std::string file = (home / "steel.mat").string();
    {
        vb::ObjectRef material = automation::typeLibrary().create("Material");
        EXPECT_EQ(liveObjects(), start + 1);
        automation::typeLibrary().invoke(*material, "E", automation::InvokeKind::PropertyLet, {},
                                         &value);
        std::vector<vb::Variant> arguments{vb::Variant(file)};
        automation::typeLibrary().invoke(*material, "Save", automation::InvokeKind::Method,
                                         arguments);
        EXPECT_TRUE(vb::CBool(automation::typeLibrary().invoke(
            *material, "Load", automation::InvokeKind::Method, arguments)));
        EXPECT_EQ(liveObjects(), start + 1) << "the created material went with the load";
    }
    EXPECT_EQ(liveObjects(), start) << "the loaded material is freed";
}

// A file of another class gives what it holds and nothing else: a
// stress-life material loaded into a strain-life analysis sets the name and
// the static constants, and the strain-life constants keep their values.
TEST_F(FatigueClasses, AMaterialFileCopiesOnlyWhatItHolds) {
    analysis::Analysis strainLife;
    ASSERT_TRUE(strainLife.Create("StrainLifeUI"));
    objects::keloObject& target = strainLife.KeloObject();
    target.setValue("SFP", -1, vb::Variant(948.0));
    target.setValue("OUTPUTLOOPS", -1, vb::Variant(true));

    objects::keloObject slf;
    ASSERT_TRUE(slf.Create("Analysis::SLFMaterial"));
    slf.setValue("MaterialName", -1, vb::Variant(std::string("Weld metal")));
    slf.setValue("E", -1, vb::Variant(201000.0));
    const std::string file = (home / "weld.slf").string();
    slf.Save(file);
    slf.Delete();

    objects::keloObject loaded;
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(analysis::CopyListedProperties(target, "MatPropList", loaded, target), 4)
        << "of the listed names the file has MaterialName, E, SU and SY";
    loaded.Delete();
    EXPECT_EQ(vb::CStr(target.value("MaterialName", -1)), "Weld metal");
    EXPECT_EQ(vb::CDbl(target.value("E", -1)), 201000.0);
    EXPECT_EQ(vb::CDbl(target.value("SFP", -1)), 948.0);
    EXPECT_TRUE(vb::CBool(target.value("OUTPUTLOOPS", -1)));
    strainLife.Delete();
}

// The curve buttons' run: each press a new file in OutputFiles and one plot;
// a material without crack-growth constants plots nothing and says why.
TEST_F(FatigueClasses, CurvePlotsWriteNumberedFilesAndPlotTheirFirstChannel) {
    analysis::Analysis list;
    ASSERT_TRUE(list.Create("MaterialsList"));
    objects::keloObject& obj = list.KeloObject();
    ASSERT_TRUE(obj.CallSub("CalculateMaterial"));
    const int32_t plots = session->app->Plots->Count();
    int stored = 0;
    for (int press = 0; press < 2; ++press)
        EXPECT_TRUE(analysis::RunCurvePlot(obj, "StrainLifePlot", "eNPlot", [&] { ++stored; }));
    EXPECT_EQ(stored, 2);
    const fs::path outputs = fs::path(vb::CStr(obj.value("Output", -1))).parent_path();
    EXPECT_TRUE(fs::exists(outputs / "eNPlot_00000.quf"));
    EXPECT_EQ(fs::path(vb::CStr(obj.value("Output", -1))).filename(), "eNPlot_00001.quf");
    EXPECT_EQ(session->app->Plots->Count(), plots + 2);
    EXPECT_EQ(session->app->ChannelsList->Count(), 0) << "curve files join no channel list";

    // The last row is an aluminium alloy: no Paris-law constants.
    const std::string table = vb::CStr(obj.value("TableString", -1));
    const int32_t rows = int32_t(std::count(table.begin(), table.end(), '\n'));
    obj.setValue("MaterialRow", -1, vb::Variant(rows));
    ASSERT_TRUE(obj.CallSub("CalculateMaterial"));
    // The kernel's message reaches a test session's standard streams.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(analysis::RunCurvePlot(obj, "dAdNPlot", "dAdNPlot"));
    const std::string messages =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(session->app->Plots->Count(), plots + 2);
    EXPECT_NE(messages.find("CGI is undefined"), std::string::npos) << messages;
    list.Delete();
}

} // namespace
