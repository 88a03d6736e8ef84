/*
 * Connects the run prompt and the upload dialog to their models, and offers the generic dialogs to
 * callers as plain function calls. The two forms hand what the user enters to RunPromptModel or
 * UploadModel and read the state to show back from there. The input box, ordered list and text
 * editor are filled, run modally and read back only after OK, so a cancelled dialog leaves the
 * caller's values as they were. The run prompt is modeless instead, and deletes itself when
 * closed.
 */
#include "workflow_windows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "controls/grid_edit_dialog.h"
#include "controls/input_box_dialog.h"
#include "controls/ordered_list_dialog.h"
#include "controls/small_dialogs.h"
#include "displays/plain_text.h"
#include "testcontrol/fc_nodes.h"

namespace testcontrol {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Places a control of the form by its twips.
void placeTwips(const controls::ModalForm& form, QWidget* w, int left, int top, int width,
                int height) {
    // The position counts from the parent widget: a button inside a frame is placed relative to
    // that frame, not to the form.
    w->setGeometry(form.twipsToPixels(left), form.twipsToPixels(top), form.twipsToPixels(width),
                   form.twipsToPixels(height));
}

} // namespace

frmRunPrompt::frmRunPrompt(FCNodesCollection& net, QWidget* parent)
    : ModalForm("frmRunPrompt", parent),
      Label1(displays::PlainLabel("Run Description (63 chars max)", this)),
      Label2(displays::PlainLabel("Run Number = ", this)), RunNum(new QLineEdit(this)),
      RunDesc(new QComboBox(this)), Start(new QPushButton("Start Run", this)),
      Cancel(new QPushButton("Cancel", this)), model_(net) {
    setModal(false);
    setWindowTitle("Start Test Run");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // ShowRunPrompt() creates the prompt with new and keeps no pointer, so closing it has to free
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    placeTwips(*this, Label2, 1200, 240, 1215, 255);
    placeTwips(*this, RunNum, 2400, 180, 735, 315);
    placeTwips(*this, Label1, 120, 720, 4095, 255);
    placeTwips(*this, RunDesc, 120, 1080, 4095, 315);
    placeTwips(*this, Start, 1080, 1560, 975, 375);
    placeTwips(*this, Cancel, 2280, 1560, 975, 375);
    setFixedSize(twipsToPixels(4305), twipsToPixels(2190) - twipsToPixels(200));
    RunNum->setAlignment(Qt::AlignCenter);
    // Gives the number field the colour of a button face, so it blends into the form; it can still
    // be edited.
    QPalette menu = RunNum->palette();
    menu.setColor(QPalette::Base, palette().color(QPalette::Button));
    RunNum->setPalette(menu);
    Label1->setAlignment(Qt::AlignCenter);
    RunDesc->setEditable(true);
    Start->setDefault(true);
    connect(Start, &QPushButton::clicked, this, [this] {
        // Refusal() and Start() are given no text, so the model must hold what was typed before
        // either is called.
        model_.RunNum = RunNum->text().toStdString();
        model_.RunDesc = RunDesc->currentText().toStdString();
        // The box that refuses what was typed must not open behind the
        // prompt, which stays on top.
        const bool refused = !model_.Refusal().empty();
        if (refused) {
            // Changing a window flag hides the window, hence the show() after it. That runs
            // showEvent() again, where filled_ keeps the typed text from being overwritten.
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            show();
        }
        if (model_.Start()) {
            close();
            return;
        }
        if (refused) {
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
        }
        // Refused: what was typed stays, for the user to mend.
        bool runNumber = false;
        // Asked a second time to learn which field is at fault: if runNumber comes back true the
        // number is selected for retyping, otherwise the description gets the focus.
        model_.Refusal(&runNumber);
        if (runNumber) {
            RunNum->setFocus();
            RunNum->selectAll();
        } else {
            RunDesc->setFocus();
        }
    });
    connect(Cancel, &QPushButton::clicked, this, [this] {
        model_.Cancel();
        close();
    });
}

