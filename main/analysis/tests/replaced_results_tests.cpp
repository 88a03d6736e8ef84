// Files written over a file already there, by every writer that replaces
// files, through the real stack (session, kernel, translators, script
// engine): a symbolic link keeps naming the file it named, which takes the
// new content; a file keeps who may read and write it; and a data file that
// the writer reads its own channels from, or whose channels the program
// shows, is refused and kept as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "analysis/analysis.h"
#include "analysis/run_flows.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"
#include "shell/file_save_as.h"

namespace {

using namespace shell_test;
namespace api = objects::modKELOapi;

// Drives each listed pairing of a writer and a kind of existing target through one table-driven
// test. Every row builds its own folder, write() runs the chosen writer, and the checks then
// branch on the target: Link and PrivateFile rows expect new content, OwnSource and ShownFile rows
// expect a refusal with the old bytes kept. The dialog and Save As writers take channels from the
// session's selection and answers queued in ui, while the scripts name their files in their own
// text. That session state is shared, so each row ends by clearing it.
enum class Writer { DialogAnalysis, ScriptAnalysis, ScriptWriteFile, SaveAs, BasicPrint };
// OwnSource makes the output and the source the same path; ShownFile is a separate file whose
// channels are put in the session's channel list.
enum class Target { Link, PrivateFile, OwnSource, ShownFile };

const char* nameOf(Writer w) {
    switch (w) {
    case Writer::DialogAnalysis:
        return "a dialog's Filter";
    case Writer::ScriptAnalysis:
        return "a script's Filter";
    case Writer::ScriptWriteFile:
        return "a script's WriteFile";
    case Writer::SaveAs:
        return "Save As";
    case Writer::BasicPrint:
        return "Basic Print #";
    }
    return "";
}

const char* nameOf(Target t) {
    switch (t) {
    case Target::Link:
        return "over a link";
    case Target::PrivateFile:
        return "over a file only its owner may read";
    case Target::OwnSource:
        return "over its own source";
    case Target::ShownFile:
        return "over a file shown in the channel list";
    }
    return "";
}

// stat follows links, so a link gives the mode of the file it names. The mask drops the file type
// bits and keeps the permissions: 0100600 becomes 0600. A file that cannot be examined gives 0.
unsigned modeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class ReplacedResults : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        api::SetPropBool(objects::context().workspace, "AutomaticOutputNames", "", -1,
                         vb::Variant(false));
    }
    // Counts through a list of its own rather than the session's ChannelsList, so that checking a
    // result does not add it to the channels shown. The count is taken before Clear empties the
    // list.
    int32_t channelCount(const fs::path& file) {
        objects::ChannelsCollection list;
        list.Init();
        list.AddFile(file.string());
        const int32_t n = list.Count();
        list.Clear();
        list.Delete();
        return n;
    }
    // Runs a script's Main; what it printed.
    std::string runScript(const std::string& body) {
        ::testing::internal::CaptureStdout();
        // The outcome is held until the capture has been ended below; returning early on a failed
        // script would leave stdout captured and break the next capture.
        const bool ran = scriptHost->RunScript(
            script("write.bas", "Sub Main()\r\n" + body + "End Sub\r\n").string());
        std::string printed = ::testing::internal::GetCapturedStdout();
        return ran ? printed : printed + "(the script failed)";
    }
    // The first channel of `source` in the channel list, selected.
    void selectFrom(const fs::path& source) {
        auto& app = *session->app;
        app.ChannelsList->AddFile(source.string());
        // Item 1 belongs to `source` only when the list was empty before AddFile, which the
        // clearing at the end of each row ensures.
        app.SelectedChannels->Add(
            vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(int32_t(1))))));
    }
    // Writes `out` from the channels of `source`; true when the writer said
    // it wrote.
    bool write(Writer writer, const fs::path& source, const fs::path& out) {
        const std::string src = source.string(), dst = out.string();
        switch (writer) {
        case Writer::DialogAnalysis: {
            selectFrom(source);
            analysis::Analysis filter;
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(filter.Create("Filter"));
            // Queued before the run, which asks for the output name while it is under way.
            ui.saveAnswers.push_back({dst});
            const bool ran = analysis::RunAnalysis(filter);
            filter.Delete();
            return ran;
        }
        case Writer::ScriptAnalysis:
            return runScript("    Dim f As New Filter\r\n    f.Channels.AddFile \"" + src +
                             "\"\r\n    f.Output = \"" + dst +
                             "\"\r\n    Debug.Print \"ran \" & f.Run()\r\n")
                       .find("ran True") != std::string::npos;
        case Writer::ScriptWriteFile:
            return runScript("    Dim w As New WriteFile\r\n    w.OutputType = wfQUF\r\n"
                             "    w.Channels.AddFile \"" +
                             src + "\"\r\n    w.Output = \"" + dst +
                             "\"\r\n    Debug.Print \"ran \" & w.Run()\r\n")
                       .find("ran True") != std::string::npos;
        case Writer::SaveAs: {
            selectFrom(source);
            ui.saveAnswers.push_back({dst});
            ui.answers.push_back(shell::Answer::Yes); // replace the file that is there
            // SaveDataFileAs gives no result here, so success is the absence of an error message
            // among those shown from this index on; earlier messages do not count.
            const std::size_t told = ui.shown.size();
            shell::modMain::SaveDataFileAs(*session);
            for (std::size_t i = told; i < ui.shown.size(); ++i)
                if (ui.shown[i].title == shell::titleError)
                    return false;
            return true;
        }
        // `source` plays no part here. The script prints its success line itself, after Close, so
        // the line appears only when Open, Print and Close let the script go on.
        case Writer::BasicPrint:
            return runScript("    Open \"" + dst +
                             "\" For Output As #1\r\n    Print #1, \"new\"\r\n" +
                             "    Close #1\r\n    Debug.Print \"ran True\"\r\n")
                       .find("ran True") != std::string::npos;
        }
        return false;
    }
    // What `writer` puts in a file: channels, or the line Basic printed.
    bool holdsWhatWasWritten(Writer writer, const fs::path& file) {
        // Matches at position 0 only, so whatever line ending Print # adds does not matter.
        if (writer == Writer::BasicPrint)
            return readBytes(file).rfind("new", 0) == 0;
        return channelCount(file) > 0;
    }
};

