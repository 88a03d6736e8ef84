/*
 * Loads the built shared library and checks that its six analysis entries can be found by name and
 * return 0 for a zero handle.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace {

using Entry = int32_t (*)(uint32_t);

TEST(EngineExports, EveryAnalysisHasItsEntryAndRefusesNoObject) {
    std::string path = std::string(TZ_STAGE_DIR) + "/libTazmeroFatigue.so";
    // RTLD_NOW resolves symbols at once, so an unresolved function fails here, not at a later
    // call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"DoStrainLife", "DoStressLife", "DoLoadLife", "DoWeldLife",
                             "DoCrackGrowth", "DoMaterial"}) {
        auto entry = reinterpret_cast<Entry>(dlsym(library, name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry(0), 0) << name;
    }
    // Only the entries are exported: the core stays inside the library.
    EXPECT_EQ(dlsym(library, "_ZN7fatigue12GuardedPowerEdd"), nullptr);
    dlclose(library);
}

} // namespace
