/*
 * Drives the export dialog: keeps its settings, names the output files from schemes and aliases,
 * and splits the chosen channels into files. PlanExport sorts and groups the channels, and
 * RunExport takes the plan through a preview, check or write pass, handing one file's channels at
 * a time to ExportFile. Export writes only after a check pass has succeeded, and the passes share
 * the report, the name lists and the counters kept in the object. Init must run before the other
 * operations, since the settings and the export list come from it; CloseForm releases both.
 */
#include "export/export_tool.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "analysis/analysis.h"
#include "export/naming.h"
#include "objects/channel.h"
#include "plots/plot_commands.h"
#include "services/application_model.h"
#include "services/utilities.h"

namespace exporttool {

namespace fs = std::filesystem;
using objects::Channel;
using objects::ChannelsCollection;

namespace {

// The keys are those the dialog object offers for OutputFormat. A negative number, as for the two
// VerboseASCII entries, makes WriteGroup use writeAscii instead of writeChannels.
const OutputFormat formats[] = {
    {"Quf", "QUF", 0, false, true},           {"Quv", "QUV", 10, false, true},
    {"RPCIII", "RSP", 2, false, false},       {"RPCIIITruncated", "RSP", 2, false, false},
    {"DatBrivo", "DAC", 1, true, false},      {"DatASCII", "TXT", 3, false, false},
    {"VerboseASCII", "TXT", -1, false, true}, {"VerboseASCIITime", "TXT", -1, false, true},
    {"Matlab", "MAT", 4, false, false},       {"Matlab5", "MAT", 8, false, false},
    {"WAV", "WAV", 11, true, false},
};

// Eight columns separated by tabs. ExportFile builds its rows in this order, so a change here
// needs the same change there.
const char* const reportHeader =
    "Filename\tRun Description\tRun Alias\tChanName\tChannel Alias\tNew ChanName\t"
    "ChanDescription\tCode\r\n";

// The refusal message in RunExport spells this number out as text, so the two must be changed
// together.
constexpr int32_t maxOutputFiles = 10000;

// Makes text order agree with number order in the sort keys of PlanExport: 2 becomes 00002 and
// sorts before 00010. Longer numbers are not cut, and -7 becomes -00007.
std::string padded5(int32_t n) {
    // Widened before the sign is turned, because the smallest int32_t has no positive counterpart.
    std::string digits = std::to_string(n < 0 ? -int64_t(n) : int64_t(n));
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

int32_t longOf(const Channel& c, const char* member) {
    return vb::CLng(c.property(member));
}

bool sequential(const Channel& c) {
    return c.text("ChanType") == "SEQUENTIAL";
}

vb::Variant ref(const std::shared_ptr<Channel>& c) {
    return vb::Variant(vb::ObjectRef(c));
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    // With an error code, a path that cannot be looked at counts as no folder instead of throwing.
    return !path.empty() && fs::is_directory(path, error);
}

} // namespace

// The pointer leads into the constant table and stays valid. An unknown or empty key gives null,
// which callers must test for.
const OutputFormat* FindFormat(const std::string& key) {
    for (const OutputFormat& f : formats)
        if (key == f.key)
            return &f;
    return nullptr;
}

ExportTool::ExportTool(shell::ApplicationModel& app, ExportToolView& view, ExportWriter& writer)
    : app_(app), view_(view), writer_(writer) {}

ExportTool::~ExportTool() = default;

std::shared_ptr<ChannelsCollection> ExportTool::newList() {
    auto list = std::make_shared<ChannelsCollection>();
    list->Init();
    return list;
}

// Ties the tool to its analysis and sets where the alias tables are stored. The tables themselves
// are read later, at a run or an edit.
void ExportTool::Init(analysis::Analysis& analysis) {
    analysis_ = &analysis;
    dialogObject_ = analysis.KeloObjectRef();
    exportList_ = newList();
    const fs::path folder(app_.state().appDataDir);
    ChanAliases.FileName = (folder / "MultiRunSplitterChanAliases.txt").string();
    RunAliases.FileName = (folder / "MultiRunSplitterRunAliases.txt").string();
}

void ExportTool::CloseForm() {
    // The list is dropped after its channels are deleted, so a second call finds nothing left to
    // delete.
    if (exportList_) {
        exportList_->Delete();
        exportList_.reset();
    }
    analysis::ReleaseObject(dialogObject_);
}

// ---- settings -------------------------------------------------------------

std::string ExportTool::setting(const std::string& property, int32_t index) {
    return vb::CStr(dialogObject_->value(property, index));
}

void ExportTool::setSetting(const std::string& property, int32_t index, const vb::Variant& value) {
    dialogObject_->setValue(property, index, value);
}

std::vector<std::string> ExportTool::recentList(const std::string& property) {
    std::vector<std::string> list;
    // The recent lists have five places, numbered from 0, and places not in use hold empty text.
    for (int32_t i = 0; i < 5; ++i)
        list.push_back(setting(property, i));
    return list;
}

void ExportTool::setRecentList(const std::string& property, const std::vector<std::string>& list) {
    // Reads five entries without checking the length, so the list passed in must hold at least
    // that many.
    for (int32_t i = 0; i < 5; ++i)
        setSetting(property, i, vb::Variant(list[std::size_t(i)]));
}

std::string ExportTool::FormatKey() const {
    // With no format selected the key is empty, and FindFormat then returns null.
    if (FormatIndex < 0 || FormatIndex >= int32_t(Formats.size()))
        return {};
    return Formats[std::size_t(FormatIndex)].first;
}

void ExportTool::LoadSettings() {
    objects::keloObject& o = *dialogObject_;
    const std::string current = setting("OutputFormat");
    // Rebuilt from the choices the dialog object offers, numbered there from 1 and here from 0.
    // The stored format is selected if it is among them, otherwise the first one.
    Formats.clear();
    FormatIndex = -1;
    const int32_t n = o.Limits("OutputFormat");
    for (int32_t i = 1; i <= n; ++i) {
        Formats.emplace_back(o.Limit("OutputFormat", i), o.DisplayChoice("OutputFormat", i));
        if (Formats.back().first == current)
            FormatIndex = i - 1;
    }
    if (FormatIndex < 0 && !Formats.empty())
        FormatIndex = 0;

    // Reads a stored check box. An empty value or one of type Byte counts as not set.
    auto check = [&o](const char* property) {
        const vb::Variant v = o.value(property, -1);
        return !v.isEmpty() && v.type() != vb::VarType::Byte && vb::CBool(v);
    };
    UseAllFilteredChannels = check("UseAllFilteredChannels");
    SplitToChannels = check("SplitToChannels");
    SplitToRuns = check("SplitToRuns");
    AddToChanList = check("AddToChanList");
    UseRunAliasList = check("UseRunAliasList");
    UseChanAliasList = check("UseChanAliasList");

    LoadRecentDirs();
    LoadRecentSchemes("FileScheme");
    LoadRecentSchemes("ChanScheme");
}

void ExportTool::StoreSettings() {
    // Stores the format by its key, not its position, so LoadSettings finds it again even when the
    // order of the choices changes. The output folder is not stored here.
    setSetting("OutputFormat", -1, vb::Variant(FormatKey()));
    setSetting("UseAllFilteredChannels", -1, vb::Variant(UseAllFilteredChannels));
    setSetting("SplitToChannels", -1, vb::Variant(SplitToChannels));
    setSetting("SplitToRuns", -1, vb::Variant(SplitToRuns));
    setSetting("AddToChanList", -1, vb::Variant(AddToChanList));
    setSetting("UseRunAliasList", -1, vb::Variant(UseRunAliasList));
    setSetting("UseChanAliasList", -1, vb::Variant(UseChanAliasList));
    WriteRecentSchemes("FileScheme");
    WriteRecentSchemes("ChanScheme");
}

void ExportTool::LoadRecentDirs() {
    // Folders that no longer exist drop out of the list, and the shortened list is stored at once.
    const auto kept = CompactRecentList(recentList("OutputDir"), isDirectory);
    setRecentList("OutputDir", kept);
    OutputDirs.clear();
    for (const std::string& folder : kept)
        if (!folder.empty())
            OutputDirs.push_back(folder);
    // The most recent folder that still exists becomes the current one; it is empty when none is
    // left, and RunExport then refuses to run.
    OutputDir = kept[0];
}

// Folders on Linux differ by case: entries compare exactly.
void ExportTool::WriteRecentDirs(const std::string& folder) {
    setRecentList("OutputDir", RecentListWith(folder, recentList("OutputDir"),
                                              [](const std::string& a, const std::string& b) {
                                                  return a == b;
                                              }));
}

void ExportTool::LoadRecentSchemes(const std::string& property) {
    const auto kept =
        CompactRecentList(recentList(property), [](const std::string&) { return true; });
    // Every scheme is kept, since text has nothing to be checked against; only the gaps are
    // closed.
    setRecentList(property, kept);
    // Any property other than FileScheme is treated as the channel scheme, here and in
    // WriteRecentSchemes.
    auto& box = property == "FileScheme" ? FileSchemes : ChanSchemes;
    box.clear();
    for (const std::string& scheme : kept)
        if (!scheme.empty())
            box.push_back(scheme);
    (property == "FileScheme" ? FileScheme : ChanScheme) = kept[0];
}

void ExportTool::WriteRecentSchemes(const std::string& property) {
    const std::string& text = property == "FileScheme" ? FileScheme : ChanScheme;
    // An empty scheme is not remembered, so it does not push a useful one off the list.
    if (text.empty())
        return;
    setRecentList(property, RecentListWith(
                                text, recentList(property),
                                [](const std::string& a, const std::string& b) { return a == b; }));
}

// ---- naming ---------------------------------------------------------------

std::string ExportTool::TokenValue(const Channel& channel, const std::string& token) const {
    // Finds the text that stands for one token of a naming scheme. The two alias tokens read the
    // export texts that RunExport puts on the channel, so those must be set before a scheme is
    // expanded.
    const std::string name = channel.text("ChanName");
    std::string value;
    if (token == "RunDescription") {
        value = channel.text("RunDescription");
    } else if (token == "RunAlias") {
        // Without an alias the run description is used, and for ChanAlias below the channel ID.
        value = channel.ExportText(1);
        if (value.empty())
            value = channel.text("RunDescription");
    } else if (token == "ChanID") {
        value = ChannelID(name);
    } else if (token == "DataModeID") {
        value = DataModeID(name);
    } else if (token == "ChanAlias") {
        value = channel.ExportText(0);
        if (value.empty())
            value = ChannelID(name);
    } else if (token == "ChanDescription") {
        // Axis labels and units are read for sequential channels only; for a histogram the value
        // stays empty.
        if (sequential(channel))
            value = channel.MetaDataValue("AxisLabel Dim 1");
    } else if (token == "ChanUnits") {
        if (sequential(channel))
            value = channel.MetaDataValue("AxisUnits Dim 1");
    } else {
        // Any other token is looked up as metadata under its own name.
        value = channel.MetaDataValue(token);
    }
    value = modAlias::StripNonPrintable(value);
    // A token without a value leaves its own name in the result, so the gap shows in the preview.
    return value.empty() ? token : value;
}

std::string ExportTool::SchemeResult(const std::string& scheme, const Channel& channel) const {
    return ExpandScheme(scheme,
                        [&](const std::string& token) { return TokenValue(channel, token); });
}

// Only printable characters: the preview, the checks and the write all use
// the same name, and a folder is never touched by the filter.
std::string ExportTool::FileNameFor(const Channel& channel) const {
    // The filters run on the expanded text, so they also cover characters that come from channel
    // metadata and not just those typed into the scheme.
    return modAlias::StripNonPrintable(StripFileNameChars(SchemeResult(FileScheme, channel)));
}

std::string ExportTool::RunName(const Channel& channel) {
    // Also the key for the run alias table. An empty description, "NA" or "None" gives way to the
    // run number, as in Run_3, so unnamed runs can still have aliases of their own.
    const std::string run = modAlias::StripNonPrintable(channel.text("RunDescription"));
    if (run.empty() || run == "NA" || run == "None")
        return "Run_" + std::to_string(longOf(channel, "RunNum"));
    return run;
}

// ---- export list ----------------------------------------------------------

int32_t ExportTool::SplitMode() const {
    // 0 puts all channels into one file, 1 starts a file for each path and run, 2 for each path
    // and channel ID, and 3 for each single channel. WAV and DatBrivo are 3 whatever the check
    // boxes say.
    const std::string key = FormatKey();
    if (key == "WAV" || key == "DatBrivo" || (SplitToChannels && SplitToRuns))
        return 3;
    if (SplitToChannels)
        return 2;
    if (SplitToRuns)
        return 1;
    return 0;
}

// The channels of the next run in export order with their files, worked out
// from the channels of the lists themselves: nothing is copied yet, so a
// run that is refused costs only the metadata reads.
ExportTool::ExportPlan ExportTool::PlanExport() const {
    // channels, group, position and size run in parallel: entry i of each belongs to the same
    // channel. Files are numbered from 1, and so are positions within a file.
    ExportPlan plan;
    std::vector<std::shared_ptr<Channel>> sources;
    // With the check box set, the whole channel list is searched for filter matches; otherwise the
    // selection is taken. A list that does not exist gives an empty plan.
    if (UseAllFilteredChannels) {
        if (auto list = app_.ChannelsList)
            for (const auto& c : list->members())
                if (c->FilterMatch)
                    sources.push_back(c);
    } else if (auto selected = app_.SelectedChannels) {
        sources = selected->members();
    }

    struct Entry {
        std::shared_ptr<Channel> channel;
        std::string key, path, id;
        int32_t run;
    };
    const std::string format = FormatKey();
    const bool channelsSplit = SplitToChannels || format == "WAV" || format == "DatBrivo";
    // When files are split by channel but not by run, the ID has to come before the run in the
    // key, so that the runs of one channel stand together and can share a file.
    const bool byChannelFirst = channelsSplit && !SplitToRuns;
    std::vector<Entry> entries;
    entries.reserve(sources.size());
    for (const auto& c : sources) {
        Entry e{c, {}, c->text("FilePath"), ChannelID(c->text("ChanName")), longOf(*c, "RunNum")};
        const std::string run = padded5(e.run);
        const std::string number = padded5(longOf(*c, "channum"));
        // SplitMode 2 starts a file when the ID or path changes and mode 1 when the run or path
        // changes, so these keys must keep such channels next to each other.
        e.key = byChannelFirst ? e.path + "?" + e.id + "?" + number + "?" + run
                               : e.path + "?" + run + "?" + number;
        entries.push_back(std::move(e));
    }
    // Equal keys keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });

    const int32_t mode = SplitMode();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool starts = i == 0;
        // Compares with the previous entry only, which is enough because the entries are sorted.
        // In mode 0 nothing after the first entry starts a file.
        if (!starts) {
            const Entry &e = entries[i], &previous = entries[i - 1];
            if (mode == 1)
                starts = e.path != previous.path || e.run != previous.run;
            else if (mode == 2)
                starts = e.id != previous.id || e.path != previous.path;
            else if (mode == 3)
                starts = true;
        }
        if (starts)
            ++plan.files;
        plan.channels.push_back(entries[i].channel);
        plan.group.push_back(plan.files);
        // A new file begins again at 1, so positions may run 1, 2, 3, 1, 2 for two files.
        plan.position.push_back(starts ? 1 : plan.position.back() + 1);
    }
    // Backwards: each file's last channel carries the file's channel count.
    plan.size.resize(plan.position.size());
    int32_t size = 0;
    for (std::size_t i = plan.position.size(); i-- > 0;) {
        // A channel is the last of its file if nothing follows or the next position is 1.
        // Positions 1, 2, 3, 1, 2 give sizes 3, 3, 3, 2, 2.
        if (i + 1 == plan.position.size() || plan.position[i + 1] == 1)
            size = plan.position[i];
        plan.size[i] = size;
    }
    return plan;
}

void ExportTool::CopyExportList(const ExportPlan& plan) {
    exportList_->Clear();
    for (std::size_t i = 0; i < plan.channels.size(); ++i) {
        exportList_->Add(ref(plan.channels[i]));
        // The group data goes on the entry just added, found by the new count, and not on the
        // channel of the source list.
        Channel& copy = *exportList_->Item(vb::Variant(exportList_->Count()));
        copy.FilterGroup = plan.group[i];
        copy.GroupPosition = plan.position[i];
        copy.GroupSize = plan.size[i];
    }
}

// Used for alias editing, which needs the channels and their grouping but none of the checks of a
// run.
void ExportTool::BuildExportList() {
    CopyExportList(PlanExport());
}

// ---- the run --------------------------------------------------------------

void ExportTool::message(const std::string& text) {
    app_.ui->MessageBox(text, shell::Buttons::Ok, shell::titleDefault);
}

void ExportTool::Preview() {
    // The result is not looked at: a preview shows its report with errors or without. An empty
    // report means the pass was refused early, and the user has already had a message.
    RunExport(PreviewPass);
    if (report_.empty())
        return;
    view_.showReport(report_, "Preview", false);
}

void ExportTool::Export() {
    // The check pass names and tests all files first and asks about replacing existing ones, so
    // nothing is written while a problem is still open.
    if (RunExport(CheckPass)) {
        RunExport(WritePass);
        return;
    }
    if (!report_.empty())
        view_.showReport(report_, "Cannot Write Files...   See errors below", true);
}

// Runs one pass over the planned files. Early refusals return before the report gets its header,
// which is how Preview and Export know that there is nothing to show.
bool ExportTool::RunExport(Mode mode) {
    // A write pass keeps the report and findings of the check pass before it; the write counters
    // below start anew in every pass.
    if (mode != WritePass) {
        report_.clear();
        fileNames_.clear();
        existingFiles_.clear();
        unwritableFiles_.clear();
        noFreeName_.clear();
        duplicate_ = false;
    }
    filesWritten_ = filesFailed_ = 0;
    failedFiles_.clear();

    const ExportPlan plan = PlanExport();
    if (plan.channels.empty()) {
        exportList_->Clear();
        message("No channels selected!");
        return false;
    }
    // The smallest point count over all channels of the run, not of one file. It is handed to the
    // writer with each file and is at most 1000000000.
    smallestPointCount_ = 1000000000;
    for (const auto& c : plan.channels)
        smallestPointCount_ = std::min(smallestPointCount_, longOf(*c, "NumPoints"));

    if (!isDirectory(OutputDir)) {
        message("Output Directory : " + OutputDir + " does not exit!");
        return false;
    }
    // Read again in each pass, so the names follow the alias files as they are now.
    modAlias::LoadAliasFile(ChanAliases);
    modAlias::LoadAliasFile(RunAliases);

    // The number of files is known from the grouping: a pass over too many
    // is refused before any channel is copied, name probed or file written.
    if (plan.files > maxOutputFiles) {
        message("You are trying to create " + std::to_string(plan.files) +
                " datafiles in one operation.\r\nThe maximum is 10,000.");
        view_.setStatus("Nothing written.");
        return false;
    }
    CopyExportList(plan);
    const auto list = exportList_->members();

    // Collects the channels of one file at a time; it is cleared when a file's first channel comes
    // and handed on after its last.
    auto group = newList();
    if (mode != WritePass)
        report_ = reportHeader;
    fileNames_.clear();

    bool ok = true;
    std::string fileName;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Channel& c = *list[i];
        const std::string chanAlias =
            modAlias::LookupAlias(ChanAliases, ChannelID(c.text("ChanName")));
        if (c.GroupPosition == 1 || i == 0)
            group->Clear();
        const std::string runName = RunName(c);
        // Aliases are looked up by the name from RunName, so a run without a description is found
        // under its Run_ number.
        std::string runAlias = modAlias::LookupAlias(RunAliases, runName);
        if (runAlias.empty())
            runAlias = runName;
        group->Add(ref(list[i]));
        Channel& copy = *group->Item(vb::Variant(group->Count()));
        // Texts 0 to 4 carry the channel alias, run alias, new channel name, file name and
        // complaint. The aliases come first because expanding the schemes reads them.
        copy.setExportText(0, chanAlias);
        copy.setExportText(1, runAlias);
        copy.setExportText(2, SchemeResult(ChanScheme, copy));
        // The file is named after its first channel, and the channels after it take over the same
        // name.
        if (group->Count() == 1) {
            const OutputFormat* format = FindFormat(FormatKey());
            fileName = FileNameFor(copy) + "." + (format ? format->extension : "");
        }
        copy.setExportText(3, fileName);
        if (i + 1 == list.size() || c.GroupPosition == c.GroupSize) {
            // Called before ok is combined, so one bad file does not keep the remaining files from
            // being checked or written.
            const bool result = ExportFile(*group, mode != WritePass);
            ok = ok && result;
        }
    }

