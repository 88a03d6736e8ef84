/*
 * Lets the user build an ordered list of selections out of a set of candidates. The caller resets
 * the dialog, adds candidates and preset choices, then starts it, and this order matters because
 * starting is what fills both list boxes. OutList ends in an empty marker row, so the place after
 * the last selection can be the current row, and the edit handlers keep that row last. After a
 * change in what is selected, the candidate list is rebuilt from the stored vectors. The caller
 * reads the outcome from OKSelected, NumChoices and GetChoice.
 */
#include "controls/ordered_list_dialog.h"

#include "controls/control_host.h"
#include "displays/plain_text.h"

namespace controls {

frmOrderedList::frmOrderedList(QWidget* parent)
    : ModalForm("frmOrderedList", parent), InList(new QListWidget(this)),
      OutList(new QListWidget(this)), Label1(displays::PlainLabel("Candidates", this)),
      Label2(displays::PlainLabel("Selections", this)), Add(new QPushButton("Add >>", this)),
      Delete(new QPushButton("<< Remove", this)), Up(new QPushButton("^ Up ^", this)),
      Down(new QPushButton("v Down v", this)), Clear(new QPushButton("<< Clear <<", this)),
      HelpButton(new QPushButton("&Help", this)), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)) {
    setWindowTitle("Form1");
    resizeTwips(7110, 4545);
    setFixedSize(size());
    auto at = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                       twipsToPixels(height));
    };
    // Positions are in twips, 1440 to the inch. The columns must not overlap: InList ends at 120 +
    // 2775 = 2895, the buttons run from 3000 to 4095, and OutList starts at 4200.
    at(InList, 120, 360, 2775, 3570);
    at(OutList, 4200, 360, 2775, 3570);
    at(Label1, 120, 120, 2775, 240);
    at(Label2, 4200, 120, 2775, 240);
    at(Add, 3000, 720, 1095, 375);
    at(Delete, 3000, 1200, 1095, 375);
    at(Up, 3000, 1920, 1095, 375);
    at(Down, 3000, 2400, 1095, 375);
    at(Clear, 3000, 3120, 1095, 375);
    at(HelpButton, 120, 4080, 975, 375);
    at(OKButton, 4200, 4080, 975, 375);
    at(CancelButton, 5280, 4080, 975, 375);
    InList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OutList->setSelectionMode(QAbstractItemView::SingleSelection);
    HelpButton->setToolTip("Get Help on this analysis option.");
    OKButton->setAutoDefault(false);
    connect(Add, &QPushButton::clicked, this, &frmOrderedList::AddSelected);
    connect(Delete, &QPushButton::clicked, this, &frmOrderedList::RemoveChosen);
    connect(Up, &QPushButton::clicked, this, &frmOrderedList::MoveUp);
    connect(Down, &QPushButton::clicked, this, &frmOrderedList::MoveDown);
    connect(Clear, &QPushButton::clicked, this, &frmOrderedList::ClearSelections);
    connect(OKButton, &QPushButton::clicked, this, &frmOrderedList::PressOK);
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ui().ShowHelpTopic(frmHelpTopic); });
    connect(InList, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
}

void frmOrderedList::ResetOrderedList() {
    NumCandidates = 0;
    NumChoices = 0;
    candidates_.clear();
    qualifiers_.clear();
    presetChoices_.clear();
    InList->clear();
    OutList->clear();
}

void frmOrderedList::AddCandidate(const std::string& item, const std::string& qualifier) {
    candidates_.push_back(item);
    qualifiers_.push_back(qualifier);
    ++NumCandidates;
}

void frmOrderedList::AddChoice(const std::string& item) {
    presetChoices_.push_back(item);
    ++NumChoices;
}

// Needs the candidates and presets to be loaded already. OKSelected is cleared here, so a dialog
// that is closed without a valid OK reads as cancelled.
void frmOrderedList::StartOrderedList() {
    OKSelected = false;
    OutList->clear();
    for (const std::string& choice : presetChoices_)
        OutList->addItem(QString::fromStdString(choice));
    // The end marker first, so that the label counts the selections right.
    OutList->addItem(QString());
    ReformCandidates();
    // The marker row becomes current, so the first additions go in after the presets.
    OutList->setCurrentRow(OutList->count() - 1);
    // NoUpdate makes the first candidate current without selecting it; otherwise Add would take it
    // before the user had picked anything.
    if (InList->count() > 0)
        InList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    HelpButton->setVisible(!frmHelpTopic.empty());
}

