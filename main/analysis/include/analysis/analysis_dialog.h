// The link between an Analysis and its dialog window: the members the
// framework calls on every analysis dialog, and the registry through which
// the dialog kinds make themselves known by type name.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace analysis {

class Analysis;

class AnalysisDialog {
  public:
    virtual ~AnalysisDialog() = default;
    virtual void Init(Analysis& analysis) = 0;
    // Deletes the analysis' Kelo object through its kept wrapper.
    virtual void CloseForm() = 0;
    virtual void PlotResults(const std::string& filename) = 0;
    virtual void UpdateSelectedChannels() = 0;
    virtual void setKey(const std::string& key) = 0;
    // The window: shown modeless, hidden, unloaded; title; position in twips.
    virtual void show() = 0;
    virtual void unload() = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual std::string caption() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual float left() const = 0;
    virtual float top() const = 0;
    virtual void move(float left, float top) = 0;
    virtual void bringToFront() = 0;
};

using DialogFactory = std::function<std::unique_ptr<AnalysisDialog>()>;

// A window kind ("anPVMatrix") registers its maker once; an empty maker
// takes it back.
void registerDialogKind(const std::string& kind, DialogFactory factory);
// A new dialog of the kind, none while the kind has no maker.
std::unique_ptr<AnalysisDialog> newDialogOfKind(const std::string& kind);

} // namespace analysis