    // Several messages can follow one another here, each ruling out the write. The question about
    // replacing files comes last and only when nothing else stands in the way.
    if (mode == CheckPass && ok) {
        if (duplicate_) {
            message("Filenames not unique, please modify file naming scheme.");
            ok = false;
        }
        if (!noFreeName_.empty()) {
            std::string names;
            for (const std::string& n : noFreeName_)
                names += "\r\n    " + n;
            message("Every free file name is taken (up to 99999 numbered names) in " + OutputDir +
                    " for:" + names);
            ok = false;
        }
        if (!unwritableFiles_.empty()) {
            message("Filenames cannot be written, please consider:\r\n"
                    "    -Modifying file naming scheme\r\n"
                    "    -Changing ouput directory\r\n"
                    "    -Turn off read-only flag on output directory");
            ok = false;
        }
        if (ok && !existingFiles_.empty()) {
            ok = app_.ui->MessageBox("Some specified export files already exist.\r\n"
                                     "Do you want to replace them?",
                                     shell::Buttons::YesNo,
                                     "Export Tool Save") == shell::Answer::Yes;
        }
    }
    group->Delete();

    // Failures do not stop a write pass; they are counted and reported together here, so files
    // that worked remain written.
    if (mode == WritePass && filesFailed_ > 0) {
        std::string names;
        for (const std::string& n : failedFiles_)
            names += "\r\n    " + n;
        view_.setStatus("Writing failed: " + std::to_string(filesFailed_) + " of " +
                        std::to_string(filesFailed_ + filesWritten_) + " files not written.");
        message(std::to_string(filesFailed_) + " of " +
                std::to_string(filesFailed_ + filesWritten_) + " files were not written:" + names);
        return false;
    }
    // Only a write pass writes: the others say so, and a check pass that
    // lets the write go on leaves the line to it.
    if (mode == WritePass)
        view_.setStatus("Writing finished.");
    else if (mode == PreviewPass)
        view_.setStatus("Preview finished: " + std::to_string(plan.files) +
                        (plan.files == 1 ? " file" : " files") + " named, nothing written.");
    else if (!ok)
        view_.setStatus("Nothing written.");
    return ok;
}

