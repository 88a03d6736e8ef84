/*
 * Lists the metadata of the selected channels for editing and writes back the rows the user
 * changed. The tree items hold the working state: column 1 has the value, and hidden data on
 * column 0 has the name to write, a key with the row's group, and the edited mark. The rows are
 * filled from the first channel, but OK writes each marked row to all selected channels. While
 * filling_ is set, changes made by the code are not taken for the user's typing. PressOK checks
 * the edited limits before SaveMetadata writes anything, so a refused value leaves every channel
 * untouched.
 */
#include "dialogs/metadata_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "displays/plain_text.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "vbrt/conversions.h"

namespace dialogs {

namespace {

// All three are stored on column 0 of an item: the name used for writing, the numbered group key,
// and whether the user edited the row.
constexpr int tagRole = Qt::UserRole, keyRole = Qt::UserRole + 1, markRole = Qt::UserRole + 2;

// These serve as row text and also as the property names that are read and written, so changing a
// spelling changes which property is used.
const char* channelRows[] = {"ChanName",   "RunNum",   "PhysicalChanNum", "BaseTime",
                             "SampleRate", "Operator", "TestTitle"};

// Cuts at the first underscore, which ends the row number: "12_Dim 0" gives "Dim 0". A key without
// an underscore gives an empty group.
std::string groupOf(const std::string& key) {
    size_t at = key.find('_');
    return at == std::string::npos ? std::string() : key.substr(at + 1);
}

// rfind with position 0 tests for a leading "Dim ". The group is checked as well as the name, so a
// keyword that happens to be called UserMin may hold any text.
bool isLimit(const std::string& group, const std::string& name) {
    return group.rfind("Dim ", 0) == 0 && (name == "UserMin" || name == "UserMax");
}

} // namespace

// Reads the number at the start of the text and ignores what follows it: "1 2.5e3abc" becomes
// 12.5e3, which is 12500. Text that does not start with a number gives nullopt, so callers can
// tell it from a real 0.
std::optional<double> ParseNumber(const std::string& text) {
    // Blanks, tabs and line feeds count for nothing wherever they stand.
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            compact += c;
    size_t i = 0, n = compact.size();
    std::string number;
    if (i < n && (compact[i] == '+' || compact[i] == '-'))
        number += compact[i++];
    // At least one digit is needed on either side of the point: ".5" and "5." are numbers, while
    // "." and "-" are not.
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(compact[i])))
        number += compact[i++], digits = true;
    if (i < n && compact[i] == '.') {
        number += compact[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(compact[i])))
            number += compact[i++], digits = true;
    }
    if (!digits)
        return std::nullopt;
    if (i < n &&
        (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
        // The exponent is built apart and joined only if it has digits, so "3e+" reads as 3. A D
        // is turned into e because strtod does not know it: "1D2" gives 100.
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < n && (compact[j] == '+' || compact[j] == '-'))
            exponent += compact[j++];
        size_t start = j;
        while (j < n && std::isdigit(static_cast<unsigned char>(compact[j])))
            exponent += compact[j++];
        if (j > start)
            number += exponent;
    }
    // strtod sets errno on a range error but does not reset it on success, so an old value has to
    // be cleared first. Text such as "1e400" ends as nullopt.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    if (errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

