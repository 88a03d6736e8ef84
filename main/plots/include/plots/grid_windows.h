// What text windows and tables share: the window interface their objects
// talk to (the Qt forms implement it), the members that pass through to the
// window's grid, and the keyed collection that holds them with its active
// member. A window's geometry is in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"
#include "vbrt/variant.h"

namespace plots {

inline constexpr int32_t errNoWindowObject = 91; // Object variable not set

class GridWindow {
  public:
    virtual ~GridWindow() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual double left() const = 0;
    virtual double top() const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual std::string TextMatrix(int32_t row, int32_t col) const = 0;
    virtual void setTextMatrix(int32_t row, int32_t col, const std::string& text) = 0;
    // More than one cell selected.
    virtual bool Selected() const = 0;
    virtual void CopyCells() = 0;
    virtual void SelectAll() = 0;
    virtual void PrintGrid() = 0;
    // Closes the window for good; its owner forgets it right after.
    virtual void unload() = 0;
};

// The caption and the grid members of TextWin and Table. Members that need
// the window raise "Object variable not set" before Show made one.
template <class Window> class GridWindowOwner {
  public:
    virtual ~GridWindowOwner() = default;

    const std::string& Caption() const { return caption_; }
    // Stored; a window that exists shows it at once.
    void setCaption(const std::string& caption) {
        caption_ = caption;
        if (window_)
            window_->setTitle(caption);
    }
    bool Visible() const { return live().visible(); }
    void setVisible(bool visible) { live().setVisible(visible); }
    int32_t Left() const { return vb::CLng(live().left()); }
    int32_t Top() const { return vb::CLng(live().top()); }
    int32_t Width() const { return vb::CLng(live().width()); }
    int32_t Height() const { return vb::CLng(live().height()); }
    std::string TextMatrix(int32_t row, int32_t col) const { return live().TextMatrix(row, col); }
    void setTextMatrix(int32_t row, int32_t col, const std::string& text) {
        live().setTextMatrix(row, col, text);
    }
    // False when there is no grid to ask.
    bool Selected() const {
        try {
            return window_ && window_->Selected();
        } catch (const vb::Error&) {
            return false;
        }
    }
    void CopyCells() { live().CopyCells(); }
    void SelectAll() { live().SelectAll(); }
    void PrintGrid() { live().PrintGrid(); }
    Window* window() const { return window_.get(); }

  protected:
    Window& live() const {
        if (!window_)
            vb::raise(errNoWindowObject);
        return *window_;
    }
    void unloadWindow() {
        if (auto w = std::move(window_))
            w->unload();
    }

    std::unique_ptr<Window> window_;
    std::string caption_;
};

// The keyed list of text windows or tables. Made-up keys are the stem and a
// serial number that only grows; a made-up key a caller already used is
// skipped, so an Add without a key never fails on it. T has `key`, `Closed`,
// setCaption and closeWindow (which ends its window).
template <class T> class GridWindowCollection {
  public:
    virtual ~GridWindowCollection() = default;

    std::shared_ptr<T> Active;

    int32_t Count() const { return int32_t(members_.count()); }
    // The member at a position (from 1) or under a key; an automation error
    // when there is none.
    std::shared_ptr<T> Item(const vb::Variant& indexKey) const {
        return members_.at(members_.positionOf(indexKey));
    }
    // The member under a key, or none.
    std::shared_ptr<T> find(const std::string& key) const {
        auto at = members_.find(key);
        return at ? members_.at(*at) : nullptr;
    }
    // Takes the member out and closes its window; afterwards no member is
    // active until a window is activated again.
    void Remove(const vb::Variant& indexKey) {
        const std::size_t at = members_.positionOf(indexKey);
        std::shared_ptr<T> item = members_.at(at);
        members_.remove(at);
        Active.reset();
        item->closeWindow();
    }
    void Clear() {
        for (int32_t i = Count(); i >= 1; --i)
            Remove(vb::Variant(i));
    }
    std::vector<std::shared_ptr<T>> members() const { return members_.items(); }
    int32_t KeySerial() const { return serial_; }

  protected:
    // Ends every window; a window that will not close is dropped anyway.
    void clearQuietly() noexcept {
        try {
            Clear();
        } catch (...) {
        }
    }
    std::string keyFor(const vb::Variant& key, const char* stem) {
        if (!key.isMissing() && !key.isEmpty())
            return vb::CStr(key);
        std::string made;
        do
            made = stem + std::to_string(++serial_);
        while (members_.find(made));
        return made;
    }
    // A key already in the list raises the duplicate-key error; nothing is added.
    void addUnder(const std::shared_ptr<T>& item, const std::string& key) {
        members_.add(item, key);
        item->Closed = false;
        item->key = key;
        item->setCaption(key);
    }

  private:
    automation::KeyedList<std::shared_ptr<T>> members_;
    int32_t serial_ = 0;
};

} // namespace plots
