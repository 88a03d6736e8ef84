// The Export Tool without its widgets: the settings its controls hold, their
// load and store through the analysis' Kelo object ("MultiSplitterUI"), the
// export list (which channels, in which order, grouped into which files),
// the naming schemes, and the export run with its preview, check and write
// passes and the alias-table edits. The window (anMultiSplitter) mirrors the
// settings in its controls and calls the commands; tests drive it directly.
//
// Ownership: the tool owns its working export list and its Kelo list; the
// analysis object is the analysis' own, deleted by CloseForm.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/alias_table.h"
#include "objects/channels_collection.h"
#include "objects/kelo_object.h"

namespace analysis {
class Analysis;
}
namespace shell {
class ApplicationModel;
}

namespace exporttool {

// One entry of the output-format table.
struct OutputFormat {
    const char* key;
    const char* extension;
    int32_t writerType;     // WriteFile.OutputType; -1: the verbose ASCII output
    bool oneChannelPerFile; // the format holds one channel per file
    bool runTextInKeywords; // the run text goes into the channels' keywords
};
// The format of a key; none for a key the tool does not know.
const OutputFormat* FindFormat(const std::string& key);

// What the tool asks of its window.
class ExportToolView {
  public:
    virtual ~ExportToolView() = default;
    virtual void setStatus(const std::string& text) = 0;
    // A text window with the report as a grid, its first row fixed; yellow
    // for a refused export.
    virtual void showReport(const std::string& report, const std::string& caption, bool yellow) = 0;
    // The grid editor over alias-table text; the edited text after OK,
    // nullopt after Cancel.
    virtual std::optional<std::string> editAliasTable(const std::string& text,
                                                      const std::string& caption) = 0;
};

// Writes one output file; the run's real result.
class ExportWriter {
  public:
    virtual ~ExportWriter() = default;
    // Through WriteFile with the format's writer output type.
    virtual bool writeChannels(objects::ChannelsCollection& group, const OutputFormat& format,
                               const std::string& path, int32_t padWithZeroes) = 0;
    // The verbose ASCII output, with or without time stamps.
    virtual bool writeAscii(objects::ChannelsCollection& group, const std::string& path,
                            bool withTime) = 0;
};

// The program's writer: WriteFile for the translators' formats, the ASCII
// output for the verbose text formats.
std::unique_ptr<ExportWriter> makeExportWriter(shell::ApplicationModel& app);

class ExportTool {
  public:
    enum Mode { WritePass = 0, CheckPass = 1, PreviewPass = 2 };

    ExportTool(shell::ApplicationModel& app, ExportToolView& view, ExportWriter& writer);
    ~ExportTool();

    // The analysis-dialog members.
    void Init(analysis::Analysis& analysis);
    void CloseForm();

    // The controls' state. Formats are (key, caption) in list order.
    std::vector<std::pair<std::string, std::string>> Formats;
    int32_t FormatIndex = -1;
    bool UseAllFilteredChannels = false, SplitToChannels = false, SplitToRuns = false,
         AddToChanList = false, UseRunAliasList = false, UseChanAliasList = false;
    std::string FileScheme, ChanScheme, OutputDir;
    std::vector<std::string> FileSchemes, ChanSchemes, OutputDirs; // the boxes' lists

    std::string FormatKey() const;
    void LoadSettings();
    void StoreSettings();
    void LoadRecentDirs();
    void WriteRecentDirs(const std::string& folder);
    // property: "FileScheme" or "ChanScheme".
    void LoadRecentSchemes(const std::string& property);
    void WriteRecentSchemes(const std::string& property);

    // Commands of the buttons.
    void Preview();
    void Export();
    bool RunExport(Mode mode);
    void EditChannelAliases();
    void EditRunAliases();

    // The export list of the next run: copies of the chosen channels in
    // export order, FilterGroup/GroupPosition/GroupSize set.
    void BuildExportList();
    objects::ChannelsCollection& ExportList() { return *exportList_; }
    int32_t SplitMode() const;

    // Naming.
    std::string TokenValue(const objects::Channel& channel, const std::string& token) const;
    std::string SchemeResult(const std::string& scheme, const objects::Channel& channel) const;
    std::string FileNameFor(const objects::Channel& channel) const;
    static std::string RunName(const objects::Channel& channel);

    const std::string& Report() const { return report_; }
    AliasTable ChanAliases, RunAliases;

  private:
    // The chosen channels in export order with their file number, position
    // in the file and the file's channel count.
    struct ExportPlan {
        std::vector<std::shared_ptr<objects::Channel>> channels;
        std::vector<int32_t> group, position, size;
        int32_t files = 0;
    };
    ExportPlan PlanExport() const;
    void CopyExportList(const ExportPlan& plan);
    std::string setting(const std::string& property, int32_t index = -1);
    void setSetting(const std::string& property, int32_t index, const vb::Variant& value);
    std::vector<std::string> recentList(const std::string& property);
    void setRecentList(const std::string& property, const std::vector<std::string>& list);
    void message(const std::string& text);
    bool CheckFileChannels(objects::ChannelsCollection& group);
    bool ExportFile(objects::ChannelsCollection& group, bool reportMode);
    bool WriteGroup(objects::ChannelsCollection& group);
    void addToChannelList(const std::string& path);
    void EditAliases(AliasTable& table, bool runs);
    std::shared_ptr<objects::ChannelsCollection> newList();

    shell::ApplicationModel& app_;
    ExportToolView& view_;
    ExportWriter& writer_;
    analysis::Analysis* analysis_ = nullptr;
    std::shared_ptr<objects::keloObject> dialogObject_;
    std::shared_ptr<objects::ChannelsCollection> exportList_;

    // Run scratch: kept from the check pass for the write pass.
    std::string fileNames_, existingFiles_, unwritableFiles_, report_;
    std::vector<std::string> noFreeName_;
    bool duplicate_ = false;
    int32_t smallestPointCount_ = 0;
    int32_t filesWritten_ = 0, filesFailed_ = 0;
    std::vector<std::string> failedFiles_;
};

} // namespace exporttool
