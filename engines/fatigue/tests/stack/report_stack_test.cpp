// The report of a constant-amplitude run, word for word, and the life texts at
// their edges: lives to failure in fixed or exponent form, a cycle below the
// fatigue limit, a cycle beyond the curve (each with its reason). The material
// analysis has no report: its curve channel's name, axes and plot keyword.
#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

// The whole report is compared as one string, so the tabs, the blank before the first tab and the
// CRLF line ends are part of what must stay unchanged.
TEST_F(Stack, LoadLifeReportsWordForWord) {
    struct Case {
        // The amplitude is half of maximum - minimum. An intercept of 12345 at amplitude 1 gives
        // 12345 cycles, written with an exponent, while 99.999 rounds to 100.00 in fixed form. The
        // range 0 to 2e-8 has amplitude 1e-8, below the limit of 1000 / 1e10 = 1e-7, and amplitude
        // 20 lies above the intercept of 10.
        double intercept, minimum, maximum;
        const char* life;
        // Both input lines are given per case because the number form follows the value: 2e-8
        // appears as 2.000E-08, although the life text of the same case shows its amplitude as
        // 0.00.
        const char* inputs;
        const char* interceptText;
    } cases[] = {
        {12345, -1, 1, "1.235E+04", "Min. Input\t-1.00\r\nMax. Input\t1.00", "12345"},
        {99.999, -1, 1, "100.00", "Min. Input\t-1.00\r\nMax. Input\t1.00", "100"},
        // The load-life model keeps its own fatigue-limit cycles, 1e10, whatever
        // FLC says: the limit is 1000 / 1e10.
        {1000, 0, 2e-8,
         "INFINITE - Maximum Data Amplitude of 0.00 is smaller than the load at the fatigue "
         "limit of 0.00",
         "Min. Input\t0.00\r\nMax. Input\t2.000E-08", "1000"},
        {10, -20, 20,
         "NOT FATIGUE - Maximum Data Amplitude of 20.00 is larger than the Load life Intercept "
         "of 10.00",
         "Min. Input\t-20.00\r\nMax. Input\t20.00", "10"},
    };
    for (const Case& c : cases) {
        KeloHandle a = analysis("LoadLife");
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "ComponentName", std::string("Bracket"));
        set(a, "LLI", c.intercept);
        set(a, "LLS", -1.0); // life = intercept / amplitude
        set(a, "MinInput", c.minimum);
        set(a, "MaxInput", c.maximum);
        // A cycle below the limit or beyond the curve is still a successful run; the outcome is
        // told in the report, not by the return value.
        ASSERT_EQ(run(a), 1) << c.life;
        // Only the life, the input lines and the intercept differ between cases. The component
        // name and slope are set alike in the loop, and the fatigue limit line is expected to be
        // the same for all of them.
        const std::string expected = std::string("LOADS LIFE ESTIMATE\r\n") +
                                     "Cycles To Failure \t" + c.life + "\r\n" + c.inputs +
                                     "\r\n\r\n\r\n" +
                                     "COMPONENT PROPERTIES\r\n"
                                     "Component Name\tBracket\r\n"
                                     "Curve Intercept\t" +
                                     c.interceptText +
                                     "\r\n"
                                     "Curve Slope\t-1.000\r\n"
                                     "Fat. Limit Cycles\t10000000\r\n";
        EXPECT_EQ(text(a, "ResultString"), expected);
    }
}

// A strain cycle of +-0.003 is reported as such, not rounded to zeros.
TEST_F(Stack, AStrainCycleKeepsItsDigitsInTheReport) {
    KeloHandle a = analysis("StrainLife");
    set(a, "AnalysisMode", std::string("ConstantAmplitude"));
    setSteel(a);
    set(a, "MinInput", -0.003);
    set(a, "MaxInput", 0.003);
    ASSERT_EQ(run(a), 1);
    const std::string report = text(a, "ResultString");
    // Two fixed decimals would show both inputs as 0.00. Only these two lines are checked, so the
    // rest of the strain-life report may change without failing this test.
    EXPECT_NE(report.find("Min. Input\t-0.003\r\nMax. Input\t0.003\r\n"), std::string::npos)
        << report;
}

