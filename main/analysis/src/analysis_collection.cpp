/*
 * Keeps analyses in an ordered list where each has a key, and holds the current one in a single
 * slot outside the collections. The calls that open dialogs share one path: a step fills a new
 * Analysis from defaults, a file or a handle, then it is entered under its key and made current.
 * Add enters an analysis without touching that slot. Restoring reads the workspace's AnalysisList
 * and reopens the entries whose defaults are marked visible.
 */
#include "analysis/analysis_collection.h"

#include "objects/kelo_api.h"
#include "objects/object_context.h"

namespace analysis {

std::shared_ptr<Analysis>& CurrentAnalysis() {
    static std::shared_ptr<Analysis> current;
    return current;
}

AnalysisCollection::~AnalysisCollection() {
    try {
        Clear();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

std::string AnalysisCollection::keyFor(const vb::Variant& key) {
    if (!key.isMissing())
        return vb::CStr(key);
    // With counter_ at 4 the key is "Analysis5" and the counter stays at 5, so removing a member
    // does not free its number.
    return "Analysis" + std::to_string(++counter_);
}

void AnalysisCollection::enter(std::shared_ptr<Analysis> analysis, const std::string& key) {
    members_.add(analysis, key);
    analysis->setKey(key);
}

std::shared_ptr<Analysis> AnalysisCollection::Add(const std::string& analysisType,
                                                  const vb::Variant& key) {
    auto analysis = std::make_shared<Analysis>();
    if (!analysis->Create(analysisType))
        return nullptr;
    // A taken key fails before the counter moves.
    if (!key.isMissing() && members_.find(vb::CStr(key)))
        vb::raise(automation::errDuplicateKey);
    const std::string k = keyFor(key);
    // Create has already called this; a repeat only builds channels or dimensions that are still
    // absent.
    analysis->HistDimension();
    enter(analysis, k);
    return analysis;
}

template <class Step> void AnalysisCollection::addWithDialog(const vb::Variant& key, Step step) {
    auto analysis = std::make_shared<Analysis>();
    if (!step(*analysis))
        return;
    if (!key.isMissing() && members_.find(vb::CStr(key))) {
        // The step may already have opened a dialog, so it is closed before the error drops the
        // analysis.
        analysis->CloseDialog();
        vb::raise(automation::errDuplicateKey);
    }
    enter(analysis, keyFor(key));
    CurrentAnalysis() = analysis;
}

void AnalysisCollection::AddDialog(const std::string& type, const vb::Variant& key) {
    addWithDialog(key, [&](Analysis& a) { return a.CreateFromDefaults(type); });
}

void AnalysisCollection::AddDialogFromFile(const std::string& file, const vb::Variant& key) {
    addWithDialog(key, [&](Analysis& a) { return a.LoadWithDialog(file); });
}

void AnalysisCollection::AddDialogFromHandle(KeloHandle handle, const vb::Variant& key) {
    addWithDialog(key, [&](Analysis& a) { return a.CloneWithDialog(handle); });
}

void AnalysisCollection::AddFromFile(const std::string& file, const vb::Variant& key) {
    // Load makes no dialog, so this analysis becomes current without one and ShowDialog returns
    // false for it.
    addWithDialog(key, [&](Analysis& a) { return a.Load(file); });
}

std::shared_ptr<Analysis> AnalysisCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

void AnalysisCollection::Remove(const vb::Variant& indexKey) {
    const std::size_t position = members_.positionOf(indexKey);
    auto analysis = members_.at(position);
    if (CurrentAnalysis() == analysis)
        CurrentAnalysis().reset();
    // The local pointer keeps the analysis alive after it leaves the list, and a lookup during the
    // close no longer finds it.
    members_.remove(position);
    analysis->CloseDialog();
}

void AnalysisCollection::Clear() {
    // Goes from the last position down, because removing position 1 of 3 would shift the others
    // under a rising index.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(vb::Variant(i));
}

bool AnalysisCollection::CloseByKey(const std::string& key) {
    const auto position = members_.find(key);
    if (!position)
        return true;
    if (members_.at(*position)->running())
        return false;
    Remove(vb::Variant(key));
    return true;
}

void AnalysisCollection::SaveDialogStates() {
    // SaveDialogState writes DialogVisible as true for modes above 1, so 4 marks the dialogs for
    // reopening.
    for (const auto& analysis : members_.items())
        analysis->SaveDialogState(4);
}

void AnalysisCollection::RestoreDialogs(bool saveDialogs, bool quiet) {
    using namespace objects::modKELOapi;
    Clear();
    if (!saveDialogs || quiet)
        return;
    const KeloHandle ws = objects::context().workspace;
    const int32_t n = GetPropSize(ws, "AnalysisList", "", -1);
    for (int32_t i = 0; i < n; ++i) {
        const std::string entry = GetPropString(ws, "AnalysisList", "", i, "");
        const KeloHandle defaults = GetPropObject(ws, entry, "", -1, 0);
        if (defaults != 0 && vb::CBool(GetPropLong(defaults, "DialogVisible", "", -1, 0)))
            OpenAnalysisDialog(*this, entry);
    }
}

void OpenAnalysisDialog(AnalysisCollection& collection, std::string name) {
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "UI") == 0)
        name.resize(name.size() - 2);
    // AddDialog returns nothing, so a changed current analysis is the sign that a dialog opened;
    // otherwise the previous one is not shown again.
    const auto before = CurrentAnalysis();
    collection.AddDialog(name);
    if (CurrentAnalysis() && CurrentAnalysis() != before)
        CurrentAnalysis()->ShowDialog(-1);
}

} // namespace analysis
