/*
 * Shows an object's properties for editing in two hosts: a window that can live in an MDI area and
 * is hidden rather than closed by the user, and a modal dialog with OK and Cancel buttons. Both
 * build the same SheetLayout, a property list above a heading and a description, and then hand its
 * widgets to a binder, so the layout must be built first. Loading an object and changing a
 * property go straight to that binder. Sizes are worked out in twips and applied again when the
 * window is resized.
 */
#include "controls/property_sheet.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

#include "controls/control_host.h"
#include "displays/plain_text.h"
#include "services/twips.h"

namespace controls {

using shell::ui::pixelsToTwips;
using shell::ui::twips;

void SheetLayout::build(QWidget* window) {
    prp = new proplist::PropertyList(window);
    QFont listFont = prp->font();
    listFont.setPointSizeF(8.25);
    prp->setFont(listFont);
    Frame1 = new QGroupBox(window);
    Header = displays::PlainLabel("Header", Frame1);
    QFont bold = Header->font();
    bold.setBold(true);
    Header->setFont(bold);
    Description = displays::PlainLabel("Description", Frame1);
    Description->setWordWrap(true);
    Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Takes and returns twips. The list gets what is left after 1600 for the frame and 500 spare, but
// at least 50: a height of 6090 gives a list of 3990, with the frame from 4040 to 5640. The
// returned list width lets PrpSheet line its buttons up with the list.
int SheetLayout::place(QWidget* window, int width, int height) {
    auto px = [window](int t) { return twips(window, t); };
    int listWidth = width - 130;
    int listHeight = std::max(height - 1600 - 500, 50);
    prp->setGeometry(0, px(50), px(listWidth), px(listHeight));
    Frame1->setGeometry(0, px(50 + listHeight), px(listWidth), px(1600));
    // These offsets count from the corner of Frame1, the labels' parent. The description gets 1600
    // - 380 - 50 = 1170 twips, which leaves 50 below it.
    Header->setGeometry(px(100), px(150), px(listWidth - 200), px(230));
    Description->setGeometry(px(100), px(380), px(listWidth - 200), px(1600 - 380 - 50));
    return listWidth;
}

PrpSheetMDI::PrpSheetMDI(QWidget* parent) : QWidget(parent) {
    setWindowTitle("PropSheet");
    sheet.build(this);
    binder_.attach(sheet.prp);
    binder_.frm = {this, sheet.Header, sheet.Description};
    resize(twips(this, 5000), twips(this, 6090));
}

void PrpSheetMDI::LoadPropSheet(std::shared_ptr<objects::keloObject> obj) {
    // Copied on each load, so an owner set after construction reaches the binder before the object
    // does.
    binder_.OwnerFrm = OwnerFrm;
    binder_.LoadPropSheet(std::move(obj));
}

void PrpSheetMDI::ChangeProperty(const std::string& name, const std::string& value) {
    binder_.ApplyChange(name, value);
}

void PrpSheetMDI::resizeEvent(QResizeEvent*) {
    if (isMinimized())
        return;
    // Adding 0.5 before the cast rounds to the nearest twip, so 1949.7 becomes 1950 and not 1949.
    sheet.place(this, int(pixelsToTwips(this, width()) + 0.5),
                int(pixelsToTwips(this, height()) + 0.5));
}

void PrpSheetMDI::closeEvent(QCloseEvent* event) {
    sheet.prp->CloseEditors(true);
    if (unloading_) {
        event->accept();
        return;
    }
    // The user's close box hides the sheet, so its owner can show it again.
    event->ignore();
    // Inside an MDI area the parent is the frame; hiding the sheet alone would leave an empty
    // frame on screen.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->hide();
    hide();
}

// Closes the sheet for real: while unloading_ is set, closeEvent accepts instead of hiding.
// close() delivers its event before it returns, so the flag can be cleared straight afterwards and
// later user closes hide the sheet again.
void PrpSheetMDI::Unload() {
    unloading_ = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
    unloading_ = false;
}

void PrpSheetMDI::ShowInMainWindow() {
    auto* main = qobject_cast<QMainWindow*>(host().mainWindow);
    // The program's main window holds its MDI area inside the central widget.
    QWidget* centre = main ? main->centralWidget() : nullptr;
    auto* area = qobject_cast<QMdiArea*>(centre);
    if (!area && centre)
        area = centre->findChild<QMdiArea*>();
    if (area && !qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Read before addSubWindow, because embedding the sheet in a frame can change its size.
        const QSize designed = size();
        QMdiSubWindow* frame = area->addSubWindow(this);
        // Lets the frame and the sheet inside it survive a close, so both can be shown again.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        // The sheet places its controls itself and gives no size hint: the
        // frame is fitted around the sheet's designed size.
        const int border =
            frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
        const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        // With a border of 4 and a title of 24, a sheet of 333 by 406 pixels gets a frame of 341
        // by 434.
        frame->resize(designed.width() + 2 * border, designed.height() + title + border);
    }
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->show();
        // Kept inside the area, so the whole sheet can be seen.
        if (auto* room = frame->mdiArea()) {
            // The largest x at which the whole frame still fits. It is negative when the frame is
            // wider than the area, and the frame then goes to the left edge.
            const int right = room->viewport()->width() - frame->width();
            if (frame->x() > right)
                frame->move(std::max(0, right), frame->y());
        }
    }
    // closeEvent hides the sheet as well as its frame, and showing a frame does not bring back a
    // child that was hidden explicitly.
    show();
    raise();
}

PrpSheet::PrpSheet(QWidget* parent)
    : ModalForm("PrpSheet", parent), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)) {
    setWindowTitle("PropSheet");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    sheet.build(this);
    binder_.attach(sheet.prp);
    binder_.frm = {this, sheet.Header, sheet.Description};
    OKButton->setDefault(true);
    OKButton->setToolTip("Exit dialog and save changes");
    CancelButton->setToolTip("Exit without saving");
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Set before accept() ends the dialog, so code that reads OK afterwards sees the choice.
        OK = true;
        sheet.prp->CloseEditors(true);
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        OK = false;
        sheet.prp->CloseEditors(true);
        reject();
    });
    resizeTwips(5000, 6570);
}

void PrpSheet::LoadPropSheet(std::shared_ptr<objects::keloObject> obj) {
    binder_.LoadPropSheet(std::move(obj));
}

void PrpSheet::ChangeProperty(const std::string& name, const std::string& value) {
    binder_.ApplyChange(name, value);
}

void PrpSheet::resizeEvent(QResizeEvent*) {
    int width = pixelsToTwips(this->width()), height = pixelsToTwips(this->height());
    // Holds back room for the button row. A window of 5000 by 6570 gives h = 6095 and a frame
    // ending at 5645; the buttons start at 5745, with Cancel at 4085 and OK at 3250.
    int h = height - 375 - 100;
    int frameWidth = sheet.place(this, width, h);
    int top = h - 350;
    int cancelLeft = frameWidth - 735 - 50;
    CancelButton->setGeometry(twipsToPixels(cancelLeft), twipsToPixels(top), twipsToPixels(735),
                              twipsToPixels(375));
    OKButton->setGeometry(twipsToPixels(cancelLeft - 735 - 100), twipsToPixels(top),
                          twipsToPixels(735), twipsToPixels(375));
}

// Creates the sheet on the first call and returns the same one from then on. Being a widget, it
// needs the QApplication to exist before that call.
PrpSheetMDI& SharedPropertySheet() {
    static PrpSheetMDI* sheet = new PrpSheetMDI;
    return *sheet;
}

} // namespace controls
