// Every help topic a window asks for opens a page of the shipped help in the
// help window. The topics are gathered from the sources, so a new window's
// Help button is walked as soon as it is written: the literal topics of help
// requests, and for requests whose topic is computed, the places those topics
// come from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "about_help.h"
#include "analysis/type_registry.h"
#include "controls/control_host.h"
#include "fakes.h"
#include "main_window.h"
#include "plots/plot.h"
#include "plots/plot_edits.h"
#include "plots/plot_view.h"
#include "scale_offset_dialog.h"
#include "services/ui_services.h"
#include "shell/application.h"

namespace {

namespace fs = std::filesystem;

// Help requests whose topic is not written at the call. Each is either a
// hand-on of a topic its caller chose (the caller's literal is gathered where
// it is written) or one of the computed topics gathered below.
const std::set<std::string> kComputedTopics = {
    "topic",                          // forwarded by the help services
    "HelpTopic",                      // the grid editor's and the ordered list's
    "HelpTopicStr",                   // the input box's
    "frmHelpTopic",                   // the ordered-choice dialog's
    "request.HelpTopic",              // the test-control workflows' hand-on
    "helpTopic",                      // likewise
    "kLiveMonitorsHelp",              // a constant, gathered where it is defined
    "helpTopic()",                    // an analysis dialog: its type's name
    "player_.analysis()->ObjectName", // the script player: its type's name
    "form_.Mode",                     // the scale-and-offset dialog: its mode
};

struct Request {
    std::string where, topic;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The help requests of the program's sources: topics written as literals,
// and the computed ones that this test cannot follow (which must be none).
struct GatheredRequests {
    std::vector<Request> literal, unknown;
};

GatheredRequests gatherRequests() {
    GatheredRequests found;
    // A literal handed to or stored in anything named for help, and any
    // literal naming a page and an anchor ("Page.html#Anchor"). A topic is one
    // word: the type library's help strings are sentences, not topics.
    const std::regex literalTopic(R"re(\b\w*[Hh]elp\w*\s*(?:\(|=)\s*"([^"\s]+)")re");
    const std::regex anchoredTopic(R"re("(\w+\.html#[^"]*)")re");
    // A request whose argument is not a literal.
    const std::regex computedRequest(
        R"re(\b(?:ShowHelpTopic|ShowHelpPage|showHelpPage|showHelpTopic|showHelp_?)\s*\(((?:[^()"]|\([^()"]*\))*)\))re");
    const std::regex computedAssignment(R"re(\b\w*HelpTopic\w*\s*=\s*([^";]+);)re");
    for (const char* top : {"main", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TZ_SOURCE_DIR) / top)) {
            const fs::path& path = entry.path();
            const std::string ext = path.extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") ||
                path.string().find("/tests/") != std::string::npos)
                continue;
            std::istringstream lines(readFile(path));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                // Comments name no topic.
                line = line.substr(0, line.find("//"));
                const std::string where =
                    path.lexically_relative(TZ_SOURCE_DIR).string() + ":" + std::to_string(number);
                std::set<std::string> onThisLine;
                for (const std::regex& r : {literalTopic, anchoredTopic})
                    for (std::sregex_iterator m(line.begin(), line.end(), r), end; m != end; ++m) {
                        // A type library member's ".help(...)" is its description, not a topic.
                        if (m->position() > 0 && line[m->position() - 1] == '.' &&
                            m->str().rfind("help", 0) == 0)
                            continue;
                        if (onThisLine.insert((*m)[1]).second)
                            found.literal.push_back({where, (*m)[1]});
                    }
                for (const std::regex& r : {computedRequest, computedAssignment})
                    for (std::sregex_iterator m(line.begin(), line.end(), r), end; m != end; ++m) {
                        std::string argument = (*m)[1];
                        argument.erase(0, argument.find_first_not_of(' '));
                        argument.erase(argument.find_last_not_of(' ') + 1);
                        // Declarations and empty calls name no topic.
                        if (argument.empty() || argument.find("const") != std::string::npos ||
                            argument.find("std::") != std::string::npos)
                            continue;
                        if (!kComputedTopics.count(argument))
                            found.unknown.push_back({where, argument});
                    }
            }
        }
    }
    return found;
}

// The computed topics: every analysis type's name, every plot window's topic
// and both modes of the scale-and-offset dialog.
std::vector<Request> computedTopics() {
    std::vector<Request> topics;
    for (const analysis::AnalysisType& type : analysis::analysisTypes())
        topics.push_back({"analysis type", type.name});
    for (int32_t kind = 0; !plots::typeWord(kind).empty(); ++kind)
        for (int channels : {1, 2}) {
            const std::string topic = plots::PlotHelpTopic(plots::typeWord(kind), channels);
            if (!topic.empty())
                topics.push_back({"plot " + plots::typeWord(kind), topic});
        }
    for (const char* mode : {"POKE", "SCALEOFFSET"})
        topics.push_back({"scale and offset", mode});
    return topics;
}

class HelpTopics : public ::testing::Test {
  protected:
    void SetUp() override {
        home = shell_test::freshHome("help-topics");
        std::string error;
        ASSERT_TRUE(session.Start({}, shell_test::stageDir(), (home / "Documents").string(), error))
            << error;
        window.attach(&session);
        session.RestoreSession("tester");
    }
    void TearDown() override {
        shell::ui::HelpWindow::instance().hide();
        session.Shutdown();
    }
    // What the help window shows for a topic the main window is asked to open.
    std::string shown(const std::string& topic) {
        window.ShowHelpTopic(topic);
        return shell::ui::HelpWindow::instance().browser()->toPlainText().toStdString();
    }
    fs::path home;
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
};

TEST_F(HelpTopics, EveryTopicAWindowAsksForOpensItsPage) {
    const GatheredRequests requests = gatherRequests();
    for (const Request& r : requests.unknown)
        ADD_FAILURE() << r.where << " asks for the help topic " << r.topic
                      << ", which this test cannot follow: say where its topics come from";
    std::vector<Request> topics = requests.literal;
    // The gathering sees the main window's F1 and the test-control panel's Help.
    std::set<std::string> names;
    for (const Request& r : topics)
        names.insert(r.topic);
    EXPECT_TRUE(names.count("TazmeroMainHelp"));
    EXPECT_TRUE(names.count("TestControlList"));
    const std::vector<Request> computed = computedTopics();
    topics.insert(topics.end(), computed.begin(), computed.end());
    for (const Request& r : topics) {
        const std::string text = shown(r.topic);
        EXPECT_EQ(text.find("Page not found"), std::string::npos)
            << r.where << ": no page for the help topic " << r.topic;
        EXPECT_GT(text.size(), 100u) << r.where << ": " << r.topic;
    }
    if (const char* folder = std::getenv("TZ_HELP_SCREENSHOTS"))
        for (const char* topic : {"TestControlList", "SinglePlot"}) {
            shown(topic);
            QApplication::processEvents();
            shell::ui::HelpWindow::instance().grab().save(QString(folder) + "/help-page-" + topic +
                                                          ".png");
        }
}

// A topic that names a page and an anchor opens that page at the anchor; a
// topic with no page says so.
TEST_F(HelpTopics, AnchoredTopicsOpenTheirPageAtTheAnchor) {
    const std::string folder = shell_test::stageDir() + "/help";
    const struct {
        const char* page;
        const char* file;
        const char* anchor;
    } cases[] = {
        {"Print.htm", "Print.htm", ""},
        {"TestControl_LiveMonitors.html#.htm", "TestControl_LiveMonitors.htm", ""},
        {"TestControl_InputChannels.html#AlarmMaxMin.htm", "TestControl_InputChannels.htm",
         "AlarmMaxMin"},
        {"NoSuchPage.html#Top.htm", "", ""},
        {"NoSuchTopic.htm", "", ""},
        {"Print.html#", "", ""},
    };
    for (const auto& c : cases) {
        const shell::ui::HelpPageFile found = shell::ui::FindHelpPage(folder, c.page);
        EXPECT_EQ(found.file.empty() ? "" : fs::path(found.file).filename().string(), c.file)
            << c.page;
        EXPECT_EQ(found.anchor, c.anchor) << c.page;
    }
    const std::string limits = shown("TestControl_InputChannels.html#AlarmMaxMin");
    EXPECT_NE(limits.find("Edit Channel Alarm Limits"), std::string::npos) << limits;
    EXPECT_EQ(shell::ui::HelpWindow::instance().browser()->source().fragment(), "AlarmMaxMin");
    EXPECT_NE(shown("NoSuchTopic").find("Page not found"), std::string::npos);
}

// The Help buttons of Poke and Scale and Offset, pressed in the dialog, ask
// for the page of the dialog's mode, and the help window shows it.
TEST_F(HelpTopics, PokeAndScaleOffsetHelpButtonsOpenTheirPages) {
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    const struct {
        const char* mode;
        const char* heading;
    } cases[] = {{"POKE", "Value to replace"}, {"SCALEOFFSET", "Scale and Offset Data"}};
    for (const auto& c : cases) {
        plots::ScaleOffsetForm form;
        form.Mode = c.mode;
        plots::ui::frmScaleOffset dialog(form, &window);
        dialog.activate();
        ui.helpTopics.clear();
        dialog.HelpButton->click();
        ASSERT_EQ(ui.helpTopics.size(), 1u) << c.mode;
        const std::string text = shown(ui.helpTopics.front());
        EXPECT_EQ(text.find("Page not found"), std::string::npos) << c.mode;
        EXPECT_NE(text.find(c.heading), std::string::npos) << c.mode << ": " << text;
        if (const char* folder = std::getenv("TZ_HELP_SCREENSHOTS")) {
            dialog.show();
            QApplication::processEvents();
            dialog.grab().save(QString(folder) + "/help-dialog-" + c.mode + ".png");
            shell::ui::HelpWindow::instance().grab().save(QString(folder) + "/help-page-" + c.mode +
                                                          ".png");
        }
    }
    controls::installHost(nullptr);
}

} // namespace
