// RpcTranslator's exports: the framework's export layer over the RPC III file
// object, plus the probe and the output capabilities of this translator.
#define DATAMODE_BUILDING
#include "export_layer.h"

#include "rpc_file.h"

namespace {

struct RpcTraits {
    using Format = rpc::iflist_type;
    static constexpr int32_t kHandles = 101; // handles 0..100
    static constexpr const char* kDescription = "MTS RPCIII Translator (D)";
};

} // namespace

TZ_FRAMEWORK_EXPORTS(RpcTraits)
TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(RpcTraits)
TZ_FRAMEWORK_LIBRARY_MAIN(RpcTraits)

extern "C" DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                                      int32_t fileNameLength) {
    return framework::probeFile(
        fileName, [](const char* name) { return rpc::iflist_type::IsThisFileThisType(name); });
}

// Sequence channels of two dimensions, at most 100 channels, 2048 points a group.
extern "C" DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    const int32_t words[DM_CAPABILITY_WORDS] = {1, 1, 0, 1, 2, 0, 0, 100, 2048, 0};
    framework::writeCapabilities(record, words);
}
