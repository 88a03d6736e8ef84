// The built-ins that reach the program: MsgBox, InputBox and DoEvents.
#include "basic/engine.h"
#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "text_exchange.h"
#include "vbrt/conversions.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;

namespace {

constexpr int16_t vbOK = 1;

std::string optionalText(const Args& a, std::size_t i) {
    if (!a.has(i))
        return {};
    if (a[i].isNull())
        raiseError(errInvalidUseOfNull);
    return exchange::shown(vb::CStr(a[i]));
}

// MsgBox(prompt[, buttons][, title][, helpfile, context])
Variant fMsgBox(Interpreter& in, const Args& a) {
    std::string prompt = optionalText(a, 0);
    int32_t buttons = a.has(1) ? vb::CLng(a[1]) : 0;
    std::string title = optionalText(a, 2);
    HostUi* ui = in.host().ui;
    if (!ui)
        return Variant(vbOK);
    ModalBox shown(in.host().events);
    int answer = ui->MsgBox(prompt, buttons, title);
    in.checkStop();
    return Variant(int16_t(answer));
}

// InputBox(prompt[, title][, default][, xpos, ypos][, helpfile, context]):
// the empty text when the user cancels, as scripts test for.
Variant fInputBox(Interpreter& in, const Args& a) {
    std::string prompt = optionalText(a, 0);
    std::string title = optionalText(a, 1);
    std::string defaultText = optionalText(a, 2);
    HostUi* ui = in.host().ui;
    if (!ui)
        return Variant(defaultText);
    ModalBox shown(in.host().events);
    std::optional<std::string> answer = ui->InputBox(prompt, title, defaultText);
    in.checkStop();
    return Variant(exchange::fromText(answer.value_or(std::string())));
}

// The program processes its pending events; a stop asked for meanwhile ends
// the script here.
Variant fDoEvents(Interpreter& in, const Args&) {
    if (in.host().doEvents)
        in.host().doEvents();
    in.checkStop();
    return Variant(int16_t(0));
}

const Builtin builtins[] = {
    {"msgbox", 1, 5, fMsgBox},
    {"inputbox", 1, 7, fInputBox},
    {"doevents", 0, 0, fDoEvents},
};

} // namespace

std::span<const Builtin> hostBuiltins() {
    return builtins;
}

} // namespace basic
