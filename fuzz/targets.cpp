// The fuzz targets: one program per reader, chosen by TZ_FUZZ_TARGET_KIND.
// Translators are loaded from their library file (TZ_FUZZ_LIBRARY) as the
// kernel loads them, and their files opened for a running kernel.
#include "inputs.h"
#if TZ_FUZZ_TARGET_KIND >= TZ_KIND_SETUP
#include "units.h"
#endif

#define TZ_KIND_TRANSLATOR 1
#define TZ_KIND_MDAS 2
#define TZ_KIND_QUV_CONTAINER 3
#define TZ_KIND_BASIC 4
#define TZ_KIND_SETUP 5
#define TZ_KIND_RUXA_STREAM 6
#define TZ_KIND_OVIX_STREAM 7
#define TZ_KIND_OBJECT_FILE 8

#if TZ_FUZZ_TARGET_KIND == TZ_KIND_TRANSLATOR || TZ_FUZZ_TARGET_KIND == TZ_KIND_MDAS
// The instance is built on the first call and kept for the life of the process, so the library is
// not loaded again for each input.
static fuzzing::TranslatorDriver& driver() {
    static fuzzing::TranslatorDriver instance(TZ_FUZZ_LIBRARY);
    return instance;
}
#endif

// libFuzzer calls this once before the first input. The kernel caller is made ahead of the driver,
// and doing both here keeps their start-up cost out of the first input's run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if TZ_FUZZ_TARGET_KIND == TZ_KIND_TRANSLATOR || TZ_FUZZ_TARGET_KIND == TZ_KIND_MDAS
    fuzzing::fuzzKernelCaller();
    driver();
#endif
    return 0;
}

// Called many times in one process, so whatever a runner keeps in statics or the scratch folder
// carries over to the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if TZ_FUZZ_TARGET_KIND == TZ_KIND_TRANSLATOR
    fuzzing::runTranslatorInput(driver(), TZ_FUZZ_EXTENSION, data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_MDAS
    fuzzing::runMdasInput(driver(), data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_QUV_CONTAINER
    fuzzing::runQuvContainerInput(data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_BASIC
    fuzzing::runBasicInput(data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_SETUP
    fuzzing::runSetupInput(data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_RUXA_STREAM
    fuzzing::runRuxaStreamInput(data, size);
#elif TZ_FUZZ_TARGET_KIND == TZ_KIND_OBJECT_FILE
    fuzzing::runObjectFileInput(data, size);
#else
    // Any kind not matched above ends up here, not just TZ_KIND_OVIX_STREAM.
    fuzzing::runOvixStreamInput(data, size);
#endif
    return 0;
}
