// PlotsCollection: the open plots under text keys, and the active one.
// Keys the collection makes up are "Plot" and a serial number that only
// grows, so a made-up key is never used twice.
#pragma once

#include <memory>
#include <string>

#include "automation/keyed_list.h"
#include "plots/plot.h"

namespace plots {

class PlotsCollection : public vb::Object {
  public:
    ~PlotsCollection() override;
    std::string className() const override { return "PlotsCollection"; }

    std::shared_ptr<Plot> Active;
    std::shared_ptr<Plot> Add(int32_t plotType);
    // Source: a file name (text) or a plot object's handle (a Long).
    std::shared_ptr<Plot> Load(const vb::Variant& source,
                               const vb::Variant& key = vb::Variant::missing());
    void Clear();
    int32_t Count() const { return int32_t(members_.count()); }
    std::shared_ptr<Plot> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    std::vector<std::shared_ptr<Plot>> members() const { return members_.items(); }

    std::shared_ptr<Plot> AddByName(const std::string& typeWord);
    std::shared_ptr<Plot> AddZoomChild(Plot& source,
                                       const vb::Variant& key = vb::Variant::missing());
    int32_t KeySerial() const { return keySerial_; }

  private:
    // The key to use: the caller's, or the next made-up one that no member has.
    std::string keyFor(const vb::Variant& key);
    void addUnder(const std::shared_ptr<Plot>& plot, const std::string& key);

    automation::KeyedList<std::shared_ptr<Plot>> members_;
    int32_t keySerial_ = 0;
};

// The main window's close tick for a queued "Plot..." key: removes the plot
// and goes back along its zoom chain by its ZoomExitMode.
void closeQueuedPlot(PlotsCollection& plots, const std::string& key);

} // namespace plots
