// frmBinEdit, "Edit Histogram Axis": the editor of one histogram axis (an
// "Analysis::HistDimension" object): number of bins, bin type, bounds and,
// for the user-defined type, the upper limit of every bin. It edits a copy
// and writes the caller's object only on OK; it saves and loads the axis as
// a bin-table file (*.BIN).
//
// BinTable is the editor's model without widgets: the 257 limits (index 0 the
// underflow bin's upper limit, index k the upper limit of bin k), the five
// rows the table shows and the checks. Numbers the editor cannot hold are
// clamped: at most 256 bins, at most 257 limits read from an object or file.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "controls/modal_form.h"
#include "objects/kelo_object.h"

namespace dialogs {

class BinTable {
  public:
    static constexpr int32_t kMaxBins = 256;
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kUserDefined = 2; // the bin type's position, from 1

    int32_t numBins = 0;
    int32_t binType = 1;
    double lowerBound = 0, upperBound = 0;
    std::array<float, kMaxBins + 1> binUppers{};
    int32_t firstRow = 0;

    // The number of bins typed: an empty text or one that is not a number
    // changes nothing; the value is rounded and held to 0..256. Returns the
    // text the box must show instead of what was typed ("256"), if any.
    std::optional<std::string> typeNumBins(const std::string& text);
    void setNumBins(int32_t bins);
    int32_t scrollMaximum() const { return numBins > 4 ? numBins - 4 : 0; }
    // The first bin shown, held to 0..scrollMaximum().
    void scrollTo(int32_t value);

    struct Row {
        std::string bin, low, high;
        bool present = false; // a bin of the table (0..numBins)
    };
    Row row(int32_t r) const;

    enum class BoxText { Number, Dash, Empty, Other };
    // A bin box of row r left with text: a number becomes the bin's upper
    // limit; "-" and "" set it to 0; any other text changes nothing.
    BoxText leaveBox(int32_t r, const std::string& text);
    // The first bin i (0..numBins-1) whose upper limit is not below the
    // next; -1 when the order holds or the type is not user-defined.
    int32_t outOfSequence() const;
    // Even bins from the lower to the upper bound; false (nothing changes)
    // without bins.
    bool fillIn();

    // The dimension's values in (ReadBinTable) and its limits out.
    void read(objects::keloObject& dimension);
    void writeUppers(objects::keloObject& dimension) const;
};

// "Bin No. <i> is out of sequence." and its second line.
std::string OutOfSequenceMessage(int32_t bin);

class frmBinEdit : public controls::ModalForm {
    Q_OBJECT
  public:
    // dimension: the caller's axis, written on OK; axisNum: the selected
    // channel (from 1) whose user range the bound boxes offer.
    frmBinEdit(std::shared_ptr<objects::keloObject> dimension, int32_t axisNum,
               QWidget* parent = nullptr);
    ~frmBinEdit() override;

    void PressOK();
    void PressCancel() { reject(); }
    void PressFillIn();
    void PressExport();
    void PressImport();
    // The focus leaves bin box r.
    void LeaveBinBox(int32_t r);

    const BinTable& table() const { return table_; }
    objects::keloObject& workingCopy() { return *copy_; }

    QComboBox *NumBins, *BinType, *LowerBound, *UpperBound;
    std::array<QLabel*, BinTable::kRows> BinNumber{}, LowLimit{};
    std::array<QLineEdit*, BinTable::kRows> BinValue{};
    QLabel *BinLabel, *LowLimitLabel, *HighLimitlabel;
    QScrollBar* VScroll1;
    QGroupBox* BinTableFrame;
    QPushButton *ImportButton, *ExportButton, *FillInButton, *OKButton, *CancelButton;

  private:
    void LoadAxisControls();
    void ShowBinRows();
    void EnableBinTable();
    void ReadVisibleBinValues();
    bool CheckBinOrder();
    void StoreAxis();
    bool CheckAndStore();
    void copyAxis(objects::keloObject& from, objects::keloObject& to);

    std::shared_ptr<objects::keloObject> caller_;
    std::shared_ptr<objects::keloObject> copy_;
    int32_t axisNum_;
    BinTable table_;
    bool loading_ = false;
};

} // namespace dialogs
