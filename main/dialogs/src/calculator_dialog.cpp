/*
 * Builds the signal calculator, where an equation is typed, keyed in on a keypad, extended by
 * clicking a channel or picked from recent ones. The keypad logic works on a small value of text
 * plus caret and knows nothing of widgets. For each click the dialog takes such a value from the
 * equation box, or starts an empty one, changes it and writes it back whole. Separate load and
 * store methods move the fields between the controls and the analysis object.
 */
#include "dialogs/calculator_dialog.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

#include "analysis/control_binders.h"
#include "displays/plain_text.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace dialogs {

using shell::ui::twips;

// The index in this table is the key number that place and PressKey use, so moving a caption moves
// its key. Blank captions keep their place in the grid, and pressing one inserts an empty text.
const std::array<const char*, Keypad::kKeys>& Keypad::captions() {
    // Column by column, five keys each.
    static const std::array<const char*, kKeys> keys = {
        "7",    "4",   "1",     "abs",  "int",   "8",    "5",     "2",    "0",    "dt",
        "9",    "6",   "3",     ".",    "",      "/",    "*",     "-",    "+",    "^",
        "(",    "pi",  "sin",   "cos",  "tan",   ")",    "exp",   "asin", "acos", "atan",
        "sqrt", "log", "log10", "diff", "intgn", "Bksp", "Clear", ">>",   "",     "",
        ">",    ">=",  "<",     "<=",   "eq",    "and",  "or",    "not",  "",     "ne"};
    return keys;
}

// Works in twips: keys are 510 wide at a step of 560, which leaves 50 between neighbours. Key 37
// is column 7, row 2, so both gaps count and it lies at left 200 + 3920 = 4120 and top 700.
Keypad::Place Keypad::place(int32_t key) {
    const int32_t column = key / 5, row = key % 5;
    // Three blocks of keys: columns 0-3, 4-6 and 7-9, 100 twips apart.
    const int32_t gap = (column >= 4 ? 100 : 0) + (column >= 7 ? 100 : 0);
    return {gap + 560 * column, 350 * row, 510, 300};
}

// A caret outside the text is pulled to the nearer end first. Inserting "+" into "12" at caret 1
// gives "1+2" with the caret at 2, just after the new text.
void InsertAtCaret(EquationEdit& edit, const std::string& text) {
    const auto p = std::size_t(std::clamp<int32_t>(edit.caret, 0, int32_t(edit.text.size())));
    edit.text.insert(p, text);
    edit.caret = int32_t(p + text.size());
}

// Removes the one character left of the caret: "sin" with the caret at 2 becomes "sn" with the
// caret at 1. At the start of the text it does nothing.
void DeleteBeforeCaret(EquationEdit& edit) {
    if (edit.caret <= 0)
        return;
    const auto p = std::size_t(std::min<int32_t>(edit.caret, int32_t(edit.text.size())));
    edit.text.erase(p - 1, 1);
    edit.caret = int32_t(p - 1);
}

// The caption decides what is inserted, with the special groups tried first. A caption in none of
// them goes in as it stands, which covers digits, parentheses, "pi" and "^".
void Keypad::press(EquationEdit& edit, const std::string& caption) {
    static const char* functions[] = {"sqrt", "log",  "log10", "sin", "cos", "tan",  "asin",
                                      "acos", "atan", "exp",   "abs", "int", "diff", "dt"};
    static const char* spaced[] = {"+", "-", "/", "*", ">", ">=", "<", "<=", ">>"};
    // These keys show a word but insert an operator with its spaces: "ne" pressed after "a" gives
    // "a != ".
    static const std::pair<const char*, const char*> logical[] = {
        {"and", " & "}, {"or", " | "}, {"not", " ! "}, {"ne", " != "}, {"eq", " == "}};
    if (std::find(std::begin(functions), std::end(functions), caption) != std::end(functions)) {
        InsertAtCaret(edit, caption + "()");
        // One step back puts the caret between the parentheses, ready for the argument. In an
        // empty box "sin" gives "sin()" with the caret at 4.
        --edit.caret;
    } else if (caption == "intgn") {
        InsertAtCaret(edit, "integral()");
        --edit.caret;
    } else if (std::find(std::begin(spaced), std::end(spaced), caption) != std::end(spaced)) {
        InsertAtCaret(edit, " " + caption + " ");
    } else if (auto found = std::find_if(std::begin(logical), std::end(logical),
                                         [&](const auto& l) { return caption == l.first; });
               found != std::end(logical)) {
        InsertAtCaret(edit, found->second);
    } else if (caption == "Bksp") {
        DeleteBeforeCaret(edit);
    } else if (caption == "Clear") {
        edit = {};
    } else {
        InsertAtCaret(edit, caption);
    }
}

