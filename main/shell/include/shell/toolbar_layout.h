// The three toolbars of the main window: their rows, left edges and
// visibility, the "ToolbarTags" text they are stored as in the workspace,
// and sideways and row dragging. Geometry in twips; the window draws it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace shell {

class ToolbarLayout {
  public:
    static constexpr int count = 3;
    struct Toolbar {
        // What the window shows.
        bool visible = true;
        // All its buttons hidden: it is not shown and takes no row, while
        // `visible` keeps the user's choice for the View menu and the
        // workspace.
        bool empty = false;
        int tag = 0; // its row
        double left = 0, top = 0, width = 3000;
        // The record: as last seen by SetViewChecks, loading or a drag.
        bool recVisible = false, allowed = true;
        double recLeft = 0, recTop = 0, startLeft = 0, startTop = 0, height = 0;
        int row = 0;
        double pressX = 0, pressY = 0;
    };

    explicit ToolbarLayout(double toolbarHeight = 420) : rowHeight_(toolbarHeight) {}

    // Entry i of "ToolbarTags" for toolbar i ("" when none is stored).
    void Load(const std::vector<std::string>& tags);
    std::vector<std::string> SaveTags() const;
    void Reset();
    void Arrange();
    void SetViewChecks();
    void SetAllowed(int index, bool allowed);
    void Toggle(int index);
    // Whether toolbar i takes a row in the strip.
    bool Shown(int index) const;

    void BeginDrag(int index, double x, double y);
    // A mouse move over toolbar `index` (its own coordinates) with the left
    // button down.
    void DragTo(int index, double x, double y);

    Toolbar& operator[](int i) { return bars_[i]; }
    const Toolbar& operator[](int i) const { return bars_[i]; }
    double stripHeight() const { return stripHeight_; }
    double stripWidth = 13425;
    bool stripShown = false;

  private:
    void moveHorizontally(int index, double dx);
    void moveRow(int index, int delta);
    std::array<Toolbar, count> bars_;
    double rowHeight_;
    double stripHeight_ = 0;
};

// The five recent paths of a workspace list: those naming existing files,
// in order, padded with empty texts.
std::vector<std::string> CompactRecentFiles(const std::vector<std::string>& entries);
// `text` first; an entry equal to it is dropped, the list kept at five.
// Paths on Linux differ by case, so entries compare exactly.
std::vector<std::string> AddRecentEntry(const std::vector<std::string>& entries,
                                        const std::string& text);

} // namespace shell
