// The trigger pre-pass of the peak-valley, matrix, rainflow and time-at-level
// exports: a triggered time history into a temporary file, whose channels
// stand in for the analysis object's inputs while the engine runs.
#include <cstring>
#include <string>

#include "entries.h"
#include "triggered_io.h"

namespace timedomain {

bool TriggerPrePass::run() {
    int32_t useTrigger = 0;
    if (!keloObjectGetBool(analysis_, "UseTrigger", nullptr, -1, &useTrigger) || useTrigger == 0)
        return true;
    int32_t triggerIndex = -1;
    if (!keloObjectGetLong(analysis_, "TriggerChannelIndex", nullptr, -1, &triggerIndex) ||
        triggerIndex < 0)
        return true;
    char type[32];
    if (!keloObjectGetString(analysis_, "TriggerType", nullptr, -1, type, sizeof type) ||
        std::strcmp(type, "None") == 0)
        return true;

    int32_t channelCount = 0;
    if (!keloObjectGetSize(analysis_, "Channels", nullptr, -1, &channelCount))
        return false;
    if (channelCount < 2) {
        keloObjectError(analysis_, "Less than 2 channels selected with trigger");
        return false;
    }

    // Everything the pre-pass changes is kept first, for the destructor.
    char output[4096];
    if (!keloObjectGetString(analysis_, "Output", nullptr, -1, output, sizeof output))
        return false;
    keptOutput_ = output;
    keptTriggerIndex_ = triggerIndex;
    for (int32_t k = 0; k < channelCount; ++k) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis_, "Channels", nullptr, k, &channel))
            return false;
        keptChannels_.emplace_back(keloKeepReference(channel));
    }

    char tmp[4096];
    if (!keloObjectGetTmpFile(analysis_, tmp, sizeof tmp))
        return false;
    // The kernel picks the writer by the file's extension.
    tmpFile_ = std::string(tmp) + ".quf";
    outputChanged_ = true;
    if (!keloObjectSetCString(analysis_, "Output", nullptr, -1, tmpFile_.c_str()))
        return false;
    if (!TimeHistoryEngine(analysis_))
        return false;
    if (!cutChannels(channelCount, triggerIndex))
        return false;
    if (!keloObjectSetCString(analysis_, "Output", nullptr, -1, keptOutput_.c_str()))
        return false;

    // The master channel keeps its name in the list without the trigger channel.
    int32_t master = 0;
    if (keloObjectGetLong(analysis_, "MasterChannelIndex", nullptr, -1, &master) &&
        master > triggerIndex) {
        keptMasterIndex_ = master;
        masterIndexChanged_ = true;
        keloObjectSetLong(analysis_, "MasterChannelIndex", nullptr, -1, master - 1);
    }
    return true;
}

bool TriggerPrePass::cutChannels(int32_t channelCount, int32_t triggerIndex) {
    channelsChanged_ = true;
    if (!keloObjectClear(analysis_, "Channels", nullptr, -1))
        return false;
    triggerIndexChanged_ = true;
    keloObjectSetLong(analysis_, "TriggerChannelIndex", nullptr, -1, 0);
    KeloHandle root = 0;
    if (!keloObjectGetObject(analysis_, "KELO", nullptr, -1, &root))
        return false;
    for (int32_t k = 0; k + 1 < channelCount; ++k) {
        OwnedHandle channel(keloChannelOpen(root, tmpFile_.c_str(), k + 1));
        if (!channel)
            return false;
        if (!keloObjectSetObject(analysis_, "Channels", nullptr, k, channel.get()))
            return false;
    }
    return true;
}

TriggerPrePass::~TriggerPrePass() {
    if (channelsChanged_) {
        keloObjectClear(analysis_, "Channels", nullptr, -1);
        for (size_t k = 0; k < keptChannels_.size(); ++k)
            keloObjectSetObject(analysis_, "Channels", nullptr, static_cast<int32_t>(k),
                                keptChannels_[k].get());
    }
    keptChannels_.clear();
    if (triggerIndexChanged_)
        keloObjectSetLong(analysis_, "TriggerChannelIndex", nullptr, -1, keptTriggerIndex_);
    if (masterIndexChanged_)
        keloObjectSetLong(analysis_, "MasterChannelIndex", nullptr, -1, keptMasterIndex_);
    if (outputChanged_)
        keloObjectSetCString(analysis_, "Output", nullptr, -1, keptOutput_.c_str());
    // The channels read from the temporary file are gone with the list above.
    if (!tmpFile_.empty())
        keloObjectDeleteFile(analysis_, tmpFile_.c_str());
}

} // namespace timedomain