TEST_F(Stack, AWeldLifeBelowOneCycleInExponentForm) {
    KeloHandle a = analysis("WeldLife");
    set(a, "AnalysisMode", std::string("ConstantAmplitude"));
    // K = 100, slope 1: a range of 200 fails in half a cycle.
    for (auto [name, value] : {std::pair{"E", 200000.0},
                               {"SU", 1e9},
                               {"BS5400Constant", 100.0},
                               {"BS5400Slope", 1.0},
                               {"BS5400Delta", 0.5},
                               {"STDEV", 1.0},
                               {"MinInput", 0.0},
                               {"MaxInput", 0.001}})
        set(a, name, value);
    // The inputs are strains: 0.001 * E = 0.001 * 200000 gives the stress range of 200, and the
    // mean life is 100 / 200 = 0.5.
    ASSERT_EQ(run(a), 1);
    std::string report = text(a, "ResultString");
    EXPECT_NE(report.find("Cycles To Failure  mean\t5.000E-01\r\n"), std::string::npos) << report;
    // One standard deviation multiplies the mean life by BS5400Delta once: 0.5 * 0.5 = 0.25. Both
    // lives are below one cycle and are expected with an exponent.
    EXPECT_NE(report.find("Cycles To Failure  at 1.00 Std. Devs.\t2.500E-01\r\n"),
              std::string::npos)
        << report;
}

