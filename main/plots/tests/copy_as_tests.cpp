// The Copy As window over the real kernel: the settings and position kept in
// the workspace, the enable rule, the metadata table on the clipboard, the
// data copy handed to the shell, and the refusal without a selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

#include "copy_as_dialog.h"
#include "plot_fixture.h"
#include "plots/copy_as.h"

namespace {

using namespace plots_test;
using plots::CopyAsModel;

// Rows of a table text and the cells of its first row.
std::pair<int, int> shape(const std::string& table) {
    int rows = 0, cells = 1;
    for (char c : table)
        rows += c == '\n';
    for (char c : table.substr(0, table.find('\r')))
        cells += c == '\t';
    return {rows, cells};
}

class CopyAs : public PlotSession {
  protected:
    void TearDown() override {
        plots::setCopyAsDataHandler(nullptr);
        PlotSession::TearDown();
    }
    // The shell hands copies to its UI services; the scripted one keeps the text.
    std::string clipboard() { return ui.clipboard; }
};

TEST_F(CopyAs, FirstUseChoosesNothingAndCopiesTheMetadataTable) {
    CopyAsModel m;
    m.Load();
    EXPECT_FALSE(m.asData);
    EXPECT_FALSE(m.asMetadata);
    EXPECT_FALSE(m.addHeaderEnabled());
    EXPECT_FALSE(m.byRowsEnabled());

    app().SelectedChannels->Clear();
    ui.clipboard = "before";
    m.Copy();
    EXPECT_EQ(messages(), std::vector<std::string>{"No selected channels!"});
    EXPECT_EQ(clipboard(), "before");

    select({1, 2});
    m.Copy();
    const std::string byColumns = clipboard();
    ASSERT_NE(byColumns, "before");
    EXPECT_NE(byColumns.find("\r\n"), std::string::npos);
    // By rows the same table comes turned: its rows are the other's columns.
    m.chooseMetadata();
    m.byRows = true;
    m.Copy();
    const std::string byRows = clipboard();
    EXPECT_NE(byRows, byColumns);
    EXPECT_EQ(shape(byRows).first, shape(byColumns).second);
    EXPECT_EQ(shape(byRows).second, shape(byColumns).first);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(CopyAs, AsDataGoesToTheShellWithItsCheckBoxes) {
    select({1});
    CopyAsModel m;
    m.chooseData();
    m.addHeader = true;
    m.createGrid = false;
    m.Copy();
    EXPECT_EQ(messages(), std::vector<std::string>{"Copy As Data is not part of this build yet."});

    std::vector<std::pair<bool, bool>> calls;
    plots::setCopyAsDataHandler([&](bool header, bool grid) { calls.push_back({header, grid}); });
    m.Copy();
    m.addHeader = false;
    m.createGrid = true;
    m.Copy();
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

TEST_F(CopyAs, OkKeepsTheSettingsCancelKeepsOnlyThePosition) {
    QWidget main;
    main.resize(900, 700);
    main.show();
    auto* w = plots::ui::showCopyAs(&main, nullptr);
    EXPECT_EQ(w->windowTitle(), "Copy As");
    EXPECT_FALSE(w->AsData->isChecked() || w->AsMetadata->isChecked());
    EXPECT_FALSE(w->AddHeader->isEnabled());
    EXPECT_FALSE(w->ByRows->isEnabled());
    EXPECT_TRUE(w->CreateGrid->isEnabled());
    // The same window comes back while it is open.
    EXPECT_EQ(plots::ui::showCopyAs(&main, nullptr), w);

    w->AsMetadata->click();
    EXPECT_TRUE(w->ByRows->isEnabled());
    EXPECT_FALSE(w->AddHeader->isEnabled());
    w->AsData->click();
    EXPECT_TRUE(w->AddHeader->isEnabled());
    EXPECT_FALSE(w->ByRows->isEnabled());
    w->AddHeader->setChecked(true);
    w->CreateGrid->setChecked(true);
    w->move(150, 90);
    if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS"))
        w->grab().save(QString(folder) + "/copy-as.png");
    // OK keeps the settings and copies nothing, even with channels selected.
    select({1});
    std::vector<std::pair<bool, bool>> copies;
    plots::setCopyAsDataHandler([&](bool header, bool grid) { copies.push_back({header, grid}); });
    ui.clipboard = "before";
    w->OKButton->click();
    QApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(clipboard(), "before");

    w = plots::ui::showCopyAs(&main, nullptr);
    EXPECT_TRUE(w->AsData->isChecked());
    EXPECT_TRUE(w->AddHeader->isChecked());
    EXPECT_FALSE(w->ByRows->isChecked());
    EXPECT_TRUE(w->CreateGrid->isChecked());
    EXPECT_EQ(w->pos(), QPoint(150, 90));

    // Cancel drops the changed boxes but keeps where the window was.
    w->AsMetadata->click();
    w->ByRows->setChecked(true);
    w->CreateGrid->setChecked(false);
    w->move(40, 30);
    w->CancelButton->click();
    QApplication::processEvents(QEventLoop::AllEvents);
    w = plots::ui::showCopyAs(&main, nullptr);
    EXPECT_TRUE(w->AsData->isChecked());
    EXPECT_FALSE(w->ByRows->isChecked());
    EXPECT_TRUE(w->CreateGrid->isChecked());
    EXPECT_EQ(w->pos(), QPoint(40, 30));

    // The close box stores the position too, and Copy leaves the window open.
    select({1});
    std::vector<std::string> helps;
    w->close();
    QApplication::processEvents(QEventLoop::AllEvents);
    w = plots::ui::showCopyAs(&main, [&](const std::string& t) { helps.push_back(t); });
    w->AsMetadata->click();
    w->CopyButton->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(clipboard().empty());
    w->HelpButton->click();
    EXPECT_EQ(helps, std::vector<std::string>{"CopyAs"});
    w->close();
}

} // namespace
