// The fatigue engine's refusals through the stack: the list of material and
// analysis constants a run needs but was not given, and the choice lists an
// analysis reads by position in the property's "Limits".
#include "kelo_binding.h"
#include "stack_fixture.h"

#include <dlfcn.h>

#include <cstring>

namespace fatigue_stack {
namespace {

class Refusals : public Stack {
  protected:
    // Runs and answers what the kernel printed of the run's messages.
    std::string RunCaptured(KeloHandle a, int32_t& answer) {
        ::testing::internal::CaptureStderr();
        answer = run(a);
        return ::testing::internal::GetCapturedStderr();
    }
    KeloHandle ConstantAmplitude(const char* type) {
        KeloHandle a = analysis(type);
        set(a, "Output", path("out.quf"));
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "MinInput", 0.0);
        set(a, "MaxInput", 0.006);
        return a;
    }
};

// Every constant a run needs and was not given is named in one message, in
// the order the analysis checks them, and the run writes nothing.
TEST_F(Refusals, MissingConstantsAreListedInOneMessage) {
    const struct Case {
        const char* type;
        const char* mode; // "" keeps the default analysis mode
        std::vector<std::pair<const char*, std::string>> given;
        const char* listed;
    } cases[] = {
        {"StrainLife", "", {}, "E KP NP SFP B EFP C"},
        {"StrainLife", "", {{"MeanMode", "Gamma"}, {"E", "200000"}}, "KP NP G TFP B0 GFP C0"},
        {"StressLife", "", {}, "E SLI SLS SU"},
        {"LoadLife", "", {}, "LLI LLS"},
        {"WeldLife", "", {}, "BS5400Constant BS5400Slope SU E BS5400Delta"},
        {"CrackGrowth", "", {}, "E CGI CGE TSI CSI"},
        {"CrackGrowth", "", {{"AI", "1e50"}}, "E CGI CGE TSI CSI AI"},
        {"MaterialsList", "StrainLifePlot", {}, "E SFP B EFP C"},
        {"MaterialsList", "StressStrainPlot", {}, "E KP NP"},
        {"MaterialsList", "dAdNPlot", {}, "E CGE CGI TSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.mode);
        KeloHandle a = 0;
        if (std::string(c.type) == "MaterialsList") {
            a = analysis(c.type);
            set(a, "Output", path("out.quf"));
            set(a, "AnalysisMode", std::string(c.mode));
        } else {
            a = ConstantAmplitude(c.type);
        }
        for (const auto& [name, value] : c.given)
            set(a, name, value);
        std::string want;
        for (const char* at = c.listed; *at;) {
            const char* end = std::strchr(at, ' ');
            const std::string name = end ? std::string(at, end) : std::string(at);
            // One line each; the kernel shows line breaks as blanks.
            want += (want.empty() ? "" : " ") + name + " is undefined";
            at = end ? end + 1 : at + name.size();
        }
        int32_t answer = -1;
        const std::string messages = RunCaptured(a, answer);
        EXPECT_EQ(answer, 0);
        EXPECT_NE(messages.find("Type=ERROR,Category=" + std::string(c.type) +
                                ",Message=ERROR: " + want + "\n"),
                  std::string::npos)
            << messages;
        EXPECT_FALSE(std::filesystem::exists(path("out.quf")));
    }
}

// The damage model is the position of "MeanMode" in its "Limits" list, found
// without regard to case, the last match winning; a text the list no longer
// holds is refused.
TEST_F(Refusals, ChoicesAreReadByTheirPositionInTheLimits) {
    const auto strainLife = [this](const std::vector<std::string>& limits, int32_t& answer,
                                   std::string& messages) {
        KeloHandle a = ConstantAmplitude("StrainLife");
        setSteel(a);
        set(a, "MeanMode", std::string("Morrow"));
        // The first entry replaces the whole list; "(gap)" leaves an entry unset.
        for (std::size_t k = 0; k < limits.size(); ++k)
            if (limits[k] != "(gap)") {
                EXPECT_EQ(keloObjectSetCString(a, "MeanMode", "Limits", k == 0 ? -1 : int32_t(k),
                                               limits[k].c_str()),
                          1);
            }
        messages = RunCaptured(a, answer);
        return answer == 1 ? real(a, "BlocksToFailure") : 0.0;
    };
    int32_t answer = -1;
    std::string messages;
    const double morrow = strainLife({"Morrow", "SWT"}, answer, messages);
    ASSERT_EQ(answer, 1) << messages;
    const double swt = strainLife({"SWT", "Morrow"}, answer, messages);
    ASSERT_EQ(answer, 1) << messages;
    ASSERT_NE(morrow, swt);

    const struct {
        std::vector<std::string> limits;
        double life; // 0: refused
    } cases[] = {
        {{"Morrow", "Morrow"}, swt},          // the second position wins
        {{"SWT", "MORROW"}, swt},             // case is not compared
        {{"morrow", "Epsilon", "x"}, morrow}, // the first position
        {{"SWT"}, 0.0},                       // not in the list
        {{"Morrow", "(gap)", "SWT"}, 0.0},    // an entry that cannot be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits[0] + " / " + std::to_string(c.limits.size()));
        const double life = strainLife(c.limits, answer, messages);
        if (c.life == 0.0) {
            EXPECT_EQ(answer, 0);
            EXPECT_NE(messages.find("Message=ERROR: MeanMode is not one of the damage models\n"),
                      std::string::npos)
                << messages;
        } else {
            EXPECT_EQ(answer, 1) << messages;
            EXPECT_EQ(life, c.life);
        }
    }
}

// A run without an output file says so instead of ending silently.
TEST_F(Refusals, RunWithoutAnOutputFileIsRefusedAloud) {
    KeloHandle a = analysis("MaterialsList");
    set(a, "AnalysisMode", std::string("dAdNPlot"));
    KeloHandle material = 0;
    ASSERT_EQ(keloObjectGetObject(a, "Material", nullptr, -1, &material), 1);
    for (auto [name, value] :
         {std::pair{"E", 200000.0}, {"CGI", 1e-11}, {"CGE", 3.0}, {"TSI", 2.0}})
        set(material, name, value);
    int32_t answer = -1;
    const std::string messages = RunCaptured(a, answer);
    EXPECT_EQ(answer, 0);
    EXPECT_NE(messages.find("Message=ERROR: No output file was given\n"), std::string::npos)
        << messages;
    set(a, "Output", path("out.quf"));
    EXPECT_EQ(RunCaptured(a, answer), "");
    EXPECT_EQ(answer, 1);
}

// A keloapi entry the library does not have is named in a "Bad Proc" message
// and left null; the real library is looked up by the same step.
TEST_F(Refusals, MissingEntryPointIsReportedAsBadProc) {
    KeloHandle a = analysis("StrainLife");
    ASSERT_TRUE(fatigue::kelo::BindKeloApi(a));
    void* library = dlopen("libkeloapi.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_NE(fatigue::kelo::GetProcOrReport(library, "keloObjectGetLong"), nullptr);
    EXPECT_EQ(fatigue::kelo::GetProcOrReport(library, "keloObjectGetQuaternion"), nullptr);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    dlclose(library);
    fatigue::kelo::UnbindKeloApi();
    EXPECT_EQ(messages, "Callback=MESSAGE,Type=ERROR,Category=StrainLife,Message=Bad Proc: "
                        "keloObjectGetQuaternion\n");
}

} // namespace
} // namespace fatigue_stack
