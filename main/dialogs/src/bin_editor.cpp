/*
 * Edits the bins of one histogram axis, given by a count and bounds or by typing each upper limit.
 * A plain table model holds the edges and maps a window of visible rows onto them; the form shows
 * that window and hands typed text back. Data moves from the text boxes to the model, then to a
 * cloned object, and reaches the caller's object last. The boxes must be read into the model
 * before the window moves, because a row stands for a bin only through the model's first row.
 */
#include "dialogs/bin_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "analysis/analysis_services.h"
#include "analysis/control_binders.h"
#include "controls/control_host.h"
#include "displays/plain_text.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "vbrt/conversions.h"
#include "vbrt/number_format.h"

namespace dialogs {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

bool isNumber(const std::string& text) {
    return vb::IsNumeric(vb::Variant(text));
}

const std::string kBinFilter = "Bin Table File (*.BIN)|*.bin";

} // namespace

// ---- the model ------------------------------------------------------------

std::optional<std::string> BinTable::typeNumBins(const std::string& text) {
    // Blank or non-numeric text changes nothing, so the table keeps its last count while the user
    // is still typing. A returned string is what the box must show instead; nullopt leaves the
    // typed text alone.
    if (text.empty() || !isNumber(text))
        return std::nullopt;
    // In the default rounding mode nearbyint takes halves to the even number, so 2.5 gives 2 and
    // 3.5 gives 4. Both limits are tested on the double, before the cast, since a huge number
    // would not fit an int32_t.
    const double value = std::nearbyint(vb::Val(text));
    if (value > kMaxBins) {
        setNumBins(kMaxBins);
        return std::to_string(kMaxBins);
    }
    if (value < 0) {
        setNumBins(0);
        return std::string("0");
    }
    setNumBins(int32_t(value));
    return std::nullopt;
}

// Going back to the first row keeps the window inside the table when the count shrinks.
void BinTable::setNumBins(int32_t bins) {
    numBins = std::clamp(bins, 0, kMaxBins);
    firstRow = 0;
}

void BinTable::scrollTo(int32_t value) {
    firstRow = std::clamp(value, 0, scrollMaximum());
}

// Row r of the window shows bin b = firstRow + r, which runs from binUppers[b - 1] to
// binUppers[b]. Bin 0 is everything below the first edge, so 5 bins take 6 rows and 6 edges. With
// firstRow 3, row 1 is bin 4. Rows past the last bin come back with present false and blank texts.
BinTable::Row BinTable::row(int32_t r) const {
    Row out;
    const int32_t b = firstRow + r;
    out.present = b <= numBins && b <= kMaxBins;
    if (!out.present)
        return out;
    out.high = vb::formatGeneral(binUppers[std::size_t(b)]);
    if (b == 0) {
        out.bin = "uflw";
        out.low = "- INFINITY";
    } else {
        out.bin = std::to_string(b);
        out.low = vb::formatGeneral(binUppers[std::size_t(b - 1)]);
    }
    return out;
}

// Stores the typed text as the upper limit of the bin in row r and tells the form what kind of
// text it was. A lone minus sign or a blank is stored as 0, and the caller decides what the box
// goes on showing. Other text leaves the stored edge as it was.
BinTable::BoxText BinTable::leaveBox(int32_t r, const std::string& text) {
    const int32_t b = firstRow + r;
    if (b < 0 || b > kMaxBins)
        return BoxText::Other;
    if (isNumber(text)) {
        binUppers[std::size_t(b)] = float(vb::Val(text));
        return BoxText::Number;
    }
    if (text == "-" || text.empty()) {
        binUppers[std::size_t(b)] = 0;
        return text.empty() ? BoxText::Empty : BoxText::Dash;
    }
    return BoxText::Other;
}

// Gives the lower index of the first pair of edges that does not rise, or -1 if there is none.
// Edges 0, 5, 5 with numBins 2 give 1. Only user-defined tables are held to this order.
int32_t BinTable::outOfSequence() const {
    if (binType != kUserDefined)
        return -1;
    // Testing for "not less" rejects equal edges as well as falling ones, and also a NaN. The loop
    // ends at numBins - 1 because each step reads edge i + 1 too.
    for (int32_t i = 0; i < numBins; ++i)
        if (!(binUppers[std::size_t(i)] < binUppers[std::size_t(i + 1)]))
            return i;
    return -1;
}

