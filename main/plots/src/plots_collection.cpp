/*
 * Keeps plots under text keys and carries them from creation to closing. A plot is created from a
 * type word, loaded from a file or an existing handle, or cloned from another plot, and each route
 * ends in addUnder. Removal takes the plot out of the collection first and closes its window
 * afterwards. closeQueuedPlot builds on this to close a zoomed plot and hand its highlighted
 * region to a plot further up the ParentKey chain.
 */
#include "plots/plots_collection.h"

#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace plots {

PlotsCollection::~PlotsCollection() {
    try {
        Clear();
    } catch (...) {
        // Ending: a window that will not close is dropped anyway.
    }
}

std::string PlotsCollection::keyFor(const vb::Variant& key) {
    // A missing or Empty key asks for a made-up one. Other values become text, so the number 5 is
    // stored as "5".
    if (!key.isMissing() && !key.isEmpty())
        return vb::CStr(key);
    std::string made;
    // A made-up key that meets a caller's key of the same form is skipped.
    do
        made = "Plot" + std::to_string(++keySerial_);
    while (members_.find(made));
    return made;
}

void PlotsCollection::addUnder(const std::shared_ptr<Plot>& plot, const std::string& key) {
    members_.add(plot, key);
    plot->Key = key;
    plot->Caption = key;
}

std::shared_ptr<Plot> PlotsCollection::Add(int32_t plotType) {
    const std::string word = typeWord(plotType);
    if (word.empty())
        return nullptr;
    return AddByName(word);
}

std::shared_ptr<Plot> PlotsCollection::AddByName(const std::string& word) {
    if (plotClass(word).empty())
        return nullptr;
    auto plot = std::make_shared<Plot>();
    if (!plot->CreatePlotObject(word))
        return nullptr;
    // The key is drawn only after the plot object exists, so a failed creation uses up no serial
    // number.
    const std::string key = keyFor(vb::Variant::missing());
    plot->InitChannels();
    addUnder(plot, key);
    // Load and AddZoomChild leave Active alone; only this route changes it.
    Active = plot;
    return plot;
}

std::shared_ptr<Plot> PlotsCollection::Load(const vb::Variant& source, const vb::Variant& key) {
    auto plot = std::make_shared<Plot>();
    if (source.isString()) {
        if (!plot->Load(source.get<std::string>()))
            return nullptr;
    } else if (source.type() == vb::VarType::Long) {
        plot->setHandle(vb::CLng(source));
        // The plot object is taken over: it ends with the plot.
        plot->obj().adoptOwned(KeloHandle(vb::CLng(source)));
        plot->setPlotType(vb::CStr(plot->GetValue("VBPlotType", -1)));
        plot->InitChannels();
    } else {
        vb::raise(vb::errTypeMismatch);
    }
    addUnder(plot, keyFor(key));
    plot->Loaded = true;
    return plot;
}

std::shared_ptr<Plot> PlotsCollection::AddZoomChild(Plot& source, const vb::Variant& key) {
    auto child = source.Clone();
    if (!child)
        return nullptr;
    addUnder(child, keyFor(key));
    child->ParentKey = source.Key;
    child->Loaded = true;
    return child;
}

std::shared_ptr<Plot> PlotsCollection::Item(const vb::Variant& indexKey) const {
    try {
        return members_.at(members_.positionOf(indexKey));
    } catch (const vb::Error&) {
        // An unknown key or position gives null here, while Remove repeats the lookup and lets the
        // error out.
        return nullptr;
    }
}

void PlotsCollection::Remove(const vb::Variant& indexKey) {
    auto p = Item(indexKey);
    const std::size_t at = members_.positionOf(indexKey); // raises for an absent member
    if (p && p == Active)
        Active.reset();
    members_.remove(at);
    // The local p keeps the plot alive after the collection has let go of it.
    if (p)
        p->CloseWindow();
}

void PlotsCollection::Clear() {
    // Counts down so that the positions still to be visited do not shift: three plots go as 3, 2,
    // 1.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(vb::Variant(i));
}

void closeQueuedPlot(PlotsCollection& plots, const std::string& key) {
    auto plot = plots.Item(vb::Variant(key));
    if (!plot)
        return;
    // Mode, parent and highlight are read before Remove, which closes the window they depend on.
    const int32_t mode = plot->ZoomExitMode;
    std::string parent = plot->ParentKey;
    bool highlighted = false;
    double hl[4] = {};
    try {
        highlighted = plot->Highlighted();
    } catch (const vb::Error&) {
        // A plot without a window carries no highlight.
    }
    if (highlighted) {
        hl[0] = plot->HLXLower;
        hl[1] = plot->HLXUpper;
        hl[2] = plot->HLYLower;
        hl[3] = plot->HLYUpper;
    }
    plots.Remove(vb::Variant(key));
    if (mode == 0)
        return;
    auto target = plots.Item(vb::Variant(parent));
    // Mode 2 climbs to the plot without a parent. If C was zoomed from B and B from A, C and B are
    // closed and A receives C's region. Other nonzero modes stop at the direct parent.
    if (mode == 2)
        while (target && !target->ParentKey.empty()) {
            parent = target->ParentKey;
            plots.Remove(vb::Variant(target->Key));
            target = plots.Item(vb::Variant(parent));
        }
    if (!target || !highlighted)
        return;
    target->HLXLower = hl[0];
    target->HLXUpper = hl[1];
    target->HLYLower = hl[2];
    target->HLYUpper = hl[3];
    try {
        target->SetHighlightedRegion();
    } catch (const vb::Error&) {
        // The parent has no window: its values are set for scripts.
    }
}

} // namespace plots
