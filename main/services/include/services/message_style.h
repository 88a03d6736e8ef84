// The icon and default button of a message box, as the style number of a
// script's MsgBox or MessageBox object gives them. Kept apart from the UI
// services: only the boxes that carry a style need it.
#pragma once

#include <cstdint>
#include <string>

#include "services/ui_services.h"

namespace shell {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };

struct MessageStyle {
    Buttons buttons = Buttons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 1; // 1-based, in the order the set shows its buttons
};

// A style number: buttons (0..5, others OK) + icon (16, 32, 48, 64) +
// default button (0, 256, 512, 768 for the first to the fourth).
MessageStyle DecodeMessageStyle(int32_t style);

// The code a script gets for an answer: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No.
int16_t AnswerCode(Answer answer);

// UI services that show the icon and default button a style asks for.
class StyledMessageBoxes {
  public:
    virtual ~StyledMessageBoxes() = default;
    virtual Answer StyledMessageBox(const std::string& text, const MessageStyle& style,
                                    const std::string& title) = 0;
};

// The box through `ui`: with its icon and default button where the services
// can show them, else as a plain box of the same buttons.
Answer ShowStyledMessage(UiServices& ui, const std::string& text, const MessageStyle& style,
                         const std::string& title);

} // namespace shell
