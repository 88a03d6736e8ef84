// What the Ruxa driver's window shows and does, without widgets: the
// interactive-trigger panel (eight boxes, "Apply Triggers", "Simulation") and
// the test panel revealed by Ctrl+E (test commands, streams, the Quv live view
// on a strip chart, the Feedback box). The window is a thin form over it.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace testcontrol {

class FCNode;
class frmRUXA;

// A driver's window, when the program has windows.
class RuxaDriverWindows {
  public:
    virtual ~RuxaDriverWindows() = default;
    virtual void Show(frmRUXA& driver) = 0;
    virtual void Unload(frmRUXA& driver) = 0;
};
void setRuxaDriverWindows(RuxaDriverWindows* windows);
RuxaDriverWindows* ruxaDriverWindows();

class RuxaPanel {
  public:
    RuxaPanel(frmRUXA& driver, FCNode& node);
    ~RuxaPanel();

    struct TriggerBox {
        bool enabled = false, checked = false;
    };
    std::array<TriggerBox, 8> Triggers;
    std::string Caption;
    bool Simulation = false;
    bool Large = false; // Ctrl+E: the test panel shows
    std::string Feedback;
    // Enabled states of the buttons that change them.
    bool ScanEnabled = true, QuvOnEnabled = true, QuvOffEnabled = false, StartQuvEnabled = true,
         StopQuvEnabled = false;
    // The strip chart: (x, y) points in arrival order; cleared with the chart.
    std::vector<std::pair<double, double>> Chart;
    // Messages the window shows in a box (the "Version" answer, errors).
    std::function<void(const std::string&)> ShowMessage;
    // The file the "Upload" button fetches the current run into.
    std::string UploadFile;
    // Where "Start Quv" reads "stream.quv" (the current folder by default).
    std::string QuvFileFolder = ".";

    // Every activation of the window: caption, simulation box, trigger boxes.
    void Activate();
    void SetSimulation(bool on);
    void ApplyTriggers();
    // The test panel's buttons, by caption ("Status", "Init", "Quv ON", ...).
    void Press(const std::string& caption);
    void ClearFeedback() { Feedback.clear(); }
    // The caption while frames decode: the number of records so far.
    void RefreshCaption();

  private:
    void QuvFileTick();

    frmRUXA& driver_;
    FCNode& node_;
    std::unique_ptr<QTimer> timer1_;
    std::FILE* quvFile_ = nullptr;
    void* fileSpigot_ = nullptr;
};

} // namespace testcontrol
