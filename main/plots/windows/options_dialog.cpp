/*
 * Shows the options of one plot in a modal dialog that edits a local PlotOptions model. The grid
 * is filled from the model, and each edited cell is handed back to it, with refused text replaced
 * by what the model holds. Apply brings the changes to the plot, repaints and refills the grid; OK
 * applies and closes; an ending without OK calls Restore. SaveWholeGrid runs last whichever way
 * the dialog ended.
 */
#include "options_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "displays/plain_text.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plot_options.h"
#include "plots/plot_view.h"
#include "plots/workspace_options.h"
#include "vbrt/conversions.h"

namespace plots::ui {

namespace {

QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

void fillTable(QTableWidget& table, PlotOptions& model) {
    // Each setItem would otherwise emit cellChanged, and a refill would run the cell handler of
    // runOptionsDialog as if the user had typed every value.
    const QSignalBlocker quiet(&table);
    table.setColumnCount(model.columns());
    QStringList headers;
    for (int c = 0; c < model.columns(); ++c)
        headers << qt(model.caption(c));
    table.setHorizontalHeaderLabels(headers);
    table.setRowCount(model.rows());
    // Model rows count from 1 and table rows from 0, so model row 3 fills table row 2. Columns
    // have the same number in both.
    for (int r = 1; r <= model.rows(); ++r)
        for (int c = 0; c < model.columns(); ++c) {
            auto* item = new QTableWidgetItem(qt(model.TextMatrix(r, c)));
            // Cells left of colMin can be selected but not edited.
            if (c < PlotOptions::colMin)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table takes ownership of the item and deletes the one that was there, so
            // refilling does not pile up items.
            table.setItem(r - 1, c, item);
        }
    table.resizeColumnsToContents();
}

// A cell whose property is a list of choices is edited in a drop-down of
// those choices; other cells in a line edit.
class ChoiceDelegate : public QStyledItemDelegate {
  public:
    ChoiceDelegate(PlotOptions& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const std::vector<std::string> offered = model_.choices(index.row() + 1, index.column());
        // An empty list means free text, and the base class then supplies the line edit. The two
        // methods below tell the cases apart by the editor's type.
        if (offered.empty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        for (const std::string& choice : offered)
            box->addItem(qt(choice));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The drop-down is not editable, so a cell text that is not among the choices selects
        // nothing new and the first choice stays shown.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* data,
                      const QModelIndex& index) const override {
        // Writing to the item model makes the table emit cellChanged, and that is how the choice
        // reaches PlotOptions.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            data->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, data, index);
    }

  private:
    // Held by reference, so the model has to outlive the delegate, which is a child of the grid.
    PlotOptions& model_;
};

} // namespace

bool runOptionsDialog(Plot& plot, PlotView& view, QWidget* parent) {
    // Declared before the dialog so that it is destroyed after it: the delegate and the handlers
    // below refer to the model.
    PlotOptions model(plot);
    QDialog dialog(parent, Qt::Tool);
    dialog.setWindowTitle(qt(plot.Key));
    auto* layout = new QVBoxLayout(&dialog);

    auto* scaleBox = new QGroupBox("Scale Axes To:");
    auto* scaleLayout = new QHBoxLayout(scaleBox);
    auto* toData = new QRadioButton("Data's Max and Min");
    auto* toTest = new QRadioButton("Test System Limits");
    // The buttons exclude each other as children of one box. A click on them changes nothing in
    // the model until Apply Now copies the choice.
    toData->setChecked(model.scaleToData);
    toTest->setChecked(!model.scaleToData);
    auto* scaleDefault = new QPushButton("Save as Default");
    auto* applyNow = new QPushButton("Apply Now");
    for (QWidget* w : {static_cast<QWidget*>(toData), static_cast<QWidget*>(toTest),
                       static_cast<QWidget*>(scaleDefault), static_cast<QWidget*>(applyNow)})
        scaleLayout->addWidget(w);

    auto* fontBox = new QGroupBox("Plot Font");
    auto* fontLayout = new QHBoxLayout(fontBox);
    auto* fontName = displays::PlainLabel();
    auto* fontSize = displays::PlainLabel();
    auto* fontEdit = new QPushButton("&Edit...");
    auto* fontDefault = new QPushButton("Save as Default");
    for (QWidget* w : {static_cast<QWidget*>(fontName), static_cast<QWidget*>(fontSize),
                       static_cast<QWidget*>(fontEdit), static_cast<QWidget*>(fontDefault)})
        fontLayout->addWidget(w);
    // Reads the labels from the model's font text, so it has to be called again whenever that text
    // changes.
    auto showFont = [&] {
        const FontParts f = parseFont(model.fontText);
        fontName->setText(qt("Font Name : " + f.name));
        fontSize->setText(qt("Font Size :   " + std::to_string(f.size)));
    };
    showFont();

    auto* histBox = new QGroupBox("3D Histogram Options");
    auto* histLayout = new QFormLayout(histBox);
    auto* display = new QComboBox;
    display->addItems({"2D", "3D"});
    display->setCurrentText(qt(model.histogramDisplay));
    auto* zMax = new QLineEdit(qt(vb::CStr(vb::Variant(model.lastZMax))));
    auto* hAngle = new QLineEdit(qt(vb::CStr(vb::Variant(model.lastHAngle))));
    auto* vAngle = new QLineEdit(qt(vb::CStr(vb::Variant(model.lastVAngle))));
    histLayout->addRow("Type", display);
    histLayout->addRow("Z-Axis Max.", zMax);
    histLayout->addRow(" H. Angle", hAngle);
    histLayout->addRow("V. Angle", vAngle);
    // The fields are made even when the box is hidden, so the connections below need no case of
    // their own.
    histBox->setVisible(model.show3D);

    auto* grid = new QTableWidget(0, model.columns());
    grid->setObjectName("egrid");
    grid->setItemDelegate(new ChoiceDelegate(model, grid));
    grid->verticalHeader()->hide();
    fillTable(*grid, model);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton("&Help");
    auto* ok = new QPushButton("&OK");
    auto* cancel = new QPushButton("Cancel");
    auto* apply = new QPushButton("&Apply");
    buttons->addWidget(help);
    buttons->addStretch();
    for (QPushButton* b : {ok, cancel, apply})
        buttons->addWidget(b);
    layout->addWidget(scaleBox);
    layout->addWidget(fontBox);
    layout->addWidget(histBox);
    layout->addWidget(grid);
    layout->addLayout(buttons);

    // An empty message means the model took the text. Otherwise the cell gets the model's text
    // back, with signals blocked so that putting it back does not run this handler again.
    QObject::connect(grid, &QTableWidget::cellChanged, &dialog, [&](int row, int col) {
        const std::string text = grid->item(row, col)->text().toStdString();
        const std::string message = model.CellChanged(row + 1, col, text);
        if (!message.empty()) {
            displays::PlainMessageBox(&dialog, QMessageBox::Warning, "Tazmero", qt(message));
            const QSignalBlocker quiet(grid);
            grid->item(row, col)->setText(qt(model.TextMatrix(row + 1, col)));
        }
    });
    // Shared by the three number fields. The box and the accept function are captured by value
    // because they are parameters that end with this call, long before editing does.
    auto check3D = [&](QLineEdit* box, auto accept) {
        QObject::connect(box, &QLineEdit::editingFinished, &dialog, [&, box, accept] {
            std::string message;
            float value = 0;
            if (!accept(box->text().toStdString(), message, value))
                displays::PlainMessageBox(&dialog, QMessageBox::Warning, "Tazmero", qt(message));
            // Done after a refusal too, so refused text gives way to the number the model holds,
            // and accepted text appears in its converted form.
            box->setText(qt(vb::CStr(vb::Variant(value))));
        });
    };
    // The value is read after acceptZMax has run, so the box shows the model's number as that call
    // left it.
    check3D(zMax, [&](const std::string& t, std::string& m, float& v) {
        const bool taken = model.acceptZMax(t, m);
        v = model.lastZMax;
        return taken;
    });
    // One check serves both angles; the field passed in says which of them is meant.
    check3D(hAngle, [&](const std::string& t, std::string& m, float& v) {
        const bool taken = model.acceptAngle(t, model.lastHAngle, m);
        v = model.lastHAngle;
        return taken;
    });
    check3D(vAngle, [&](const std::string& t, std::string& m, float& v) {
        const bool taken = model.acceptAngle(t, model.lastVAngle, m);
        v = model.lastVAngle;
        return taken;
    });
    QObject::connect(display, &QComboBox::currentTextChanged, &dialog,
                     [&](const QString& t) { model.histogramDisplay = t.toStdString(); });
    // Takes the choice from the button and not from the model, so it can be saved as the workspace
    // default without being applied to this plot.
    QObject::connect(scaleDefault, &QPushButton::clicked, &dialog, [&] {
        objects::modKELOapi::SetPropBool(objects::context().workspace, "Autoscale", "", -1,
                                         toData->isChecked());
    });
    QObject::connect(applyNow, &QPushButton::clicked, &dialog, [&] {
        // The model must have the choice before it scales. The grid is filled again afterwards so
        // that it shows the values the model holds after scaling.
        model.scaleToData = toData->isChecked();
        model.ApplyScalingNow();
        view.PaintIfSettled();
        fillTable(*grid, model);
    });
    QObject::connect(fontEdit, &QPushButton::clicked, &dialog, [&] {
        // The font text is parsed for the font dialog and formatted back only when a font was
        // chosen; leaving that dialog keeps the old text.
        shell::FontDescription font = shell::ParseFontDescription(model.fontText);
        if (!controls::ChooseFont(font, &dialog))
            return;
        model.fontText = shell::FormatFontDescription(font);
        showFont();
    });
    // Saves the font text as it stands in the model, including an edit not yet applied to the
    // plot.
    QObject::connect(fontDefault, &QPushButton::clicked, &dialog, [&] {
        objects::modKELOapi::SetPropString(objects::context().workspace, "PlotFont", "", -1,
                                           model.fontText);
    });
    QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
        model.Apply();
        view.PaintIfSettled();
        fillTable(*grid, model);
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // The dialog closes right after this, so the grid is not refilled as it is after Apply.
        model.ApplyToPlot();
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [] { controls::ShowHelpTopic("PlotOptions"); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Cancel and the close box both end here, also when Apply was pressed earlier in the same
    // session.
    if (!accepted)
        model.Restore();
    // Comes after Restore, so after a cancel it works on the model as Restore left it.
    model.SaveWholeGrid();
    return accepted;
}

} // namespace plots::ui
