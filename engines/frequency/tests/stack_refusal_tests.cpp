// Every parameter and input check of the frequency analyses, through the
// stack, with its message, and the edge values that must still pass. Values
// the kernel's property limits keep out are reached as a script can: by
// widening the property's "Limits" first.
#include "stack_fixture.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace morvath_test;

// Adds two setters that get a value past the kernel's property check, so that the refusal under
// test comes from the analysis itself.
class StackRefusals : public StackRun {
  protected:
    // Replaces the "Limits" attribute of a property by the given list.
    static void Widen(KeloHandle a, const char* key, const std::vector<std::string>& limits) {
        // The first limit is written with index -1 and each later one at its own index: {"-10",
        // "5000"} goes to -1 and 1. A failed assertion returns from this helper alone, so the
        // calling setup still goes on to set the value.
        for (std::size_t k = 0; k < limits.size(); ++k)
            ASSERT_EQ(
                keloObjectSetCString(a, key, "Limits", k == 0 ? -1 : int32_t(k), limits[k].c_str()),
                1)
                << key;
    }
    // Makes the value the property's one permitted entry before setting it. The order matters:
    // with the old limits still in place the kernel could turn the value away, and the analysis
    // would never see it.
    static void SetBogus(KeloHandle a, const char* key, const char* value) {
        Widen(a, key, {value});
        Set(a, key, value);
    }
};

// Runs a table of setups, each on a fresh analysis object with the same two channels and the same
// output path. A row with an empty message must succeed in silence; any other row must fail with
// exactly that one message and leave nothing on disk.
TEST_F(StackRefusals, ParameterChecksOfEveryAnalysis) {
    auto in = WriteInputs(Path("in.quf"), {{"X", 1000.0, EngineSignal(4096, 3)},
                                           {"Y", 1000.0, EngineSignal(4096, 4)}});
    ASSERT_EQ(in.size(), 2u);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Setup = std::function<void(KeloHandle)>;
    // The widened range -10 to 5000 takes in both 0 and 1001, the first orders beyond the accepted
    // 1 to 1000, so the analysis and not the kernel judges them.
    const auto order = [](int32_t value) {
        return [value](KeloHandle a) {
            Widen(a, "Order", {"-10", "5000"});
            Set(a, "Order", value);
        };
    };
    const auto real = [](const char* key, double value) {
        return [key, value](KeloHandle a) { SetReal(a, key, value); };
    };
    // Accepted values run the preview: no file, but every check.
    const auto preview = [](Setup setup) {
        // setup is copied into the returned function, which runs after this call has ended.
        return [setup](KeloHandle a) {
            setup(a);
            Set(a, "OnlyGetBuffers", 1);
        };
    };
    const auto text = [](const char* key) {
        return [key](KeloHandle a) { SetBogus(a, key, "Bogus"); };
    };
    // The input rate is 1000, so 16000 is exactly 16 times up and 50 exactly 20 times down; 16001
    // and 49 lie just past those two ends and get this text, which names both limits whichever was
    // exceeded.
    const std::string resampleRatio =
        "Upsample factor can not be greater than 16. Downsample factor can not be greater than 20.";
    const struct Case {
        const char* type;
        Setup setup;
        std::string message; // "" for a run that succeeds
    } cases[] = {
        {"Filter", order(0), "Order out of range"},
        {"Filter", order(1001), "Order out of range"},
        {"Filter", preview(order(1000)), ""},
        {"Filter", preview(order(1)), ""},
        {"Filter", real("Cutoff1", 0.0), "Cutoff1 out of range"},
        {"Filter", real("Cutoff1", 1.0), "Cutoff1 out of range"},
        {"Filter", preview(real("Cutoff1", DBL_EPSILON)), ""},
        {"Filter", preview(real("Cutoff1", 1.0 - DBL_EPSILON)), ""},
        // Checked whatever the pass type.
        {"Filter", real("Cutoff2", 1.0), "Cutoff2 out of range"},
        {"Filter", real("Cutoff2", 0.0), "Cutoff2 out of range"},
        {"Filter", text("FilterType"), "FilterType not valid"},
        {"Filter", text("PassType"), "PassType not valid"},
        {"Filter", text("Window"), "Window argument invalid"},
        {"AutoPower", real("dBRef", inf), "dBRef not valid"},
        {"AutoPower", real("dBRef", nan), "dBRef not valid"},
        {"AutoPower", text("Window"), "Window argument invalid"},
        {"AutoPower", text("AverageType"), "AverageType not valid"},
        {"AutoPower", text("SpectralUnits"), "Spectrum Units not valid"},
        {"AutoPower", text("Weighting"), "Weighting not valid"},
        {"AutoPower", text("IntDiff"), "Integration not valid"},
        {"FRF", text("Window"), "Window not valid."},
        {"FRF", text("AverageType"), "AverageType not valid."},
        {"FRF", text("Weighting"), "Weighting not valid."},
        {"FRF", text("IntDiff"), "IntDiff not valid."},
        {"fft", text("Window"), "Window argument invalid"},
        // The kernel refuses a rate of 0 itself; the engine checks it too.
        {"Resample",
         [](KeloHandle a) {
             Widen(a, "SampleRate", {"0", ""});
             SetReal(a, "SampleRate", 0.0);
         },
         "SampleRate not valid"},
        {"Resample", real("SampleRate", inf), "SampleRate not valid"},
        {"Resample", real("SampleRate", DBL_EPSILON), resampleRatio},
        {"Resample", real("SampleRate", 16001.0), resampleRatio},
        {"Resample", real("SampleRate", 49.0), resampleRatio},
        {"Resample", real("SampleRate", 16000.0), ""},
        {"Resample", real("SampleRate", 50.0), ""},
    };
    for (const Case& c : cases) {
        const std::string out = Path("out.quf");
        KeloHandle a = NewAnalysis(("KELO::Analysis::" + std::string(c.type)).c_str(), in, out);
        c.setup(a);
        std::string messages;
        const int result = RunQuiet(a, &messages);
        SCOPED_TRACE(std::string(c.type) + " " + (c.message.empty() ? "passes" : c.message));
        if (c.message.empty()) {
            EXPECT_EQ(result, 1) << messages;
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_EQ(result, 0);
            const std::string category = c.type;
            // The whole captured text is compared, so a second message or a different category
            // fails too. Order 0 gives "Callback=MESSAGE,Type=ERROR,Category=Filter,Message=Order
            // out of range" and a line end.
            EXPECT_EQ(messages, "Callback=MESSAGE,Type=ERROR,Category=" + category +
                                    ",Message=" + c.message + "\n");
            EXPECT_FALSE(std::filesystem::exists(out));
            // A refused run leaves no write of the file behind either.
            EXPECT_EQ(WritesLeft(), std::vector<std::string>{});
        }
        // The next row uses the same path, and a file left here would make its check for a missing
        // output fail. Preview and refused rows have written nothing, and removing a missing file
        // is no error.
        std::filesystem::remove(out);
    }
}

