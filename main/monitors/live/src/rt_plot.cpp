/*
 * Keeps the list of live monitors and drives the window each one draws in. The collection makes
 * the monitors and hands them all one shared environment with the network, host, options dialog
 * and window factory. A monitor has no window until Show makes one; new data, resets and position
 * reads then go through that window, and CloseWindow destroys it. Calls that run over many
 * monitors hold back a single monitor's failure so that the rest are still served.
 */
#include "monitors/live/rt_plot.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include "monitors/live/headless_window.h"
#include "testcontrol/fc_nodes.h"
#include "vbrt/error.h"

namespace monitors {

namespace {

// "Object variable or With block variable not set".
constexpr int32_t kObjectNotSet = 91;

// Twips of a window edge: whole twips, halves to even.
int32_t wholeTwips(double value) {
    double r = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails both comparisons, also raises the
    // overflow.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        vb::raise(vb::errOverflow);
    return int32_t(r);
}

} // namespace

uint32_t LiveMonitorHost::TickCount() {
    using namespace std::chrono;
    // The cut to 32 bits makes the count wrap after about 49.7 days, so elapsed time must be taken
    // as an unsigned difference.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RTPlot::RTPlot(std::shared_ptr<MonitorEnvironment> environment)
    : environment_(std::move(environment)) {
    PlotMode = "None";
    ShowMaxMin = LogScale = TraceVisible = true;
    WidthInSeconds = 30;
    // Zero stands only until the setter is called, which stores at least 1.
    ChansPerTab = 0;
}

RTPlot::~RTPlot() = default;

void RTPlot::setChansPerTab(int16_t value) {
    ChansPerTab = value <= 0 ? int16_t(1) : value;
}

void RTPlot::setTableRows(int16_t value) {
    // Zero or a negative count selects the host's table size at the time of the call.
    TableRows = value <= 0 ? environment_->host().TableRows() : value;
}

void RTPlot::setTableCols(int16_t value) {
    TableCols = value <= 0 ? environment_->host().TableCols() : value;
}

int32_t RTPlot::left() {
    // A visible window may have been moved, so its geometry is read first; a hidden one leaves the
    // last recorded value. The other three getters work the same way.
    RecordPosition();
    return Left;
}

int32_t RTPlot::top() {
    RecordPosition();
    return Top;
}

int32_t RTPlot::width() {
    RecordPosition();
    return Width;
}

int32_t RTPlot::height() {
    RecordPosition();
    return Height;
}

void RTPlot::Show() {
    // Remembered before a window is made: only a window that existed before this call has its
    // displays unloaded and loaded again below.
    const bool loaded = window_ != nullptr;
    if (!window_) {
        window_ = environment_->WindowFactory ? environment_->WindowFactory(*this)
                                              : std::make_unique<HeadlessMonitorWindow>(*this);
        if (!window_)
            vb::raise(kObjectNotSet);
    }
    window_->SetMode(PlotMode);
    if (PlotMode == "TableAll" && environment_->Network) {
        std::vector<std::shared_ptr<testcontrol::FCChan>> ticked;
        for (const auto& chan : environment_->Network->TotalChans->items())
            if (chan->Checked())
                ticked.push_back(chan);
        std::vector<std::shared_ptr<testcontrol::FCChan>> held;
        for (const auto& chan : RTChans->items())
            held.push_back(chan->SourceChan());
        // Compares channel identity and order, so the same channels ticked in another order also
        // rebuild the list.
        if (held != ticked) {
            // A loaded window's displays follow the new list (unless the
            // network streams, when they keep the list they were built for
            // until the stream stops).
            if (loaded && !environment_->Network->Streaming())
                UnloadControls();
            RTChans->Clear();
            for (const auto& chan : ticked)
                RTChans->Add(chan);
            if (loaded)
                LoadControls();
        }
    }
    window_->ShowWindow(Caption);
    // Stored geometry is applied on the first show only, and only with a size other than zero;
    // later shows leave the window where it is.
    if (window_->State() == WindowState::Normal && firstShow_ && Width != 0 && Height != 0)
        window_->SetGeometry({double(Left), double(Top), double(Width), double(Height)});
    window_->BringToFront(0);
    firstShow_ = false;
}

void RTPlot::Hide() {
    try {
        // Must come before hiding, since RecordPosition stores nothing for a window that is not
        // visible.
        RecordPosition();
        if (window_)
            window_->HideWindow();
    } catch (const std::exception&) {
        // Hiding never fails: a monitor without a working window is hidden.
    }
}

bool RTPlot::Visible() {
    try {
        // Unlike IsShown, which lets a window's error through, this answers false.
        return window_ && window_->IsVisible();
    } catch (const std::exception&) {
        return false;
    }
}

void RTPlot::Reset() {
    // The monitor's own channel objects keep the last times drawn (XMax,
    // Quv_XMax): cleared with the live data, the first sample on a new time
    // base does not clear the strip charts a second time.
    for (const auto& chan : RTChans->items())
        chan->ResetLiveData();
    try {
        if (window_)
            window_->Reset();
    } catch (const std::exception&) {
    }
}

void RTPlot::ShowNewData(int16_t nodenum) {
    // A monitor that was never shown raises here; the collection's ShowNewData catches it and
    // reports it to the host.
    if (!window_)
        vb::raise(kObjectNotSet);
    window_->ShowNewData(nodenum);
}

void RTPlot::RecordPosition() {
    if (!IsShown())
        return;
    TwipsRect g = window_->Geometry();
    // All four values are converted before any is stored, so an overflow in one leaves the
    // previous position whole.
    const int32_t top = wholeTwips(g.Top), left = wholeTwips(g.Left), width = wholeTwips(g.Width),
                  height = wholeTwips(g.Height);
    Top = top;
    Left = left;
    Width = width;
    Height = height;
}

bool RTPlot::IsShown() const {
    return window_ && window_->IsVisible();
}

void RTPlot::CloseWindow() {
    if (!window_)
        return;
    // window_ is emptied before Unload, so a call that comes back to this monitor meanwhile finds
    // no window. The local owner destroys the window on return, even if Unload throws.
    std::unique_ptr<MonitorWindowHooks> window = std::move(window_);
    window->Unload();
}

void RTPlot::BringToFront(int32_t position) {
    if (IsShown())
        window_->BringToFront(position);
}

void RTPlot::LoadControls() {
    try {
        if (window_)
            window_->LoadControls();
    } catch (const std::exception&) {
    }
}

void RTPlot::UnloadControls() {
    try {
        if (window_)
            window_->UnloadControls();
    } catch (const std::exception&) {
    }
}

std::string RTPlot::ChannelList() const {
    std::string text;
    // Each name is followed by a space, the last one too: channels A and B give "A B ".
    for (const auto& chan : RTChans->items())
        text += chan->ChanName + " ";
    return text;
}

RTPlot* AsRTPlot(testcontrol::MonitorSettings& monitor) {
    return dynamic_cast<RTPlot*>(&monitor);
}

RTPlotsCollection::RTPlotsCollection() : environment_(std::make_shared<MonitorEnvironment>()) {}

RTPlotsCollection::~RTPlotsCollection() {
    // Windows go with their monitors; a monitor a script still holds keeps
    // its settings but no window.
    for (const auto& plot : plots_.items())
        plot->CloseWindow();
}

void RTPlotsCollection::setNetwork(testcontrol::FCNodesCollection* network) {
    // All monitors share this environment, so the change also reaches those already made. With a
    // null network, Show leaves a TableAll list as it stands.
    environment_->Network = network;
}

void RTPlotsCollection::setHost(LiveMonitorHost* host) {
    environment_->Host = host;
}

void RTPlotsCollection::setOptions(MonitorOptionsHooks* options) {
    environment_->Options = options;
}

void RTPlotsCollection::setWindowFactory(MonitorWindowFactory factory) {
    // Windows already made are kept. An empty factory makes Show fall back to the headless window.
    environment_->WindowFactory = std::move(factory);
}

std::shared_ptr<RTPlot> RTPlotsCollection::AddPlot(const std::string& kind) {
    if (!testcontrol::IsMonitorKind(kind))
        return nullptr;
    auto plot = std::make_shared<RTPlot>(environment_);
    // The key's number comes from a running serial, the caption's from the current count. After
    // three monitors are made and one removed, the next is captioned "Monitor #3" again but gets a
    // new key, so tell monitors apart by key.
    plot->Key = "RTPlot" + std::to_string(++serial_);
    plots_.add(plot, plot->Key);
    plot->PlotMode = kind;
    plot->Caption = "Monitor #" + std::to_string(Count());
    if (kind == "StripChart" || kind == "QuvStripChart")
        plot->setChansPerTab(6);
    else if (kind == "Overlay" || kind == "QuvOverlay")
        plot->setChansPerTab(4);
    else if (kind == "Table" || kind == "TableAll") {
        plot->setChansPerTab(50);
        plot->setTableRows(environment_->host().TableRows());
        plot->setTableCols(environment_->host().TableCols());
    } else
        plot->setChansPerTab(1);
    current_ = plot;
    return plot;
}

std::shared_ptr<RTPlot> RTPlotsCollection::Plot(const vb::Variant& indexKey) const {
    return plots_.at(plots_.positionOf(indexKey));
}

void RTPlotsCollection::RemovePlot(const vb::Variant& indexKey) {
    const std::size_t position = plots_.positionOf(indexKey);
    // This reference keeps the monitor alive after it leaves the list, so its window can still be
    // closed.
    std::shared_ptr<RTPlot> plot = plots_.at(position);
    plots_.remove(position);
    plot->CloseWindow();
}

testcontrol::MonitorSettings* RTPlotsCollection::Add(const std::string& kind) {
    // The caller gets no ownership: rely on the pointer only while the monitor stays in the
    // collection. An unknown kind gives null.
    return AddPlot(kind).get();
}

testcontrol::MonitorSettings& RTPlotsCollection::Item(int32_t index) {
    return *Plot(vb::Variant(index));
}

void RTPlotsCollection::Clear() {
    // Runs from the last to the first so that the remaining indexes stay valid. Going upwards
    // through three monitors, index 3 would be asked for when only one is left.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(i);
}

void RTPlotsCollection::ResetAll() {
    for (const auto& plot : plots_.items())
        plot->Reset();
}

void RTPlotsCollection::Move(int32_t index, int32_t direction) {
    const int32_t count = Count(), target = index + direction;
    // Only a step of one place within the list is carried out. Of three monitors, Move(3, -1)
    // swaps the last two, while Move(3, 1) has target 4 and does nothing.
    if (count < 2 || (direction != -1 && direction != 1) || index < 1 || index > count ||
        target < 1 || target > count)
        return;
    // Keys go with their monitors: a window closed by the program still finds
    // its monitor by key.
    plots_.swap(std::size_t(index), std::size_t(target));
}

void RTPlotsCollection::UnloadControls(testcontrol::MonitorSettings& monitor) {
    // A monitor of another class gives a null plot and is passed over.
    if (RTPlot* plot = AsRTPlot(monitor))
        plot->UnloadControls();
}

void RTPlotsCollection::LoadControls(testcontrol::MonitorSettings& monitor) {
    if (RTPlot* plot = AsRTPlot(monitor))
        plot->LoadControls();
}

bool RTPlotsCollection::OptionsVisible() {
    return environment_->Options && environment_->Options->OptionsVisible();
}

void RTPlotsCollection::ShowOptions(testcontrol::MonitorSettings& monitor, bool table,
                                    const std::string& caption) {
    RTPlot* plot = AsRTPlot(monitor);
    if (environment_->Options && plot)
        environment_->Options->ShowOptions(*plot, table, caption);
}

void RTPlotsCollection::HideOptions() {
    if (environment_->Options)
        environment_->Options->HideOptions();
}

void RTPlotsCollection::ShowMonitor(int32_t index) {
    Plot(vb::Variant(index))->Show();
}

void RTPlotsCollection::HideMonitor(int32_t index) {
    Plot(vb::Variant(index))->Hide();
}

bool RTPlotsCollection::MonitorVisible(int32_t index) {
    return Plot(vb::Variant(index))->Visible();
}

void RTPlotsCollection::BringMonitorToFront(int32_t index) {
    Plot(vb::Variant(index))->BringToFront(0);
}

void RTPlotsCollection::ShowNewData(int32_t index, int16_t nodeIndex) {
    // Declared outside the try so that the handlers can name the monitor; if the lookup itself
    // failed, the caption reported is empty.
    std::shared_ptr<RTPlot> plot;
    try {
        plot = Plot(vb::Variant(index));
        plot->ShowNewData(nodeIndex);
    } catch (const std::exception& e) {
        // One failing monitor (a channel gone, a display that refuses a
        // value) must not stop the panel's fan-out to the others.
        environment_->host().MonitorFailed(plot ? plot->Caption : std::string(), e.what());
    } catch (...) {
        environment_->host().MonitorFailed(plot ? plot->Caption : std::string(), "unknown error");
    }
}

void RTPlotsCollection::RecordPositions() {
    for (const auto& plot : plots_.items()) {
        // The try sits inside the loop so that one window's error does not keep the later monitors
        // from being recorded.
        try {
            plot->RecordPosition();
        } catch (const std::exception&) {
            // A window whose geometry cannot be read keeps the stored one.
        }
    }
}

} // namespace monitors
