// BrivoTranslator's exports: the framework's export layer over the Tolva
// file object, plus the probe and the output capabilities.
#define DATAMODE_BUILDING
#include "export_layer.h"

#include "tolva_file.h"

namespace {

struct BrivoTraits {
    using Format = brivo::iflist_type;
    static constexpr int32_t kHandles = 5001; // handles 0..5000
    static constexpr const char* kDescription = "Brivo File Interface DLL (D)";
};

} // namespace

TZ_FRAMEWORK_EXPORTS(BrivoTraits)
TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(BrivoTraits)
TZ_FRAMEWORK_LIBRARY_MAIN(BrivoTraits)

extern "C" DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                                      int32_t fileNameLength) {
    return framework::probeFile(
        fileName, [](const char* name) { return brivo::iflist_type::IsThisFileThisType(name); });
}

// One channel a file: a time history or a histogram.
extern "C" DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    const int32_t words[DM_CAPABILITY_WORDS] = {1, 1, 1, 1, 2, 0, 0, 1, 0, 0};
    framework::writeCapabilities(record, words);
}
