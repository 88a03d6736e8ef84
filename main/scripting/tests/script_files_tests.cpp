// A script's channel files are its own run's, through the program's script
// host, the real kernel and its translators, on the main window offscreen:
// one table of runs, each a script that writes data files while other work
// runs (an analysis, a WriteFile, another script's end or error, a script it
// runs, a dialog's analysis, its own form timer across calls) or that reads
// what it wrote under other spellings of the path. Each row checks what every
// call answered, every file byte for byte (against a clean write of the same
// calls, or the old bytes kept) and what the user was told.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <map>

#include "analysis/analysis.h"
#include "analysis/run_flows.h"
#include "channel_helpers.h"
#include "form_windows_fixture.h"

namespace {

using namespace scripting_test;

// What every script of the table may use besides Note: Made makes an output
// channel; the shared helpers' Fill writes n points first, first + 1, ...
// and answers what PutDoubleBuffer answered.
const char* const kMade = "Function Made(name As String) As Object\r\n"
                          "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
                          "    Set Made = ChannelsList.Item(ChannelsList.Count)\r\n"
                          "    Made.ChanName = name\r\n"
                          "    Made.SampleRate = 100\r\n"
                          "End Function\r\n";

// A form whose timer "Tick" calls Tick_Timer every 10 ms.
const char* const kTimerForm = "    Set uf = UserForms.Add()\r\n"
                               "    uf.UserDialog 150, 60, \"Writer\"\r\n"
                               "    uf.Timer \"Tick\"\r\n"
                               "    uf.Controls(\"Tick\").Interval = 10\r\n"
                               "    uf.Controls(\"Tick\").Enabled = True\r\n"
                               "    uf.Show\r\n";

// The timer of kTimerForm adds 1000 points to c at each of four ticks, then
// stops and calls TickDone.
const char* const kFourTicks = "Sub Tick_Timer()\r\n"
                               "    If ticks = 4 Then Exit Sub\r\n"
                               "    ticks = ticks + 1\r\n"
                               "    Note \"tick put \" & Fill(c, ticks * 1000, 1000)\r\n"
                               "    If ticks = 4 Then\r\n"
                               "        uf.Controls(\"Tick\").Interval = 0\r\n"
                               "        TickDone\r\n"
                               "    End If\r\n"
                               "End Sub\r\n";

// A file of the row's folder when the row is done.
struct FileWant {
    const char* name;
    // Statements of a Main that writes the file as it must be, named {R};
    // nullptr: the file keeps the old bytes it had before the row.
    const char* reference;
};

class ScriptFilesTest;

struct RunRow {
    const char* what;
    // The script the row runs (module variables, Main and its subs).
    std::string script;
    // Further scripts of the row's folder, by file name, for the script or
    // for the other work to run.
    std::map<std::string, std::string> others;
    // The other work, once the script's Main has returned; it ends with
    // every form of the script closed.
    std::function<void(ScriptFilesTest&)> meanwhile;
    // The calls' answers as the scripts noted them: lines whose first word
    // names who noted them ("main", "tick", "other", "dialog"); each of
    // these must note exactly these lines in this order.
    std::vector<std::string> answers;
    std::vector<FileWant> files;
    // Each list must be said whole in one box; no box may name what
    // `untold` holds.
    std::vector<std::vector<std::string>> told;
    std::vector<std::string> untold;
};

class ScriptFilesTest : public FormWindowsTest {
  public:
    using FormWindowsTest::forms;
    // {F} is the row's folder, {X} the example recording.
    std::string filled(std::string text) const {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{F}", folder.string()},
              {"{X}", exampleFile()}}) {
            for (std::size_t at = text.find(mark); at != std::string::npos;
                 at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    }
    fs::path writeScript(const std::string& name, const std::string& body) {
        const fs::path file = folder / name;
        writeBytes(file, noteSub() + kMade + scripting_test::channelHelpers() + filled(body));
        return file;
    }
    bool runScript(const std::string& name) {
        return scriptHost->RunScript((folder / name).string());
    }
    std::vector<std::string> noted(const std::string& who) {
        std::vector<std::string> lines;
        for (const std::string& line : played())
            if (line.substr(0, line.find(' ')) == who)
                lines.push_back(line);
        return lines;
    }
    void note(const std::string& line) { std::ofstream(log(), std::ios::app) << line << "\r\n"; }
    // Waits until `who` noted `line` (a timer's sub runs at its pace).
    bool waitNoted(const std::string& line) {
        const std::string who = line.substr(0, line.find(' '));
        return QTest::qWaitFor(
            [&] {
                const auto lines = noted(who);
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            10000);
    }
    // The user closes the script's form with its close box; the main
    // window removes it at its next tick.
    void closeForms() {
        while (forms() > 0) {
            QWidget* frame = frameOf(*form(forms()));
            ASSERT_TRUE(frame);
            frame->close();
            const int32_t before = forms();
            ASSERT_TRUE(QTest::qWaitFor([&] { return forms() < before; }, 5000));
        }
    }
    // A dialog's Upsample of every channel of a recording by 16, as the
    // dialog's Analyze runs it; answers what the run answered.
    bool dialogUpsample(const std::string& recording) {
        auto& app = *session->app;
        const int32_t first = app.ChannelsList->Count() + 1;
        app.ChannelsList->AddFile(recording);
        app.SelectedChannels->Clear();
        for (int32_t i = first; i <= app.ChannelsList->Count(); ++i)
            app.SelectedChannels->Add(
                vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(i)))));
        analysis::Analysis upsample;
        EXPECT_TRUE(upsample.Create("Upsample"));
        upsample.KeloObject().setValue("Factor", -1, vb::Variant(int32_t(16)));
        const bool ran = analysis::RunAnalysis(upsample);
        upsample.Delete();
        return ran;
    }
    fs::path folder;
};

