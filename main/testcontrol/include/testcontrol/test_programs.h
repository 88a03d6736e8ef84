// Starting the two test-control programs that work beside Tazmero: YOL,
// which owns the setups of Ruxa units and initialises tests on them through
// a batch file in the work folder (answering in batch1.log), and Ostrel,
// which runs the Ovix field computers and hosts their automation server.
//
// Programs are started as processes with an argument list; nothing is ever
// passed through a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testcontrol {

class FCNodesCollection;

class TestPrograms {
  public:
    // Indexes of the stored program paths ("FCExecutables").
    enum ProgramIndex : int16_t { kYOL = 0, kOstrel = 1, kYOLClassic = 2 };

    struct Hooks {
        std::function<std::string(int16_t index)> executable;
        std::function<void(int16_t index, const std::string& path)> setExecutable;
        // Browse dialogs for a program; "" when cancelled. kind: 1 Ruxa, 3 classic.
        std::function<std::string(int16_t kind)> browseYOL;
        std::function<std::string()> browseOstrel;
        // Waits while window events go on.
        std::function<void(int32_t ms)> wait;
        std::function<void()> beginProgress, endProgress;
        // False when the user cancelled.
        std::function<bool(const std::string& text, double done, double total)> updateProgress;
        std::function<void(const std::string& title, const std::string& text)> messageBox;
        std::function<void()> saveAllSetups;
        std::function<void(bool quiet)> setQuietMode;
        // Brings the window of a started process to the front.
        std::function<void(int64_t pid)> activate;
    };

    explicit TestPrograms(FCNodesCollection& network);

    Hooks hooks;
    // The per-user data folder that holds batch1.bat and batch1.log.
    std::string WorkFolder;
    int64_t LaunchedProgramId = 0;

    std::string BatchFile() const { return WorkFolder + "/batch1.bat"; }
    std::string LogFile() const { return WorkFolder + "/batch1.log"; }

    bool InitializeWithYOL(int16_t nodeIndex, const std::string& setupFile);
    void OpenSetupInYOL(int16_t nodeIndex);
    std::string FindYOLProgramForNode(int16_t nodeIndex);
    void RunOstrel();
    // Starts `program` with `args`; true when it started.
    bool LaunchProgram(const std::string& program, const std::vector<std::string>& args = {});

    // The two-line batch file, each line ended by CR LF; false when it
    // cannot be written.
    bool WriteBatchFile(const std::string& line1, const std::string& line2) const;
    static void DeleteFileQuietly(const std::string& path);
    static const char* const kInitFailedText;

  private:
    std::vector<std::string> handshakeArgs() const;
    bool waitForYOL(const std::string& setupFile);

    FCNodesCollection& network_;
};

} // namespace testcontrol
