// Analysis: one analysis of one type over a Kelo object of class
// "KELO::Analysis::<type>", with its channel and histogram-dimension
// collections, its dialog while it has one, and the bookkeeping of a dialog
// working on a copy of the type's defaults.
//
// Ownership: the Kelo object belongs to the wrapper (Delete, or the dialog's
// CloseForm); ending an Analysis deletes no Kelo object. The defaults handle
// is borrowed from the workspace.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "analysis/analysis_dialog.h"
#include "objects/channels_collection.h"
#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"

namespace analysis {

class Analysis : public vb::Object {
  public:
    ~Analysis() override;
    std::string className() const override { return "Analysis"; }

    int32_t eHandle = 0;
    bool Closed = false;
    bool Modal = false;
    std::string filename;
    std::string ObjectName;

    bool AutomaticPlots();
    int32_t Handle() const { return eHandle; }
    void PlotResults(const std::string& file);
    std::string AnalysisType();
    std::shared_ptr<objects::ChannelsCollection> Channels() const { return channels_; }
    void setChannels(std::shared_ptr<objects::ChannelsCollection> channels) {
        channels_ = std::move(channels);
    }
    std::shared_ptr<objects::keloCollection> HistDimensions() const { return dimensions_; }
    bool Visible() const;          // an error without a dialog
    void setVisible(bool visible); // no dialog: nothing happens
    std::string Caption() const;   // an error without a dialog
    void setCaption(const std::string& caption);
    std::string Output();
    void setOutput(const std::string& output);
    void Delete();
    bool Create(const std::string& analysisType);
    bool Load(const std::string& fname);
    bool CallSub(const std::string& subroutine);
    bool Run();
    // A value a script gave `property` that a run does not take (a number
    // outside its range, held as given) or that the object did not store,
    // with what the script is told (empty: the last value given is fine).
    void noteScriptValue(const std::string& property, std::string refusal);
    // Run for a script, started only while every property holds a value the
    // run takes, the one the script gave it last; otherwise false, and `who`
    // says which property and what it takes.
    bool RunFromScript(const std::string& who);
    std::string ResultString();
    // "" saves to the file the object came from, or, for a dialog opened from
    // the defaults, makes the object the type's defaults. Refused with a
    // message when there is neither. False when nothing was saved; *reason,
    // when given, then says why a file was not written, in the user's words.
    bool Save(const std::string& file, std::string* reason = nullptr);
    // Save, and a save that wrote no file is told in a box (on the console
    // in a quiet run), naming the file and why.
    bool SaveTelling(const std::string& file);

    // The program's own members.
    objects::keloObject& KeloObject();
    std::shared_ptr<objects::keloObject> KeloObjectRef();
    void HistDimension();
    const std::string& Key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    void SetHandle(KeloHandle handle);
    float DialogPosition(int32_t index);
    void setDialogPosition(int32_t index, float value);
    bool ShowDialog(int32_t mode = -1);
    void SaveDialogState(int32_t unloadMode);
    void CloseDialog();
    void UpdateSelectedChannels();
    void KeepModalOnTop();
    bool CreateFromDefaults(const std::string& type);
    bool LoadWithDialog(const std::string& file);
    bool CloneWithDialog(KeloHandle handle);
    AnalysisDialog* Dialog() const { return dialog_.get(); }
    bool FromDefaults() const { return fromDefaults_; }
    KeloHandle DefaultsHandle() const { return defaultsHandle_; }
    // True while the engine runs this analysis, or a dialog's run with the
    // display of its result goes on: the deferred close waits.
    bool running() const { return runs_ > 0; }
    // Holds running() for its lifetime.
    class RunningScope {
      public:
        explicit RunningScope(Analysis& analysis) : runs_(analysis.runs_) { ++runs_; }
        ~RunningScope() { --runs_; }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

      private:
        int32_t& runs_;
    };

  private:
    bool takeDialog();
    AnalysisDialog& dialog() const; // an error without a dialog

    std::shared_ptr<objects::keloObject> kelo_;
    std::unique_ptr<AnalysisDialog> dialog_;
    std::shared_ptr<objects::ChannelsCollection> channels_;
    std::shared_ptr<objects::keloCollection> dimensions_;
    std::string key_;
    bool fromDefaults_ = false;
    KeloHandle defaultsHandle_ = 0;
    int32_t runs_ = 0;
    std::map<std::string, std::string> scriptRefusals_;
    // While Run runs: the engine's failures stay off the console, and this
    // holds the one the kernel did not tell itself, for RunFromScript.
    bool keepEngineFailure_ = false;
    std::string engineFailure_;
};

// modAnalysis.ReleaseObject: deletes the wrapper's object and drops it.
void ReleaseObject(std::shared_ptr<objects::keloObject>& wrapper);

} // namespace analysis
