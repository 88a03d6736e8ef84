/*
 * Connects the buttons, trigger boxes and chart of one unit's panel to its driver. Press maps a
 * button caption to a driver call, and the driver sends chart points back through two callbacks
 * that the constructor installs and the destructor removes, so the driver must outlive the panel.
 * Activate sets up the trigger boxes from the computed channels and the unit's bits, and
 * ApplyTriggers packs them into bits again. A Quv file can also be replayed: a timer feeds it
 * piece by piece into the driver's own Quv stream, and the panel reads the result through its own
 * spigot.
 */
#include "testcontrol/ruxa_panel.h"

#include <QTimer>
#include <filesystem>

#include "quv/quv.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"

namespace testcontrol {

namespace {
// Not owned here: it is null until set, and whoever sets it must reset it before the object goes
// away.
RuxaDriverWindows* gWindows = nullptr;
} // namespace

void setRuxaDriverWindows(RuxaDriverWindows* windows) {
    gWindows = windows;
}

RuxaDriverWindows* ruxaDriverWindows() {
    return gWindows;
}

RuxaPanel::RuxaPanel(frmRUXA& driver, FCNode& node) : driver_(driver), node_(node) {
    Caption = "Ruxa : IP=" + node_.IP;
    // The program's data folder stands in for the root of drive C.
    std::string dir = node_.Owner && node_.Owner->Host ? node_.Owner->Host->AppDataDir() : "";
    UploadFile = (std::filesystem::path(dir.empty() ? "." : dir) / "test.quf").string();
    driver_.ChartClear = [this] { Chart.clear(); };
    driver_.ChartPoints = [this](const double* x, const double* y, uint32_t rows) {
        for (uint32_t r = 0; r < rows; ++r)
            Chart.emplace_back(x[r], y[r]);
    };
}

RuxaPanel::~RuxaPanel() {
    // Both callbacks hold a pointer to this panel, so they are removed before it is gone.
    driver_.ChartClear = nullptr;
    driver_.ChartPoints = nullptr;
    if (quvFile_)
        std::fclose(quvFile_);
    quv_release(static_cast<quv_handle>(fileSpigot_));
}

void RuxaPanel::Activate() {
    Caption = "Ruxa:" + node_.IP;
    Simulation = node_.Simulation;
    // All boxes are reset first, so a trigger whose channel has been removed does not stay
    // enabled.
    for (TriggerBox& b : Triggers)
        b = {};
    if (node_.Owner && node_.Owner->TotalComputedChans)
        for (const auto& c : node_.Owner->TotalComputedChans->items())
            if (c->NodeName == node_.IP && c->HdwType == "TRIG_INT" && c->TrigIndex >= 1 &&
                c->TrigIndex <= 8)
                Triggers[std::size_t(c->TrigIndex - 1)].enabled = true;
    // Trigger numbers start at 1, boxes and bits at 0. Bits of 5 (binary 101) check the first and
    // third box, if these are enabled.
    const int16_t bits = driver_.GetTriggers();
    for (std::size_t i = 0; i < Triggers.size(); ++i)
        if (Triggers[i].enabled)
            Triggers[i].checked = (bits >> i) & 1;
}

void RuxaPanel::SetSimulation(bool on) {
    Simulation = on;
    node_.Simulation = on;
}

void RuxaPanel::ApplyTriggers() {
    int16_t mask = 0, value = 0;
    // Going from the last box down while shifting left puts box i at bit i. With the first and
    // third box enabled and only the third checked, mask becomes 5 and value 4.
    for (std::size_t i = Triggers.size(); i-- > 0;) {
        mask = int16_t(mask << 1);
        value = int16_t(value << 1);
        if (Triggers[i].enabled) {
            mask = int16_t(mask | 1);
            value = int16_t(value | (Triggers[i].checked ? 1 : 0));
        }
    }
    driver_.SetTriggers(mask, value);
}

void RuxaPanel::RefreshCaption() {
    if (driver_.RecordsDecoded() > 0)
        Caption = std::to_string(driver_.RecordsDecoded());
}

// The caption is compared exactly, including the leading space of " Quv OFF". An unknown caption
// calls nothing and only refreshes Feedback.
void RuxaPanel::Press(const std::string& caption) {
    int16_t run = 0;
    if (caption == "Status") {
        driver_.TestStatus(vb::Variant::missing());
    } else if (caption == "Init") {
        driver_.TestInit();
    } else if (caption == "Preview") {
        driver_.TestPreview();
    } else if (caption == "Stop") {
        driver_.TestStop();
    } else if (caption == "Start") {
        driver_.TestStart("", run);
    } else if (caption == "Scan") {
        ScanEnabled = false;
        driver_.StartRealtimeStream();
    } else if (caption == "Stop Scan") {
        driver_.StopStream();
        ScanEnabled = true;
    } else if (caption == "Start Clock") {
        driver_.StartClock();
    } else if (caption == "Stop Clock") {
        driver_.StopClock();
    } else if (caption == "Version") {
        if (ShowMessage)
            ShowMessage(driver_.Version());
    } else if (caption == "Get YOL") {
        Feedback = driver_.GetYOLFileString();
        // Returning here keeps the file text in Feedback, which the last line of the method would
        // replace with the driver's last reply.
        return;
    } else if (caption == "Upload") {
        // The same connection serves every transfer from the unit.
        node_.UnderBusyMark([this] { return driver_.GetDataFile(UploadFile, 0, false); });
    } else if (caption == "Quv ON") {
        // The selection must be complete before StartQuvStream, which builds its request from it.
        // Only the first channel is left selected.
        auto chans = node_.RTChans()->items();
        for (const auto& c : chans) {
            c->setStreamSelected(0, false);
            c->setStreamSelected(1, false);
        }
        if (!chans.empty())
            chans.front()->setStreamSelected(1, true);
        QuvOnEnabled = false;
        QuvOffEnabled = true;
        // Set before the stream starts, so its points go to the chart and not into the channels'
        // buffers.
        driver_.LiveView = true;
        driver_.StartQuvStream();
    } else if (caption == " Quv OFF") {
        QuvOnEnabled = true;
        QuvOffEnabled = false;
        driver_.StopQuvStream();
        driver_.LiveView = false;
    } else if (caption == "Start Quv") {
        std::string file = (std::filesystem::path(QuvFileFolder) / "stream.quv").string();
        quvFile_ = std::fopen(file.c_str(), "rb");
        if (!quvFile_) {
            if (ShowMessage)
                ShowMessage("Cannot open " + file + ".");
            return;
        }
        if (!timer1_) {
            timer1_ = std::make_unique<QTimer>();
            QObject::connect(timer1_.get(), &QTimer::timeout, [this] { QuvFileTick(); });
        }
        // At one tick per millisecond and 256 bytes per tick, the file is fed at no more than
        // about 256 kB a second.
        timer1_->start(1);
        StartQuvEnabled = false;
        StopQuvEnabled = true;
        driver_.StartQuvStream();
    } else if (caption == "Stop Quv") {
        // The timer stops first, because StopQuvStream waits with events and a tick in that time
        // would go on reading the file.
        if (timer1_)
            timer1_->stop();
        StartQuvEnabled = true;
        StopQuvEnabled = false;
        driver_.StopQuvStream();
        if (quvFile_)
            std::fclose(quvFile_);
        quvFile_ = nullptr;
        quv_release(static_cast<quv_handle>(fileSpigot_));
        fileSpigot_ = nullptr;
    }
    Feedback = driver_.LastReply();
}

void RuxaPanel::QuvFileTick() {
    // The handle is fetched again at each tick, because the driver frees and renews its stream.
    // While there is none, nothing is read and the file keeps its position.
    quv_handle stream = static_cast<quv_handle>(driver_.QuvStreamHandle());
    if (!quvFile_ || !stream)
        return;
    uint8_t bytes[256];
    std::size_t n = std::fread(bytes, 1, sizeof bytes, quvFile_);
    if (n > 0 && !quv_add_stream_data(stream, bytes, int32_t(n)))
        return;
    // The spigot can be attached only once the stream has delivered channel 0, so the first ticks
    // may just feed bytes. At the end of the file n is 0, and ticks go on only to empty the
    // spigot.
    if (!fileSpigot_) {
        quv_handle channel = quv_get_channel(stream, 0);
        if (!channel)
            return;
        fileSpigot_ = quv_attach_spigot(channel);
        quv_release(channel); // the spigot keeps it
        if (!fileSpigot_)
            return;
    }
    while (quv_handle out = quv_spigot_get(static_cast<quv_handle>(fileSpigot_))) {
        uint32_t rows = quv_output_get_num_rows(out);
        const double* x = quv_output_get_float64(out, 0);
        const double* y = quv_output_get_float64(out, 1);
        for (uint32_t r = 0; x && y && r < rows; ++r)
            Chart.emplace_back(x[r], y[r]);
    }
}

} // namespace testcontrol
