// The program's side of running an analysis: the result file named, the
// engine run into a temporary file that replaces the result only on success,
// the result listed; table analyses shown or copied; data-mode export texts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/analysis_services.h"

namespace analysis {

// The progress display open for a run, closed on every path out of it.
struct ProgressShown {
    ProgressShown() { requireServices().openProgress(); }
    ~ProgressShown() { requireServices().closeProgress(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;
};

// Runs `work` (an engine's run) as a run of its own: the result files it
// began are put in place whole when it succeeded, else dropped, so the files
// they replace stay as they were; files other work writes meanwhile are not
// touched. true when the work succeeded and every result is in place; the
// kernel has told the user why not. The files dropped are added to `dropped`.
bool RunWritingOwnFiles(const std::function<bool()>& work,
                        std::vector<std::string>* dropped = nullptr);
// modMain.NextFreeOutputName: the first OutputFiles/<stem>_NNNNN.quf that names no file.
std::string NextFreeOutputName(const std::string& stem);
// The name before its first ".RN_", or the whole name.
std::string StripRunSuffix(const std::string& name);

// A dialog's run: the selection imported, the result file named, the engine
// run, the result listed. true when the run succeeded.
bool RunAnalysis(Analysis& analysis);
// The files a run of the analysis writes: its "OutputNames" where the kernel
// works them out (a writer of one file per channel), else its "Output".
std::vector<std::string> ResultFiles(Analysis& analysis);
// Refuses, with a message, a result written over a file that the analysis
// reads its own channels from: the run would replace the recording under
// them. A file the lists or plots merely show is no reason. true when refused.
bool RefuseResultInUse(Analysis& analysis, const std::vector<std::string>& files);
// Runs the analysis into a running file beside `file` (beside the file a link names) ("Output"
// names it meanwhile, "Append" is false) and renames it over `file` only when the run succeeded and
// the result is whole, so a failed or stopped run leaves an older result as it was. true when the
// run succeeded; placed says whether a result file is now at `file`.
bool RunIntoResult(Analysis& analysis, const std::string& file, bool& placed);
// The result file's channels into the main list, or the output list when the
// workspace says "UseOutputList".
void AddResultFile(const std::string& file);
// Plots channels 1 to `limit` of a data file by their preferred plots, in
// channel order, through a list of its own (the file joins no channel list).
// The number of channels the file holds.
int32_t PlotFileChannels(const std::string& file, int32_t limit);
// The curve buttons of the fatigue dialogs and the material editor:
// "AnalysisMode" = mode, "Output" = the next free OutputFiles/<stem>_NNNNN.quf,
// then `store` (the dialog's controls into the object), the engine run, and
// the first channel of the curve file plotted. false when the run fails, or,
// with a message, when the file holds no channel.
bool RunCurvePlot(objects::keloObject& obj, const std::string& mode, const std::string& stem,
                  const std::function<void()>& store = {});
// A table analysis over the selection: its "TableString" copied and/or shown.
void RunTableAnalysis(objects::keloObject& obj, bool byRows, bool toClipboard,
                      const std::string& caption);
// The metadata table of the selected channels (Users/MetaData.cfg when it loads).
void RunMetaDataTable(bool byRows, bool toClipboard, const std::string& caption);
// A new wrapper whose object comes from Users/<type>.cfg, or is new.
std::shared_ptr<objects::keloObject> NewAnalysisObject(const std::string& type);

// The data-mode export text (INI style, CR LF lines).
class IniText {
  public:
    void BeginIniText() { text_.clear(); }
    void AddIniSection(const std::string& name) { text_ += "[" + name + "]\r\n"; }
    void AddIniKey(const std::string& key, const std::string& value) {
        text_ += key + "=" + value + "\r\n";
    }
    const std::string& text() const { return text_; }
    // The text and one more CR LF, written to a temporary file renamed over
    // path; false, with a message, when it cannot be written.
    bool WriteIniText(const std::string& path) const;

  private:
    std::string text_;
};

enum class DataModeTarget { Yol, Ostrel };
// The data-mode text of the analysis' type; false, with a message and
// nothing written, for a type that has none.
bool WriteDataModeText(Analysis& analysis, DataModeTarget target, const std::string& path);

} // namespace analysis
