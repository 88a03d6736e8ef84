/*
 * Turns channels, often the current selection, into plots and tables. The general course is to
 * check the kinds of the channels, add an empty plot or table to the service collections, fill it,
 * set its limits and show it; a histogram or table with nothing to show is taken out again.
 * CheckChannelSelection tells the user about a refusal itself, so its callers need only stop. A
 * channel can also carry a command text in its keywords, which PreferredPlot parses and carries
 * out with the same helpers.
 */
#include "plots/plot_commands.h"

#include "objects/channel.h"
#include "plots/plot.h"
#include "plots/plot_services.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "vbrt/conversions.h"

namespace plots {

namespace {

std::string kindOf(objects::Channel& c) {
    return vb::CStr(c.property("ChanType"));
}

// NumDims counts one more than the data columns, so 2 means a single column.
int32_t columnsOf(objects::Channel& c) {
    return vb::CLng(c.property("NumDims")) - 1;
}

vb::Variant ref(const std::shared_ptr<objects::Channel>& c) {
    return vb::Variant(vb::ObjectRef(c));
}

// Clears SelectionLocked on every path out.
struct SelectionLock {
    // Held by reference, so the collection has to outlive the lock.
    objects::ChannelsCollection& c;
    explicit SelectionLock(objects::ChannelsCollection& channels) : c(channels) {
        c.SelectionLocked = true;
    }
    ~SelectionLock() { c.SelectionLocked = false; }
};

// The result is false each time, so a check can show its reason and leave in one statement.
bool refuse(const std::string& text) {
    requireServices().messageBox(text);
    return false;
}

void addColumns(Plot& plot, const std::shared_ptr<objects::Channel>& c) {
    // One trace for each column: a channel with NumDims 4 adds three.
    for (int32_t col = 1; col <= columnsOf(*c); ++col)
        plot.Channels()->Add(ref(c), vb::Variant(col));
}

} // namespace

bool CheckChannelSelection(objects::ChannelsCollection& channels, ChannelSelectionInfo& info) {
    // Cleared first, so flags of an earlier check do not linger. After a refusal info holds only
    // what was seen before the refused channel.
    info = {};
    if (channels.Count() == 0)
        return refuse("No channels selected!");
    for (const auto& c : channels.members()) {
        // HISTANDSEQ counts as a histogram alone and does not set HasSequential.
        const std::string kind = kindOf(*c);
        if (kind == "SEQUENTIAL")
            info.HasSequential = true;
        else if (kind == "HISTOGRAM" || kind == "HISTANDSEQ")
            info.HasHistogram = true;
        else if (kind == "MESSAGE")
            info.HasMessage = true;
        else
            return refuse(kind + " channels not supported.");
    }
    return true;
}

// Call this after the target has its channels: the limits are also written to each member, and
// ZoomReset follows once both are in place.
void CopyXLimits(objects::ChannelsCollection& target, objects::ChannelsCollection& source) {
    const double lower = source.XLower(), upper = source.XUpper();
    target.setXLower(lower);
    target.setXUpper(upper);
    for (const auto& c : target.members()) {
        c->setProperty("XLower", lower);
        c->setProperty("XUpper", upper);
        c->CallSub("ZoomReset");
    }
}

void SinglePlotSelected() {
    if (auto selected = requireServices().selectedChannels())
        SinglePlots(*selected);
}

void SinglePlots(objects::ChannelsCollection& channels) {
    ChannelSelectionInfo info;
    if (!CheckChannelSelection(channels, info))
        return;
    // Set only after the check has passed, and held until the last channel is plotted or an error
    // leaves the loop.
    SelectionLock lock(channels);
    for (const auto& c : channels.members())
        SinglePlot(c);
}

void SinglePlot(const std::shared_ptr<objects::Channel>& channel) {
    const std::string kind = kindOf(*channel);
    auto& services = requireServices();
    if (kind == "MESSAGE") {
        // Shown as a table. The table holds copies of the channel, so the
        // scratch list that carries it there is freed after.
        auto single = std::make_shared<objects::ChannelsCollection>();
        single->Init();
        struct Free {
            objects::ChannelsCollection& c;
            ~Free() { c.Delete(); }
        } freeList{*single};
        single->Add(ref(channel));
        TableChannels(*single);
        return;
    }
    if (kind == "SEQUENTIAL") {
        // Each column gets a plot of its own; when one cannot be added, those already shown stay.
        for (int32_t col = 1; col <= columnsOf(*channel); ++col) {
            auto plot = services.plots().Add(plotOverPlot);
            if (!plot)
                return;
            plot->Channels()->Add(ref(channel), vb::Variant(col));
            // The limits come from the current selection, even when this channel is not part of
            // it, and are set before Show so that the first draw uses them.
            if (auto selected = services.selectedChannels())
                CopyXLimits(*plot->Channels(), *selected);
            plot->Show();
        }
        return;
    }
    if (kind != "HISTOGRAM" && kind != "HISTANDSEQ") {
        // Not a histogram: shown as one would be, it would draw garbage.
        services.messageBox(kind + " channels not supported.");
        return;
    }
    PlotHistogram(channel);
}

namespace {

// The histogram treatment of a plot whose first channel is a histogram:
// its table is prepared (the user may cancel the dimension question); an
// empty table takes the plot out again.
void showHistogramPlot(const std::shared_ptr<Plot>& plot) {
    // Items count from 1, so this is the first channel.
    auto first = plot->Channels()->Item(vb::Variant(int32_t(1)));
    if (!first) {
        requireServices().plots().Remove(vb::Variant(plot->Key));
        return;
    }
    // Set before HistogramString is called, so that the table is built in this mode.
    first->setHistogramReadMode("ALL_CYCLES");
    if (first->HistogramString(vb::Variant(std::string("Plot"))).empty()) {
        requireServices().plots().Remove(vb::Variant(plot->Key));
        return;
    }
    plot->setDrawStyle(0, "PointsOnly");
    plot->setDrawStyle(1, "PointsOnly");
    // Only a histogram shown along one dimension gets bars; the others stay with points.
    if (first->HistogramDisplayDims() == 1)
        plot->setDrawStyle(1, "Bars");
    plot->Show();
}

} // namespace

void PlotHistogram(const std::shared_ptr<objects::Channel>& channel) {
    auto plot = requireServices().plots().Add(plotHistogram);
    if (!plot)
        return;
    plot->Channels()->Add(ref(channel));
    showHistogramPlot(plot);
}

void HistogramPlotsFromFile(const std::string& file) {
    auto channels = std::make_shared<objects::ChannelsCollection>();
    channels->Init();
    struct Free {
        objects::ChannelsCollection& c;
        ~Free() { c.Delete(); }
    } freeList{*channels};
    // A file that cannot be added ends the call, and freeList still deletes the list.
    if (!channels->AddFile(file))
        return;
    for (const auto& c : channels->members())
        PlotHistogram(c);
}

bool OverPlotChannels(objects::ChannelsCollection& channels) {
    // A copy, so cutting it to 8 leaves the selection itself unchanged.
    auto members = channels.members();
    if (members.size() > 8) {
        requireServices().messageBox("Only the first 8 channels will be plotted");
        members.resize(8);
    }
    ChannelSelectionInfo info;
    // Looks at the whole selection, not the cut list: a histogram in ninth place still refuses the
    // plot.
    if (!CheckChannelSelection(channels, info))
        return false;
    if (info.HasHistogram)
        return refuse("Histograms not supported in OverPlots");
    if (info.HasMessage)
        return refuse("Message channels not supported in OverPlots");
    auto plot = requireServices().plots().Add(plotOverPlot);
    if (!plot)
        return false;
    // The limit of 8 counts channels, not traces: 8 channels of two columns give 16 traces.
    for (const auto& c : members)
        addColumns(*plot, c);
    CopyXLimits(*plot->Channels(), channels);
    plot->Show();
    return true;
}

bool MultiPlotChannels(objects::ChannelsCollection& channels) {
    ChannelSelectionInfo info;
    if (!CheckChannelSelection(channels, info))
        return false;
    if (info.HasHistogram)
        return refuse("Histograms not supported in MultiPlots");
    if (info.HasMessage && !info.HasSequential)
        return refuse("Muliplots with Message channels must also have at least one Sequential "
                      "channel.");
    std::string report;
    // Goes through the whole selection before refusing, so that one box names every empty message
    // channel. No plot has been added by then.
    for (const auto& c : channels.members())
        if (kindOf(*c) == "MESSAGE" && !c->SetPosition(0))
            report +=
                "...Message channel \"" + vb::CStr(c->property("ChanName")) + "\" has no data.\r\n";
    if (!report.empty())
        return refuse("Multiplot unsuccessful because\r\n" + report);
    auto plot = requireServices().plots().Add(plotMultiPlot);
    if (!plot)
        return false;
    for (const auto& c : channels.members())
        addColumns(*plot, c);
    CopyXLimits(*plot->Channels(), channels);
    plot->Show();
    return true;
}

bool XYPlotChannels(objects::ChannelsCollection& channels, int32_t kind) {
    if (channels.Count() < 2)
        return refuse("Minimum of 2 channels required for XY plot!");
    // These two kinds need an even count, so 4 channels pass and 3 are refused; a plain XYPlot
    // takes 3.
    if ((kind == plotXYXYOver || kind == plotXYXYMulti) && channels.Count() % 2 != 0)
        return refuse("An even number of channels is required for XYMulit or XYOver plot!");
    ChannelSelectionInfo info;
    if (!CheckChannelSelection(channels, info))
        return false;
    if (info.HasHistogram)
        return refuse("Histograms not supported in XY Plots");
    if (info.HasMessage)
        return refuse("Message Channels not supported in XYPlots");
    auto plot = requireServices().plots().Add(kind);
    if (!plot)
        return false;
    // Added without a column number, unlike in OverPlots and MultiPlots, so each channel is added
    // once whatever its number of columns.
    for (const auto& c : channels.members())
        plot->Channels()->Add(ref(c));
    CopyXLimits(*plot->Channels(), channels);
    plot->Show();
    return true;
}

namespace {

// Does nothing when there is no selection object; an empty selection still reaches f, which has to
// deal with it.
template <class F> void onSelection(F f) {
    if (auto selected = requireServices().selectedChannels())
        f(*selected);
}

} // namespace

void OverPlotSelected() {
    onSelection([](auto& s) { OverPlotChannels(s); });
}
void MultiPlotSelected() {
    onSelection([](auto& s) { MultiPlotChannels(s); });
}
void XYPlotSelected() {
    onSelection([](auto& s) { XYPlotChannels(s, plotXYPlot); });
}
void XYXYOverPlotSelected() {
    onSelection([](auto& s) { XYPlotChannels(s, plotXYXYOver); });
}
void XYXYMultiPlotSelected() {
    onSelection([](auto& s) { XYPlotChannels(s, plotXYXYMulti); });
}

// Keys are matched exactly, case included. An unknown one gives nullptr, which the caller must
// test before calling the result.
SelectedCommand SelectedPlotCommand(const std::string& key) {
    static const std::pair<const char*, SelectedCommand> commands[] = {
        {"SinglePlot", SinglePlotSelected},     {"OverPlot", OverPlotSelected},
        {"MultiPlot", MultiPlotSelected},       {"CrossPlot", XYPlotSelected},
        {"XYXYOverPlot", XYXYOverPlotSelected}, {"XYXYMultiPlot", XYXYMultiPlotSelected},
        {"Preferred", PreferredPlotSelected},   {"Tabular", TableSelected},
    };
    for (const auto& entry : commands)
        if (key == entry.first)
            return entry.second;
    return nullptr;
}

void TableSelected() {
    onSelection([](auto& s) { TableChannels(s); });
}

void TableChannels(objects::ChannelsCollection& channels) {
    if (channels.Count() == 0)
        return;
    // Checked for the whole list before a table is made, so one such channel refuses them all.
    for (const auto& c : channels.members())
        if (c->text("FileType") == "QUF" && kindOf(*c) == "MESSAGE") {
            requireServices().messageBox("QUF MESSAGE channels not supported.");
            return;
        }
    TablesCollection& tables = requireServices().tables();
    // The table being filled. Successive SEQUENTIAL and MESSAGE channels share it: the kinds
    // SEQUENTIAL, SEQUENTIAL, HISTOGRAM, MESSAGE give three tables, with two channels in the
    // first.
    std::shared_ptr<Table> open;
    // A table that cannot be shown is removed, so that it does not stay in the collection unseen.
    // Null is accepted, which lets the calls below go without a test.
    auto show = [&](const std::shared_ptr<Table>& table) {
        if (table && !table->Show())
            tables.Remove(vb::Variant(table->key));
    };
    for (const auto& c : channels.members()) {
        const std::string kind = kindOf(*c);
        const bool paged = kind == "SEQUENTIAL" || kind == "MESSAGE";
        if (!paged) {
            // A histogram closes the table that is open and gets its own.
            show(open);
            open = nullptr;
        }
        // A new table takes the kind of the first channel put in it. If none can be made the
        // remaining channels are dropped, while tables already shown stay.
        if (!open && !(open = tables.Add(kind)))
            return;
        // Only a histogram with an empty table text gives false here, so a table shared by several
        // channels is not lost this way.
        if (!AddTableChannel(*open, c)) {
            tables.Remove(vb::Variant(open->key));
            open = nullptr;
            continue;
        }
        if (!paged) {
            show(open);
            open = nullptr;
        }
    }
    // A shared table that is still open has had no histogram after it to close it. If the list
    // ended with a histogram, open is null and nothing happens.
    show(open);
}

// Appends the channel to the table's list, column by column for SEQUENTIAL and MESSAGE and as a
// whole for histograms. False means that the histogram has nothing to show, and the caller must
// then remove the table.
bool AddTableChannel(Table& table, const std::shared_ptr<objects::Channel>& channel) {
    const std::string kind = kindOf(*channel);
    auto& list = *table.Channels();
    if (kind == "SEQUENTIAL" || kind == "MESSAGE") {
        auto selected = requireServices().selectedChannels();
        for (int32_t col = 1; col <= columnsOf(*channel); ++col) {
            list.Add(ref(channel), vb::Variant(col));
            // Items count from 1, so Count is the entry just added, and the selection's limits are
            // set on that entry.
            auto added = list.Item(vb::Variant(list.Count()));
            if (selected && added) {
                added->setProperty("XUpper", selected->XUpper());
                added->setProperty("XLower", selected->XLower());
                added->CallSub("ZoomReset");
            }
        }
        return true;
    }
    if (kind == "HISTOGRAM" || kind == "HISTANDSEQ") {
        list.Add(ref(channel));
        // TableChannels gives a histogram a table of its own, so item 1 is this channel.
        auto first = list.Item(vb::Variant(int32_t(1)));
        first->setHistogramReadMode("ALL_CYCLES");
        return !first->HistogramString().empty();
    }
    return true;
}

void PrintActiveWindow(const std::string& formName) {
    // Another form name, or no active window of that sort, prints nothing.
    PlotServices& s = requireServices();
    if (formName == "frmTable") {
        if (auto table = s.tables().Active)
            table->PrintGrid();
    } else if (formName == "frmTextWin") {
        if (auto win = s.textWins().Active)
            win->PrintGrid();
    }
}

// Preferred plots.

std::string PreferredCommand(objects::Channel& channel) {
    // Asked only of keywords the channel has: a missing one is no error.
    bool has[2] = {false, false};
    for (int32_t i = 1; i <= channel.NumKeywords(); ++i) {
        const std::string name = channel.KeywordName(i);
        has[0] = has[0] || name == "PreferredPlot";
        has[1] = has[1] || name == "PreferredPlot1";
    }
    // The text "NA" stands for no command. PreferredPlot1 is a fallback, read only when
    // PreferredPlot is missing or is itself "NA".
    std::string command = has[0] ? channel.Keyword("PreferredPlot") : "NA";
    if (command == "NA" && has[1])
        command = channel.Keyword("PreferredPlot1");
    return command == "NA" ? std::string() : command;
}

std::string KeyValue(const std::string& arguments, const std::string& key) {
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // Case does not matter for the key, and the equals sign is part of the search, so YLower does
    // not match "YLower1=". Lowering keeps the length, so the position also holds in the original
    // text. From "Chan1=a,Title=Speed ," the key title gives "Speed".
    const std::size_t at = lower(arguments).find(lower(key) + "=");
    if (at == std::string::npos)
        return {};
    std::string value = arguments.substr(at + key.size() + 1);
    // Without a comma find gives npos, the largest value, and min keeps the full length.
    value.resize(std::min(value.size(), value.find(',')));
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The number at the start of a value, leading blanks skipped; 0 for none.
double leadingNumber(const std::string& value) {
    return vb::Val(value);
}

void addTrace(Plot& plot, const std::shared_ptr<objects::Channel>& channel,
              const std::string& element) {
    // An empty element adds the channel as a whole; "2" adds column 2.
    if (element.empty())
        plot.Channels()->Add(ref(channel));
    else
        plot.Channels()->Add(ref(channel), vb::Variant(int32_t(leadingNumber(element))));
}

} // namespace

// Reads the command as a word, a blank and a comma-separated list, such as "OVERPLOT
// Chan1=a,Element1=2". A text without a blank or with an unknown word is passed over without a
// message.
void PreferredPlot(const std::shared_ptr<objects::Channel>& channel) {
    const std::string command = PreferredCommand(*channel);
    if (command.empty())
        return;
    const std::size_t space = command.find(' ');
    if (space == std::string::npos)
        return;
    const std::string word = trimmed(command.substr(0, space));
    // The added comma ends the last item as well, so a table name standing alone is still cut at a
    // comma.
    const std::string arguments = trimmed(command.substr(space + 1)) + ",";
    const bool sequential = kindOf(*channel) == "SEQUENTIAL";
    if (word == "TABLE") {
        const std::string name = arguments.substr(0, arguments.find(','));
        const std::string text = channel->Keyword(name);
        if (text == "NA")
            return;
        ShowGridWindow(requireServices().textWins(), text, name, 0, 0);
        return;
    }
    int32_t kind;
    bool xyAxes = false;
    if (word == "PLOT")
        kind = sequential ? plotOverPlot : plotHistogram;
    else if (word == "OVERPLOT")
        kind = plotOverPlot;
    else if (word == "MULTIPLOT")
        kind = plotMultiPlot;
    else if (word == "PLOTXY")
        kind = plotXYPlot, xyAxes = true;
    else if (word == "PLOTXYXYOVER")
        kind = plotXYXYOver, xyAxes = true;
    else if (word == "PLOTXYXYMULTI")
        kind = plotXYXYMulti, xyAxes = true;
    else
        return;
    // XY axes start at element 0; the other kinds keep 0 for the shared X axis, so their first Y
    // axis is 1.
    const int32_t a1 = xyAxes ? 0 : 1, a2 = xyAxes ? 1 : 2;
    auto plot = requireServices().plots().Add(kind);
    if (!plot)
        return;
    auto value = [&](const char* key) { return KeyValue(arguments, key); };
    // Only the presence of the Chan keys counts, not their values: both traces come from this
    // channel and are told apart by Element1 and Element2.
    if (!value("Chan1").empty() || !value("Chan").empty())
        addTrace(*plot, channel, value("Element1"));
    if (!value("Chan2").empty())
        addTrace(*plot, channel, value("Element2"));
    if (const std::string t = value("Title"); !t.empty())
        plot->setTitle(1, t);
    // The unnumbered key wins when both are given.
    const std::string lower1 = value("YLower").empty() ? value("YLower1") : value("YLower");
    const std::string upper1 = value("YUpper").empty() ? value("YUpper1") : value("YUpper");
    auto limit = [&](const std::string& v, int32_t axis, bool upper) {
        if (v.empty())
            return;
        if (upper)
            plot->setYUpper(axis, leadingNumber(v));
        else
            plot->setYLower(axis, leadingNumber(v));
        plot->setAutoscale(axis, upper ? "OFF" : "ON");
    };
    // Lower comes before upper because each call also sets Autoscale: an axis with both limits
    // ends OFF, one with only a lower limit ends ON.
    limit(lower1, a1, false);
    limit(upper1, a1, true);
    limit(value("YLower2"), a2, false);
    limit(value("YUpper2"), a2, true);
    // The value must read "On" exactly, whereas the key may be in either case.
    if (value("LogX") == "On")
        plot->setTransformation(0, axisLog10);
    if (value("LogY") == "On")
        plot->setTransformation(1, axisLog10);
    if (!sequential) {
        // showHistogramPlot removes a plot without a first channel, so the channel is added here
        // when the command asked for no trace.
        if (plot->Channels()->Count() == 0)
            plot->Channels()->Add(ref(channel));
        showHistogramPlot(plot);
        return;
    }
    plot->Show();
}

void PreferredPlotSelected() {
    auto selected = requireServices().selectedChannels();
    if (!selected || selected->Count() == 0)
        return;
    // Only the first selected channel is used; without a command of its own it falls back to
    // SinglePlot.
    auto first = selected->Item(vb::Variant(int32_t(1)));
    if (!PreferredCommand(*first).empty())
        PreferredPlot(first);
    else
        SinglePlot(first);
}

void PreferredPlots(objects::ChannelsCollection& channels) {
    ChannelSelectionInfo info;
    if (!CheckChannelSelection(channels, info))
        return;
    SelectionLock lock(channels);
    // Here a channel without a command is passed over, with no fallback to SinglePlot.
    for (const auto& c : channels.members())
        PreferredPlot(c);
}

} // namespace plots
