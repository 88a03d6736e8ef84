// WavTranslator's exports: the framework's export layer over the WAV file
// object, plus the probe and the output capabilities of this translator.
#define DATAMODE_BUILDING
#include "export_layer.h"

#include "wav_file.h"

namespace {

struct WavTraits {
    using Format = wav::iflist_type;
    static constexpr int32_t kHandles = 51; // handles 0..50
    static constexpr const char* kDescription = "Windows WAV File Interface DLL";
};

} // namespace

TZ_FRAMEWORK_EXPORTS(WavTraits)
TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(WavTraits)
TZ_FRAMEWORK_LIBRARY_MAIN(WavTraits)

extern "C" DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                                      int32_t fileNameLength) {
    return framework::probeFile(
        fileName, [](const char* name) { return wav::iflist_type::IsThisFileThisType(name); });
}

// Sequence channels only, two dimensions, at most two channels (a stereo file).
extern "C" DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    const int32_t words[DM_CAPABILITY_WORDS] = {1, 1, 0, 1, 2, 0, 0, 2, 1, 0};
    framework::writeCapabilities(record, words);
}
