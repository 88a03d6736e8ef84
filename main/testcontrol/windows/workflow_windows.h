// The windows of the test-control workflows: the "Start Test Run" prompt,
// the "Data File Transfer Options" dialog, and the generic dialogs (input
// box, ordered choice, grid editor, text editor) the setup editors open.
// Thin forms over RunPromptModel and UploadModel.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "controls/modal_form.h"
#include "testcontrol/run_prompt.h"
#include "testcontrol/workflow_services.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace testcontrol {

// Modeless and topmost: the panel stays usable while it is open.
class frmRunPrompt : public controls::ModalForm {
  public:
    explicit frmRunPrompt(FCNodesCollection& net, QWidget* parent = nullptr);
    RunPromptModel& model() { return model_; }

    QLabel *Label1, *Label2;
    QLineEdit* RunNum;
    QComboBox* RunDesc;
    QPushButton *Start, *Cancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    RunPromptModel model_;
    bool filled_ = false;
};

class frmUpload : public controls::ModalForm {
  public:
    explicit frmUpload(UploadModel& model, QWidget* parent = nullptr);

    QGroupBox *Frame1, *Frame2, *Frame3;
    QRadioButton *Complete, *Current, *QUF, *QUV;
    std::vector<QRadioButton*> Node; // Node[0] "All Nodes"
    QPushButton *OKButton, *CancelButton;

  private:
    // Lays the frames, node options and buttons out from the model.
    void sync();
    UploadModel& model_;
};

// The dialogs of WorkflowServices that are this program's own forms.
class WorkflowWindows : public WorkflowServices {
  public:
    bool InputBox(InputBoxRequest& request) override;
    bool OrderedChoice(OrderedChoiceRequest& request) override;
    bool GridEdit(const std::shared_ptr<objects::keloCollection>& rows, const std::string& caption,
                  const std::string& helpTopic) override;
    bool EditText(const std::string& caption, std::string& text) override;
    void UploadOptions(UploadModel& model) override;
    void ShowRunPrompt(FCNodesCollection& net) override;
};

} // namespace testcontrol
