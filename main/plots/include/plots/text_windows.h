// TextWin and TextWinsCollection (Application.TextWins): text results shown
// in a child window of the main window, as plain text or as a grid of table
// text (tab-separated cells, CR LF rows). Analyses, the preferred-plot
// command TABLE, Copy As Data, the Export Tool's reports and scripts make
// them. The collection makes no window: Show does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plots/grid_windows.h"

namespace plots {

class TextWin;

// frmTextWin as its object sees it.
class TextWinWindow : public GridWindow {
  public:
    virtual void ShowText(const std::string& text) = 0;
    // transpose: none when the caller passed no argument.
    virtual void ShowGrid(const std::string& text, std::optional<bool> transpose) = 0;
    virtual void SetBackColor(int32_t colour) = 0;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual int32_t SelectedRow() const = 0;
    virtual int32_t SelectedCol() const = 0;
    // Shows the window as an MDI child (modeless) and brings it to the front.
    virtual void show() = 0;
};

class TextWin : public vb::Object,
                public GridWindowOwner<TextWinWindow>,
                public std::enable_shared_from_this<TextWin> {
  public:
    ~TextWin() override;
    std::string className() const override { return "TextWin"; }

    // The grid's scroll bars (0 none, 1 horizontal, 2 vertical, 3 both) and
    // heading rows and columns, read by ShowGrid.
    int16_t ScrollBars = 0;
    int32_t FixedRows = 0, FixedCols = 0;
    std::string key;
    bool Closed = false;
    std::string filename;

    int32_t BackColor() const { return backColor_; }
    void setBackColor(int32_t colour);
    std::string Text() const { return live().text(); }
    void setText(const std::string& text) { live().setText(text); }
    int16_t SelectedRow() const { return int16_t(live().SelectedRow()); }
    int16_t SelectedCol() const { return int16_t(live().SelectedCol()); }

    // Makes the window (once; a second Show brings the same window to the
    // front) and shows it. True.
    bool Show();
    bool ShowText(const std::string& text);
    bool ShowGrid(const std::string& text, const vb::Variant& transpose = vb::Variant::missing());
    // Closed, and the window unloaded.
    void KillTextWin();
    void closeWindow() { KillTextWin(); }

  private:
    int32_t backColor_ = 0xFFFFFF;
};

class TextWinsCollection : public vb::Object, public GridWindowCollection<TextWin> {
  public:
    ~TextWinsCollection() override { clearQuietly(); }
    std::string className() const override { return "TextWinsCollection"; }

    // A new text window object under the key (made up as "TextWin" and a
    // serial number when none is given), captioned with its key and Active.
    std::shared_ptr<TextWin> Add(const vb::Variant& key = vb::Variant::missing());
    // A text file in a new text window, shown, captioned with its path; none
    // (after a message) for a file that cannot be read, is too large or empty.
    std::shared_ptr<TextWin> OpenText(const std::string& filename,
                                      const vb::Variant& key = vb::Variant::missing());
};

// The whole of a text file for a text window; "" after a message box when it
// cannot be opened or is longer than 65000 bytes.
std::string ReadTextFile(const std::string& path);

// The program's text windows register how to make one; without a factory
// (library tests) text windows have no window.
using TextWinWindowFactory =
    std::function<std::unique_ptr<TextWinWindow>(const std::shared_ptr<TextWin>&)>;
void setTextWinWindowFactory(TextWinWindowFactory factory);

// A grid text window the program opens for a table text: Add, scroll bars
// both, the heading rows and columns, Show, ShowGrid, Caption. Returns the
// window's object (which has no window when no factory is installed).
std::shared_ptr<TextWin> ShowGridWindow(TextWinsCollection& windows, const std::string& text,
                                        const std::string& caption, int32_t fixedRows,
                                        int32_t fixedCols);

void registerTextWinClasses(automation::TypeLibrary& library);

} // namespace plots
