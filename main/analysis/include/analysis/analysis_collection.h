// AnalysisCollection: the analyses whose dialogs are open, each under a text
// key ("Analysis1", "Analysis2", ... when the caller gives none; numbers are
// never reused). The application's collection is closed one timer tick after
// the user asked (the deferred close) and rebuilt from the workspace.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "analysis/analysis.h"
#include "automation/keyed_list.h"

namespace analysis {

class AnalysisCollection : public vb::Object {
  public:
    ~AnalysisCollection() override;
    std::string className() const override { return "AnalysisCollection"; }

    // A new analysis without a dialog; none when the object cannot be made.
    std::shared_ptr<Analysis> Add(const std::string& analysisType,
                                  const vb::Variant& key = vb::Variant::missing());
    void Clear();
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<Analysis> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    std::vector<std::shared_ptr<Analysis>> members() const { return members_.items(); }

    // The dialog openings; each makes the new analysis the current one.
    void AddDialog(const std::string& type, const vb::Variant& key = vb::Variant::missing());
    void AddDialogFromFile(const std::string& file,
                           const vb::Variant& key = vb::Variant::missing());
    void AddDialogFromHandle(KeloHandle handle, const vb::Variant& key = vb::Variant::missing());
    void AddFromFile(const std::string& file, const vb::Variant& key = vb::Variant::missing());

    // The deferred close of a key the timer found; false while the analysis
    // is running (the timer tries again on its next tick).
    bool CloseByKey(const std::string& key);
    // Before the workspace is saved: every dialog's state into its objects.
    void SaveDialogStates();
    // After a workspace load: the dialogs its defaults mark visible.
    void RestoreDialogs(bool saveDialogs, bool quiet);

  private:
    std::string keyFor(const vb::Variant& key);
    void enter(std::shared_ptr<Analysis> analysis, const std::string& key);
    template <class Step> void addWithDialog(const vb::Variant& key, Step step);

    automation::KeyedList<std::shared_ptr<Analysis>> members_;
    int32_t counter_ = 0;
};

// modAnalysis.CurrentAnalysis: the analysis most recently opened with a dialog.
std::shared_ptr<Analysis>& CurrentAnalysis();

// modAnalysis.OpenAnalysisDialog on the collection: a trailing "UI" is cut,
// the dialog is made from the defaults and shown (not kept on top).
void OpenAnalysisDialog(AnalysisCollection& collection, std::string name);

} // namespace analysis
