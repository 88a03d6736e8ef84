// anCalculator, "Signal Calculator": the dialog of the analysis that makes
// one new channel from an equation over the selected channels. The dialog
// only edits the equation text: a keypad of numbers, operators and
// functions, the list of selected channels (a click inserts "ChanN") and the
// recent equations help to write it; the run evaluates it.
#pragma once

#include <QLineEdit>
#include <QListWidget>

#include <array>

#include "dialogs/analysis_form.h"

namespace dialogs {

// The equation being written and the caret in it (0: before the first character).
struct EquationEdit {
    std::string text;
    int32_t caret = 0;
};

// The keypad: 50 keys in 10 columns of 5, key i in column i / 5, row i % 5.
struct Keypad {
    static constexpr int32_t kKeys = 50;
    static const std::array<const char*, kKeys>& captions();
    // Position and size of key i in twips, from the first key's corner.
    struct Place {
        int32_t left, top, width, height;
    };
    static Place place(int32_t key);
    // A key pressed: what it inserts at the caret, or what it removes.
    static void press(EquationEdit& edit, const std::string& caption);
};

void InsertAtCaret(EquationEdit& edit, const std::string& text);
// Nothing at the start of the equation.
void DeleteBeforeCaret(EquationEdit& edit);

class anCalculator : public AnalysisForm {
  public:
    explicit anCalculator(QMdiArea* area);

    void UpdateSelectedChannels() override;
    void PressKey(int32_t key);
    // A click on row (from 0) of the channel list.
    void InsertChannelRef(int32_t row);
    void PickRecentEquation(int32_t row);

    QComboBox *ID, *Units, *UserMin, *UserMax, *RecentEquations;
    QLineEdit *Description, *Equation;
    QListWidget* Channels;
    std::array<QPushButton*, Keypad::kKeys> KeypadButtons{};

  protected:
    void LoadControls() override;
    void StoreControls() override;
    std::vector<std::string> exportFilters() const override {
        return {kAnalysisFileFilter, kYolFilter};
    }

  private:
    EquationEdit edit() const;
    void apply(const EquationEdit& edit);
};

} // namespace dialogs
