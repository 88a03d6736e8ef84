// The data path of one monitor window: which notifications concern the
// monitor's kind, the 500 ms pacing of its text displays on the tick count,
// and one drawing pass that takes the samples since the previous pass (or
// the Quv block just decoded) from the monitor's channels and writes them to
// the window's displays through LiveDisplaySink.
//
// The window owns one LiveDataPath. It gives it the layout its displays were
// built for (SetLayout, at every set-up), and a pass draws that layout: a
// channel list or tab size changed while the displays could not be rebuilt
// (the network streams) reaches the pass only with the next set-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monitors/live/monitor_window.h"
#include "monitors/live/rt_fft.h"
#include "monitors/live/rt_ring_buffer.h"
#include "testcontrol/fc_chan.h"
#include "testcontrol/neighbours.h"

namespace monitors {

// 1 (the Quv data stream) for the four Quv kinds, else 0.
int16_t StreamModeOf(const std::string& kind);
bool IsQuvKind(const std::string& kind);

// What a pass draws: the displays' kind, channels and tab sizes.
struct MonitorLayout {
    std::string Mode;
    std::vector<std::shared_ptr<testcontrol::FCChan>> Channels;
    int32_t ChansPerTab = 1; // strip-chart, overlay and spectrum kinds
    int32_t CellsPerTab = 1; // table kinds: TableRows x TableCols
};

// The monitor's current kind, channels, ChansPerTab and table size.
MonitorLayout LayoutOf(RTPlot& owner);

// The channels a tab holds when the displays of `kind` are set up. The
// strip-chart, overlay and spectrum kinds lower the monitor's ChansPerTab to
// its channel count for good when it has fewer channels (and at least one),
// whether the displays are drawn or not.
int32_t SetUpChansPerTab(testcontrol::MonitorSettings& monitor, const std::string& kind);

class LiveDataPath {
  public:
    static constexpr int32_t kSpectrumPoints = 512;

    LiveDataPath(RTPlot& owner, LiveDisplaySink& sink);

    void SetLayout(MonitorLayout layout);
    const MonitorLayout& Layout() const { return layout_; }

    // Reset: new ring and spectrum buffers, scan positions invalid. Block
    // sizes given through SetSpectrumBlockSize carry over to the new ones.
    void NewBuffers();
    // The clear of the displays: scan positions sized to the layout and
    // zeroed, the next QuvStripChart block announced.
    void ClearScanPositions();
    // A spectrum's block size (the set-up gives half the sample rate).
    void SetSpectrumBlockSize(int32_t channel, int32_t size);

    // A node's notification: the kind filter, the full-refresh pacing and,
    // for a window that is visible, one pass (a hidden one only unprimes).
    void ShowNewData(int16_t nodenum, bool visible);
    void DrawNewData(bool visible);

    bool Primed() const { return primed_; }
    bool FullRefresh() const { return fullRefresh_; }
    uint32_t LastFullRefresh() const { return lastFullRefresh_; }
    bool FirstQuvBlock() const { return firstQuvBlock_; }
    const std::vector<int32_t>& LastCount() const { return lastCount_; }
    RTRingBufferCollection& RingBuffers() { return *ringBuffers_; }
    RTFFTCollection& FFTBuffers() { return *fftBuffers_; }

  private:
    struct PassState;
    void drawStream(PassState& pass);
    void drawQuv(int32_t c);
    void drawStripOrOverlay(PassState& pass, bool strip);
    void drawXY(PassState& pass);
    void drawNewest(PassState& pass);
    void tabAlarm(PassState& pass, int32_t i, int32_t perTab, int16_t state);
    int32_t quvChannel() const;

    RTPlot& owner_;
    LiveDisplaySink& sink_;
    MonitorLayout layout_;
    std::vector<int32_t> lastCount_, newCount_;
    // Per channel, the index of the last sample a strip chart or overlay
    // drew (0: none yet), so that samples never drawn show as a gap.
    std::vector<int32_t> drawnUpTo_;
    bool primed_ = false, fullRefresh_ = false, firstQuvBlock_ = true;
    uint32_t lastFullRefresh_ = 0;
    std::shared_ptr<RTRingBufferCollection> ringBuffers_;
    std::shared_ptr<RTFFTCollection> fftBuffers_;
    std::vector<int32_t> spectrumSizes_;
    std::array<double, kSpectrumPoints + 1> valueBuffer_{};
    std::vector<double> quvX_, quvY_;
};

} // namespace monitors
