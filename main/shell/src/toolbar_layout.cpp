/*
 * Keeps the places of a fixed set of toolbars on a strip of rows, converts them to text tags and
 * back, and maintains five-entry recent lists. Load reads the tags and ends in SetViewChecks,
 * which hides toolbars that are not allowed and has Arrange turn row tags into positions. A drag
 * must start with BeginDrag, because DragTo relies on the press point, height and row recorded
 * there. SaveTags writes the recorded recLeft and recVisible, not left and visible.
 */
#include "shell/toolbar_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "services/utilities.h"

namespace shell {

namespace {

// The leading number of a text, 0 when it has none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ')
        ++begin;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end == begin ? 0 : value;
}

std::string decimal(double value) {
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot; a comma would look like the separator
    // between the tag's fields.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

void ToolbarLayout::Reset() {
    for (int i = 0; i < count; ++i) {
        bars_[i].left = bars_[i].recLeft = 0;
        bars_[i].tag = bars_[i].row = i;
        bars_[i].visible = true;
    }
}

// Entry i belongs to toolbar i; a missing or empty entry leaves that toolbar visible at the left
// edge of its own row.
void ToolbarLayout::Load(const std::vector<std::string>& tags) {
    bool reset = false;
    for (int i = 0; i < count && !reset; ++i) {
        Toolbar& bar = bars_[i];
        bar.left = 0;
        bar.tag = i;
        // A toolbar never dragged keeps the row it was laid out in.
        bar.row = i;
        bar.visible = true;
        const std::string entry = i < int(tags.size()) ? tags[i] : std::string();
        if (!entry.empty()) {
            bar.visible = ParseKeyValue(entry, "Visible") == "True";
            const int row = int(leadingNumber(ParseKeyValue(entry, "Row")));
            // One row out of range discards the whole layout, including toolbars already read,
            // since Reset rewrites them all.
            if (row < 0 || row > count - 1) {
                Reset();
                reset = true;
                break;
            }
            bar.row = bar.tag = row;
            bar.left = std::max(0.0, leadingNumber(ParseKeyValue(entry, "Left")));
            bar.recLeft = bar.left;
        }
        if (!bar.allowed)
            bar.visible = false;
    }
    if (reset)
        for (Toolbar& bar : bars_)
            if (!bar.allowed)
                bar.visible = false;
    stripShown = true;
    Arrange();
    SetViewChecks();
}

std::vector<std::string> ToolbarLayout::SaveTags() const {
    std::vector<std::string> tags;
    for (const Toolbar& bar : bars_)
        tags.push_back(std::string("Visible=") + (bar.recVisible ? "True" : "False") +
                       ",Row=" + std::to_string(bar.row) + ",Left=" + decimal(bar.recLeft));
    return tags;
}

// Closes the gaps left by rows without a shown toolbar: with shown tags 0, 2 and 2, the tops
// become 0, one and one row height, and the strip is two rows high. The tags themselves stay
// unchanged.
void ToolbarLayout::Arrange() {
    std::array<bool, count + 1> used{};
    for (const Toolbar& bar : bars_)
        if (bar.visible && !bar.empty && bar.tag >= 0 && bar.tag <= count)
            used[bar.tag] = true;
    std::array<double, count + 1> rowTop{};
    int k = 0;
    for (int row = 0; row <= count; ++row)
        if (used[row])
            rowTop[row] = k++ * rowHeight_;
    for (Toolbar& bar : bars_)
        if (bar.visible && !bar.empty && bar.tag >= 0 && bar.tag <= count)
            bar.top = rowTop[bar.tag];
    stripHeight_ = k * rowHeight_;
}

void ToolbarLayout::SetViewChecks() {
    for (Toolbar& bar : bars_) {
        if (!bar.allowed)
            bar.visible = false;
        bar.recVisible = bar.visible;
    }
    Arrange();
}

bool ToolbarLayout::Shown(int index) const {
    return index >= 0 && index < count && bars_[index].visible && !bars_[index].empty;
}

void ToolbarLayout::SetAllowed(int index, bool allowed) {
    if (index >= 0 && index < count)
        bars_[index].allowed = allowed;
}

void ToolbarLayout::Toggle(int index) {
    if (index < 0 || index >= count)
        return;
    bars_[index].visible = !bars_[index].visible;
    SetViewChecks();
}

void ToolbarLayout::BeginDrag(int index, double x, double y) {
    Toolbar& bar = bars_[index];
    bar.pressX = x;
    bar.pressY = y;
    bar.recLeft = bar.startLeft = bar.left;
    bar.recTop = bar.startTop = bar.top;
    bar.height = rowHeight_;
    // Taken from the position on the strip, not from the tag: a toolbar tagged 2 but drawn second,
    // because row 1 is empty, starts the drag from row 1.
    bar.row = int(std::nearbyint(bar.top / rowHeight_));
}

// y counts from the toolbar's own top edge, so a value below 0 or above its height moves it one
// row per call.
void ToolbarLayout::DragTo(int index, double x, double y) {
    moveHorizontally(index, x - bars_[index].pressX);
    if (y < 0)
        moveRow(index, -1);
    else if (y > bars_[index].height)
        moveRow(index, +1);
}

void ToolbarLayout::moveHorizontally(int index, double dx) {
    Toolbar& bar = bars_[index];
    bar.recLeft = std::min(std::max(bar.recLeft + dx, 0.0), stripWidth - bar.width);
    // A toolbar wider than the strip makes the upper limit negative, for example 500 - 600 = -100;
    // this brings it back to 0.
    bar.recLeft = std::max(bar.recLeft, 0.0);
    bar.left = bar.recLeft;
}

void ToolbarLayout::moveRow(int index, int delta) {
    Toolbar& bar = bars_[index];
    const int row = std::clamp(bar.row + delta, 0, count - 1);
    bar.recTop = row * bar.height;
    if (bar.recTop >= 0)
        bar.top = bar.recTop;
    bar.row = bar.tag = row;
    Arrange();
}

std::vector<std::string> CompactRecentFiles(const std::vector<std::string>& entries) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < entries.size() && i < 5; ++i)
        if (!entries[i].empty() && FileExists(entries[i]))
            kept.push_back(entries[i]);
    kept.resize(5);
    return kept;
}

// Puts text first and drops its older duplicate: adding c to a, b, c, d, e gives c, a, b, d, e,
// while adding f pushes out e.
std::vector<std::string> AddRecentEntry(const std::vector<std::string>& entries,
                                        const std::string& text) {
    std::vector<std::string> list{text};
    for (std::size_t i = 0; i < entries.size() && i < 5; ++i)
        if (entries[i] != text && list.size() < 5)
            list.push_back(entries[i]);
    list.resize(5);
    return list;
}

} // namespace shell