anCalculator::anCalculator(QMdiArea* area)
    : AnalysisForm(area, "anCalculator", "Signal Calculator") {
    OKButton->setDefault(false);
    HelpButton->setText("Help");
    ExportButton->setText("Export");
    Analyze->setText("Analyze");
    ExportButton->setToolTip("Exit dialog and save changes");

    auto* definition = new QGroupBox("Channel Definition", form());
    auto* grid = new QGridLayout(definition);
    ID = addCombo(definition, grid, 0, "ID", "Name", true);
    Units = addCombo(definition, grid, 1, "Units", "Units", true);
    Description = new QLineEdit(definition);
    Description->setObjectName("Description");
    grid->addWidget(displays::PlainLabel("Description", definition), 2, 0);
    grid->addWidget(Description, 2, 1, 1, 3);
    UserMin = new QComboBox(definition);
    UserMax = new QComboBox(definition);
    for (auto [box, name, label, column] : {std::tuple{UserMin, "UserMin", "User Min", 2},
                                            std::tuple{UserMax, "UserMax", "User Max", 2}}) {
        box->setObjectName(name);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        const int row = box == UserMin ? 0 : 1;
        grid->addWidget(displays::PlainLabel(label, definition), row, column);
        grid->addWidget(box, row, column + 1);
    }
    body()->addWidget(definition);

    auto* equation = new QGroupBox("Equation Definition", form());
    auto* eq = new QGridLayout(equation);
    Equation = new QLineEdit(equation);
    Equation->setObjectName("Equation");
    Equation->setFont(QFont("Courier New", 8));
    eq->addWidget(Equation, 0, 0, 1, 2);
    RecentEquations = new QComboBox(equation);
    RecentEquations->setObjectName("RecentEquations");
    eq->addWidget(displays::PlainLabel("Recent Equations", equation), 1, 0);
    eq->addWidget(RecentEquations, 2, 0);
    auto* keys = new QWidget(equation);
    keys->setObjectName("Keypad");
    for (int32_t i = 0; i < Keypad::kKeys; ++i) {
        auto* key = new QPushButton(Keypad::captions()[std::size_t(i)], keys);
        key->setObjectName(QString("Keypad%1").arg(i));
        key->setAutoDefault(false);
        // Clicking a key leaves the focus where it was; apply is what moves it to the equation
        // box.
        key->setFocusPolicy(Qt::NoFocus);
        const Keypad::Place p = Keypad::place(i);
        // The keys are positioned by hand rather than by a layout, with place giving twips that
        // are converted for this widget.
        key->setGeometry(twips(keys, p.left), twips(keys, p.top), twips(keys, p.width),
                         twips(keys, p.height));
        KeypadButtons[std::size_t(i)] = key;
        QObject::connect(key, &QPushButton::clicked, form(), [this, i] { PressKey(i); });
    }
    // No layout reports a size for the keypad, so it is fixed from the last key, which is in the
    // rightmost column and the bottom row. Key 49 lies at left 5240 and top 1400, so the pad is
    // 5750 by 1700 twips.
    const Keypad::Place last = Keypad::place(Keypad::kKeys - 1);
    keys->setFixedSize(twips(keys, last.left + last.width), twips(keys, last.top + last.height));
    eq->addWidget(keys, 3, 0);
    Channels = new QListWidget(equation);
    Channels->setObjectName("Channels");
    eq->addWidget(displays::PlainLabel("Input Channels", equation), 1, 1);
    eq->addWidget(Channels, 2, 1, 2, 1);
    body()->addWidget(equation);

    QObject::connect(Channels, &QListWidget::itemClicked, form(),
                     [this](QListWidgetItem* item) { InsertChannelRef(Channels->row(item)); });
    // activated fires only for a choice made by the user, so filling the list in LoadControls does
    // not replace the equation.
    QObject::connect(RecentEquations, &QComboBox::activated, form(),
                     [this](int row) { PickRecentEquation(row); });
}

