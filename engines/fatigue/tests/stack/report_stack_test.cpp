// The report of a constant-amplitude run, word for word, and the life texts at
// their edges: lives to failure in fixed or exponent form, a cycle below the
// fatigue limit, a cycle beyond the curve (each with its reason).
#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

TEST_F(Stack, LoadLifeReportsWordForWord) {
    struct Case {
        double intercept, minimum, maximum;
        const char* life;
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
         "Min. Input\t0.00\r\nMax. Input\t0.00", "1000"},
        {10, -20, 20,
         "NOT FATIGUE - Maximum Data Amplitude of 20.00 is larger than the Load life Intercept "
         "of 10.00",
         "Min. Input\t-20.00\r\nMax. Input\t20.00", "10"},
    };
    for (const Case& c : cases) {
        KeloHandle a = analysis("LoadLife");
        set(a, "AnalysisMode", std::string("Constant Amplitude"));
        set(a, "ComponentName", std::string("Bracket"));
        set(a, "LLI", c.intercept);
        set(a, "LLS", -1.0); // life = intercept / amplitude
        set(a, "MinInput", c.minimum);
        set(a, "MaxInput", c.maximum);
        ASSERT_EQ(run(a), 1) << c.life;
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

TEST_F(Stack, AWeldLifeBelowOneCycleInExponentForm) {
    KeloHandle a = analysis("WeldLife");
    set(a, "AnalysisMode", std::string("Constant Amplitude"));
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
    ASSERT_EQ(run(a), 1);
    std::string report = text(a, "ResultString");
    EXPECT_NE(report.find("Cycles To Failure  mean\t5.000E-01\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Cycles To Failure  at 1.00 Std. Devs.\t2.500E-01\r\n"),
              std::string::npos)
        << report;
}

} // namespace
} // namespace fatigue_stack