// Tests whether the channels of one file fit the chosen format and leaves any complaint in export
// text 4, where ExportFile picks it up for the report.
bool ExportTool::CheckFileChannels(ChannelsCollection& group) {
    plots::ChannelSelectionInfo info;
    if (!plots::CheckChannelSelection(group, info))
        return false;
    const auto members = group.members();
    for (const auto& c : members)
        c->setExportText(4, "");
    const std::string key = FormatKey();
    // These formats get no further checks, so mixed rates, lengths and channel types may share a
    // file.
    if (key == "Quf" || key == "VerboseASCII" || key == "VerboseASCIITime")
        return true;

    float referenceRate = 0;
    int32_t referenceCount = 0;
    bool ok = true;
    for (const auto& c : members) {
        const bool seq = sequential(*c);
        const int32_t dims = longOf(*c, "NumDims");
        const float rate = float(vb::CDbl(c->property("SampleRate")));
        const int32_t points = longOf(*c, "NumPoints");
        // The first sequential channel with fewer than three dimensions sets the rate and point
        // count that the others are measured against. Histograms and tensors do not set them.
        if (seq && dims < 3) {
            if (referenceRate == 0)
                referenceRate = rate;
            if (referenceCount == 0)
                referenceCount = points;
        }
        // Holds one complaint per channel. Where several apply the later test overwrites the
        // earlier, so tensors win over rates and rates over the number of points.
        std::string complaint;
        const char* const histograms = "(Histograms not allowed!)";
        const char* const tensors = "(Tensors Not Allowed!)";
        const char* const rates = "(Different SampleRates Not Allowed!)";
        if (key == "Quv") {
            if (!seq)
                complaint = histograms;
            else if (dims > 2)
                complaint = tensors;
        } else if (key == "RPCIII" || key == "RPCIIITruncated" || key == "Matlab" ||
                   key == "Matlab5") {
            if (!seq) {
                complaint = histograms;
            } else {
                if (rate != referenceRate)
                    complaint = rates;
                if (dims > 2)
                    complaint = tensors;
            }
        } else if (key == "DatBrivo") {
            // One dimension is not an axis of bins, so a 2D histogram has NumDims of 3 and is
            // still allowed.
            if (!seq && dims > 3)
                complaint = "(Only 1D and 2D Histograms Are Allowed!)";
            else if (seq && dims > 2)
                complaint = tensors;
        } else if (key == "WAV") {
            if (seq && dims > 2)
                complaint = tensors;
        } else if (key == "DatASCII") {
            if (!seq) {
                complaint = histograms;
            } else {
                if (points != referenceCount)
                    complaint = "(Different Number of Points Not Allowed!)";
                if (rate != referenceRate)
                    complaint = rates;
                if (dims > 2)
                    complaint = tensors;
            }
        }
        c->setExportText(4, complaint);
        ok = ok && complaint.empty();
    }
    return ok;
}

