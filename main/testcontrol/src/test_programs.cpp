/*
 * Starts the outside programs YOL and Ostrel and exchanges files with YOL. A two-line batch file
 * tells YOL what to do, and its log file brings the answer, polled once a second. What touches the
 * user interface or stored settings goes through optional hooks, which are tested before each
 * call. LastSetupFile in the network remembers the last successful initialization, so the same
 * setup is not initialized twice in a row.
 */
#include "testcontrol/test_programs.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testcontrol/fc_nodes.h"
#include "tzwin32/entries.h"

namespace testcontrol {

const char* const TestPrograms::kInitFailedText =
    "WARNING!\r\n"
    "Tazmero was unable to use VUV to successfully initialize with the current yol setup "
    "file!\r\n"
    "\r\n"
    "Best Remedy:\r\n"
    "1. Run YOL by itself and open the problem setup file.\r\n"
    "\r\n"
    "2. Perform a hardware query to update the configuration.\r\n"
    "     You may need to end the current test, first.\r\n"
    "\r\n"
    "3. Verify that YOL can successfully initialize the test.\r\n"
    "     This will also save the yol setup file.\r\n"
    "\r\n"
    "4. Close YOL and open the setup file in Test Control Module.\r\n"
    "     You should be in business.";

namespace {
bool IsFile(const std::string& path) {
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}
} // namespace

TestPrograms::TestPrograms(FCNodesCollection& network) : network_(network) {}

// Replaces the old batch file and reports success only if the write accepted the full text, so
// callers do not start YOL on a missing command.
bool TestPrograms::WriteBatchFile(const std::string& line1, const std::string& line2) const {
    QFile f(QString::fromStdString(BatchFile()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = QByteArray::fromStdString(line1 + "\r\n" + line2 + "\r\n");
    return f.write(text) == text.size();
}

void TestPrograms::DeleteFileQuietly(const std::string& path) {
    tzwin32::removeFile(path);
}

std::vector<std::string> TestPrograms::handshakeArgs() const {
    // Each is one argument even when the folder holds blanks.
    return {"-w " + WorkFolder, "-b " + BatchFile()};
}

// Looks first at the stored executable for the node's kind of setup, then at the environment, and
// last asks the user. An empty result means no program was found or chosen.
std::string TestPrograms::FindYOLProgramForNode(int16_t nodeIndex) {
    std::shared_ptr<FCNode> node = network_.Item(nodeIndex);
    // The node's own document comes first; otherwise the one at its setup file index is used. With
    // neither, the node counts as not classic.
    std::shared_ptr<XMLDoc> doc = node->Xml ? node->Xml : network_.Xml(node->SetupFileIndex);
    bool classic = doc && doc->INIFileType == "YOLClassic";
    int16_t index = classic ? kYOLClassic : kYOL;
    std::string path = hooks.executable ? hooks.executable(index) : "";
    if (IsFile(path))
        return path;
    // A stand-in named by the environment (scripts/run beside a simulated
    // unit) serves without a question and is not kept as the user's choice.
    if (const char* standIn = std::getenv("TZ_YOL_PROGRAM"); standIn && IsFile(standIn))
        return standIn;
    if (!network_.InstallDir.empty()) {
        std::error_code ignored;
        // Moves the whole process to the install folder before the user browses; a failure here is
        // ignored and browsing goes ahead.
        std::filesystem::current_path(network_.InstallDir, ignored);
    }
    std::string chosen = hooks.browseYOL ? hooks.browseYOL(classic ? 3 : 1) : "";
    if (!chosen.empty() && hooks.setExecutable)
        hooks.setExecutable(index, chosen);
    return chosen;
}

// Starts the program detached, so it outlives this process. LaunchedProgramId changes only after a
// successful start.
bool TestPrograms::LaunchProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    qint64 pid = 0;
    // Judged by this start alone: an id left from an earlier start never
    // makes a failed one look started.
    if (!QProcess::startDetached(QString::fromStdString(program), list, QString(), &pid) ||
        pid == 0)
        return false;
    LaunchedProgramId = pid;
    // The new program gets a second before it is asked to come to the front.
    if (hooks.wait)
        hooks.wait(1000);
    if (hooks.activate)
        hooks.activate(pid);
    return true;
}

// Polls up to 50 times, a second apart when the wait hook is set. A log that cannot be opened yet
// means keep waiting; once it opens, its first line decides: "OK" is success and anything else is
// failure. Cancelling through the progress hook or running out of polls also fails.
bool TestPrograms::waitForYOL(const std::string& setupFile) {
    for (int poll = 1; poll <= 50; ++poll) {
        if (hooks.wait)
            hooks.wait(1000);
        if (hooks.updateProgress && !hooks.updateProgress("Initializing with YOL", poll, 50))
            return false;
        QFile log(QString::fromStdString(LogFile()));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        QByteArray first = log.readLine();
        // Strips the line ending, so "OK\r\n" compares equal to "OK".
        while (first.endsWith('\n') || first.endsWith('\r'))
            first.chop(1);
        if (first != "OK")
            return false;
        network_.LastSetupFile = setupFile;
        return true;
    }
    return false;
}

bool TestPrograms::InitializeWithYOL(int16_t nodeIndex, const std::string& setupFile) {
    // This setup was the last one initialized, so YOL is not started again.
    if (!network_.LastSetupFile.empty() && network_.LastSetupFile == setupFile)
        return true;
    std::string program = FindYOLProgramForNode(nodeIndex);
    if (program.empty())
        return false;
    bool ok = WriteBatchFile("Set_ExitYOL=OnOK", "InitTest=" + setupFile);
    // The old log must be gone before the launch, or waitForYOL would take the answer of an
    // earlier run for this one.
    DeleteFileQuietly(LogFile());
    // The setups are saved before the launch, because YOL is given a file name rather than the
    // document in memory.
    if (ok && hooks.saveAllSetups)
        hooks.saveAllSetups();
    ok = ok && LaunchProgram(program, handshakeArgs());
    if (ok)
        ok = waitForYOL(setupFile);
    // Progress is ended on every path that gets this far, including a failed launch or a cancelled
    // wait.
    if (hooks.endProgress)
        hooks.endProgress();
    if (!ok && hooks.messageBox)
        hooks.messageBox("Initialization Unsuccessful", kInitFailedText);
    return ok;
}

// Opens the setup for the user to work in and does not wait for a log, unlike InitializeWithYOL.
void TestPrograms::OpenSetupInYOL(int16_t nodeIndex) {
    std::shared_ptr<FCNode> node = network_.Item(nodeIndex);
    std::shared_ptr<XMLDoc> doc = node->Xml ? node->Xml : network_.Xml(node->SetupFileIndex);
    std::string setupFile = doc ? doc->INIfilename : "";
    std::string program = FindYOLProgramForNode(nodeIndex);
    if (program.empty())
        return;
    if (WriteBatchFile("Set_ExitYOL=Never", "OpenSetup=" + setupFile))
        LaunchProgram(program, handshakeArgs());
}

void TestPrograms::RunOstrel() {
    std::string program = hooks.executable ? hooks.executable(kOstrel) : "";
    // A stored path that no longer names a file leads to asking the user, and the answer is stored
    // for the next run.
    if (!IsFile(program)) {
        program = hooks.browseOstrel ? hooks.browseOstrel() : "";
        if (program.empty())
            return;
        if (hooks.setExecutable)
            hooks.setExecutable(kOstrel, program);
    }
    if (hooks.saveAllSetups)
        hooks.saveAllSetups();
    // Quiet mode must be switched off again below, so a return added in between would leave it on.
    if (hooks.setQuietMode)
        hooks.setQuietMode(true);
    if (hooks.beginProgress)
        hooks.beginProgress();
    if (hooks.updateProgress)
        hooks.updateProgress("LOADING Ostrel, PLEASE WAIT!", 0, 1);
    LaunchProgram(program);
    if (hooks.endProgress)
        hooks.endProgress();
    if (hooks.setQuietMode)
        hooks.setQuietMode(false);
}

} // namespace testcontrol
