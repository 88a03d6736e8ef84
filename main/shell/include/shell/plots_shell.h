// The shell's side of the plots' services, over Application.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "plots/plot_services.h"

namespace shell {

// Declared only by name: a reference is all this header holds, so users of it need not include the
// Application header.
class Application;

class PlotsShell : public plots::PlotServices {
  public:
    // Keeps a reference and no ownership, so `app` must outlive this object.
    explicit PlotsShell(Application& app) : app_(app) {}
    std::shared_ptr<objects::ChannelsCollection> selectedChannels() override;
    plots::PlotsCollection& plots() override;
    plots::TextWinsCollection& textWins() override;
    plots::TablesCollection& tables() override;
    void setActiveWindowKind(const std::string& kind) override;
    int queueWindowClose(const std::string& key, int unloadMode) override;
    void messageBox(const std::string& text) override;
    void warningBox(const std::string& text) override;
    std::string dataFolder() override;
    // Asks `innerSize` afresh on each call, so a resized window needs no notice here. Until the
    // callback is set the answer is 0, which callers must be ready for; a pair of (12000, 9000)
    // gives 12000 here and 9000 as the height.
    double mainInnerWidth() override { return innerSize ? innerSize().first : 0; }
    double mainInnerHeight() override { return innerSize ? innerSize().second : 0; }
    void addWindowKey(const std::string& key) override;
    void moveWindowKeyToEnd(const std::string& key) override;
    void removeWindowKey(const std::string& key) override;
    bool writeTellingOnce(const std::string& file,
                          const std::function<bool(std::string&)>& write) override;

    // The main window's inner size in twips; set by the main window.
    std::function<std::pair<double, double>()> innerSize;

  private:
    Application& app_;
};

} // namespace shell