frmEditMetadata::frmEditMetadata(objects::ChannelsCollection& selected, shell::UiServices& ui,
                                 QWidget* parent)
    : QDialog(parent), selected_(selected), ui_(ui) {
    setObjectName("frmEditMetadata");
    setWindowTitle("Edit Metadata");
    resize(520, 319); // 7800 x 4785 twips
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    EditLabel = displays::PlainLabel();
    EditLabel->setMinimumWidth(160);
    Lines = new QPushButton("Open MultiLine Window");
    top->addWidget(EditLabel);
    top->addStretch(1);
    top->addWidget(Lines);
    layout->addLayout(top);
    EditBox = new QLineEdit;
    layout->addWidget(EditBox);
    Options = new QTreeWidget;
    Options->setObjectName("Options");
    Options->setColumnCount(2);
    Options->setHeaderHidden(true);
    Options->setRootIsDecorated(false);
    Options->setColumnWidth(0, 167); // 2500 twips
    MultiBox = new QPlainTextEdit;
    layout->addWidget(Options, 1);
    layout->addWidget(MultiBox, 1);
    auto* buttons = new QHBoxLayout;
    HelpButton = new QPushButton("Help");
    HelpButton->setToolTip("Get Help on this editing metadata.");
    AddKeyword = new QPushButton("Add Keyword");
    OKButton = new QPushButton("OK");
    OKButton->setToolTip("Exit dialog and save changes");
    CancelButton = new QPushButton("Cancel");
    CancelButton->setToolTip("Exit without saving");
    for (QPushButton* b : {HelpButton, AddKeyword, OKButton, CancelButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The starting size also becomes the smallest size.
    setMinimumSize(size());

    connect(Options, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { chooseRow(Options->indexOfTopLevelItem(item)); });
    // textEdited comes from the user only, for every key that changes the text.
    connect(EditBox, &QLineEdit::textEdited, this,
            [this](const QString& text) { typeValue(text.toStdString()); });
    // Unlike textEdited, textChanged also fires when the code calls setPlainText, so filling_ has
    // to tell the two apart.
    connect(MultiBox, &QPlainTextEdit::textChanged, this, [this] {
        if (MultiLineMode && !filling_)
            typeValue(MultiBox->toPlainText().toStdString());
    });
    connect(Options, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a new keyword's name is edited in place.
        if (!filling_ && column == 0 && item == current() && (item->flags() & Qt::ItemIsEditable))
            renameCurrent(item->text(0).toStdString());
    });
    connect(Lines, &QPushButton::clicked, this, [this] { toggleMultiLine(); });
    connect(AddKeyword, &QPushButton::clicked, this, [this] { AddKeywordRow(); });
    // If PressOK refuses a value, the dialog stays open and the user's edits are kept.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        if (PressOK())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] { ui_.ShowHelpTopic("EditMetadata"); });
    // The signals are already connected at this point, so the filling relies on the filling_
    // guard.
    FillMetadataList();
    layoutMode();
}

void frmEditMetadata::AddMetadataRow(const std::string& name, const std::string& value,
                                     const std::string& group) {
    // The counter makes each key different even when names and groups repeat. The first dimension
    // row follows the seven property rows and gets the key "8_Dim 0".
    ++rowCounter_;
    std::string text;
    if (group == "Prop")
        text = name;
    else if (group.rfind("Dim ", 0) == 0)
        text = name + " " + group;
    else if (group == "FileKey" || group == "Key")
        text = name;
    auto* item = new QTreeWidgetItem(Options);
    item->setText(0, QString::fromStdString(text));
    item->setText(1, QString::fromStdString(value));
    // The plain name is kept apart from the shown text: a row may read "UserMin Dim 0", but the
    // property to write is UserMin.
    item->setData(0, tagRole, QString::fromStdString(name));
    item->setData(0, keyRole, QString::fromStdString(std::to_string(rowCounter_) + "_" + group));
    item->setData(0, markRole, false);
}

void frmEditMetadata::FillMetadataList() {
    filling_ = true;
    Options->clear();
    rowCounter_ = 0;
    auto channels = selected_.members();
    if (channels.empty()) {
        filling_ = false;
        return;
    }
    auto& first = *channels.front();
    int32_t dims = 0;
    // Takes the largest dimension count among the channels, so each dimension that some channel
    // has gets its rows. WriteChannelMetadata later passes over channels with fewer.
    for (auto& c : channels)
        dims = std::max(dims, vb::CLng(c->property("NumDims")));
    KeloHandle h = KeloHandle(first.Handle() > 0 ? first.Handle() : 0);
    for (const char* name : channelRows)
        AddMetadataRow(name, objects::modKELOapi::GetPropString(h, name, "", -1, ""), "Prop");
    // Dimension properties count from 1 but the group names from 0, so d = 1 becomes "Dim 0".
    // WriteChannelMetadata adds the 1 back.
    for (int32_t d = 1; d <= dims; ++d) {
        std::string group = "Dim " + std::to_string(d - 1);
        AddMetadataRow("AxisUnits", vb::CStr(first.dimensionProperty("Units", d)), group);
        AddMetadataRow("AxisLabel", vb::CStr(first.dimensionProperty("Labels", d)), group);
        AddMetadataRow("UserMin", vb::CStr(first.dimensionProperty("UserMin", d)), group);
        AddMetadataRow("UserMax", vb::CStr(first.dimensionProperty("UserMax", d)), group);
    }
    // Keywords are listed for a single channel only, the same condition under which layoutMode
    // shows the Add Keyword button.
    if (channels.size() == 1) {
        for (int32_t i = 1; i <= first.NumFileKeywords(); ++i) {
            std::string name = first.FileKeywordName(i);
            AddMetadataRow(name, first.FileKeyword(name), "FileKey");
        }
        for (int32_t i = 1; i <= first.NumKeywords(); ++i) {
            std::string name = first.KeywordName(i);
            AddMetadataRow(name, first.Keyword(name), "Key");
        }
    }
    // The guard is released before chooseRow, which sets and clears it by itself.
    filling_ = false;
    chooseRow(0);
}

// Brings both editors and the label to the chosen row; a row number outside the list does nothing.
// filling_ is false on return, so call this after a guarded stretch and not inside one.
void frmEditMetadata::chooseRow(int row) {
    QTreeWidgetItem* item = Options->topLevelItem(row);
    if (!item)
        return;
    filling_ = true;
    Options->setCurrentItem(item);
    EditBox->setText(item->text(1));
    MultiBox->setPlainText(item->text(1));
    EditLabel->setText(item->text(0));
    filling_ = false;
}

// Marks the row for writing and shows that in bold. setData and setFont both raise itemChanged,
// hence the guard.
void frmEditMetadata::setMark(QTreeWidgetItem* item) {
    filling_ = true;
    item->setData(0, markRole, true);
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    item->setFont(1, bold);
    filling_ = false;
}

// Both editors end here, so the tree item always gets the new value and its mark together. With no
// current row the text goes nowhere.
void frmEditMetadata::typeValue(const std::string& text) {
    QTreeWidgetItem* item = current();
    if (!item)
        return;
    filling_ = true;
    item->setText(1, QString::fromStdString(text));
    // Set only when different, because setText would move the cursor to the end while the user
    // types in the middle of the line.
    if (EditBox->text().toStdString() != text)
        EditBox->setText(QString::fromStdString(text));
    filling_ = false;
    setMark(item);
}

void frmEditMetadata::toggleMultiLine() {
    MultiLineMode = !MultiLineMode;
    layoutMode();
    // The item holds the current value, so both editors are filled from it after the switch;
    // typing in the line editor does not update the multiline box meanwhile.
    if (QTreeWidgetItem* item = current()) {
        filling_ = true;
        EditBox->setText(item->text(1));
        MultiBox->setPlainText(item->text(1));
        filling_ = false;
    }
}

void frmEditMetadata::layoutMode() {
    MultiBox->setVisible(MultiLineMode);
    EditBox->setVisible(!MultiLineMode);
    Options->setVisible(!MultiLineMode);
    Lines->setText(MultiLineMode ? "Close MultiLine Window" : "Open MultiLine Window");
    Lines->setToolTip(MultiLineMode ? "Close multiline edit window for selected metadata."
                                    : "Open multiline edit window for selected metadata.");
    AddKeyword->setVisible(selected_.Count() == 1 && !MultiLineMode);
}

void frmEditMetadata::AddKeywordRow() {
    Options->setFocus();
    filling_ = true;
    AddMetadataRow("NewKey", "", "Key");
    // New items are appended, so the last row is the one just added.
    QTreeWidgetItem* item = Options->topLevelItem(rowCount() - 1);
    item->setText(0, "NewKey");
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = false;
    // The row must be current before its editor opens, because the itemChanged handler accepts a
    // new name only from the current item.
    chooseRow(rowCount() - 1);
    Options->editItem(item, 0);
}

void frmEditMetadata::renameCurrent(const std::string& name) {
    QTreeWidgetItem* item = current();
    if (!item)
        return;
    filling_ = true;
    item->setText(0, QString::fromStdString(name));
    // The stored name changes along with the shown text, since saving uses the stored one; without
    // this the value would be written under "NewKey".
    item->setData(0, tagRole, QString::fromStdString(name));
    EditLabel->setText(QString::fromStdString(name));
    filling_ = false;
    EditBox->setFocus();
}

// The row must be between 0 and rowCount() - 1, here and in the two methods below, as topLevelItem
// gives null outside that range.
std::string frmEditMetadata::rowText(int row) const {
    return Options->topLevelItem(row)->text(0).toStdString();
}
std::string frmEditMetadata::rowKey(int row) const {
    return Options->topLevelItem(row)->data(0, keyRole).toString().toStdString();
}
bool frmEditMetadata::rowMarked(int row) const {
    return Options->topLevelItem(row)->data(0, markRole).toBool();
}

bool frmEditMetadata::PressOK() {
    // A user limit that is no number is refused rather than written as 0.
    for (int row = 0; row < rowCount(); ++row) {
        auto* item = Options->topLevelItem(row);
        std::string name = item->data(0, tagRole).toString().toStdString();
        // Only edited limits are tested, so an empty or odd limit the user never touched does not
        // block OK. The first bad row is selected and the check ends there.
        if (rowMarked(row) && isLimit(groupOf(rowKey(row)), name) &&
            !ParseNumber(item->text(1).toStdString())) {
            chooseRow(row);
            ui_.MessageBox("\"" + item->text(1).toStdString() + "\" is not a number: " +
                               rowText(row) + " was not changed. Type a number or Cancel.",
                           shell::Buttons::Ok, "");
            return false;
        }
    }
    SaveMetadata();
    return true;
}

bool frmEditMetadata::SaveMetadata() {
    bool wrote = false;
    // The call stands on the left of || so that it runs for each channel; the other way round,
    // writing would stop after the first success.
    for (auto& c : selected_.members())
        wrote = WriteChannelMetadata(*c) || wrote;
    // The callback is optional and runs once after all channels are written, not once per channel.
    if (wrote && channelsChanged)
        channelsChanged();
    return wrote;
}

// Goes through all the rows and writes the marked ones to this one channel; the group decides
// which setter gets the value.
bool frmEditMetadata::WriteChannelMetadata(objects::Channel& channel) {
    bool wrote = false;
    for (int row = 0; row < rowCount(); ++row) {
        if (!rowMarked(row))
            continue;
        wrote = true;
        auto* item = Options->topLevelItem(row);
        std::string value = item->text(1).toStdString();
        std::string name = item->data(0, tagRole).toString().toStdString();
        std::string group = groupOf(rowKey(row));
        if (group == "Prop") {
            // As in FillMetadataList, a handle that is not positive is passed on as 0.
            KeloHandle h = KeloHandle(channel.Handle() > 0 ? channel.Handle() : 0);
            keloObjectSetString(h, name.c_str(), nullptr, -1, value.c_str(), int32_t(value.size()));
        } else if (group == "FileKey") {
            channel.setFileKeyword(name, value);
        } else if (group == "Key") {
            channel.setKeyword(name, value);
        } else if (group.rfind("Dim ", 0) == 0) {
            // Skips the four characters of "Dim " and goes back to counting from 1: "Dim 2" gives
            // d = 3.
            int32_t d = std::atoi(group.c_str() + 4) + 1;
            // A dimension the channel does not have is left alone.
            if (d > vb::CLng(channel.property("NumDims")))
                continue;
            // The row names differ from the property names for units and labels, but not for the
            // limits. Limits are written as numbers; coming through PressOK they have already been
            // parsed once, so the fallback 0 applies only when SaveMetadata is called without that
            // check.
            if (name == "AxisUnits")
                channel.setDimensionProperty("Units", d, -1, vb::Variant(value));
            else if (name == "AxisLabel")
                channel.setDimensionProperty("Labels", d, -1, vb::Variant(value));
            else if (name == "UserMin" || name == "UserMax")
                channel.setDimensionProperty(name, d, -1,
                                             vb::Variant(ParseNumber(value).value_or(0)));
        }
    }
    return wrote;
}

} // namespace dialogs
