// The library's exports as the kernel binds them: by name from the staged
// libMorvath.so. Only the preview export runs here; the engine exports need a
// kernel behind keloapi.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Preview = int32_t (*)(double, double, int32_t, int32_t, int32_t, int32_t, float*, float*,
                            uint32_t);

class MorvathLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string path = std::string(TZ_STAGE_DIR) + "/libMorvath.so";
        // Kept loaded, as the kernel keeps it: unloading would take libfftw3
        // with it, and FFTW's planner state with no way to free it first.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle_)
            dlclose(handle_);
    }
    void* handle_ = nullptr;
};

TEST_F(MorvathLibrary, ExportsTheSixEntries) {
    for (const char* name :
         {"AutoPowerEngine", "FFTAnalysisEngine", "FilterDesignEngine", "FrequencyResponseEngine",
          "ResamplingEngine", "UpdateMagnitudeAndPhase"})
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
    // The core stays inside the library.
    EXPECT_EQ(dlsym(handle_, "_ZN7morvath8RealTextB5cxx11Ed"), nullptr);
}

TEST_F(MorvathLibrary, UpdateMagnitudeAndPhaseStatuses) {
    auto preview = reinterpret_cast<Preview>(dlsym(handle_, "UpdateMagnitudeAndPhase"));
    ASSERT_NE(preview, nullptr);
    std::vector<float> mag(200, 9.0f), phase(200, 9.0f);
    // Butterworth low-pass, order 2, cutoff 0.5: -3.01 dB at point 100.
    EXPECT_EQ(preview(0.5, 0.0, 2, 0, 0, 0, mag.data(), phase.data(), 200), 1);
    EXPECT_NEAR(mag[0], 0.0f, 1e-5);
    EXPECT_NEAR(mag[100], -3.0103f, 1e-3);
    EXPECT_NEAR(phase[100], -90.0f, 1e-3);
    // Pass-through for an unknown filter type.
    EXPECT_EQ(preview(0.5, 0.0, 2, 5, 0, 0, mag.data(), phase.data(), 200), 1);
    EXPECT_EQ(mag[100], 0.0f);
    EXPECT_EQ(phase[100], 0.0f);
    // Cutoff out of range, and Custom without a coefficient file.
    EXPECT_EQ(preview(1.0, 0.0, 2, 0, 0, 0, mag.data(), phase.data(), 200), 0);
    EXPECT_EQ(preview(0.5, 0.0, 2, 2, 0, 0, mag.data(), phase.data(), 200), 0);
    // Run as sections, even order 60 at 0.0005 of Nyquist is stable.
    EXPECT_EQ(preview(0.0005, 0.0, 60, 0, 0, 0, mag.data(), phase.data(), 200), 1);
    EXPECT_EQ(preview(0.5, 0.0, 2, 0, 0, 0, nullptr, phase.data(), 200), 0);
}

} // namespace
