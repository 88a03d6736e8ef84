// Every message box and question of the program goes through this one
// interface: the main window shows real dialogs; tests and quiet runs answer
// from a script and collect what would have been shown, so nothing modal
// blocks a run without a user.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace shell {

inline const std::string titleError = "Tazmero Error";
inline const std::string titleWarning = "Tazmero Warning";
inline const std::string titleInfo = "Tazmero Info Message";
inline const std::string titleOperation = "Tazmero Operation";
inline const std::string titleDefault = "Tazmero";

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class UiServices {
  public:
    virtual ~UiServices() = default;
    // A modal box; an empty title shows "Tazmero".
    virtual Answer MessageBox(const std::string& text, Buttons buttons,
                              const std::string& title) = 0;
};

struct ShownMessage {
    std::string text, title;
    Buttons buttons;
};

// Answers from a queue (Ok for an OK box, else the next scripted answer, No
// when the script has run out) and records every box it was asked to show.
class ScriptedUi : public UiServices {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;

    std::deque<Answer> answers;
    std::vector<ShownMessage> shown;
};

} // namespace shell