// Spreads numBins + 1 edges evenly between the bounds: 0 to 10 with 5 bins gives a width of 2 and
// the edges 0, 2, 4, 6, 8, 10. With no bins it returns false and leaves the table alone, which
// also avoids dividing by zero.
bool BinTable::fillIn() {
    if (numBins <= 0)
        return false;
    const double width = (upperBound - lowerBound) / numBins;
    for (int32_t i = 0; i <= numBins; ++i)
        binUppers[std::size_t(i)] = float(width * i + lowerBound);
    firstRow = 0;
    return true;
}

// The cap of kMaxBins + 1 allows one edge more than there can be bins, so a longer list in the
// object cannot push the index further. Edges the object does not hold keep their earlier values.
// The bin type is not read here; the form sets it from its combo.
void BinTable::read(objects::keloObject& dimension) {
    const int32_t n = std::min(dimension.size("BinUppers", -1), kMaxBins + 1);
    for (int32_t i = 0; i < n; ++i)
        binUppers[std::size_t(i)] = vb::CSng(dimension.value("BinUppers", i));
    numBins = std::clamp(vb::CLng(dimension.value("NumBins", -1)), 0, kMaxBins);
    lowerBound = vb::CDbl(dimension.value("LowerBound", -1));
    upperBound = vb::CDbl(dimension.value("UpperBound", -1));
}

void BinTable::writeUppers(objects::keloObject& dimension) const {
    // Clearing first drops the edges of a longer table. Going from 10 bins to 5 would otherwise
    // leave 11 values where 6 belong.
    dimension.Clear("BinUppers");
    for (int32_t i = 0; i <= numBins; ++i)
        dimension.setValue("BinUppers", i, vb::Variant(binUppers[std::size_t(i)]));
}

std::string OutOfSequenceMessage(int32_t bin) {
    return "Bin No. " + std::to_string(bin) +
           " is out of sequence.\r\nUser bin values must be in ascending order.";
}

// ---- the form -------------------------------------------------------------

