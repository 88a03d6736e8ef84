// frmInputBox: the modal "Input Box" that asks for several values at once.
// Each row is a label above a text box, a combo box or a list box; combo and
// list entries carry a key and a shown text. After OK, GetParam gives a
// row's typed text or the key of its chosen entry.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

#include "controls/modal_form.h"

namespace controls {

// Control kinds of a row (tzControlTypes).
inline constexpr int16_t ctltextbox = 3, ctlcombobox = 6, ctllistbox = 8;
inline constexpr int32_t maxInputRows = 101, maxInputEntries = 301;

class frmInputBox : public ModalForm {
    Q_OBJECT
  public:
    explicit frmInputBox(QWidget* parent = nullptr);

    bool OK = false;

    void AddParam(int16_t kind, const std::string& label, const std::string& value);
    void AddItem(const std::string& key, const std::string& display = {});
    // Row i from 1.
    std::string GetParam(int32_t i) const;
    // Lays the rows out from the top and shows their values.
    void activate() override;

    QPushButton *OKButton, *CancelButton;
    struct Row {
        int16_t kind;
        std::string value;
        std::vector<std::string> keys;
        QLabel* label;
        QWidget* control; // nullptr for a kind without a control
    };
    const std::vector<Row>& rows() const { return rows_; }

  private:
    std::vector<Row> rows_;
};

} // namespace controls
