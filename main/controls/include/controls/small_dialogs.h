// The small generic pieces: the script class MessageBox that collects lines
// and shows them in one box, the folder picker, and the multi-line text
// editor dialog.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "controls/modal_form.h"
#include "vbrt/variant.h"

namespace controls {

class MessageList : public vb::Object {
  public:
    std::string className() const override { return "MessageBox"; }
    std::string title;
    // A number: buttons (0..5) + icon (16, 32, 48, 64) + default button.
    // A text shows nothing.
    vb::Variant Style = vb::Variant(int16_t(0));
    void Add(const std::string& line) { lines_.push_back(line); }
    int32_t count() const { return int32_t(lines_.size()); }
    // The code of the button pressed: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
    // 5 Ignore, 6 Yes, 7 No; 0 when nothing was shown.
    int16_t Show();

  private:
    std::vector<std::string> lines_;
};

namespace modFolder {
// The chosen folder, or "" on cancel; a start folder that does not exist
// is not passed on.
std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                            bool newStyle);
} // namespace modFolder

class frmEditMultiLineStr : public ModalForm {
    Q_OBJECT
  public:
    explicit frmEditMultiLineStr(QWidget* parent = nullptr);

    std::string TxtString;
    std::string HelpTopicStr;
    bool OK = false;
    int16_t Indent = 1000;

    // Puts TxtString into the text box, as every activation does.
    void activate() override;

    QPlainTextEdit* MultiBox;
    QPushButton *HelpButton, *OKButton, *CancelButton;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace controls