bool ExportTool::ExportFile(ChannelsCollection& group, bool reportMode) {
    // The same entry serves all passes: a write pass goes straight to the writer, the others only
    // add the file's rows to the report.
    if (!reportMode)
        return WriteGroup(group);

    // The returned result covers the channel checks only. Trouble with the name goes into
    // duplicate_, noFreeName_, existingFiles_ and unwritableFiles_, which RunExport turns into
    // messages.
    const bool result = CheckFileChannels(group);
    bool fileFlag = false;
    std::string previousRun;
    const auto members = group.members();
    for (std::size_t j = 0; j < members.size(); ++j) {
        const Channel& c = *members[j];
        std::string complaints = c.ExportText(4);
        // The name belongs to the file, so it is tested once and shown on the first row; later
        // rows leave the column empty.
        if (j == 0) {
            std::string name = c.ExportText(3);
            if (modAlias::IsDuplicateName(name, fileNames_)) {
                complaints += "(Duplicate Filename)";
                fileFlag = true;
                duplicate_ = true;
            }
            if (auto free = NextAvailOutputName(OutputDir, name)) {
                name = *free;
                const std::string path = (fs::path(OutputDir) / name).string();
                if (PathTaken(path)) {
                    existingFiles_ += path + "\r\n";
                    fileFlag = true;
                }
                if (const std::string reason = shell::CheckFileWritable(path); !reason.empty()) {
                    complaints += "(" + reason + ")";
                    unwritableFiles_ += path;
                    fileFlag = true;
                }
            } else {
                complaints += "(No Free Filename)";
                noFreeName_.push_back(name);
                fileFlag = true;
            }
            report_ += name + "\t";
        } else {
            report_ += "\t";
        }
        const std::string run = c.text("RunDescription");
        // The run and its alias are printed only where the run changes from the row above, which
        // leaves repeated rows blank.
        if (run != previousRun)
            report_ += run + "\t" + c.ExportText(1) + "\t";
        else
            report_ += "\t\t";
        previousRun = run;
        report_ += c.text("ChanName") + "\t" + c.ExportText(0) + "\t" + c.ExportText(2) + "\t" +
                   vb::CStr(c.dimensionProperty("Labels", 2)) + "\t";
        // A channel with complaints lists them. One without still shows ERROR when the file's name
        // had a finding, since fileFlag stays set for the file's remaining rows.
        report_ += !complaints.empty() ? "ERROR " + complaints : fileFlag ? "ERROR" : "OK";
        report_ += "\r\n";
    }
    return result;
}

