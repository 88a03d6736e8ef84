// Analysis results written as MDAS recordings (an ID file and a data file of
// 16-bit counts) through the real stack: the values read back are those the
// same analysis writes into a Quf file, within a count of the MDAS scale; and
// a run stopped or failed at each step of putting the pair in place leaves
// the old recording, the new one, or a pair refused with words.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "analysis/analysis.h"
#include "kernel_messages.h"
#include "read_channel.h"
#include "script_host_fixture.h"

extern char** environ;

namespace {

using namespace shell_test;

struct Setting {
    std::string name;
    vb::Variant value;
};

// The first `channels` channels of the example recording through an
// analysis of `type` with `settings`, into `out`. True when the run says it
// wrote it.
bool runInto(const std::string& type, const std::vector<Setting>& settings,
             const std::string& out, int32_t channels = 2) {
    analysis::Analysis a;
    if (!a.Create(type))
        return false;
    a.Channels()->AddFile(exampleFile());
    while (a.Channels()->Count() > channels)
        a.Channels()->Remove(vb::Variant(int32_t(3)));
    for (const Setting& s : settings)
        a.KeloObject().setValue(s.name, -1, s.value);
    a.KeloObject().setValue("Output", -1, vb::Variant(out));
    const bool ran = a.Run();
    a.Delete();
    return ran;
}

class MdasResults : public ScriptHostTest {
  protected:
    fs::path folder(const std::string& name) {
        const fs::path f = home / name;
        fs::create_directories(f);
        return f;
    }
};

// Every analysis that writes time histories or spectra, into Quf and into
// MDAS: the MDAS result holds the Quf result's values within one count of
// its scale, which spans the values written (a result's range is known only
// once it is written; a scale fixed before clipped it to +-1.024).
TEST_F(MdasResults, AnAnalysisResultInMdasHoldsTheValuesOfItsQufResult) {
    const struct Case {
        const char* type;
        std::vector<Setting> settings;
    } cases[] = {
        {"Filter", {}},
        {"Filter", {{"ZeroPhase", vb::Variant(true)}}},
        {"AutoPower", {}},
        {"Calculator", {{"Equation", vb::Variant(std::string("50 + 100 * Chan1"))}}},
        {"Resample", {{"SampleRate", vb::Variant(200.0)}}},
        {"Upsample", {}},
        {"PeakValley", {}},
        {"Append", {}},
    };
    const fs::path quf = folder("quf"), mdas = folder("mdas");
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = std::string(c.type) + (c.settings.empty() ? "" : " with " + c.settings[0].name);
        SCOPED_TRACE(what);
        const std::string name = "R" + std::to_string(++n);
        const std::string inQuf = (quf / (name + ".quf")).string();
        const std::string inMdas = (mdas / (name + ".TH")).string();
        ASSERT_TRUE(runInto(c.type, c.settings, inQuf));
        ASSERT_TRUE(runInto(c.type, c.settings, inMdas));
        const int32_t channels = channelCount(inQuf);
        ASSERT_GE(channels, 1);
        ASSERT_EQ(channelCount(inMdas), channels);
        for (int32_t ch = 1; ch <= channels; ++ch) {
            SCOPED_TRACE("channel " + std::to_string(ch));
            const ChannelData want = readChannel(inQuf, ch), got = readChannel(inMdas, ch);
            ASSERT_GT(want.points, 0);
            // An MDAS file holds one length: a shorter channel (a peak-valley
            // sequence of fewer turns) ends in zeros, as the save says.
            ASSERT_GE(got.points, want.points);
            ASSERT_EQ(got.values.size(), size_t(got.points));
            EXPECT_NEAR(got.rate, want.rate, want.rate * 1e-6);
            const auto [least, most] = std::minmax_element(want.values.begin(), want.values.end());
            // One count of the scale (which holds 0 where the channel is
            // padded), and what the floats of the ID file (scale and
            // offset) and of the Quf file round away.
            const double low = std::min(*least, 0.0), high = std::max(*most, 0.0);
            const double count = (got.points > want.points ? high - low : *most - *least) / 64000.0;
            const double tolerance = count * 0.6 + 1e-6 * std::max(std::fabs(low), std::fabs(high));
            for (size_t i = want.values.size(); i < got.values.size(); ++i)
                ASSERT_NEAR(got.values[i], 0.0, tolerance) << "point " << i;
            size_t worst = 0;
            for (size_t i = 1; i < want.values.size(); ++i)
                if (std::fabs(got.values[i] - want.values[i]) >
                    std::fabs(got.values[worst] - want.values[worst]))
                    worst = i;
            EXPECT_NEAR(got.values[worst], want.values[worst], tolerance)
                << "point " << worst << " of " << want.points << "; the values span " << *least
                << " to " << *most;
        }
    }
}

