#include "controls/modal_form.h"

#include "controls/control_host.h"
#include "services/twips.h"

namespace controls {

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