bool ExportTool::WriteGroup(ChannelsCollection& group) {
    const auto members = group.members();
    if (members.empty())
        return false;
    const std::string wanted = members.front()->ExportText(3);
    // The name is worked out again instead of taken from the check pass, because files written
    // earlier in this pass may have used names since.
    const auto free = NextAvailOutputName(OutputDir, wanted);
    if (!free) {
        ++filesFailed_;
        failedFiles_.push_back((fs::path(OutputDir) / wanted).string() + " (no free name)");
        return false;
    }
    const std::string path = (fs::path(OutputDir) / *free).string();
    const std::string key = FormatKey();
    const OutputFormat* format = FindFormat(key);
    for (const auto& c : members) {
        const std::string runText = UseRunAliasList && !c->ExportText(1).empty()
                                        ? c->ExportText(1)
                                        : c->text("RunDescription");
        // The alias goes before the scheme's name, and if both are empty the channel keeps its
        // own. The names are set before the writer is called so that they reach the file.
        if (UseChanAliasList && !c->ExportText(0).empty())
            c->setProperty("ChanName", vb::Variant(c->ExportText(0)));
        else if (!c->ExportText(2).empty())
            c->setProperty("ChanName", vb::Variant(c->ExportText(2)));
        // Formats marked for it also carry the run text in two keywords, with the alias in place
        // of the description when run aliases are in use.
        if (format && format->runTextInKeywords) {
            c->setKeyword("DM_RunDescription", runText);
            c->setKeyword("quv_test/core:description", runText);
        }
    }
    view_.setStatus("writing " + path + "...");

    // Stays false when the format is unknown, so such a file is counted as failed.
    bool written = false;
    if (format && format->writerType >= 0)
        written = writer_.writeChannels(group, *format, path, smallestPointCount_);
    else if (format)
        written = writer_.writeAscii(group, path, key == "VerboseASCIITime");
    if (written) {
        ++filesWritten_;
    } else {
        ++filesFailed_;
        failedFiles_.push_back(path);
    }
    if (AddToChanList && key != "Matlab5" && PathTaken(path))
        addToChannelList(path);
    return written;
}

