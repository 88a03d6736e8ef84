/*
 * Turns a message style number into buttons, icon and default button, shows the message through
 * the UI services, and turns an answer into its number from 1 to 7.
 */
#include "services/message_style.h"

namespace shell {

// Bits 0-2 pick the buttons, bits 4-6 the icon and bits 8-9 the default button: 0x124 gives YesNo,
// Question and button 2. Values past a table's end fall back to Ok or no icon.
MessageStyle DecodeMessageStyle(int32_t style) {
    static const Buttons sets[] = {
        Buttons::Ok,          Buttons::OkCancel, Buttons::AbortRetryIgnore,
        Buttons::YesNoCancel, Buttons::YesNo,    Buttons::RetryCancel};
    static const MessageIcon icons[] = {MessageIcon::None, MessageIcon::Critical,
                                        MessageIcon::Question, MessageIcon::Exclamation,
                                        MessageIcon::Information};
    MessageStyle decoded;
    const int32_t set = style & 7;
    decoded.buttons = set <= 5 ? sets[set] : Buttons::Ok;
    const int32_t icon = (style >> 4) & 7;
    decoded.icon = icon <= 4 ? icons[icon] : MessageIcon::None;
    decoded.defaultButton = int((style >> 8) & 3) + 1;
    return decoded;
}

int16_t AnswerCode(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return 1;
    case Answer::Cancel:
        return 2;
    case Answer::Abort:
        return 3;
    case Answer::Retry:
        return 4;
    case Answer::Ignore:
        return 5;
    case Answer::Yes:
        return 6;
    case Answer::No:
        return 7;
    }
    return 1;
}

Answer ShowStyledMessage(UiServices& ui, const std::string& text, const MessageStyle& style,
                         const std::string& title) {
    // A UI without StyledMessageBoxes gets the buttons only; icon and default button are dropped.
    if (auto* styled = dynamic_cast<StyledMessageBoxes*>(&ui))
        return styled->StyledMessageBox(text, style, title);
    return ui.MessageBox(text, style.buttons, title);
}

} // namespace shell
