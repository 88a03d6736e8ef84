// The workspace keeps the open plots and the open analysis dialogs: a save
// with "SavePlots" puts the plots into the file only, a later load closes
// what is open (text windows and tables too) and reopens copies at their
// places; a quiet run reopens none and keeps the stored ones.
#include <gtest/gtest.h>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_dialog.h"
#include "objects/kelo_api.h"
#include "plot_fixture.h"
#include "plots/plot_window.h"
#include "shell/workspace.h"

namespace {

using namespace plots_test;
namespace api = objects::modKELOapi;

// The analysis dialogs are windows of their own issue; a stand-in of the
// rainflow dialog's kind records whether the framework opened it.
struct StandInDialog : analysis::AnalysisDialog {
    analysis::Analysis* analysis = nullptr;
    bool shown = false;
    std::string title;
    void Init(analysis::Analysis& a) override { analysis = &a; }
    void CloseForm() override { analysis->KeloObject().Delete(); }
    void PlotResults(const std::string&) override {}
    void UpdateSelectedChannels() override {}
    void setKey(const std::string&) override {}
    void show() override { shown = true; }
    void unload() override { analysis->SaveDialogState(1); }
    bool visible() const override { return shown; }
    void setVisible(bool v) override { shown = v; }
    std::string caption() const override { return title; }
    void setCaption(const std::string& c) override { title = c; }
    float left() const override { return 0; }
    float top() const override { return 0; }
    void move(float, float) override {}
    void bringToFront() override {}
};

class WorkspacePlots : public PlotSession {
  protected:
    void SetUp() override {
        PlotSession::SetUp();
        useWindows();
        analysis::registerDialogKind("anPVMatrix",
                                     [] { return std::make_unique<StandInDialog>(); });
        file = session->state.usersDir + "/plots.WRK";
    }
    void TearDown() override {
        analysis::registerDialogKind("anPVMatrix", nullptr);
        PlotSession::TearDown();
    }
    KeloHandle ws() { return objects::context().workspace; }
    void setFlag(const char* option, bool on) {
        api::SetPropBool(ws(), option, "", -1, vb::Variant(on));
    }
    void laterLoad() {
        session->state.initialStartup = false;
        session->workspace->LoadWorkspace(file);
        QTest::qWait(700);
    }
    struct Seen {
        std::string type;
        int channels;
        double left, top, width, height;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen() {
        std::vector<Seen> all;
        for (const auto& p : plots().members()) {
            plots::PlotWindow* w = p->Window();
            all.push_back({p->PlotType(), int(p->Channels()->Count()), w ? w->left() : -1,
                           w ? w->top() : -1, w ? w->width() : -1, w ? w->height() : -1});
        }
        return all;
    }
    std::string file;
};

TEST_F(WorkspacePlots, PlotsAndDialogsComeBackWithTheWorkspace) {
    setFlag("SavePlots", true);
    select({1, 2});
    plots::OverPlotSelected();
    select({1, 2, 3});
    plots::MultiPlotSelected();
    QTest::qWait(700);
    // Whole pixels (15 twips each), so the places compare exactly.
    plots().Item(vb::Variant(int32_t(1)))->Window()->setGeometry(300, 450, 6000, 3990);
    plots().Item(vb::Variant(int32_t(2)))->Window()->setGeometry(1500, 900, 7500, 5100);
    analysis::OpenAnalysisDialog(*app().Analyses, "Rainflow");
    ASSERT_EQ(app().Analyses->Count(), 1);
    const std::vector<Seen> before = seen();
    ASSERT_EQ(before.size(), 2u);

    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    // Between saves the workspace holds no plots: the program keeps its own.
    EXPECT_EQ(api::GetPropSize(ws(), "Plots", "", -1), 0);
    EXPECT_EQ(plots().Count(), 2);

    laterLoad();
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(api::GetPropSize(ws(), "Plots", "", -1), 0);
    for (const auto& p : plots().members())
        EXPECT_GT(plots::ui::windowOf(*p)->view().drawCount, 0) << p->Key;
    ASSERT_EQ(app().Analyses->Count(), 1);
    EXPECT_EQ(app().Analyses->Item(vb::Variant(int32_t(1)))->ObjectName, "Rainflow");

    // The file still holds them: a second load gives the same plots again,
    // not four.
    laterLoad();
    EXPECT_EQ(seen(), before);

    // A quiet run reopens none, and its save keeps the stored ones for the
    // next session.
    session->state.command.quietMode = true;
    laterLoad();
    EXPECT_EQ(plots().Count(), 0);
    EXPECT_EQ(app().Analyses->Count(), 0);
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    session->state.command.quietMode = false;
    laterLoad();
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(app().Analyses->Count(), 1);
}

TEST_F(WorkspacePlots, WithoutSavePlotsTheFileKeepsNoPlots) {
    setFlag("SavePlots", false);
    select({1});
    plots::SinglePlotSelected();
    QTest::qWait(700);
    ASSERT_EQ(plots().Count(), 1);
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    setFlag("SavePlots", true);
    laterLoad();
    EXPECT_EQ(plots().Count(), 0);
}

TEST_F(WorkspacePlots, ALaterLoadClosesTheTextWindowsAndTables) {
    plots::ui::installGridWindows(mdi.get());
    select({1});
    plots::TableSelected();
    plots::ShowGridWindow(*app().TextWins, "a\tb\r\n1\t2\r\n", "Grid", 1, 0);
    ASSERT_EQ(app().Tables->Count(), 1);
    ASSERT_EQ(app().TextWins->Count(), 1);
    auto table = app().Tables->Item(vb::Variant(int32_t(1)));
    auto text = app().TextWins->Item(vb::Variant(int32_t(1)));
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    laterLoad();
    EXPECT_EQ(app().Tables->Count(), 0);
    EXPECT_EQ(app().TextWins->Count(), 0);
    EXPECT_TRUE(table->Closed && text->Closed);
    EXPECT_EQ(table->window(), nullptr);
    EXPECT_EQ(text->window(), nullptr);
}

} // namespace
