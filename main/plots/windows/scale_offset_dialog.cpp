/*
 * Lays out a small modal dialog with two text fields and ties it to a ScaleOffsetForm, which holds
 * the captions, texts and visibility and judges the input. activate() copies the form's state into
 * the widgets, and OK hands both texts back, closing only when they are accepted. The installed
 * function builds a fresh dialog for each call.
 */
#include "scale_offset_dialog.h"

#include "controls/control_host.h"
#include "displays/plain_text.h"

namespace plots::ui {

namespace {

// The designed layout in twips: a label left of each box, the buttons in a
// column on the right.
constexpr int kLabelLeft = 120, kBoxLeft = 1560, kBoxWidth = 1575, kRowHeight = 315;
// The rows start 480 twips apart, which leaves 165 between boxes 315 high.
constexpr int kScaleTop = 240, kOffsetTop = 720;
// The boxes end at 1560 + 1575 = 3135 and the buttons at 3480 + 1095 = 4575, inside the window's
// width of 4740 set below.
constexpr int kButtonLeft = 3480, kButtonWidth = 1095, kButtonHeight = 375;

} // namespace

frmScaleOffset::frmScaleOffset(ScaleOffsetForm& form, QWidget* parent)
    : ModalForm("frmScaleOffset", parent), ScaleLabel(displays::PlainLabel("Scale", this)),
      OffsetLabel(displays::PlainLabel("Offset", this)), ScaleBox(new QLineEdit(this)),
      OffsetBox(new QLineEdit(this)), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)), HelpButton(new QPushButton("&Help", this)),
      form_(form) {
    ScaleLabel->setObjectName("ScaleLabel");
    OffsetLabel->setObjectName("OffsetLabel");
    ScaleBox->setObjectName("ScaleBox");
    OffsetBox->setObjectName("OffsetBox");
    OKButton->setObjectName("OKButton");
    CancelButton->setObjectName("CancelButton");
    HelpButton->setObjectName("HelpButton");
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                       twipsToPixels(height));
    };
    // The label is 1560 - 120 - 60 = 1380 twips wide, so it stops 60 short of the box.
    place(ScaleLabel, kLabelLeft, kScaleTop, kBoxLeft - kLabelLeft - 60, kRowHeight);
    place(ScaleBox, kBoxLeft, kScaleTop, kBoxWidth, kRowHeight);
    place(OffsetLabel, kLabelLeft, kOffsetTop, kBoxLeft - kLabelLeft - 60, kRowHeight);
    place(OffsetBox, kBoxLeft, kOffsetTop, kBoxWidth, kRowHeight);
    place(OKButton, kButtonLeft, 120, kButtonWidth, kButtonHeight);
    place(CancelButton, kButtonLeft, 600, kButtonWidth, kButtonHeight);
    place(HelpButton, kButtonLeft, 1080, kButtonWidth, kButtonHeight);
    // Enter in a text field presses OK. The other two buttons give up autoDefault, or they would
    // take over Enter while they have the focus.
    OKButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    HelpButton->setAutoDefault(false);
    // Both texts are passed even when the scale box is hidden; it then still holds what activate()
    // put there. A refusal leaves the dialog open with the input as typed.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        const std::string refusal =
            form_.Accept(ScaleBox->text().toStdString(), OffsetBox->text().toStdString());
        if (!refusal.empty()) {
            controls::ui().MessageBox(refusal, shell::Buttons::Ok, "");
            return;
        }
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        form_.Cancel();
        reject();
    });
    // The mode doubles as the help topic and is read at the click, so it is the mode in force
    // then.
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { controls::ShowHelpTopic(form_.Mode); });
    resizeTwips(4740, 1980);
}

void frmScaleOffset::placeOffsetBox(int left) {
    OffsetBox->move(twipsToPixels(left), OffsetBox->y());
}

// The form's own Activate runs first because the fields read below are taken as it leaves them. In
// modes other than the two named, the widgets stay as they are.
void frmScaleOffset::activate() {
    form_.Activate();
    if (form_.Mode != "SCALEOFFSET" && form_.Mode != "POKE")
        return;
    setWindowTitle(QString::fromStdString(form_.Caption));
    ScaleLabel->setText(QString::fromStdString(form_.ScaleLabel));
    ScaleBox->setVisible(form_.ScaleBoxVisible);
    OffsetLabel->setVisible(form_.OffsetLabelVisible);
    // The offset box moves to 120, the left edge of the labels, or back to its designed place at
    // 1560; its height in the window does not change.
    placeOffsetBox(form_.OffsetBoxAtScaleLabel ? kLabelLeft : kBoxLeft);
    ScaleBox->setText(QString::fromStdString(form_.ScaleText));
    OffsetBox->setText(QString::fromStdString(form_.OffsetText));
    (form_.ScaleBoxVisible ? ScaleBox : OffsetBox)->setFocus();
}

void installScaleOffsetDialog() {
    setScaleOffsetDialog([](ScaleOffsetForm& form) {
        // The dialog keeps only a reference to the caller's form and is gone when this call
        // returns, so the outcome is left in the form.
        frmScaleOffset dialog(form, controls::host().mainWindow);
        dialog.ShowModal();
    });
}

} // namespace plots::ui
