/*
 * Runs a modal dialog that edits an object, a collection or a plain string in one grid. A
 * GetGrid... call picks the mode and loads the text through fill(); the grid then reports back
 * through CellChoices() and CellChanged(). In object and collection mode edits go to matrix_ as
 * they happen, while in string mode they stay in the grid until closing. Either button that closes
 * the dialog ends in done(), where unload() stores the result once and releases matrix_, so
 * loading has to come before closing.
 */
#include "controls/grid_edit_dialog.h"

#include "controls/control_host.h"

namespace controls {

frmGridEdit::frmGridEdit(QWidget* parent)
    : ModalForm("frmGridEdit", parent), egrid(new GridControl(this)),
      HelpButton(new QPushButton("&Help", this)), UserButton(new QPushButton(this)),
      OKButton(new QPushButton("&OK", this)), CancelButton(new QPushButton("Cancel", this)),
      matrix_(std::make_unique<keloMatrix>()) {
    setWindowTitle("Grid Edit");
    egrid->ScrollBars = 3;
    egrid->EditAllowed = true;
    egrid->AutoResizing = true;
    egrid->events = this;
    UserButton->hide();
    // Without auto-default, Enter in the grid does not press a button, and click-only focus keeps
    // Tab from landing on one.
    for (QPushButton* b : {HelpButton, UserButton, OKButton, CancelButton}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
    }
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // The order matters: accept() leads to done() and unload(), which read the grid and OK, so
        // both must be up to date by then.
        egrid->AcceptValues();
        OK = true;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ui().ShowHelpTopic(HelpTopic); });
    connect(UserButton, &QPushButton::clicked, this, [this] {
        if (Owner)
            Owner->UserButtonRoutine();
    });
    setSizeGripEnabled(true);
    resizeTwips(5490, 3990);
}

void frmGridEdit::fill(const std::string& text, int32_t fixedCols, bool stringMode) {
    stringMode_ = stringMode;
    egrid->InitGrid();
    egrid->FixedRows = 1;
    egrid->FixedCols = fixedCols;
    egrid->GetGridFromString(text);
    egrid->FillGridSheet();
}

void frmGridEdit::GetGridObject(std::shared_ptr<objects::keloObject> object) {
    fill(matrix_->GetGridObject(std::move(object)), 2, false);
}

void frmGridEdit::GetGridCollection(std::shared_ptr<objects::keloCollection> collection, int32_t) {
    fill(matrix_->GetGridCollection(std::move(collection)), 1, false);
}

void frmGridEdit::GetGridFromString(const std::string& text) {
    fill(text, 1, true);
}

// Starts at row 1 to leave the heading row alone. With no columns, last is -1 and the loop never
// runs.
void frmGridEdit::ClearLastColumn() {
    int32_t last = egrid->cols() - 1;
    for (int32_t r = 1; r < egrid->rows() && last >= 0; ++r)
        egrid->setTextMatrix(r, last, " ");
}

void frmGridEdit::CellChoices(int32_t row, int32_t col, std::string& choices) {
    choices = stringMode_ ? "STRING\r\n" : matrix_->ChoiceString(row, col);
}

void frmGridEdit::CellChanged(std::string&, int32_t row, int32_t col, const std::string& value) {
    if (!stringMode_)
        matrix_->setTextMatrix(row, col, value);
}

void frmGridEdit::activate() {
    if (!UserButtonCaption.empty()) {
        UserButton->setText(QString::fromStdString(UserButtonCaption));
        UserButton->show();
    }
}

// Works in twips. A window under 5000 by 2100 is enlarged and left without layout here, as the new
// size brings its own resize event. At 5490 by 3990 the grid ends at 80 + 3010 = 3090, above the
// buttons at 3190; Cancel starts at 4080 and OK at 2880.
void frmGridEdit::resizeEvent(QResizeEvent*) {
    int width = pixelsToTwips(this->width()), height = pixelsToTwips(this->height());
    if (width < 5000 || height < 2100) {
        resizeTwips(std::max(width, 5000), std::max(height, 2100));
        return;
    }
    egrid->setGeometry(twipsToPixels(80), twipsToPixels(80), twipsToPixels(width - 300),
                       twipsToPixels(height - 80 - 900));
    int top = twipsToPixels(height - 800), buttonWidth = twipsToPixels(1095),
        buttonHeight = twipsToPixels(375);
    int cancelLeft = width - 1410;
    HelpButton->setGeometry(twipsToPixels(120), top, buttonWidth, buttonHeight);
    UserButton->setGeometry(twipsToPixels(1320), top, buttonWidth, buttonHeight);
    CancelButton->setGeometry(twipsToPixels(cancelLeft), top, buttonWidth, buttonHeight);
    OKButton->setGeometry(twipsToPixels(cancelLeft - 1200), top, buttonWidth, buttonHeight);
}

void frmGridEdit::done(int result) {
    unload();
    ModalForm::done(result);
}

// The flag makes a second call harmless, which matters because matrix_ is null after the first.
// Without OK, Restore() runs before SaveWholeGrid(), which is called in both cases.
void frmGridEdit::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Owner = nullptr;
    if (stringMode_) {
        GridString = egrid->GetGridString(false);
    } else {
        if (!OK)
            matrix_->Restore();
        matrix_->SaveWholeGrid();
    }
    matrix_.reset();
}

} // namespace controls
