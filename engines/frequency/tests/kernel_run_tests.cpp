// Analysis objects of the real kernel, run through keloapi into the staged
// libMorvath.so. Only runs that need no input channel (the filter preview and
// the refusals before any channel is read) are possible until the kernel can
// read and write data files here.
#include <keloapi.h>

#include <gtest/gtest.h>

#include <string>

#include "kelo_stack_gtest.h"

namespace {

class AnalysisObject : public ::testing::Test {
  protected:
    void Make(const char* type) {
        object_ = keloObjectNew(kelo_stack::root(), type);
        ASSERT_NE(object_, 0u) << type;
    }
    void TearDown() override { keloObjectDelete(object_); }
    int Run() { return keloObjectCallSub(object_, "keloObjectRunEngine"); }
    void SetText(const char* key, const char* value) {
        ASSERT_NE(keloObjectSetCString(object_, key, nullptr, -1, value), 0) << key;
    }
    void SetLong(const char* key, int32_t value) {
        ASSERT_NE(keloObjectSetLong(object_, key, nullptr, -1, value), 0) << key;
    }
    void SetDouble(const char* key, double value) {
        ASSERT_NE(keloObjectSetDouble(object_, key, nullptr, -1, value), 0) << key;
    }
    std::string Text(const char* key) {
        char buffer[64] = {};
        EXPECT_NE(keloObjectGetString(object_, key, nullptr, -1, buffer, sizeof buffer), 0);
        return buffer;
    }
    double Element(const char* key, int32_t i) {
        double value = 0.0;
        EXPECT_NE(keloObjectGetDouble(object_, key, nullptr, i, &value), 0) << key << i;
        return value;
    }
    int32_t Size(const char* key) {
        int32_t size = -1;
        EXPECT_NE(keloObjectGetSize(object_, key, nullptr, -1, &size), 0);
        return size;
    }
    KeloHandle object_ = 0;
};

TEST_F(AnalysisObject, FilterPreviewFillsTheBuffersWithoutAFile) {
    Make("KELO::Analysis::Filter");
    SetText("FilterType", "Butterworth");
    SetText("PassType", "Low Pass");
    SetLong("Order", 2);
    SetDouble("Cutoff1", 0.5);
    SetLong("ZeroPhase", 1);
    SetLong("OnlyGetBuffers", 1);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Text("FilterStatus"), "OK");
    EXPECT_EQ(Size("MagBuffer"), 200);
    EXPECT_EQ(Size("PhaseBuffer"), 200);
    // Zero phase: the -3 dB point at half Nyquist shows -6 dB, phase 0.
    EXPECT_NEAR(Element("MagBuffer", 100), -6.0206, 2e-3);
    EXPECT_EQ(Element("PhaseBuffer", 100), 0.0);
    EXPECT_NEAR(Element("MagBuffer", 0), 0.0, 1e-5);
    EXPECT_EQ(Text("Output"), "");
}

TEST_F(AnalysisObject, FilterPreviewStatuses) {
    Make("KELO::Analysis::Filter");
    SetLong("OnlyGetBuffers", 1);
    SetText("FilterType", "Custom");
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Text("FilterStatus"), "DataNotAvailable");
    EXPECT_EQ(Element("MagBuffer", 7), 0.0);

    SetText("FilterType", "Butterworth");
    SetLong("Order", 60);
    SetDouble("Cutoff1", 0.0005);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Text("FilterStatus"), "OK"); // run as sections, it is stable
    EXPECT_NEAR(Element("MagBuffer", 0), 0.0, 1e-6);

    SetText("FilterType", "FIR");
    SetLong("Order", 3);
    SetDouble("Cutoff1", 0.3);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Text("FilterStatus"), "OK");
    EXPECT_NEAR(Element("PhaseBuffer", 199), -90.0, 1e-4);
}

TEST_F(AnalysisObject, RefusalsBeforeAnyChannelIsRead) {
    // Without a callback window the kernel prints each message line on
    // standard error.
    Make("KELO::Analysis::Filter");
    SetDouble("Cutoff1", 1.0); // allowed by the property, not by the design
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Type=ERROR,Category=Filter,Message=Cutoff1 out of range"),
              std::string::npos);
    keloObjectDelete(object_);
    object_ = 0;

    for (const char* type : {"KELO::Analysis::AutoPower", "KELO::Analysis::fft",
                             "KELO::Analysis::FRF", "KELO::Analysis::Resample"}) {
        Make(type);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 0) << type;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Message=No channels to analyze"),
                  std::string::npos)
            << type;
        keloObjectDelete(object_);
        object_ = 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
