// Two dialogs with one setting each and no channel of their own to show:
// anStatistics (which statistics in which order, significant digits, rows
// or columns; the table opens after every run) and anWriteFile, "File
// Writing" (the output format of the channels written to a new file).
#pragma once

#include <QListWidget>

#include "dialogs/analysis_form.h"

namespace dialogs {

class anStatistics : public AnalysisForm {
  public:
    explicit anStatistics(QMdiArea* area);

    // The result table in a new grid window, headings fixed.
    void PlotResults(const std::string& filename) override;
    // The "Edit Statistics List" button: the ordered choice of statistics.
    void EditStatisticsList();

    QListWidget* OutputTemplate;
    QComboBox* SignificantDigits;
    QCheckBox* ByRows;
    QPushButton* Properties;

  protected:
    void LoadControls() override;
    void StoreControls() override;
    bool resultShownAlways() const override { return true; }
};

class anWriteFile : public AnalysisForm {
  public:
    explicit anWriteFile(QMdiArea* area);

    QComboBox* OutputType;

  protected:
    void LoadControls() override;
    void StoreControls() override;
};

} // namespace dialogs