std::string fileBytes(const fs::path& file) {
    return fs::exists(file) ? readBytes(file) : "(no file)";
}

// Whether the file holds `wanted` byte for byte; a failure says where they part.
::testing::AssertionResult holds(const fs::path& file, const std::string& wanted) {
    const std::string bytes = fileBytes(file);
    if (bytes == wanted)
        return ::testing::AssertionSuccess();
    const auto [at, _] = std::mismatch(bytes.begin(), bytes.end(), wanted.begin(), wanted.end());
    auto shown = [](const std::string& text) {
        return text.size() <= 24 ? "\"" + text + "\"" : std::to_string(text.size()) + " bytes";
    };
    return ::testing::AssertionFailure()
           << file.filename() << " holds " << shown(bytes) << ", not " << shown(wanted)
           << "; they part at byte " << (at - bytes.begin());
}

TEST_F(ScriptFilesTest, AScriptsChannelFilesAreFinishedOrDroppedByItsOwnRunAlone) {
    // Timer rows: Main begins w.quf with 1000 points, each of four ticks adds
    // 1000 more, then the timer stops.
    const std::string timerWriter = std::string("Dim uf As Object, c As Object, ticks As Long\r\n"
                                                "Sub Main()\r\n"
                                                "    Set c = Made(\"W\")\r\n"
                                                "    Note \"main header \" & "
                                                "c.NewWriteHeader(\"{F}/w.quf\", whWrite)\r\n"
                                                "    Note \"main put \" & Fill(c, 0, 1000)\r\n") +
                                    kTimerForm + "End Sub\r\n" + kFourTicks;
    const std::string tickDone = "Sub TickDone()\r\n    Note \"tick done\"\r\nEnd Sub\r\n";
    const char* const wholeTimerFile = "    Set c = Made(\"W\")\r\n"
                                       "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                                       "    For i = 0 To 4\r\n"
                                       "        Fill c, i * 1000, 1000\r\n"
                                       "    Next i\r\n";
    const std::vector<std::string> timerAnswers = {
        "main header 1", "main put 1000", "tick put 1000", "tick put 1000",
        "tick put 1000", "tick put 1000", "tick done"};
    auto with = [](std::vector<std::string> lines, std::vector<std::string> more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    // Runs another script between the timer's first tick and its last.
    auto otherBetweenTicks = [](const std::string& name) {
        return [name](ScriptFilesTest& t) {
            ASSERT_TRUE(t.waitNoted("tick put 1000"));
            t.runScript(name);
            ASSERT_TRUE(t.waitNoted("tick done"));
            t.closeForms();
        };
    };
    // Main writes 5000 points to w.quf, runs `between`, writes 5000 more.
    auto twoPuts = [](const std::string& between) {
        return "Sub Main()\r\n"
               "    Dim c As Object\r\n"
               "    Set c = Made(\"W\")\r\n"
               "    Note \"main header \" & c.NewWriteHeader(\"{F}/w.quf\", whWrite)\r\n"
               "    Note \"main put \" & Fill(c, 0, 5000)\r\n" +
               between +
               "    Note \"main put \" & Fill(c, 5000, 5000)\r\n"
               "End Sub\r\n";
    };
    const char* const wholeTwoPuts = "    Set c = Made(\"W\")\r\n"
                                     "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                                     "    Fill c, 0, 5000\r\n"
                                     "    Fill c, 5000, 5000\r\n";
    const std::string filter = "    Dim f As New Filter\r\n"
                               "    f.FilterType = fltButterworth: f.PassType = fltLowPass\r\n"
                               "    f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = False\r\n";

    // Nested rows: Main writes a.quf around a run of nested.bas, which writes n.quf.
    const std::string runsNested =
        "Sub Main()\r\n"
        "    Dim c As Object\r\n"
        "    Set c = Made(\"A\")\r\n"
        "    Note \"main header \" & c.NewWriteHeader(\"{F}/a.quf\", whWrite)\r\n"
        "    Note \"main put \" & Fill(c, 0, 1000)\r\n"
        "    Note \"main runscript \" & Application.RunScript(\"{F}/nested.bas\")\r\n"
        "    Note \"main put \" & Fill(c, 1000, 1000)\r\n"
        "End Sub\r\n";
    const std::vector<std::string> nestedAnswers = {"main header 1",       "main put 1000",
                                                    "main runscript True", "main put 1000",
                                                    "nested header 1",     "nested put 1000"};
    const char* const wholeOuterFile = "    Set c = Made(\"A\")\r\n"
                                       "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                                       "    Fill c, 0, 1000\r\n"
                                       "    Fill c, 1000, 1000\r\n";
    const std::vector<RunRow> rows = {
        {"an analysis between two puts",
         twoPuts(filter + "    f.Channels.AddFile \"{X}\"\r\n"
                          "    f.Output = \"{F}/filtered.quf\"\r\n"
                          "    Note \"main filter \" & f.Run()\r\n"),
         {},
         nullptr,
         {"main header 1", "main put 5000", "main filter True", "main put 5000"},
         {{"w.quf", wholeTwoPuts}},
         {},
         {}},
        {"an analysis whose input changed, between two puts",
         twoPuts(filter + "    FileCopy \"{X}\", \"{F}/input.quf\"\r\n"
                          "    f.Channels.AddFile \"{F}/input.quf\"\r\n"
                          "    FileCopy \"{F}/other.quf\", \"{F}/input.quf\"\r\n"
                          "    f.Output = \"{F}/filtered.quf\"\r\n"
                          "    Note \"main filter \" & f.Run()\r\n"),
         {},
         nullptr,
         {"main header 1", "main put 5000", "main filter False", "main put 5000"},
         {{"w.quf", wholeTwoPuts}, {"filtered.quf", nullptr}},
         {{"input.quf", "changed"}},
         {"w.quf"}},
        {"a WriteFile between two puts",
         twoPuts("    Dim wf As New WriteFile\r\n"
                 "    wf.OutputType = wfQUF\r\n"
                 "    wf.Channels.AddFile \"{X}\"\r\n"
                 "    wf.Output = \"{F}/copy.quf\"\r\n"
                 "    Note \"main writefile \" & wf.Run()\r\n"),
         {},
         nullptr,
         {"main header 1", "main put 5000", "main writefile True", "main put 5000"},
         {{"w.quf", wholeTwoPuts}},
         {},
         {}},
        {"its form's timer across calls after Main",
         timerWriter + tickDone,
         {},
         [](ScriptFilesTest& t) {
             ASSERT_TRUE(t.waitNoted("tick done"));
             // Still being written while the form is open.
             EXPECT_TRUE(holds(t.folder / "w.quf", "old w.quf"));
             t.closeForms();
         },
         timerAnswers,
         {{"w.quf", wholeTimerFile}},
         {},
         {}},
        {"its timer's channel goes while the form stays",
         timerWriter + "Sub TickDone()\r\n"
                       "    ChannelsList.Remove ChannelsList.Count\r\n"
                       "    Set c = Nothing\r\n"
                       "    Note \"tick done\"\r\n"
                       "End Sub\r\n",
         {},
         [](ScriptFilesTest& t) {
             ASSERT_TRUE(t.waitNoted("tick done"));
             EXPECT_EQ(t.forms(), 1);
             EXPECT_TRUE(holds(t.folder / "w.quf", fileBytes(t.folder / "ref-w.quf")))
                 << "in place once its channel went";
             t.closeForms();
         },
         timerAnswers,
         {{"w.quf", wholeTimerFile}},
         {},
         {}},
        {"another script ends while its timer writes",
         timerWriter + tickDone,
         {{"other.bas", "Sub Main()\r\n    Note \"other ran\"\r\nEnd Sub\r\n"}},
         otherBetweenTicks("other.bas"),
         with(timerAnswers, {"other ran"}),
         {{"w.quf", wholeTimerFile}},
         {},
         {}},
        {"another script fails while its timer writes",
         timerWriter + tickDone,
         {{"other.bas",
           "Sub Main()\r\n    Note \"other fails\"\r\n    Err.Raise 5\r\nEnd Sub\r\n"}},
         otherBetweenTicks("other.bas"),
         with(timerAnswers, {"other fails"}),
         {{"w.quf", wholeTimerFile}},
         {{"other.bas"}},
         {"w.quf"}},
        {"another script writes the file its timer writes",
         timerWriter + tickDone,
         {{"other.bas",
           "Sub Main()\r\n"
           "    Dim c As Object\r\n"
           "    Set c = Made(\"O\")\r\n"
           "    Note \"other header \" & c.NewWriteHeader(\"{F}/./w.quf\", whWrite)\r\n"
           "End Sub\r\n"}},
         otherBetweenTicks("other.bas"),
         with(timerAnswers, {"other header 0"}),
         {{"w.quf", wholeTimerFile}},
         {{"w.quf", "still being written"}},
         {}},
        {"a dialog's analysis while its timer writes",
         timerWriter + tickDone,
         {},
         [](ScriptFilesTest& t) {
             ASSERT_TRUE(t.waitNoted("tick put 1000"));
             t.note(std::string("dialog upsample ") +
                    (t.dialogUpsample(exampleFile()) ? "True" : "False"));
             ASSERT_TRUE(t.waitNoted("tick done"));
             t.closeForms();
         },
         with(timerAnswers, {"dialog upsample True"}),
         {{"w.quf", wholeTimerFile}},
         {},
         {}},
        {"a script it ran ends whole",
         runsNested,
         {{"nested.bas",
           "Sub Main()\r\n"
           "    Dim c As Object\r\n"
           "    Set c = Made(\"N\")\r\n"
           "    Note \"nested header \" & c.NewWriteHeader(\"{F}/n.quf\", whWrite)\r\n"
           "    Note \"nested put \" & Fill(c, 0, 1000)\r\n"
           "End Sub\r\n"}},
         nullptr,
         nestedAnswers,
         {{"a.quf", wholeOuterFile},
          {"n.quf", "    Set c = Made(\"N\")\r\n"
                    "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                    "    Fill c, 0, 1000\r\n"}},
         {},
         {}},
        {"a script it ran fails",
         runsNested,
         {{"nested.bas",
           "Sub Main()\r\n"
           "    Dim c As Object\r\n"
           "    Open \"{F}/notes.txt\" For Output As #1\r\n"
           "    Print #1, \"half\"\r\n"
           "    Set c = Made(\"N\")\r\n"
           "    Note \"nested header \" & c.NewWriteHeader(\"{F}/n.quf\", whWrite)\r\n"
           "    Note \"nested put \" & Fill(c, 0, 1000)\r\n"
           "    Err.Raise 5\r\n"
           "End Sub\r\n"}},
         nullptr,
         // The script that ran it hears of its failure.
         {"main header 1", "main put 1000", "main runscript False", "main put 1000",
          "nested header 1", "nested put 1000"},
         {{"a.quf", wholeOuterFile}, {"n.quf", nullptr}, {"notes.txt", nullptr}},
         {{"Error 5 in nested.bas", "n.quf", "notes.txt"}},
         {"a.quf"}},
        {"a script it ran writes on from its form's timer after the outer one ended",
         runsNested,
         {{"nested.bas", std::string("Dim uf As Object, c As Object, ticks As Long\r\n"
                                     "Sub Main()\r\n"
                                     "    Set c = Made(\"N\")\r\n"
                                     "    Note \"nested header \" & "
                                     "c.NewWriteHeader(\"{F}/n.quf\", whWrite)\r\n"
                                     "    Note \"nested put \" & Fill(c, 0, 1000)\r\n") +
                             kTimerForm + "End Sub\r\n" + kFourTicks + tickDone}},
         [](ScriptFilesTest& t) {
             ASSERT_TRUE(t.waitNoted("tick done"));
             EXPECT_TRUE(holds(t.folder / "n.quf", "old n.quf")) << "still being written";
             t.closeForms();
         },
         with(nestedAnswers,
              {"tick put 1000", "tick put 1000", "tick put 1000", "tick put 1000", "tick done"}),
         {{"a.quf", wholeOuterFile},
          {"n.quf", "    Set c = Made(\"N\")\r\n"
                    "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                    "    For i = 0 To 4\r\n"
                    "        Fill c, i * 1000, 1000\r\n"
                    "    Next i\r\n"}},
         {},
         {}},
        {"spellings of one path",
         "Sub Main()\r\n"
         "    Dim c As Object, d As Object, e As Object\r\n"
         "    Dim l As New ChannelsCollection, m As New ChannelsCollection\r\n"
         "    Set c = Made(\"W\")\r\n"
         "    Note \"main header \" & c.NewWriteHeader(\"{F}/w.quf\", whWrite)\r\n"
         "    Note \"main put \" & Fill(c, 0, 1000)\r\n"
         "    Set d = Made(\"V\")\r\n"
         "    Note \"main append \" & d.NewWriteHeader(\"{F}/sub/../w.quf\", whAppend)\r\n"
         "    Note \"main put \" & Fill(d, 0, 500)\r\n"
         "    l.Init\r\n"
         "    l.AddFile \"{F}/./w.quf\"\r\n"
         "    Note \"main read \" & l.Count & \" \" & l(1).NumPoints & \" \" & l(2).NumPoints\r\n"
         "    Set e = Made(\"X\")\r\n"
         "    Note \"main header \" & e.NewWriteHeader(\"{F}/x.quf\", whWrite)\r\n"
         "    Note \"main put \" & Fill(e, 0, 300)\r\n"
         "    m.Init\r\n"
         "    m.AddFile \"{F}//x.quf\"\r\n"
         "    Note \"main read \" & m.Count & \" \" & m(1).NumPoints\r\n"
         "End Sub\r\n",
         {},
         nullptr,
         {"main header 1", "main put 1000", "main append 1", "main put 500", "main read 2 1000 500",
          "main header 1", "main put 300", "main read 1 300"},
         // A read puts the file in place and its channels write on in a copy,
         // which is put in place again at the end: the references read too.
         {{"w.quf", "    Set c = Made(\"W\")\r\n"
                    "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                    "    Fill c, 0, 1000\r\n"
                    "    Set d = Made(\"V\")\r\n"
                    "    d.NewWriteHeader \"{R}\", whAppend\r\n"
                    "    Fill d, 0, 500\r\n"
                    "    Dim l As New ChannelsCollection\r\n"
                    "    l.Init\r\n"
                    "    l.AddFile \"{R}\"\r\n"},
          {"x.quf", "    Set c = Made(\"X\")\r\n"
                    "    c.NewWriteHeader \"{R}\", whWrite\r\n"
                    "    Fill c, 0, 300\r\n"
                    "    Dim l As New ChannelsCollection\r\n"
                    "    l.Init\r\n"
                    "    l.AddFile \"{R}\"\r\n"}},
         {},
         {}},
        {"its timer's refused read while a dialog's analysis runs",
         std::string("Dim uf As Object, w As Object\r\n"
                     "Sub Main()\r\n"
                     "    Dim wf As New WriteFile\r\n"
                     "    wf.Channels.AddFile \"{F}/other.quf\"\r\n"
                     "    wf.PadWithZeroes = 600000\r\n"
                     "    wf.Output = \"{F}/long.quf\"\r\n"
                     "    wf.Run\r\n"
                     "    FileCopy \"{F}/other.quf\", \"{F}/watched.quf\"\r\n"
                     "    ChannelsList.AddFile \"{F}/watched.quf\"\r\n"
                     "    Set w = ChannelsList.Item(ChannelsList.Count)\r\n") +
             kTimerForm +
             "End Sub\r\n"
             "Sub Tick_Timer()\r\n"
             "    Dim v(0 To 9) As Double, got As Long\r\n"
             "    On Error Resume Next\r\n"
             "    w.SetPosition 0\r\n"
             "    got = w.GetDoubleBuffer(v, 10)\r\n"
             "    Note \"tick read \" & got\r\n"
             "End Sub\r\n",
         {},
         [](ScriptFilesTest& t) {
             ASSERT_TRUE(t.waitNoted("tick read 10"));
             fs::copy_file(exampleFile(), t.folder / "watched.quf",
                           fs::copy_options::overwrite_existing);
             ASSERT_TRUE(t.waitNoted("tick read 0"));
             const std::size_t before = t.noted("tick").size();
             // Long enough for the analysis to let the timer run on the way.
             t.note(std::string("dialog upsample ") +
                    (t.dialogUpsample((t.folder / "long.quf").string()) ? "True" : "False"));
             const auto reads = t.noted("tick");
             // The timer read the changed file while the analysis ran.
             ASSERT_GT(reads.size(), before);
             EXPECT_EQ(reads.back(), "tick read 0");
             t.closeForms();
         },
         {"dialog upsample True"},
         {},
         {{"watched.quf", "changed on disk"}},
         {"gave no result"}},
    };

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RunRow& row = rows[i];
        SCOPED_TRACE(row.what);
        folder = home / ("run" + std::to_string(i));
        fs::create_directories(folder / "sub");
        session->app->ChannelsList->Clear();
        // A recording for rows that need a second one.
        writeScript(
            "other-recording.bas",
            "Sub Main()\r\n    Dim c As Object\r\n    Set c = Made(\"Other\")\r\n"
            "    c.NewWriteHeader \"{F}/other.quf\", whWrite\r\n    Fill c, 0, 10\r\nEnd Sub\r\n");
        ASSERT_TRUE(runScript("other-recording.bas"));
        // The clean writes the files are compared with; Main alone, no forms.
        for (const FileWant& want : row.files) {
            writeBytes(folder / want.name, std::string("old ") + want.name);
            if (!want.reference)
                continue;
            std::string body = want.reference;
            const std::string reference = (folder / ("ref-" + std::string(want.name))).string();
            for (std::size_t at = body.find("{R}"); at != std::string::npos;
                 at = body.find("{R}", at + reference.size()))
                body.replace(at, 3, reference);
            writeScript("reference.bas",
                        "Sub Main()\r\n    Dim c As Object, d As Object, i As Long\r\n" + body +
                            "End Sub\r\n");
            ASSERT_TRUE(runScript("reference.bas"));
            ASSERT_GT(fileBytes(reference).size(), 100u) << want.name << " was not written whole";
        }
        for (const auto& [name, body] : row.others)
            writeScript(name, body);
        fs::remove(log());
        ui.shown.clear();

        ASSERT_TRUE(runScript(writeScript("row.bas", row.script).filename().string()));
        if (row.meanwhile)
            row.meanwhile(*this);
        EXPECT_EQ(forms(), 0);

        for (const FileWant& want : row.files) {
            const std::string wanted = want.reference
                                           ? fileBytes(folder / ("ref-" + std::string(want.name)))
                                           : std::string("old ") + want.name;
            EXPECT_TRUE(holds(folder / want.name, wanted));
        }
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string()[0], '.')
                << "left beside: " << entry.path().filename();
        std::map<std::string, std::vector<std::string>> wantedBy;
        for (const std::string& line : row.answers)
            wantedBy[line.substr(0, line.find(' '))].push_back(line);
        for (const auto& [who, lines] : wantedBy)
            EXPECT_EQ(noted(who), lines) << who;
        std::vector<std::string> boxes;
        for (const auto& shown : ui.shown)
            boxes.push_back(shown.text);
        for (const auto& parts : row.told) {
            const bool said = std::any_of(boxes.begin(), boxes.end(), [&](const std::string& box) {
                return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                    return box.find(part) != std::string::npos;
                });
            });
            EXPECT_TRUE(said) << "no box says all of " << ::testing::PrintToString(parts)
                              << "; the boxes: " << ::testing::PrintToString(boxes);
        }
        for (const std::string& box : boxes) {
            for (const std::string& part : row.untold)
                EXPECT_EQ(box.find(part), std::string::npos) << box;
            if (row.told.empty())
                ADD_FAILURE() << "the user was told: " << box;
        }
    }
}

} // namespace