// Rebuilds InList from the stored candidates, which deletes its old items, so no pointer to one
// may be used afterwards. Outside olCopy mode a candidate is hidden once its text is in OutList,
// and the rest are held to the group of the selected ones. An empty group name sets no limit.
void frmOrderedList::ReformCandidates() {
    InList->clear();
    activeGroup_.clear();
    auto selected = [this](const std::string& text) {
        return !OutList->findItems(QString::fromStdString(text), Qt::MatchExactly).isEmpty();
    };
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (selected(candidates_[i]))
            activeGroup_ = qualifiers_[i];
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        bool show = Mode == olCopy || (!selected(candidates_[i]) &&
                                       (activeGroup_.empty() || qualifiers_[i] == activeGroup_));
        if (show) {
            auto* item = new QListWidgetItem(QString::fromStdString(candidates_[i]), InList);
            item->setData(Qt::UserRole, QString::fromStdString(qualifiers_[i]));
        }
    }
    Label1->setText(QString("Candidates (%1)").arg(InList->count()));
    Label2->setText(QString("Selections (%1)").arg(selectionCount()));
}

// Choices count from 1, so choice 1 is row 0. A number out of range gives an empty string.
std::string frmOrderedList::GetChoice(int32_t i) const {
    if (i < 1 || i > NumChoices || i > selectionCount())
        return {};
    return OutList->item(i - 1)->text().toStdString();
}

void frmOrderedList::AddSelected() {
    std::vector<QListWidgetItem*> chosen;
    for (int i = 0; i < InList->count(); ++i)
        if (InList->item(i)->isSelected())
            chosen.push_back(InList->item(i));
    if (chosen.empty())
        return;
    // All items must share the first one's qualifier, and this is checked before any insertion so
    // that a refusal changes nothing.
    for (QListWidgetItem* item : chosen) {
        if (item->data(Qt::UserRole) != chosen.front()->data(Qt::UserRole)) {
            ui().MessageBox("Cannot add items from different groups", shell::Buttons::Ok, "");
            return;
        }
    }
    // New items go in before the current row. With A, B and the marker current at row 2, adding C
    // and D gives A, B, C, D, marker.
    int at = OutList->currentRow() < 0 ? OutList->count() : OutList->currentRow();
    for (QListWidgetItem* item : chosen)
        OutList->insertItem(at++, item->text());
    NumChoices = selectionCount();
    // Comes after the insertions, because it deletes the items that chosen points to.
    ReformCandidates();
}

void frmOrderedList::RemoveChosen() {
    int row = OutList->currentRow();
    // The last row is the marker and must stay.
    if (row < 0 || row >= OutList->count() - 1)
        return;
    // takeItem hands ownership to the caller, so the item has to be deleted here.
    delete OutList->takeItem(row);
    OutList->setCurrentRow(std::min(row, OutList->count() - 1));
    NumChoices = selectionCount();
    ReformCandidates();
}

void frmOrderedList::MoveUp() {
    int row = OutList->currentRow();
    if (row <= 0 || row >= OutList->count() - 1)
        return;
    OutList->insertItem(row - 1, OutList->takeItem(row));
    OutList->setCurrentRow(row - 1);
}

void frmOrderedList::MoveDown() {
    int row = OutList->currentRow();
    // With three selections the count is 4 and the marker is row 3. Row 2 is the last selection
    // and may not move past it, hence count - 2.
    if (row < 0 || row >= OutList->count() - 2)
        return;
    OutList->insertItem(row + 1, OutList->takeItem(row));
    OutList->setCurrentRow(row + 1);
}

void frmOrderedList::ClearSelections() {
    OutList->clear();
    OutList->addItem(QString());
    OutList->setCurrentRow(0);
    ReformCandidates();
    NumChoices = 0;
}

void frmOrderedList::PressOK() {
    if (NumChoices < MinimumChoices) {
        ui().MessageBox("You must choose at least " + std::to_string(MinimumChoices) +
                            " items or Cancel",
                        shell::Buttons::OkCancel, "");
        return;
    }
    // A maximum of zero or less means no upper limit. The answer to either message is not used:
    // the dialog stays open for the user to correct the list.
    if (MaximumChoices > 0 && NumChoices > MaximumChoices) {
        ui().MessageBox("You are may choose up to " + std::to_string(MaximumChoices) +
                            " items or Cancel",
                        shell::Buttons::OkCancel, "Too Many Selections");
        return;
    }
    OKSelected = true;
    accept();
}

} // namespace controls