// ---- A run stopped at each step of putting the pair in place ---------------------------------

// The program runs a script that writes the example recording into `result`
// (`writer`: a Filter of cutoff 0.3, or WriteFile as MDAS), with a fault at
// one rename or flush (TZ_RENAME_FAULTS): what it printed, and whether it
// stopped there (then it was killed).
struct ChildRun {
    bool stopped = false;
    int status = 0;
    std::string out, err;
};

ChildRun runProgram(const fs::path& home, const std::string& writer, const fs::path& result,
                    const std::string& fault, const std::string& suffix) {
    ChildRun run;
    fs::create_directories(home);
    const fs::path script = home / "write.bas";
    writeBytes(script, "Sub Main()\r\n"
                       "    Dim f As New " + writer + "\r\n" +
                       (writer == "Filter" ? "    f.Cutoff1 = 0.3\r\n" : "    f.OutputType = wfMDAS\r\n") +
                       "    f.Channels.AddFile \"" + exampleFile() + "\"\r\n"
                       "    f.Output = \"" + result.string() + "\"\r\n"
                       "    Debug.Print \"ran: \" & f.Run()\r\n"
                       "End Sub\r\n");
    const fs::path mark = home / "stopped", out = home / "out", err = home / "err";
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        for (const char* name : {"HOME=", "QT_QPA_PLATFORM=", "LD_PRELOAD=", "ASAN_OPTIONS=",
                                 "TZ_TEST_FAULT"})
            if (entry.rfind(name, 0) == 0)
                goto skipped;
        settings.push_back(entry);
    skipped:;
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back("HOME=" + home.string());
    settings.push_back("QT_QPA_PLATFORM=offscreen");
    settings.push_back(std::string("LD_PRELOAD=") + TZ_RENAME_FAULTS);
    // The fault library comes before a sanitized program's runtime.
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                       "verify_asan_link_order=0");
    settings.push_back("TZ_TEST_FAULT=" + fault);
    settings.push_back("TZ_TEST_FAULT_SUFFIX=" + suffix);
    settings.push_back("TZ_TEST_FAULT_MARK=" + mark.string());
    std::vector<char*> envp;
    for (std::string& s : settings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string program = stageDir() + "/tazmero", quiet = "/Q",
                      start = "/S" + script.string(), leave = "/X";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(quiet.c_str()),
                    const_cast<char*>(start.c_str()), const_cast<char*>(leave.c_str()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << program << " could not be started: " << std::strerror(spawned);
        return run;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (;;) {
        if (::waitpid(child, &run.status, WNOHANG) == child)
            break;
        if (fs::exists(mark)) {
            run.stopped = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            ADD_FAILURE() << "the program did not end within 3 minutes";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.out = readBytes(out);
    run.err = readBytes(err);
    return run;
}

std::vector<double> allValues(const std::string& path) {
    std::vector<double> values;
    for (int32_t c = 1, n = channelCount(path); c <= n; ++c) {
        const ChannelData d = readChannel(path, c);
        values.insert(values.end(), d.values.begin(), d.values.end());
    }
    return values;
}

// A Filter result, and a WriteFile save, over an older result (a Filter of
// cutoff 0.1), the program stopped (killed) or failed (EIO) at each step of
// putting the new ID and data files in place: the result reads as the old
// one, the new one, or is refused naming both files; never the new ID
// file's count of the old data. A run that failed says which.
TEST_F(MdasResults, ARunStoppedWhilePuttingThePairInPlaceLeavesOldNewOrRefused) {
    enum Outcome { Old, New, Refused };
    const struct Case {
        const char* writer;
        const char* what;
        const char* fault;
        const char* suffix;
        Outcome outcome;
    } cases[] = {
        {"Filter", "the data file's flush fails", "fsync-eio", "RUN1.TH", Old},
        {"Filter", "the ID file's rename fails", "rename-eio", ".ID", Old},
        {"Filter", "killed before the ID file's rename", "rename-stop", ".ID", Old},
        {"Filter", "killed between the two renames", "rename-stopped", ".ID", Refused},
        {"Filter", "the data file's rename fails", "rename-eio", ".TH", Refused},
        {"Filter", "killed after the data file's rename", "rename-stopped", ".TH", New},
        {"Filter", "no fault", "", "", New},
        {"WriteFile", "the ID file's rename fails", "rename-eio", ".ID", Old},
        {"WriteFile", "killed between the two renames", "rename-stopped", ".ID", Refused},
        {"WriteFile", "the data file's rename fails", "rename-eio", ".TH", Refused},
        {"WriteFile", "no fault", "", "", New},
    };
    // The new results, as runs without a fault write them.
    std::map<std::string, std::vector<double>> newValuesOf;
    for (const auto& [writer, settings] :
         {std::pair<std::string, std::vector<Setting>>{"Filter", {{"Cutoff1", vb::Variant(0.3)}}},
          {"WriteFile", {{"OutputType", vb::Variant(std::string("MDAS"))}}}}) {
        const fs::path reference = folder("reference" + writer) / "RUN1.TH";
        ASSERT_TRUE(runInto(writer, settings, reference.string(), 4)) << writer;
        newValuesOf[writer] = allValues(reference.string());
        ASSERT_FALSE(newValuesOf[writer].empty()) << writer;
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + ", " + c.what);
        const std::vector<double>& newValues = newValuesOf[c.writer];
        const fs::path dir = folder("case" + std::to_string(++n));
        const fs::path result = dir / "RUN1.TH", id = dir / "RUN1.ID";
        ASSERT_TRUE(runInto("Filter", {{"Cutoff1", vb::Variant(0.1)}}, result.string(), 4));
        const std::vector<double> oldValues = allValues(result.string());
        ASSERT_FALSE(oldValues.empty());
        const std::string oldData = readBytes(result), oldId = readBytes(id);

        const ChildRun run =
            runProgram(home / ("program" + std::to_string(n)), c.writer, result, c.fault, c.suffix);
        const bool killed = std::string(c.fault).find("stop") != std::string::npos;
        ASSERT_EQ(run.stopped, killed) << run.out << run.err;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        }
        const bool failed = !killed && c.outcome != New;
        if (failed) {
            // Told, and the quiet run fails for the file it did not write.
            EXPECT_NE(run.out.find("ran: False"), std::string::npos) << run.out << run.err;
            EXPECT_NE(run.err.find("Cannot write"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(result.string()), std::string::npos) << run.err;
            EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out << run.err;
            // Which of the two it left: the ID file already put in place, or not.
            EXPECT_EQ(run.err.find("already put in place") != std::string::npos, c.outcome == Refused)
                << run.err;
        }
        ui.shown.clear();
        std::vector<double> values;
        {
            KernelMessagesShown shown(*session);
            values = allValues(result.string());
        }
        switch (c.outcome) {
        case Old:
            EXPECT_TRUE(readBytes(result) == oldData) << "the data file changed";
            EXPECT_TRUE(readBytes(id) == oldId) << "the ID file changed";
            EXPECT_TRUE(values == oldValues) << values.size() << " values read, not the old ones";
            break;
        case New:
            EXPECT_TRUE(values == newValues) << values.size() << " values read, not the new ones";
            break;
        case Refused: {
            EXPECT_TRUE(values.empty()) << values.size() << " values read";
            EXPECT_TRUE(readBytes(id) != oldId) << "the ID file is the old one";
            ASSERT_FALSE(ui.shown.empty());
            const std::string& text = ui.shown.front().text;
            EXPECT_NE(text.find("do not belong together"), std::string::npos) << text;
            EXPECT_NE(text.find(result.string()), std::string::npos) << text;
            EXPECT_NE(text.find(id.string()), std::string::npos) << text;
            break;
        }
        }
    }
}

} // namespace