TEST_F(ReplacedResults, LinksAndPermissionsAreKeptAndFilesInUseAreRefused) {
    struct Case {
        Writer writer;
        Target target;
    };
    // Not the full product of the two enums. The dialog and Save As writers select from the
    // channel list, so their OwnSource rows already overwrite a shown file; Basic's Print # reads
    // no channels and has only the Link and PrivateFile rows.
    const std::vector<Case> cases = {
        {Writer::DialogAnalysis, Target::Link},
        {Writer::DialogAnalysis, Target::PrivateFile},
        {Writer::DialogAnalysis, Target::OwnSource},
        {Writer::ScriptAnalysis, Target::Link},
        {Writer::ScriptAnalysis, Target::PrivateFile},
        {Writer::ScriptAnalysis, Target::OwnSource},
        {Writer::ScriptAnalysis, Target::ShownFile},
        {Writer::ScriptWriteFile, Target::Link},
        {Writer::ScriptWriteFile, Target::PrivateFile},
        {Writer::ScriptWriteFile, Target::OwnSource},
        {Writer::ScriptWriteFile, Target::ShownFile},
        {Writer::SaveAs, Target::Link},
        {Writer::SaveAs, Target::PrivateFile},
        {Writer::SaveAs, Target::OwnSource},
        {Writer::BasicPrint, Target::Link},
        {Writer::BasicPrint, Target::PrivateFile},
    };
    const std::string recording = readBytes(exampleFile());
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.writer)) + " " + nameOf(c.target));
        // A folder for each row (row1, row2 and so on) lets the listing at the end see this row's
        // files alone.
        const fs::path folder = home / ("row" + std::to_string(++row));
        fs::create_directories(folder / "elsewhere");
        const fs::path source = folder / "source.quf";
        writeBytes(source, recording);
        fs::path out = folder / "result.quf";
        // The file whose content the write must replace, or must keep.
        fs::path replaced = out;
        std::string before = "the old file";
        switch (c.target) {
        case Target::Link:
            replaced = folder / "elsewhere" / "named.quf";
            writeBytes(replaced, before);
            // The link text is relative and resolves from the link's own folder; the check after
            // the write compares this same text.
            fs::create_symlink("elsewhere/named.quf", out);
            break;
        case Target::PrivateFile:
            writeBytes(out, before);
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
            break;
        case Target::OwnSource:
            // No result.quf is made in this case, which is why the expected listing leaves it out.
            out = replaced = source;
            before = recording;
            break;
        case Target::ShownFile:
            writeBytes(out, recording);
            before = recording;
            session->app->ChannelsList->AddFile(out.string());
            break;
        }
        // Taken after the set-up and before the write, from the file whose content is to change,
        // not from the link.
        const unsigned mode = modeOf(replaced);
        ui.shown.clear();

        const bool wrote = write(c.writer, source, out);

        if (c.target == Target::Link || c.target == Target::PrivateFile) {
            EXPECT_TRUE(wrote);
            EXPECT_NE(readBytes(replaced), before);
            EXPECT_TRUE(holdsWhatWasWritten(c.writer, replaced));
            EXPECT_EQ(modeOf(replaced), mode);
            if (c.target == Target::Link) {
                std::error_code error;
                // If the link had been replaced by a plain file, this overload returns an empty
                // path instead of throwing, and the row fails with the rest still checked.
                EXPECT_EQ(fs::read_symlink(out, error), fs::path("elsewhere/named.quf"));
            }
        } else {
            EXPECT_FALSE(wrote);
            EXPECT_EQ(readBytes(replaced), before);
            // With nothing shown the text is empty and the search below fails, without calling
            // back() on an empty list.
            const std::string told = ui.shown.empty() ? "" : ui.shown.back().text;
            EXPECT_NE(told.find("'" + out.string() + "'"), std::string::npos) << told;
        }
        // Nothing the write made meanwhile is left beside the file.
        std::vector<std::string> left;
        // Directories are listed as well as files, hence "elsewhere" among the expected names in
        // every row. The iteration order is unspecified, so both lists are sorted before they are
        // compared.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            left.push_back(entry.path().lexically_relative(folder).string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"elsewhere", "source.quf"};
        if (c.target != Target::OwnSource)
            expected.push_back("result.quf");
        if (c.target == Target::Link)
            expected.push_back("elsewhere/named.quf");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        session->app->SelectedChannels->Clear();
        session->app->ChannelsList->Clear();
        // A write refused before it asks leaves its queued answers unused, and a later row would
        // take them as its own.
        ui.answers.clear();
        ui.saveAnswers.clear();
    }
}

} // namespace
