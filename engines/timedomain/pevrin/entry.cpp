// The export of libPevrin.so: one Kelo analysis object in, nonzero out when no
// error was reported. Nothing is thrown across it.
#include <keloapi.h>

#include <cstdint>
#include <new>

#include "channel_editor.h"

extern "C" __attribute__((visibility("default"))) int32_t Pevrin(KeloHandle analysis) {
    try {
        timedomain::ChannelEditor editor(analysis);
        if (editor.healthy())
            editor.run();
        return editor.healthy() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return keloObjectError(analysis, "Out of memory!");
    }
}