void frmRunPrompt::showEvent(QShowEvent* event) {
    ModalForm::showEvent(event);
    // Filled when it opens, not at each activation: what the user typed
    // stays while another window has the focus.
    if (filled_)
        return;
    filled_ = true;
    controls::PlaceFormCentred(*this, true);
    // Activate() comes before the model's fields are read into the widgets.
    model_.Activate();
    RunNum->setText(text(model_.RunNum));
    RunDesc->clear();
    for (const std::string& d : model_.Descriptions)
        RunDesc->addItem(text(d));
    // Set after the items, because adding the first item to an empty combo box makes it current
    // and puts its text into the edit field.
    RunDesc->setEditText(text(model_.RunDesc));
}

// The frames are the parents of the radio buttons, and Qt makes radio buttons with the same parent
// exclude each other. So the run choice, the file type and the node are three independent choices.
frmUpload::frmUpload(UploadModel& model, QWidget* parent)
    : ModalForm("frmUpload", parent), Frame1(new QGroupBox("How Many Runs?", this)),
      Frame2(new QGroupBox("Which FC Nodes?", this)), Frame3(new QGroupBox("QUF or QUV?", this)),
      Complete(new QRadioButton("All Runs", Frame1)),
      Current(new QRadioButton("Current Run", Frame1)), QUF(new QRadioButton("QUF", Frame3)),
      QUV(new QRadioButton("QUV", Frame3)), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)), model_(model) {
    setWindowTitle("Data File Transfer Options");
    placeTwips(*this, Frame3, 2160, 120, 1815, 1215);
    placeTwips(*this, Complete, 240, 360, 1095, 255);
    placeTwips(*this, Current, 240, 720, 1335, 255);
    placeTwips(*this, QUF, 240, 360, 975, 255);
    placeTwips(*this, QUV, 240, 720, 855, 255);
    Complete->setChecked(model_.CompleteSelected);
    Current->setChecked(model_.CurrentSelected);
    // A click goes to the model at once, and sync() then shows what the model made of it. sync()
    // itself calls setChecked(), which does not emit clicked, so the handlers do not call each
    // other in a loop.
    connect(QUV, &QRadioButton::clicked, this, [this] {
        model_.ClickQUV();
        sync();
    });
    connect(QUF, &QRadioButton::clicked, this, [this] {
        model_.ClickQUF();
        sync();
    });
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // The choice of runs reaches the model only here, before PressOK(); the file type and node
        // were passed on as they were clicked.
        model_.CompleteSelected = Complete->isChecked();
        model_.CurrentSelected = Current->isChecked();
        model_.PressOK();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    sync();
}

// Safe to call repeatedly: it derives the whole layout from the model. With a file-type choice
// Frame1 ends at 120 + 1815 = 1935, left of Frame3 at 2160; without one it ends at 3975, the right
// edge Frame3 would have.
void frmUpload::sync() {
    // The runs frame covers the file-type frame while there is no choice.
    placeTwips(*this, Frame1, 120, 120, model_.FileTypeChoiceVisible ? 1815 : 3855, 1215);
    Frame3->setVisible(model_.FileTypeChoiceVisible);
    QUV->setChecked(model_.QUVSelected);
    // A checked radio button cannot be unchecked directly, it gives way when its neighbour is
    // checked. With QUVSelected false the line above may do nothing, and this one makes the
    // switch.
    QUF->setChecked(!model_.QUVSelected);
    // The options stay (a click must not delete its own button); the model
    // only renames them when the file type changes.
    while (Node.size() < model_.Options.size()) {
        auto* option = new QRadioButton(Frame2);
        // The index is taken before push_back, so the first button gets 0, and it stays valid
        // because Node never shrinks.
        const std::size_t i = Node.size();
        connect(option, &QRadioButton::clicked, this, [this, i] {
            model_.ClickNode(i);
            sync();
        });
        Node.push_back(option);
    }
    for (std::size_t i = 0; i < Node.size(); ++i) {
        const bool used = i < model_.Options.size();
        // If the model goes from four options to two, buttons 2 and 3 are hidden and kept for
        // later. The call also shows new buttons, which Qt leaves hidden when their parent is
        // already visible.
        Node[i]->setVisible(used);
        if (!used)
            continue;
        Node[i]->setText(text(model_.Options[i].Caption));
        placeTwips(*this, Node[i], 240, model_.Options[i].Top, 2535, 255);
        Node[i]->setChecked(i == model_.SelectedOption);
    }
    Frame2->setVisible(!model_.Options.empty());
    placeTwips(*this, Frame2, 120, model_.NodeListTop, 3855, model_.NodeListHeight);
    placeTwips(*this, OKButton, 2040, model_.ButtonTop, 975, 375);
    placeTwips(*this, CancelButton, 3120, model_.ButtonTop, 855, 375);
    // The height follows the buttons: a ButtonTop of 3000 gives 3000 + 375 + 150 = 3525 twips.
    setFixedSize(twipsToPixels(4125), twipsToPixels(model_.ButtonTop + 375 + 150));
}

