// MdasTranslator's exports: the framework's export layer over the MDAS file
// object, plus the probe and the output capabilities.
#define DATAMODE_BUILDING
#include "export_layer.h"

#include "mdas_file.h"

namespace {

struct MdasTraits {
    using Format = mdas::iflist_type;
    static constexpr int32_t kHandles = 51; // handles 0..50
    static constexpr const char* kDescription = "Deere MDAS File Interface DLL (D)";
};

} // namespace

TZ_FRAMEWORK_EXPORTS(MdasTraits)
TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(MdasTraits)
TZ_FRAMEWORK_LIBRARY_MAIN(MdasTraits)

extern "C" DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                                      int32_t fileNameLength) {
    return framework::probeFile(
        fileName, [](const char* name) { return mdas::iflist_type::IsThisFileThisType(name); });
}

// An ID file is written beside the data file, named from its name: a name
// that would give it another recording's ID file, or that could not be read
// back, is refused before anything is written.
extern "C" DATAMODE_EXPORT int32_t CanWriteFile(KeloHandle caller, const char* fileName,
                                                int32_t fileNameLength) {
    if (fileName == nullptr || *fileName == '\0')
        return 0;
    // An analysis result is written in a hidden folder beside its place: the
    // recordings it could meet are those of that place.
    const std::string place = mdas::placeOf(fileName);
    std::optional<mdas::NameRefusal> refusal = mdas::refusalOfOutputName(place);
    if (!refusal)
        return 1;
    framework::reportError(caller, "Cannot write " + place + " as an MDAS file: " + refusal->why +
                                       ". " + refusal->serving + " would serve.");
    return 0;
}

// Time histories of up to 32 channels are written.
extern "C" DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    const int32_t words[DM_CAPABILITY_WORDS] = {1, 1, 0, 1, 2, 0, 0, mdas::kMaxIdChannels, 1, 0};
    framework::writeCapabilities(record, words);
}
