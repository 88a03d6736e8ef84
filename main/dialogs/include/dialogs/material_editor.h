// anMaterial, "Material Property Editor": the dialog of the materials list.
// The database is listed with a chosen set of columns; a clicked row becomes
// the current material (the object the list holds in "Material"), which the
// user renames, edits in a property sheet, replaces by a material file
// (Import), writes to one (Export) and draws the curves of.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "controls/list_object.h"
#include "controls/list_view.h"
#include "controls/property_sheet.h"
#include "dialogs/analysis_form.h"

namespace dialogs {

class anMaterial : public AnalysisForm, public controls::ListOwner {
  public:
    explicit anMaterial(QMdiArea* area);
    ~anMaterial() override;

    // No result display and no channels of its own.
    void PlotResults(const std::string&) override {}
    // Unlike the other dialogs it can be made larger: the list takes the room.
    void show() override;
    void unload() override;
    // Export writes the current material to a material file.
    void PressExport() override;
    void PressAnalyze() override {}

    // The list's owner.
    void SetSelectedItems() override {}
    bool ListMatches(int32_t) override { return false; }
    void ShowPopup() override;

    // The list text from the kernel; the list rebuilt with its columns.
    void FormMatListString();
    void UpdateMatList();
    // The column chooser.
    void Configure();
    // A click on a row (from 1): it becomes the current material.
    void ItemClick(int32_t row);
    // "Load Current Row" of the popup: each picked row in turn.
    void LoadPickedRows();
    void PressImport();
    void PressDetails();
    void PressCurve(const char* mode, const char* stem);

    objects::keloObject& material() { return *material_; }
    int32_t currentRow() const { return currentRow_; }
    controls::PrpSheetMDI* sheet() const { return sheet_; }

    controls::ListView* lv;
    controls::ListObject list;
    QTimer* Timer1;
    QGroupBox* Frame1;
    // The database lines left out of the list and why; hidden when none.
    QLabel* SkippedLines;
    QLineEdit* MaterialName;
    QPushButton *Properties, *eNPlot, *sePlot, *dAdNPlot, *Import;

  protected:
    void LoadControls() override;
    void StoreControls() override;
    void FormLoad() override;

  private:
    void selectRow(int32_t row);
    void refresh();
    void wrapListMaterial();

    std::shared_ptr<objects::keloObject> material_;
    QPointer<controls::PrpSheetMDI> sheet_;
    int32_t currentRow_ = 1;
};

} // namespace dialogs
