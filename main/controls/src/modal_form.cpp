#include "controls/modal_form.h"

#include <QApplication>
#include <QFontMetrics>

#include "controls/control_host.h"
#include "services/twips.h"

namespace controls {

namespace {

// Widens a dialog so that its caption shows whole in the title bar.
void fitCaption(QDialog& form) {
    // The title bar draws the caption in the desktop's bold font beside the
    // window's icon and buttons: the designed width may be too narrow for a
    // long caption the program sets.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int needed = metrics.horizontalAdvance(form.windowTitle()) + 10 * metrics.height();
    if (form.width() >= needed)
        return;
    if (form.minimumWidth() == form.maximumWidth())
        form.setFixedWidth(needed);
    else
        form.resize(needed, form.height());
}

} // namespace

ModalForm::ModalForm(std::string name, QWidget* parent) : QDialog(parent), name_(std::move(name)) {
    setModal(true);
    // The generic dialogs are laid out for an 8.25-point font.
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    // No minimize or maximize buttons, as the generic dialogs are designed.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void ModalForm::ShowModal() {
    activate();
    fitCaption(*this);
    CenterForm(*this);
    ui().ShowModal(*this);
}

void ModalForm::resizeTwips(int width, int height) {
    resize(twipsToPixels(width), twipsToPixels(height));
}

int ModalForm::twipsToPixels(int value) const {
    return shell::ui::twips(this, value);
}

int ModalForm::pixelsToTwips(int value) const {
    return int(shell::ui::pixelsToTwips(this, value) + 0.5);
}

} // namespace controls
