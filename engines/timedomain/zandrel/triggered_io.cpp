/*
 * Reads an analysis object's trigger settings once, at construction, into the decider, the index
 * and the borrowed channel handle that derived engines use. Each stage that fails or finds no
 * trigger returns early and leaves the later members at their defaults. A null channel handle
 * therefore means there is no trigger to read, and requireTriggerChannel turns it into an error.
 */
#include "triggered_io.h"

#include <cstring>

namespace timedomain {

TriggeredIO::TriggeredIO(KeloHandle analysis) : BaseIO(analysis) {
    if (!healthy())
        return;
    if (!keloObjectGetLong(analysis, "TriggerRequired", nullptr, -1, &triggerRequired_)) {
        error("TriggerRequired");
        return;
    }
    KeloText typeName;
    if (!typeName.read(analysis, "TriggerType")) {
        // A missing property is an error only if the trigger is required; otherwise the object
        // stays untriggered.
        if (triggerRequired_)
            propertyError("TriggerType");
        return;
    }
    // "None" is the type of an analysis whose trigger is optional and unused;
    // the pre-pass compares it the same way.
    if (!triggerRequired_ && std::strcmp(typeName.c_str(), "None") == 0)
        return;
    TriggerType type = triggerTypeFromName(typeName.c_str());
    if (type == TriggerType::Unknown) {
        keloObjectWarn(analysis, format("Unknown Trigger Type: %s", typeName.c_str()).c_str());
        error("TriggerType Unknown");
        return;
    }
    // Set before the channel is looked up, so a known type here does not prove that
    // triggerChannel_ is set.
    decider_ = TriggerDecider(type);

    int32_t index = -1;
    if (!keloObjectGetLong(analysis, "TriggerChannelIndex", nullptr, -1, &index) || index < 0) {
        if (triggerRequired_)
            propertyError("TriggerChannelIndex");
        return;
    }
    triggerIndex_ = index;
    if (triggerIndex_ >= inputCount()) {
        error(format("Trigger index \"%d\" is invalid. The valid range is 0 to %d.", triggerIndex_,
                     outputCount() - 1));
        return;
    }
    if (!keloObjectGetObject(analysis, "Channels", nullptr, triggerIndex_, &triggerChannel_)) {
        triggerChannel_ = 0;
        if (triggerRequired_)
            propertyError("triggerChanObject");
    }
}

bool TriggeredIO::requireTriggerChannel() {
    if (triggerChannel_ == 0)
        return propertyError("triggerChanObject");
    return true;
}

} // namespace timedomain
