/*
 * Records each message box and answers it from a queue; a plain Ok box uses up no answer, and an
 * empty queue gives No.
 */
#include "shell/ui_services.h"

namespace shell {

Answer ScriptedUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    shown.push_back({text, title.empty() ? titleDefault : title, buttons});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.empty())
        return Answer::No;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

} // namespace shell
