/*
 * Passes list, combo and grid events on to a script callback. Each handler with arguments packs
 * them into a Variant array in the order the event was registered with, and calls the callback if
 * one is set. Arguments the script may change are then read back from the array.
 */
#include "controls/script_events.h"

#include "vbrt/conversions.h"

namespace controls {

namespace {

void raiseNone(const RaiseEvent& raise, const char* name) {
    if (raise)
        raise(name, {});
}

} // namespace

void ScriptListEvents::SetSelectedItems() {
    raiseNone(raise_, "SetSelectedItems");
}

void ScriptListEvents::MoveRow(int32_t& direction) {
    vb::Variant args[] = {vb::Variant(int16_t(direction))};
    if (raise_)
        raise_("MoveRow", args);
    // The script may have left another type in args[0], so it is converted back. With no callback
    // set, a direction within the 16-bit range comes through unchanged.
    direction = vb::CLng(args[0]);
}

// The unnamed list of strings is not passed on: script gets the row and the flag, and only the
// flag is read back.
void ScriptListEvents::IncludeRow(int32_t row, bool& ok, const std::vector<std::string>&) {
    vb::Variant args[] = {vb::Variant(int16_t(row)), vb::Variant(ok)};
    if (raise_)
        raise_("IncludeRow", args);
    ok = vb::CBool(args[1]);
}

void ScriptListEvents::DeleteAction() {
    raiseNone(raise_, "DeleteAction");
}

void ScriptListEvents::ShowPopup() {
    raiseNone(raise_, "ShowPopup");
}

void ScriptComboEvents::ShowPopup() {
    raiseNone(raise_, "ShowPopup");
}

void ScriptGridEvents::CellChoices(int32_t row, int32_t col, std::string& choices) {
    vb::Variant args[] = {vb::Variant(int16_t(row)), vb::Variant(int16_t(col)),
                          vb::Variant(choices)};
    if (raise_)
        raise_("CellChoices", args);
    choices = vb::CStr(args[2]);
}

void ScriptGridEvents::CellChanged(std::string& errmsg, int32_t row, int32_t col,
                                   const std::string& newvalue) {
    vb::Variant args[] = {vb::Variant(errmsg), vb::Variant(int16_t(row)), vb::Variant(int16_t(col)),
                          vb::Variant(newvalue)};
    if (raise_)
        raise_("CellChanged", args);
    errmsg = vb::CStr(args[0]);
}

void ScriptGridEvents::FormResize() {
    raiseNone(raise_, "FormResize");
}

} // namespace controls
