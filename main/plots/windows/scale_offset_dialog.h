// frmScaleOffset: the modal dialog that asks for a scale and an offset, or
// for the value to poke, over the ScaleOffsetForm model.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/modal_form.h"
#include "plots/plot_edits.h"

namespace plots::ui {

class frmScaleOffset : public controls::ModalForm {
    Q_OBJECT
  public:
    explicit frmScaleOffset(ScaleOffsetForm& form, QWidget* parent = nullptr);

    // Activation: the caption, the boxes and labels of the form's mode.
    void activate() override;

    QLabel *ScaleLabel, *OffsetLabel;
    QLineEdit *ScaleBox, *OffsetBox;
    QPushButton *OKButton, *CancelButton, *HelpButton;

  private:
    void placeOffsetBox(int left);
    ScaleOffsetForm& form_;
};

// Shows the scale-and-offset dialog for the edit commands.
void installScaleOffsetDialog();

} // namespace plots::ui
