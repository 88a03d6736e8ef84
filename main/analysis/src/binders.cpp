/*
 * Moves values between keloObjects and the choices around them: the selected channels are cloned
 * into an object's "Channels" array, and a LIST property is read or set by the 1-based position of
 * its choice. LimitIndex and SetLimitIndex share that numbering, with 0 for no choice.
 */
#include "analysis/binders.h"

#include "analysis/analysis_services.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"

namespace analysis {

using namespace objects::modKELOapi;

bool ImportSelectedChannels(objects::keloObject& obj) {
    auto* s = services();
    auto selection = s ? s->selectedChannels() : nullptr;
    if (!selection || selection->Count() == 0 || obj.Handle() == 0)
        return false;
    const KeloHandle h = obj.Handle();
    // Reached only with a selection and a handle, so a false return leaves the old channels in
    // place.
    keloObjectClear(h, "Channels", nullptr, -1);
    int32_t element = 0;
    for (const auto& channel : selection->members()) {
        const KeloHandle copy =
            keloObjectClone(objects::context().root, KeloHandle(channel->Handle()));
        // A failed clone leaves element unchanged: if the second of three fails, the others land
        // at 0 and 1.
        if (copy == 0)
            continue;
        keloObjectSetObject(h, "Channels", nullptr, element, copy);
        DeleteObject(copy);
        // The clone's handle is deleted by now, so the range goes to the object read back from the
        // array.
        const KeloHandle stored = GetPropObject(h, "Channels", "", element, 0);
        SetPropDouble(stored, "XLower", "", -1, selection->XLower());
        SetPropDouble(stored, "XUpper", "", -1, selection->XUpper());
        CallObjectSub(stored, "ZoomReset");
        ++element;
    }
    return true;
}

int16_t LimitIndex(objects::keloObject& obj, const std::string& prop) {
    if (obj.DisplayType(prop) != "LIST")
        return 0;
    const std::string value = vb::CStr(obj.value(prop, -1));
    int16_t found = 0;
    const int32_t n = obj.Limits(prop);
    // The loop runs on after a match, so with duplicate choices the last one wins.
    for (int32_t i = 1; i <= n; ++i)
        if (obj.Limit(prop, i) == value)
            found = int16_t(i);
    return found;
}

void SetLimitIndex(objects::keloObject& obj, const std::string& prop, int32_t index) {
    if (obj.DisplayType(prop) != "LIST" || index < 1 || index > obj.Limits(prop))
        return;
    obj.setValue(prop, -1, vb::Variant(obj.Limit(prop, index)));
}

} // namespace analysis