frmBinEdit::frmBinEdit(std::shared_ptr<objects::keloObject> dimension, int32_t axisNum,
                       QWidget* parent)
    : ModalForm("frmBinEdit", parent), caller_(std::move(dimension)), axisNum_(axisNum) {
    setWindowTitle("Edit Histogram Axis");
    setObjectName("frmBinEdit");
    auto* outer = new QVBoxLayout(this);
    auto* settings = new QGroupBox("DataMode Properties", this);
    auto* grid = new QGridLayout(settings);
    // Makes one labelled row of the settings grid. NoInsert keeps text that is typed and confirmed
    // with Enter from being added to the list.
    auto combo = [&](int row, const char* name, const char* label, bool editable) {
        auto* box = new QComboBox(settings);
        box->setObjectName(name);
        box->setEditable(editable);
        if (editable)
            box->setInsertPolicy(QComboBox::NoInsert);
        auto* text = displays::PlainLabel(label, settings);
        text->setBuddy(box);
        grid->addWidget(text, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    NumBins = combo(0, "NumBins", "Number of Bins", true);
    NumBins->addItems({"5", "10", "16", "32", "50", "64", "100", "128", "256"});
    BinType = combo(1, "BinType", "Bin Type", false);
    LowerBound = combo(2, "LowerBound", "Min. Amplitude", true);
    UpperBound = combo(3, "UpperBound", "Max. Amplitude", true);
    outer->addWidget(settings);

    BinTableFrame = new QGroupBox("User Bin Table", this);
    BinTableFrame->setObjectName("BinTableFrame");
    auto* table = new QGridLayout(BinTableFrame);
    BinLabel = displays::PlainLabel("Bin", BinTableFrame);
    LowLimitLabel = displays::PlainLabel("Low Limit", BinTableFrame);
    HighLimitlabel = displays::PlainLabel("High Limit", BinTableFrame);
    table->addWidget(BinLabel, 0, 0);
    table->addWidget(LowLimitLabel, 0, 1);
    table->addWidget(HighLimitlabel, 0, 2);
    for (int r = 0; r < BinTable::kRows; ++r) {
        BinNumber[std::size_t(r)] = displays::PlainLabel(BinTableFrame);
        LowLimit[std::size_t(r)] = displays::PlainLabel(BinTableFrame);
        BinValue[std::size_t(r)] = new QLineEdit(BinTableFrame);
        BinValue[std::size_t(r)]->setObjectName(QString("BinValue%1").arg(r));
        BinValue[std::size_t(r)]->setAlignment(Qt::AlignRight);
        LowLimit[std::size_t(r)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(BinNumber[std::size_t(r)], r + 1, 0);
        table->addWidget(LowLimit[std::size_t(r)], r + 1, 1);
        table->addWidget(BinValue[std::size_t(r)], r + 1, 2);
        // The signal comes on Enter or when the focus leaves, so a half-typed limit does not
        // redraw the rows. The row is captured by value because the loop variable is gone by the
        // time the signal fires.
        connect(BinValue[std::size_t(r)], &QLineEdit::editingFinished, this,
                [this, r] { LeaveBinBox(r); });
    }
    VScroll1 = new QScrollBar(Qt::Vertical, BinTableFrame);
    VScroll1->setObjectName("VScroll1");
    table->addWidget(VScroll1, 1, 3, BinTable::kRows, 1);
    ImportButton = new QPushButton("&Import", BinTableFrame);
    ExportButton = new QPushButton("&Export", BinTableFrame);
    auto* files = new QHBoxLayout;
    files->addWidget(ImportButton);
    files->addWidget(ExportButton);
    table->addLayout(files, BinTable::kRows + 1, 0, 1, 4);
    outer->addWidget(BinTableFrame);

    FillInButton = new QPushButton("&Fill In Even Bins", this);
    OKButton = new QPushButton("OK", this);
    CancelButton = new QPushButton("Cancel", this);
    OKButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(FillInButton);
    row->addStretch();
    row->addWidget(OKButton);
    row->addWidget(CancelButton);
    outer->addLayout(row);

    connect(NumBins, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (loading_)
            return;
        if (auto shown = table_.typeNumBins(text.toStdString())) {
            // Without the blocker, writing the corrected count into the box would run this handler
            // again from inside itself.
            QSignalBlocker block(NumBins);
            NumBins->setEditText(q(*shown));
        }
        EnableBinTable();
        ShowBinRows();
    });
    connect(BinType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (loading_)
            return;
        // The combo counts from 0, the bin type from 1.
        table_.binType = index + 1;
        EnableBinTable();
        ShowBinRows();
    });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int value) {
        if (loading_)
            return;
        // The boxes have to be read while firstRow still matches them. Text typed in row 2 at
        // firstRow 0 belongs to bin 2; read after a scroll to 3 it would be stored as bin 5.
        ReadVisibleBinValues();
        table_.scrollTo(value);
        ShowBinRows();
    });
    connect(FillInButton, &QPushButton::clicked, this, [this] { PressFillIn(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { PressExport(); });
    connect(ImportButton, &QPushButton::clicked, this, [this] { PressImport(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { PressOK(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { PressCancel(); });

    // The working copy; the caller's object is written only on OK.
    copy_ = caller_ ? caller_->Clone() : nullptr;
    // From here on copy_ is not null, so LoadAxisControls and the button handlers need to test
    // only its handle.
    if (!copy_)
        copy_ = std::make_shared<objects::keloObject>();
    LoadAxisControls();
    controls::CenterForm(*this);
}

frmBinEdit::~frmBinEdit() {
    // The clone belongs to this form and goes with it, whichever button closed it. PressOK has
    // copied the values out by then.
    if (copy_ && copy_->Handle() != 0)
        copy_->Delete();
}

// Fills the controls and the model from copy_, at the start and again for an import. It ends by
// calling EnableBinTable and ShowBinRows itself, because the handlers that do so after an edit
// return at once while loading_ is set.
void frmBinEdit::LoadAxisControls() {
    if (copy_->Handle() == 0)
        return;
    loading_ = true;
    analysis::LoadCombo(*NumBins, *copy_, "NumBins");
    analysis::LoadCombo(*BinType, *copy_, "BinType");
    auto* s = analysis::services();
    auto selection = s ? s->selectedChannels() : nullptr;
    // axisNum_ counts from 1, so axis 2 takes its limits from the second selected channel and
    // needs at least two of them.
    if (selection && axisNum_ >= 1 && selection->Count() >= axisNum_) {
        LowerBound->clear();
        UpperBound->clear();
        auto channel = selection->members()[std::size_t(axisNum_ - 1)];
        if (channel->UserMaxMin(2)) {
            LowerBound->addItem(q(vb::CStr(channel->dimensionProperty("UserMin", 2))));
            UpperBound->addItem(q(vb::CStr(channel->dimensionProperty("UserMax", 2))));
        }
    }
    analysis::LoadCombo(*LowerBound, *copy_, "LowerBound");
    analysis::LoadCombo(*UpperBound, *copy_, "UpperBound");
    table_.read(*copy_);
    // With nothing chosen currentIndex is -1, which would give type 0; the lower limit turns that
    // into type 1.
    table_.binType = std::max(1, BinType->currentIndex() + 1);
    loading_ = false;
    EnableBinTable();
    ShowBinRows();
}

void frmBinEdit::ShowBinRows() {
    for (int r = 0; r < BinTable::kRows; ++r) {
        const BinTable::Row row = table_.row(r);
        BinNumber[std::size_t(r)]->setText(q(row.bin));
        LowLimit[std::size_t(r)]->setText(q(row.low));
        QSignalBlocker block(BinValue[std::size_t(r)]);
        BinValue[std::size_t(r)]->setText(q(row.high));
        // Rows past the last bin stay on the form, but blank and closed to typing.
        BinValue[std::size_t(r)]->setReadOnly(!row.present);
    }
}

// Moves the model and the scroll bar back to the top together and enables the rows for
// user-defined bins only. The boxes still show the old window when it returns, so its callers go
// on to ShowBinRows.
void frmBinEdit::EnableBinTable() {
    table_.firstRow = 0;
    const bool user = table_.binType == BinTable::kUserDefined;
    for (int r = 0; r < BinTable::kRows; ++r)
        for (QWidget* w : std::initializer_list<QWidget*>{
                 BinValue[std::size_t(r)], LowLimit[std::size_t(r)], BinNumber[std::size_t(r)]})
            w->setEnabled(user);
    for (QWidget* w :
         std::initializer_list<QWidget*>{VScroll1, BinLabel, LowLimitLabel, HighLimitlabel})
        w->setEnabled(user);
    // A signal from here would reach the scroll handler, which reads the boxes into the model.
    // They still show the old window although firstRow is already 0, so their values would land in
    // the wrong bins.
    QSignalBlocker block(VScroll1);
    VScroll1->setRange(0, table_.scrollMaximum());
    VScroll1->setValue(0);
    // Other bin types leave these three as they were; only the rows, labels and scroll bar follow
    // the type both ways.
    if (user) {
        ImportButton->setEnabled(true);
        ExportButton->setEnabled(true);
        BinTableFrame->setEnabled(true);
    }
}

void frmBinEdit::LeaveBinBox(int32_t r) {
    const std::string text = BinValue[std::size_t(r)]->text().toStdString();
    switch (table_.leaveBox(r, text)) {
    case BinTable::BoxText::Number:
        // This limit is also the low limit of the next bin, so the rows are redrawn. That also
        // replaces the typed text with the formatted value.
        ShowBinRows();
        break;
    case BinTable::BoxText::Dash:
    case BinTable::BoxText::Empty:
        // A redraw would replace the dash or blank with the stored 0, so only the next row's low
        // limit is changed to match. The last visible row has no next one.
        if (r + 1 < BinTable::kRows)
            LowLimit[std::size_t(r + 1)]->setText(q(text));
        break;
    case BinTable::BoxText::Other:
        break;
    }
}

// Picks up edits that no box has reported yet, such as one in the box that still has the focus.
// Blank and non-numeric boxes are passed over here, so their bins keep the edge already in the
// model.
void frmBinEdit::ReadVisibleBinValues() {
    for (int r = 0; r < BinTable::kRows; ++r) {
        const std::string text = BinValue[std::size_t(r)]->text().toStdString();
        if (table_.row(r).present && isNumber(text))
            table_.leaveBox(r, text);
    }
}

// Only the visible boxes can hold something other than a number, since the other bins exist just
// as floats in the model. Such a box ends the check without a message, while edges out of order
// get one wherever they are in the table.
bool frmBinEdit::CheckBinOrder() {
    for (int r = 0; r < BinTable::kRows; ++r)
        if (table_.row(r).present && !isNumber(BinValue[std::size_t(r)]->text().toStdString()))
            return false;
    ReadVisibleBinValues();
    const int32_t bad = table_.outOfSequence();
    if (bad < 0)
        return true;
    controls::ui().MessageBox(OutOfSequenceMessage(bad), shell::Buttons::Ok, "");
    // The bin may lie outside the window. With firstRow 10, bin 12 is row 2 and gets the focus,
    // while bin 3 would be row -7 and gets none.
    const int32_t r = bad - table_.firstRow;
    if (r >= 0 && r < BinTable::kRows)
        BinValue[std::size_t(r)]->setFocus();
    return false;
}

void frmBinEdit::StoreAxis() {
    analysis::StoreCombo(*NumBins, *copy_, "NumBins");
    analysis::StoreCombo(*BinType, *copy_, "BinType");
    analysis::StoreCombo(*LowerBound, *copy_, "LowerBound");
    analysis::StoreCombo(*UpperBound, *copy_, "UpperBound");
    table_.writeUppers(*copy_);
}

bool frmBinEdit::CheckAndStore() {
    if (!CheckBinOrder())
        return false;
    StoreAxis();
    return true;
}

// Used for both import and OK. The two objects must be different ones, because the target's edges
// are cleared before the source's are read.
void frmBinEdit::copyAxis(objects::keloObject& from, objects::keloObject& to) {
    to.Clear("BinUppers");
    const int32_t n = from.size("BinUppers", -1);
    for (int32_t i = 0; i < n; ++i)
        to.setValue("BinUppers", i, from.value("BinUppers", i));
    for (const char* key : {"BinType", "NumBins", "LowerBound", "UpperBound"})
        to.setValue(key, -1, from.value(key, -1));
}

void frmBinEdit::PressOK() {
    // A failed check leaves the dialog open and the caller's object as it was.
    if (copy_->Handle() == 0 || !caller_ || !CheckBinOrder())
        return;
    StoreAxis();
    copyAxis(*copy_, *caller_);
    accept();
}

void frmBinEdit::PressFillIn() {
    if (copy_->Handle() == 0)
        return;
    // The typed bounds exist only in the combos, so they travel through copy_: StoreAxis writes
    // them there and read brings them into the model. The visible boxes are read first because
    // read replaces the model's edges with those of copy_. The order of the edges is not checked,
    // as fillIn overwrites them.
    ReadVisibleBinValues();
    StoreAxis();
    table_.read(*copy_);
    if (!table_.fillIn()) {
        controls::ui().MessageBox("Fill In needs at least one bin.", shell::Buttons::Ok, "");
        return;
    }
    ShowBinRows();
}

void frmBinEdit::PressExport() {
    // The file is written from the object behind copy_, not from the model, so the table has to be
    // checked and stored there first.
    if (copy_->Handle() == 0 || !CheckAndStore())
        return;
    shell::FileDialogRequest request;
    request.DialogTitle = "Export Bin Table";
    request.Filters = {kBinFilter};
    const std::string file = controls::ui().ShowSaveDialog(request);
    if (file.empty())
        return;
    objects::modKELOapi::SaveObjectTelling(copy_->Handle(), file, "The bin table");
}

void frmBinEdit::PressImport() {
    const std::string file =
        controls::ui().ChooseOpenFile("Import Bin Table", kBinFilter, std::string());
    if (!file.empty() && copy_->Handle() != 0) {
        objects::keloObject loaded;
        if (loaded.Load(file)) {
            // The loaded values go into copy_ alone, so an import reaches the caller's object only
            // through OK, like any other edit. The loaded object is just a carrier and is deleted
            // afterwards.
            copyAxis(loaded, *copy_);
            loaded.Delete();
        }
    }
    LoadAxisControls();
}

} // namespace dialogs
