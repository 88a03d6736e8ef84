// frmTextWin: the window of one TextWin. It shows plain text (`Text1`) or a
// grid (`egrid`), one at a time, and shrinks to fit a small grid.
#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <optional>

#include "grid_child_window.h"
#include "plots/text_windows.h"

class QMdiArea;

namespace plots::ui {

class frmFind;

class frmTextWin : public GridChildWindow {
    Q_OBJECT
  public:
    frmTextWin(const std::shared_ptr<TextWin>& owner, QMdiArea* mdi);

    QPlainTextEdit* Text1;

    // The text of Text1 as it was given (line breaks kept).
    std::string text() const { return text_; }
    void setText(const std::string& text);
    void ShowText(const std::string& text);
    void ShowGrid(const std::string& text, std::optional<bool> transpose);
    void SetBackColor(int32_t colour) { egrid->SetBackColor(colour); }
    // Prints what the window shows: its grid, or its plain text.
    void PrintGrid();
    std::shared_ptr<TextWin> owner() const { return owner_.lock(); }

    // Ctrl+F: the Find dialog (the open one when there is one).
    frmFind* ShowFind();

    void activated() override;
    // The grid was filled: the window fits itself to it.
    void FormResize() override;

  protected:
    void layoutChildren() override;

  private:
    std::weak_ptr<TextWin> owner_;
    std::string text_;
};

// The window of a text window object, or none.
frmTextWin* windowOf(TextWin& win);

} // namespace plots::ui