// The scale factor and offset convert a channel's samples; a
// constant-amplitude cycle is the one typed, in every fatigue analysis.
TEST_F(Stack, EveryAnalysisTakesTheConstantCycleAsTyped) {
    // Each analysis needs its own set of constants, hence a list per case. The limits are strains
    // for the three types that are given E, and loads for LoadLife.
    struct Case {
        const char* type;
        std::vector<std::pair<const char*, double>> constants;
        double minimum, maximum;
    } cases[] = {
        {"StrainLife",
         {{"E", 200000.0},
          {"KP", 1258.0},
          {"NP", 0.208},
          {"SFP", 948.0},
          {"B", -0.092},
          {"EFP", 0.26},
          {"C", -0.445}},
         -0.001,
         0.002},
        {"StressLife",
         {{"E", 200000.0}, {"SU", 600.0}, {"SLI", 1000.0}, {"SLS", -0.2}},
         -0.0005,
         0.0015},
        {"LoadLife", {{"LLI", 1000.0}, {"LLS", -1.0}}, -2, 2},
        {"WeldLife",
         {{"E", 200000.0},
          {"SU", 1e9},
          {"BS5400Constant", 1000.0},
          {"BS5400Slope", 1.0},
          {"BS5400Delta", 0.5},
          {"STDEV", 1.0}},
         0,
         0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Builds a new analysis for each call, so nothing set for one scale and offset carries
        // over to the next. Returns the life in blocks together with the report.
        auto cycleRun = [&](double scale, double offset) {
            KeloHandle a = analysis(c.type);
            set(a, "AnalysisMode", std::string("ConstantAmplitude"));
            for (auto [name, value] : c.constants)
                set(a, name, value);
            set(a, "SCALE", scale);
            set(a, "OFFSET", offset);
            set(a, "MinInput", c.minimum);
            set(a, "MaxInput", c.maximum);
            EXPECT_EQ(run(a), 1);
            return std::pair{real(a, "BlocksToFailure"), text(a, "ResultString")};
        };
        const auto typed = cycleRun(1, 0);
        // The baseline must be a real life; otherwise runs that all report zero would compare
        // equal below and prove nothing.
        ASSERT_GT(typed.first, 0) << typed.second;
        // One pair changes the scale alone, the other both values. If the scale of 2.5 were
        // applied, the LoadLife cycle of +-2 would become +-5 and its life would drop from 1000 /
        // 2 = 500 to 200.
        for (auto [scale, offset] : {std::pair{2.5, 0.0}, {0.207, 100.0}}) {
            const auto scaled = cycleRun(scale, offset);
            // Exact equality is intended: the same cycle must go through the same arithmetic, so
            // no tolerance is needed.
            EXPECT_EQ(scaled.first, typed.first) << scale << " " << offset;
            const size_t at = typed.second.find("Min. Input");
            ASSERT_NE(at, std::string::npos) << typed.second;
            // Cuts out the text from the minimum up to the first blank line, which holds the typed
            // limits. Comparing it also catches an offset that moves both limits alike and so
            // leaves an amplitude-based life unchanged.
            const std::string inputs =
                typed.second.substr(at, typed.second.find("\r\n\r\n", at) - at);
            EXPECT_NE(scaled.second.find(inputs), std::string::npos) << scaled.second;
        }
    }
}

TEST_F(Stack, MaterialCurveChannelsCarryTheirPlotKeywords) {
    const std::string xy = "PLOTXY Chan1=[Pars.Chan], Element1=1, Chan2=[Pars.Chan], Element2=2";
    struct Case {
        const char* mode;
        const char* name;
        const char* xLabel;
        const char* yLabel;
        // A std::string, unlike the other fields, because it is joined at run time from the shared
        // start xy and the part that belongs to the mode.
        std::string plot;
    } cases[] = {
        {"StrainLifePlot", "strainlife", "Reversals To Failure", "Strain Amplitude",
         xy + ", YLower1=1.0, YUpper1=1.0e10, YLower2=0.0001, YUpper2=1.0, LogX=On, LogY=On"
              ", Title=Test steel"},
        // The cyclic curve reaches 2 % strain at 541 MPa: the axis top is 750.
        {"StressStrainPlot", "stressstrain", "Strain", "Stress",
         xy + ", YLower1=0, YUpper1=0.02, YLower2=0, YUpper2=750.000, Title=Test steel"},
        {"dAdNPlot", "dadN_deltaK", "Stress Intensity", "Crack Growth Rate",
         xy + ", YLower1=1.0, YUpper1=100, YLower2=1.0e-12, YUpper2=1.0e-2, LogX=On, LogY=On"
              ", Title=dadN vs. delta_K"},
    };
    for (const Case& c : cases) {
        KeloHandle a = analysis("MaterialsList");
        set(a, "AnalysisMode", std::string(c.mode));
        // Each mode writes to a file named after its channel, so every curve is read back from its
        // own file.
        const std::string output = path(std::string(c.name) + ".quf");
        set(a, "Output", output);
        KeloHandle m = 0;
        ASSERT_EQ(keloObjectGetObject(a, "Material", nullptr, -1, &m), 1);
        set(m, "MaterialName", std::string("Test steel"));
        // Here the steel constants go on the Material object, while the strain-life test above
        // sets them on the analysis itself. The name set just before must reappear in the titles
        // of the first two plots; the crack growth title is fixed text.
        setSteel(m);
        for (auto [name, value] :
             {std::pair{"FLC", 1e6}, {"CGI", 1e-7}, {"CGE", 3.0}, {"TSI", 5.0}})
            set(m, name, value);
        ASSERT_EQ(run(a), 1) << c.mode;
        std::vector<KeloHandle> channels = addFile(output);
        ASSERT_EQ(channels.size(), 1u) << c.mode;
        KeloHandle curve = channels[0];
        EXPECT_EQ(text(curve, "ChanName"), c.name);
        EXPECT_EQ(keyword(curve, "PreferredPlot"), c.plot) << c.mode;
        KeloHandle x = 0, y = 0;
        // The axis labels sit on dimensions 1 and 2, the same numbers the plot keyword uses for
        // its two elements.
        ASSERT_EQ(keloObjectGetObject(curve, "Dimensions", nullptr, 1, &x), 1);
        ASSERT_EQ(keloObjectGetObject(curve, "Dimensions", nullptr, 2, &y), 1);
        EXPECT_EQ(text(x, "AxisLabel"), c.xLabel) << c.mode;
        EXPECT_EQ(text(y, "AxisLabel"), c.yLabel) << c.mode;
    }
}

} // namespace
} // namespace fatigue_stack