void ExportTool::addToChannelList(const std::string& path) {
    // The file goes to the output list only if there is a workspace and its setting says so. The
    // update below must name the same list, 1 for output and 0 for channels.
    const bool toOutput = app_.workspace && vb::CBool(app_.workspace->value("UseOutputList"));
    (toOutput ? app_.OutputChannelsList : app_.ChannelsList)->AddFile(path);
    app_.UpdateChannelList(toOutput ? 1 : 0);
}

// ---- alias editing --------------------------------------------------------

void ExportTool::EditChannelAliases() {
    EditAliases(ChanAliases, false);
}

void ExportTool::EditRunAliases() {
    EditAliases(RunAliases, true);
}

// Shared by both alias tables. It works on the channels the next export would take, so the user
// edits only names that are in use.
void ExportTool::EditAliases(AliasTable& table, bool runs) {
    BuildExportList();
    const auto list = exportList_->members();
    if (list.empty()) {
        message("No channels selected!");
        return;
    }
    modAlias::LoadAliasFile(table);
    // Built from the current channels with blank aliases and then filled from the stored table, so
    // names without an alias are offered for editing too.
    AliasTable current;
    for (const auto& c : list) {
        if (!runs)
            modAlias::SetAlias(current, ChannelID(c->text("ChanName")), "", true);
        else if (c->GroupPosition == 1)
            modAlias::SetAlias(current, RunName(*c), "", true);
    }
    for (int32_t i = 0; i < table.Count(); ++i)
        modAlias::UpdateAlias(current, table.Names[std::size_t(i)], table.Aliases[std::size_t(i)]);

    const auto edited =
        view_.editAliasTable(modAlias::AliasTableToText(current, 40),
                             runs ? "Edit Run Alias Table" : "Edit Channel Alias Table");
    // No text back from the editor means that nothing is to change; the table file is left alone.
    if (!edited)
        return;
    // The edited text is read into the stored table and not into the temporary one, since the
    // stored table knows its file name and is the one saved.
    modAlias::AliasTableFromText(table, *edited, false);
    if (!modAlias::SaveAliasFile(table))
        message("The alias table could not be written to " + table.FileName + ".");
}

} // namespace exporttool