bool WorkflowWindows::InputBox(InputBoxRequest& request) {
    controls::frmInputBox box;
    box.setWindowTitle(text(request.Caption));
    for (const InputBoxRow& row : request.rows) {
        // AddItem() names no row, so a row's items are added right after its own AddParam().
        box.AddParam(row.kind, row.label, row.value);
        for (const auto& [key, shown] : row.items)
            box.AddItem(key, shown);
    }
    box.ShowModal();
    if (!box.OK)
        return false;
    request.params.clear();
    // The dialog counts its parameters from 1, so two rows are read as 1 and 2 and land in
    // params[0] and params[1].
    for (std::size_t i = 1; i <= request.rows.size(); ++i)
        request.params.push_back(box.GetParam(int32_t(i)));
    return true;
}

bool WorkflowWindows::OrderedChoice(OrderedChoiceRequest& request) {
    controls::frmOrderedList list;
    list.ResetOrderedList();
    list.setWindowTitle(text(request.Caption));
    list.frmHelpTopic = request.HelpTopic;
    list.MinimumChoices = request.MinimumChoices;
    list.MaximumChoices = request.MaximumChoices;
    for (const auto& [item, qualifier] : request.candidates)
        list.AddCandidate(item, qualifier);
    for (const std::string& choice : request.choices)
        list.AddChoice(choice);
    // Called once the limits, candidates and earlier choices are all in place.
    list.StartOrderedList();
    list.ShowModal();
    if (!list.OKSelected)
        return false;
    // choices is both input and output: the earlier selection is replaced only after OK, in the
    // order the list returns.
    request.choices.clear();
    for (int32_t i = 1; i <= list.NumChoices; ++i)
        request.choices.push_back(list.GetChoice(i));
    return true;
}

bool WorkflowWindows::GridEdit(const std::shared_ptr<objects::keloCollection>& rows,
                               const std::string& caption, const std::string& helpTopic) {
    controls::frmGridEdit grid;
    grid.HelpTopic = helpTopic;
    // The grid receives the shared collection, and nothing is copied back here afterwards; the
    // caller learns just whether OK was pressed.
    grid.GetGridCollection(rows);
    grid.setWindowTitle(text(caption));
    grid.ShowModal();
    return grid.OK;
}

bool WorkflowWindows::EditText(const std::string& caption, std::string& value) {
    controls::frmEditMultiLineStr editor;
    editor.setWindowTitle(text(caption));
    editor.TxtString = value;
    editor.ShowModal();
    if (editor.OK)
        value = editor.TxtString;
    return editor.OK;
}

// The dialog's result is not returned: the outcome is whatever the clicks and PressOK() left in
// the model.
void WorkflowWindows::UploadOptions(UploadModel& model) {
    frmUpload dialog(model);
    dialog.ShowModal();
}

void WorkflowWindows::ShowRunPrompt(FCNodesCollection& net) {
    (new frmRunPrompt(net))->show();
}

} // namespace testcontrol