// A spectrum is not a time history: each analysis refuses it before reading.
TEST_F(StackRefusals, InputsMustBeTimeHistories) {
    auto in = WriteInputs(Path("in.quf"), {{"X", 1000.0, EngineSignal(1024, 3)}});
    KeloHandle fft = NewAnalysis("KELO::Analysis::fft", in, Path("fft.quf"));
    ASSERT_EQ(RunQuiet(fft), 1);
    const std::vector<KeloHandle> spectrum = AddFile(Path("fft.quf"));
    ASSERT_EQ(spectrum.size(), 1u);
    ASSERT_EQ(Text(spectrum[0], "DataModeType"), "TENSOR");
    const std::string plain = "Channels are not sequential";
    const std::string tensors = "Channels must be sequential.  Tensors not allowed.";
    const struct {
        const char* type;
        const std::string& message;
    } cases[] = {{"fft", plain},
                 {"AutoPower", plain},
                 {"Filter", plain},
                 {"FRF", tensors},
                 {"Resample", tensors}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string out = Path("out.quf");
        // The time history comes first and the spectrum second, so a check of the first channel
        // alone would let this pair through.
        KeloHandle a = NewAnalysis(("KELO::Analysis::" + std::string(c.type)).c_str(),
                                   {in[0], spectrum[0]}, out);
        std::string messages;
        EXPECT_EQ(RunQuiet(a, &messages), 0);
        // Searched for rather than compared whole; "Message=" in front and the line end behind
        // still pin the full message text.
        EXPECT_NE(messages.find("Message=" + c.message + "\n"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// An analysis whose root object is gone cannot make its progress or its
// files: every analysis says so and reads nothing.
TEST_F(StackRefusals, AnalysisWithoutItsRootObject) {
    auto in = WriteInputs(Path("in.quf"), {{"X", 1000.0, EngineSignal(1024, 3)},
                                           {"Y", 1000.0, EngineSignal(1024, 4)}});
    for (const char* type : {"fft", "AutoPower", "FRF", "Filter", "Resample"}) {
        SCOPED_TRACE(type);
        // The analysis hangs on a second root made for this test, since deleting Root() would take
        // the kernel's root from the tests that follow. NewAnalysis has no parameter for another
        // root, so channels and output are set by hand.
        KeloHandle other = keloObjectNew(Root(), "KELO");
        ASSERT_NE(other, 0u);
        KeloHandle a = keloObjectNew(other, (std::string("KELO::Analysis::") + type).c_str());
        ASSERT_NE(a, 0u);
        for (int32_t i = 0; i < 2; ++i)
            ASSERT_EQ(keloObjectSetObject(a, "Channels", nullptr, i, in[std::size_t(i)]), 1);
        ASSERT_EQ(keloObjectSetCString(a, "Output", nullptr, -1, Path("out.quf").c_str()), 1);
        // Deleted after the setup and before the run: the analysis object itself stays usable and
        // must find out on its own that its root is gone.
        keloObjectDelete(other);
        ::testing::internal::CaptureStdout();
        std::string messages;
        const int result = RunQuiet(a, &messages);
        ::testing::internal::GetCapturedStdout();
        // Made with keloObjectNew and entered in none of the fixture's lists, so the test deletes
        // it itself.
        keloObjectDelete(a);
        EXPECT_EQ(result, 0);
        EXPECT_NE(messages.find("Message=KeloContext\n"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(Path("out.quf")));
    }
}

} // namespace