// With a selection the caret is taken as its start, so new text goes in front of the selected text
// and does not replace it.
EquationEdit anCalculator::edit() const {
    const std::string text = Equation->text().toStdString();
    // The caret counts characters; the text is ASCII as equations are.
    return {text,
            Equation->hasSelectedText() ? Equation->selectionStart() : Equation->cursorPosition()};
}

void anCalculator::apply(const EquationEdit& e) {
    Equation->setText(QString::fromStdString(e.text));
    // setText leaves the caret at the end of the text, so the wanted position has to be set after
    // it.
    Equation->setCursorPosition(e.caret);
    Equation->setFocus();
}

void anCalculator::PressKey(int32_t key) {
    if (key < 0 || key >= Keypad::kKeys)
        return;
    const std::string caption = Keypad::captions()[std::size_t(key)];
    EquationEdit e = edit();
    // Backspace at the start changes nothing, not even the focus.
    if (caption == "Bksp" && e.caret == 0)
        return;
    Keypad::press(e, caption);
    apply(e);
}

// Channel names count from 1 while list rows count from 0, so the first row inserts "Chan1".
void anCalculator::InsertChannelRef(int32_t row) {
    EquationEdit e = edit();
    InsertAtCaret(e, "Chan" + std::to_string(row + 1));
    apply(e);
}

void anCalculator::PickRecentEquation(int32_t row) {
    if (row < 0 || row >= RecentEquations->count())
        return;
    // Starting from an empty value makes the chosen equation replace the current one, with the
    // caret at its end.
    EquationEdit e;
    InsertAtCaret(e, RecentEquations->itemText(row).toStdString());
    apply(e);
}

void anCalculator::LoadControls() {
    objects::keloObject& obj = object();
    analysis::LoadText(*Equation, obj, "Equation");
    analysis::LoadChannelList(*Channels);
    analysis::LoadCombo(*ID, obj, "ID");
    analysis::LoadCombo(*Units, obj, "Units");
    analysis::LoadText(*Description, obj, "Description");
    analysis::LoadCombo(*UserMin, obj, "UserMin");
    analysis::LoadCombo(*UserMax, obj, "UserMax");
    // The form can be loaded more than once, and without this the entries would pile up.
    RecentEquations->clear();
    const int32_t n = obj.size("RecentEquations", -1);
    for (int32_t i = 0; i < n; ++i)
        RecentEquations->addItem(QString::fromStdString(vb::CStr(obj.value("RecentEquations", i))));
}

// Writes back each field that LoadControls reads from the object except the recent equations,
// which this dialog only shows.
void anCalculator::StoreControls() {
    objects::keloObject& obj = object();
    analysis::StoreCombo(*ID, obj, "ID");
    analysis::StoreCombo(*Units, obj, "Units");
    analysis::StoreCombo(*UserMin, obj, "UserMin");
    analysis::StoreCombo(*UserMax, obj, "UserMax");
    analysis::StoreText(*Description, obj, "Description");
    analysis::StoreText(*Equation, obj, "Equation");
}

// Refreshes the channel list alone, so an equation being typed is kept. References such as "Chan2"
// in it are not renumbered when the selection changes.
void anCalculator::UpdateSelectedChannels() {
    analysis::LoadChannelList(*Channels);
}

} // namespace dialogs
