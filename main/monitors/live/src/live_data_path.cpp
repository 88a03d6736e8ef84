#include "monitors/live/live_data_path.h"

#include <algorithm>
#include <cmath>

#include "monitors/live/rt_plot.h"
#include "testcontrol/fc_nodes.h"
#include "vbrt/number_format.h"

namespace monitors {

namespace {

// Ends a batch however the appends in it end: a display that failed must
// not stay in a batch that never repaints.
class Batch {
  public:
    Batch(LiveDisplaySink& sink, PlotId plot, bool on) : sink_(sink), plot_(plot), on_(on) {
        if (on_)
            sink_.BeginBatch(plot_);
    }
    ~Batch() {
        if (!on_)
            return;
        try {
            sink_.EndBatch(plot_);
        } catch (...) {
            // Already failing: the first failure is the one reported.
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    LiveDisplaySink& sink_;
    PlotId plot_;
    bool on_;
};

} // namespace

bool IsQuvKind(const std::string& kind) {
    return kind == "QuvStripChart" || kind == "QuvOverlay" || kind == "QuvXYPlot" ||
           kind == "QuvFFT";
}

int16_t StreamModeOf(const std::string& kind) {
    return IsQuvKind(kind) ? 1 : 0;
}

MonitorLayout LayoutOf(RTPlot& owner) {
    MonitorLayout layout;
    layout.Mode = owner.PlotMode;
    layout.Channels = owner.RTChans->items();
    layout.ChansPerTab = std::max<int32_t>(1, owner.ChansPerTab);
    layout.CellsPerTab = std::max<int32_t>(1, int32_t(owner.TableRows) * owner.TableCols);
    return layout;
}

int32_t SetUpChansPerTab(testcontrol::MonitorSettings& monitor, const std::string& kind) {
    const bool grouped = kind == "StripChart" || kind == "QuvStripChart" || kind == "Overlay" ||
                         kind == "QuvOverlay" || kind == "QuvFFT";
    const int32_t n = monitor.RTChans->Count();
    if (grouped && n >= 1 && n < monitor.ChansPerTab)
        monitor.ChansPerTab = int16_t(n);
    return std::max<int32_t>(monitor.ChansPerTab, 1);
}

struct LiveDataPath::PassState {
    int32_t n = 0;
    int16_t tabState = 0;
    bool maxMin = false;
};

LiveDataPath::LiveDataPath(RTPlot& owner, LiveDisplaySink& sink)
    : owner_(owner), sink_(sink), layout_(LayoutOf(owner)) {
    NewBuffers();
    ClearScanPositions();
}

void LiveDataPath::SetLayout(MonitorLayout layout) {
    // Other channels: their scan positions start again at their newest
    // samples.
    if (layout.Channels != layout_.Channels) {
        primed_ = false;
        drawnUpTo_.clear();
    }
    layout_ = std::move(layout);
    lastCount_.resize(layout_.Channels.size(), 0);
    if (layout_.Mode == "QuvFFT")
        for (std::size_t i = 0; i < layout_.Channels.size(); ++i)
            SetSpectrumBlockSize(int32_t(i + 1),
                                 int32_t(std::nearbyint(layout_.Channels[i]->SampleRate / 2)));
}

void LiveDataPath::NewBuffers() {
    ringBuffers_ = std::make_shared<RTRingBufferCollection>();
    fftBuffers_ = std::make_shared<RTFFTCollection>();
    for (std::size_t c = 0; c < spectrumSizes_.size(); ++c)
        if (spectrumSizes_[c] > 0) {
            int32_t size = spectrumSizes_[c];
            fftBuffers_->UpdateSize(size, int32_t(c));
        }
    primed_ = false;
}

void LiveDataPath::ClearScanPositions() {
    firstQuvBlock_ = true;
    lastCount_.assign(layout_.Channels.size(), 0);
    drawnUpTo_.assign(layout_.Channels.size(), 0);
}

void LiveDataPath::SetSpectrumBlockSize(int32_t channel, int32_t size) {
    if (channel < 0 || channel >= RTFFTCollection::kBuffers)
        return;
    fftBuffers_->UpdateSize(size, channel);
    if (spectrumSizes_.size() <= std::size_t(channel))
        spectrumSizes_.resize(std::size_t(channel) + 1, 0);
    spectrumSizes_[std::size_t(channel)] = size;
}

void LiveDataPath::ShowNewData(int16_t /*nodenum*/, bool visible) {
    testcontrol::FCNodesCollection* net = owner_.Environment().Network;
    const int16_t chanIndex = net ? net->CurrentChanIndex : 0;
    // Quv blocks name their channel; the real-time stream's notifications
    // name none.
    if (IsQuvKind(layout_.Mode) ? chanIndex == 0 : chanIndex > 0)
        return;
    fullRefresh_ = false;
    const uint32_t now = owner_.Environment().host().TickCount();
    if (uint32_t(now - lastFullRefresh_) > 500) {
        fullRefresh_ = true;
        lastFullRefresh_ = now;
    }
    DrawNewData(visible);
}

int32_t LiveDataPath::quvChannel() const {
    testcontrol::FCNodesCollection* net = owner_.Environment().Network;
    if (!net)
        return 0;
    const std::string name =
        net->Item(net->CurrentNodeIndex)->RTChans()->Item(net->CurrentChanIndex)->ChanName;
    int32_t found = 0;
    for (std::size_t i = 0; i < layout_.Channels.size(); ++i)
        if (layout_.Channels[i]->ChanName == name)
            found = int32_t(i + 1);
    return found;
}

void LiveDataPath::DrawNewData(bool visible) {
    if (!visible) {
        primed_ = false;
        return;
    }
    const int32_t n = int32_t(layout_.Channels.size());
    if (n == 0)
        return;
    if (IsQuvKind(layout_.Mode)) {
        // The Quv kinds draw the block of one channel and keep no scan
        // positions.
        if (int32_t c = quvChannel())
            drawQuv(c);
        return;
    }
    if (lastCount_.size() != std::size_t(n)) {
        lastCount_.assign(std::size_t(n), 0);
        primed_ = false;
    }
    newCount_.resize(std::size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = layout_.Channels[std::size_t(i)]->CurrentCount(0);
        newCount_[std::size_t(i)] = count;
        // Unprimed, or the channel's live data were reset since: from its
        // newest sample on.
        if (!primed_ || count < lastCount_[std::size_t(i)])
            lastCount_[std::size_t(i)] = count - 1;
    }
    primed_ = true;
    PassState pass;
    pass.n = n;
    drawStream(pass);
    lastCount_ = newCount_;
}

void LiveDataPath::drawStream(PassState& pass) {
    const std::string& mode = layout_.Mode;
    if (mode == "StripChart" || mode == "Overlay") {
        pass.maxMin = owner_.ShowMaxMin && owner_.Environment().host().MaxMinStream();
        drawStripOrOverlay(pass, mode == "StripChart");
    } else if (mode == "XYPlot")
        drawXY(pass);
    else if (mode == "AngularGauge" || mode == "Annunciator" || mode == "Table" ||
             mode == "TableAll")
        drawNewest(pass);
}

namespace {

// The first sample a pass reads of a channel: after the last one drawn, but
// never one whose row a newer sample has overwritten, and never index 0.
int32_t firstToRead(int32_t last, int32_t newest, int32_t bufSize) {
    return std::max({last + 1, newest - bufSize + 1, int32_t(1)});
}

} // namespace

void LiveDataPath::drawStripOrOverlay(PassState& pass, bool strip) {
    const int32_t perTab = layout_.ChansPerTab;
    for (int32_t i = 1; i <= pass.n; ++i) {
        testcontrol::FCChan& ch = *layout_.Channels[std::size_t(i - 1)];
        const PlotId plot =
            strip ? PlotId{LivePlot::Strip, i} : PlotId{LivePlot::Overlay, (i - 1) / perTab + 1};
        const int32_t trace = strip ? 0 : (i - 1) % perTab;
        const int32_t newest = newCount_[std::size_t(i - 1)];
        if (drawnUpTo_.size() < std::size_t(pass.n))
            drawnUpTo_.resize(std::size_t(pass.n), 0);
        int32_t& drawnUpTo = drawnUpTo_[std::size_t(i - 1)];
        bool drawn = false;
        int16_t state = 0;
        {
            Batch batch(sink_, plot, strip);
            const int32_t first = firstToRead(lastCount_[std::size_t(i - 1)], newest, ch.BufSize());
            // Samples after the last one drawn that are read no more (the
            // program was held up longer than the buffer lasts, or the
            // monitor did not show) are a gap: a point without a value, not
            // a line across them.
            bool gap = drawnUpTo > 0 && first > drawnUpTo + 1;
            for (std::span<const testcontrol::LiveSample> run : ch.LiveRuns(0, first, newest))
                for (const testcontrol::LiveSample& sample : run) {
                    const double x = sample.x, y = sample.y;
                    state = sample.state == 3 ? int16_t(0) : sample.state;
                    if (strip) {
                        // Time ran back by more than a second: a new time base.
                        if (x + 1.0 < ch.XMax) {
                            sink_.ClearPlot(plot);
                            gap = false;
                        }
                        ch.XMax = x;
                    }
                    if (gap)
                        sink_.AppendPoint(plot, trace, x, std::nan(""));
                    gap = false;
                    sink_.AppendPoint(plot, trace, x, y);
                    if (pass.maxMin) {
                        sink_.AppendPoint(plot, trace, x, sample.ymin);
                        sink_.AppendPoint(plot, trace, x, sample.ymax);
                        sink_.AppendPoint(plot, trace, x, y);
                    }
                    drawn = true;
                }
        }
        if (drawn) {
            drawnUpTo = newest;
            tabAlarm(pass, i, perTab, state);
        }
    }
}

namespace {

// The X channel's sample of the instant of a Y sample (number k, time t),
// among the samples 1..newest of the X channel that its buffer still holds:
// sample k itself where it has that time (the channels of one unit share
// their sample numbers, and a unit may give two samples one time), else the
// sample nearest in time (a channel of another unit). 0 when the X channel
// holds that instant no more, -1 while the instant is still to come.
int32_t xSampleOfInstant(const testcontrol::FCChan& xChan, int32_t newest, int32_t k, double t) {
    if (newest < 1)
        return -1;
    const int32_t oldest = std::max(1, newest - xChan.BufSize() + 1);
    testcontrol::LiveSample s;
    const auto timeOf = [&](int32_t index) {
        xChan.ReadLive(0, index, s);
        return s.x;
    };
    if (t > timeOf(newest))
        return -1;
    if (k >= oldest && k <= newest && timeOf(k) == t)
        return k;
    // Times do not fall within a live buffer (a new time base restarts the
    // counts), so they can be searched.
    const auto search = [&](auto before) {
        int32_t lo = oldest, hi = newest + 1;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (before(timeOf(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const int32_t at = search([t](double v) { return v < t; });
    const int32_t after = search([t](double v) { return v <= t; });
    if (at < after)
        return std::clamp(k, at, after - 1);
    if (at == oldest)
        return 0;
    return t - timeOf(at - 1) <= timeOf(at) - t ? at - 1 : at;
}

} // namespace

void LiveDataPath::drawXY(PassState& pass) {
    // A point is the X and Y samples of one instant: after a pass that met
    // many samples (the program was held up) each Y sample still meets its
    // own X, not the newest one.
    const PlotId plot{LivePlot::XY, 1};
    const testcontrol::FCChan& xChan = *layout_.Channels[0];
    const int32_t xNewest = newCount_[0];
    testcontrol::LiveSample x;
    for (int32_t i = 2; i <= pass.n; ++i) {
        const std::size_t at = std::size_t(i - 1);
        testcontrol::FCChan& ch = *layout_.Channels[at];
        int32_t k = firstToRead(lastCount_[at], newCount_[at], ch.BufSize());
        bool waiting = false;
        for (auto run : ch.LiveRuns(0, k, newCount_[at])) {
            for (const testcontrol::LiveSample& sample : run) {
                const int32_t j = xSampleOfInstant(xChan, xNewest, k, sample.x);
                // Its X sample is still to come: this sample and those after
                // it wait for the next pass.
                if (j < 0) {
                    waiting = true;
                    break;
                }
                if (j > 0) {
                    xChan.ReadLive(0, j, x);
                    sink_.AppendPoint(plot, i - 2, x.y, sample.y);
                }
                ++k;
            }
            if (waiting) {
                newCount_[at] = k - 1;
                break;
            }
        }
    }
}

void LiveDataPath::drawNewest(PassState& pass) {
    const std::string& mode = layout_.Mode;
    const bool gauge = mode == "AngularGauge";
    // Text displays are rewritten at most once per full refresh.
    if (!gauge && !fullRefresh_)
        return;
    const bool table = mode == "Table" || mode == "TableAll";
    LiveMonitorHost& host = owner_.Environment().host();
    double x, y, ymin, ymax;
    for (int32_t i = 1; i <= pass.n; ++i) {
        testcontrol::FCChan& ch = *layout_.Channels[std::size_t(i - 1)];
        const int32_t newest = newCount_[std::size_t(i - 1)];
        // A channel without a sample yet (index 0) gives nothing of its own:
        // no gauge value, a cell of "---- " in the colour of no alarm.
        if (gauge) {
            testcontrol::LiveSample sample;
            if (ch.ReadLive(0, newest, sample)) {
                sink_.SetGaugeValue(i, sample.y);
                host.DebugStatus("Angular=" + vb::formatGeneral(sample.y));
            }
            continue;
        }
        int16_t a = 0;
        const bool found = ch.GetXYPair(0, newest, x, y, ymin, ymax, a);
        const int16_t state = found && a != 3 ? a : int16_t(0);
        sink_.SetCell(i, ch.FormattedY(), AlarmColour(state));
        if (table)
            tabAlarm(pass, i, layout_.CellsPerTab, state);
    }
}

void LiveDataPath::drawQuv(int32_t c) {
    testcontrol::FCChan& ch = *layout_.Channels[std::size_t(c - 1)];
    const std::string& mode = layout_.Mode;
    const int32_t perTab = layout_.ChansPerTab;
    ch.PopQuvBuffer(quvX_, quvY_);
    const int32_t rows = std::min({ch.QuvNumScans(), int32_t(quvX_.size()), int32_t(quvY_.size())});
    if (mode == "QuvStripChart") {
        const PlotId plot{LivePlot::Strip, c};
        {
            Batch batch(sink_, plot, true);
            for (int32_t row = 0; row < rows; ++row) {
                const double x = quvX_[std::size_t(row)];
                if (x + 1.0 < ch.Quv_XMax)
                    sink_.ClearPlot(plot);
                ch.Quv_XMax = x;
                sink_.AppendPoint(plot, 0, x, quvY_[std::size_t(row)]);
            }
        }
        if (firstQuvBlock_)
            owner_.Environment().host().ShowTestStatus(ch.ChanName);
        firstQuvBlock_ = false;
        return;
    }
    const PlotId tabPlot{LivePlot::Overlay, (c - 1) / perTab + 1};
    const int32_t trace = (c - 1) % perTab;
    if (mode == "QuvOverlay") {
        Batch batch(sink_, tabPlot, true);
        for (int32_t row = 0; row < rows; ++row)
            sink_.AppendPoint(tabPlot, trace, quvX_[std::size_t(row)], quvY_[std::size_t(row)]);
    } else if (mode == "QuvFFT") {
        fftBuffers_->AddData(quvY_.data(), c, rows);
        const double fs = ch.SampleRate;
        if (!fftBuffers_->GetData(valueBuffer_.data(), c))
            return;
        Batch batch(sink_, tabPlot, true);
        sink_.ClearTrace(tabPlot, trace);
        for (int32_t b = 1; b <= kSpectrumPoints / 2; ++b)
            sink_.AppendPoint(tabPlot, trace, double(b - 1) / kSpectrumPoints * fs,
                              valueBuffer_[std::size_t(b - 1)]);
    } else if (mode == "QuvXYPlot") {
        const int32_t n = int32_t(layout_.Channels.size());
        ringBuffers_->AddData(quvX_.data(), quvY_.data(), c - 1, rows);
        Batch batch(sink_, PlotId{LivePlot::XY, 1}, true);
        double searchTime = 0;
        while (ringBuffers_->GetData(searchTime, valueBuffer_.data(), n))
            for (int32_t j = 1; j <= n - 1; ++j)
                sink_.AppendPoint(PlotId{LivePlot::XY, 1}, j - 1, valueBuffer_[0],
                                  valueBuffer_[std::size_t(j)]);
    }
}

void LiveDataPath::tabAlarm(PassState& pass, int32_t i, int32_t perTab, int16_t state) {
    const int32_t q = (i - 1) % perTab, tab = (i - 1) / perTab + 1;
    if (q == 0)
        pass.tabState = 0;
    if (state == 1 && pass.tabState != 2)
        pass.tabState = 1;
    if (state == 2)
        pass.tabState = 2;
    if (q == perTab - 1 || i == pass.n)
        sink_.SetTabAlarmImage(pass.tabState, int16_t(tab));
}

} // namespace monitors
