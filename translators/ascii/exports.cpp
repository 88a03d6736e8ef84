// AsciiTranslator's exports: the framework's export layer over the text file
// object, plus the probe and the output capabilities of this translator.
#define DATAMODE_BUILDING
#include "export_layer.h"

#include "ascii_file.h"

namespace {

struct AsciiTraits {
    using Format = ascii::iflist_type;
    static constexpr int32_t kHandles = 101; // handles 0..100
    static constexpr const char* kDescription = "ASCII File Interface DLL (D)";
};

} // namespace

TZ_FRAMEWORK_EXPORTS(AsciiTraits)
TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(AsciiTraits)
TZ_FRAMEWORK_LIBRARY_MAIN(AsciiTraits)

extern "C" DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                                      int32_t fileNameLength) {
    return framework::probeFile(fileName, [&](const char* name) {
        return ascii::iflist_type::IsThisFileThisType(caller, name);
    });
}

// Word 0 on entry says which output the caller asks about (1 and 3 are told
// apart from the rest); word 7 is the channel limit, word 4 the dimensions a
// channel header holds.
extern "C" DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    int32_t asked = record ? record[0] : 0;
    const int32_t words[DM_CAPABILITY_WORDS] = {
        1, 1, asked == 1 || asked == 3 ? 1 : 0, 1, framework::kMaxDimensions,
        0, 0, framework::kMaxChannels,          0, asked == 1 ? 1 : 0};
    framework::writeCapabilities(record, words);
}
