// The reports of the stress-life, strain-life and crack-growth analyses of one
// small history, word for word: the "ResultString" and the keywords of the
// result text channel.
//
// The history is two full cycles of +-1000 microstrain at 100 samples a
// second (0.05 s a pass). Counted into 50 bins over its extremes, each cycle
// has range bin 50 (valued at its upper edge, 2000) and mean bin 26 (valued
// at its upper edge, 40): amplitude 200 MPa and mean 8 MPa at E = 200000.
#include <cmath>
#include <map>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

// In MPa. One microstrain is thus 0.2 MPa, and the history's peaks of 1000 are 200 MPa.
constexpr double E = 200000;

// Each test prepares an analysis with analysisOfHistory(), adds its material, runs it and compares
// the report. expectKeywords() comes last, because it opens the output file that the run has
// written.
class HistoryReports : public Stack {
  protected:
    void SetUp() override {
        Stack::SetUp();
        input = path("history.quf");
        output = path("result.quf");
        // Six samples are five steps of 0.01 s, hence the 0.05 s of a pass. The zeros at both ends
        // let passes join without adding a turning point.
        writeHistory(input, {0, 1000, -1000, 1000, -1000, 0});
    }

    // runTime: seconds to set on the input channel; 0 leaves the kernel's
    // 0, a channel that never recorded its run time.
    KeloHandle analysisOfHistory(const std::string& type, double runTime = 0) {
        KeloHandle a = analysis(type);
        // The file holds the one history, so its first channel is the input. at() throws on an
        // empty list, which fails the test instead of passing on a bad handle.
        KeloHandle channel = addFile(input).at(0);
        if (runTime > 0)
            set(channel, "RunTime", runTime);
        useInput(a, channel);
        set(a, "Output", output);
        set(a, "MaterialName", std::string("Test steel"));
        // Not run yet: the material and the models are still for the test to set.
        return a;
    }

    // The lines every mode-1 report shares: the hours of a pass of 0.05 s
    // (after those of the run time, when the channel has one), the input
    // range and the input channel.
    std::string inputLines(const std::string& blocks, const std::string& hours,
                           const std::string& runTimeLine = "") const {
        // Blocks and hours come as finished text because their notation differs between the
        // reports: 1461 but 3.837E+04, and 2.029E-02 but 1.19. A runTimeLine must bring its own
        // line end, as the hours line follows it directly.
        return "Blocks To Failure \t" + blocks + "\r\n" + runTimeLine +
               "Hours To Failure  (AcqTime=0.050 sec.)\t" + hours +
               "\r\n"
               "Min. Input\t-1000.00\r\n"
               "Max. Input\t1000.00\r\n"
               "\r\n"
               "INPUT CHANNEL INFORMATION\r\n"
               "Filename          \t" +
               input +
               "\r\n"
               "ChannelName       \thistory\r\n"
               "Channel Label     \tStrain\r\n"
               "Channel Units     \tue\r\n"
               "TimeSlice         \t0.000 to 0.050 seconds\r\n"
               "Scale Factor      \t1.00\r\n"
               "Data Offset       \t0.0000\r\n"
               "\r\n";
    }

    // Keywords every result text channel carries, then the analysis's own.
    void expectKeywords(KeloHandle a, std::map<std::string, std::string> expected) {
        // The map is taken by value, so the shared entries are added to a copy. An entry of the
        // same key from the caller would be overwritten by the shared one.
        std::vector<KeloHandle> channels = addFile(output);
        // ASSERT leaves only this helper, not the calling test, and guards the access to the first
        // channel.
        ASSERT_FALSE(channels.empty());
        KeloHandle report = channels[0];
        EXPECT_EQ(text(report, "ChanName"), "results");
        expected["PreferredPlot"] = "TABLE LE_Results";
        // Compared with the analysis's own text, which the tests have already checked word for
        // word, so the file must carry the same report.
        expected["LE_Results"] = text(a, "ResultString");
        expected["LE_Notes"] = "";
        expected["DM_ORIGIN"] = input;
        expected["LE_INPUTNAME"] = "history";
        expected["LE_INPUTLABEL"] = "Strain";
        expected["LE_INPUTUNITS"] = "ue";
        expected["LE_TIMESLICE"] = "0.000 to 0.050 seconds";
        expected["LE_STRESSUNITS"] = "";
        // The report prints the same scale as 1.00; keywords and report lines have their own
        // number of decimals, here and in the tests below.
        expected["LE_SCALE"] = "1.000";
        // Checks the listed keywords only; further ones in the channel do not fail the test.
        for (const auto& [key, value] : expected)
            EXPECT_EQ(keyword(report, key.c_str()), value) << key;
    }

    // Set in SetUp() for each test. The input path is also part of the expected texts, as the file
    // name in the report and as DM_ORIGIN.
    std::string input, output;
};

TEST_F(HistoryReports, StressLife) {
    // The run time of 120 s adds a second hours line to the report. LE_HOURS_TO_FAILURE still
    // holds the hours from the 0.05 s of the pass.
    KeloHandle a = analysisOfHistory("StressLife", 120);
    // The curve S = 1000 * N^-0.2 solved for N gives (S / 1000)^-5, the power used in the hand
    // calculation below. The resulting 2922 cycles are far short of the 1e7 of FLC.
    for (auto [name, value] :
         {std::pair{"E", E}, {"SU", 600.0}, {"SLI", 1000.0}, {"SLS", -0.2}, {"FLC", 1e7}})
        set(a, name, value);
    set(a, "MeanMode", std::string("Goodman"));
    ASSERT_EQ(run(a), 1);
    // Goodman: 200 / (1 - 8 / 600) = 202.70 MPa; N = (0.20270)^-5 = 2922.1
    // cycles; two cycles a pass: 1461.07 blocks, 1461.07 * 0.05 / 3600 hours,
    // and 1461.07 * 120 / 3600 = 48.70 hours of the channel's run time.
    const std::string material = "MATERIAL PROPERTIES\r\n"
                                 "Material Name\tTest steel\r\n"
                                 "Elastic Modulus\t200000\r\n"
                                 "Ultimate Strength\t600\r\n"
                                 "Curve Intercept\t1000\r\n"
                                 "Curve Slope\t-0.200\r\n"
                                 "Fat. Limit Cycles\t10000000\r\n";
    // The material block is a string of its own because it is expected twice: at the end of the
    // report and alone under LE_Material.
    const std::string expected =
        "STRESS LIFE ESTIMATE\r\n" +
        inputLines("1461", "2.029E-02", "Hours To Failure  (RunTime=120.000 sec.)\t48.70\r\n") +
        "STRESS LIFE PARAMETERS\r\n"
        "Mean Stress Model\tGoodman\r\n"
        "Notch Factor\t1.00\r\n"
        "\r\n" +
        material;
    // An exact comparison, tabs, spaces and line ends included, so a change of any label or number
    // of decimals in the report has to be repeated here.
    EXPECT_EQ(text(a, "ResultString"), expected);
    expectKeywords(a, {{"LE_Material", material},
                       {"LE_METHOD", "StressLife"},
                       {"LE_SLFDESC", "Test steel"},
                       {"LE_E", "200000"},
                       {"LE_SU", "600"},
                       {"LE_SLI", "1000.0"},
                       {"LE_SLS", "-0.200"},
                       {"LE_FLC", "10000000"},
                       {"LE_FLS", "0.0"},
                       {"LE_SLMEANMODE", "Goodman"},
                       {"LE_KF", "1.000"},
                       {"LE_MAX_NOMINAL_STRAIN", "1000"},
                       {"LE_MIN_NOMINAL_STRAIN", "-1000"},
                       {"LE_BLOCKS_TO_FAILURE", "1461"},
                       {"LE_HOURS_TO_FAILURE", "2.029E-02"}});
}

TEST_F(HistoryReports, StrainLife) {
    // A material that stays elastic at 200 MPa (K' = 1e5, n' = 0.1) and whose
    // plastic life term vanishes there (c = -2): with a notch factor of 1 the
    // notch follows the nominal strain and Morrow's life is Basquin's,
    // 2N = (0.001 E / 600)^(1 / -0.092) = 153497 reversals.
    KeloHandle a = analysisOfHistory("StrainLife");
    set(a, "MeanMode", std::string("Morrow"));
    set(a, "NOTCH", std::string("Neuber"));
    // At 200 MPa the plastic strain is (200 / 1e5)^10, about 1e-27, and the plastic life term 0.26
    // * 153497^-2, about 1e-11 against an elastic 0.001. G, TFP, B0, GFP and C0 do not appear in
    // the report text, only among the keywords.
    for (auto [name, value] : {std::pair{"E", E},
                               {"NU", 0.3},
                               {"SU", 900.0},
                               {"SY", 600.0},
                               {"SFP", 600.0},
                               {"B", -0.092},
                               {"EFP", 0.26},
                               {"C", -2.0},
                               {"KP", 1e5},
                               {"NP", 0.1},
                               {"G", 80000.0},
                               {"TFP", 350.0},
                               {"B0", -0.1},
                               {"GFP", 0.4},
                               {"C0", -0.5},
                               {"FLC", 1e7}})
        set(a, name, value);
    // The stress swings evenly between -200 and 200 MPa, so Morrow's mean stress is zero and the
    // full SFP of 600 stands in the expected life.
    ASSERT_EQ(run(a), 1);
    // 76748.6 cycles, two a pass: 38374.3 blocks, 0.53298 hours.
    const std::string material = "MATERIAL PROPERTIES\r\n"
                                 "Material Name\tTest steel\r\n"
                                 "Elastic Modulus\t200000\r\n"
                                 "Poisson Ratio\t0.300\r\n"
                                 "Ultimate Strength\t900\r\n"
                                 "Yield Strength\t600\r\n"
                                 "Fatigue Strength Coeff, Sf\t600.00\r\n"
                                 "Fatigue Strength Exp, b\t-0.092\r\n"
                                 "Fatigue Ductility Coeff, Ef\t0.260\r\n"
                                 "Fatigue Ductility Coeff, c\t-2.000\r\n"
                                 "Cyclic Strength Coeff, K' \t100000\r\n"
                                 "Cyclic Strength Exp, n' \t0.100\r\n"
                                 "Fatigue Limit Cycles\t10000000\r\n";
    // Notch and nominal lines show the same values because the notch factor is 1 and the material
    // stays elastic: 1000 microstrain times 0.2 MPa is 200 MPa on both.
    const std::string expected = "STRAIN LIFE ESTIMATE\r\n" + inputLines("3.837E+04", "5.330E-01") +
                                 "STRAIN LIFE PARAMETERS\r\n"
                                 "Damage Model   \tMorrow\r\n"
                                 "Notch Model       \tNeuber\r\n"
                                 "Scale Factor\t1.00\r\n"
                                 "Notch Factor\t1.00\r\n"
                                 "\r\n"
                                 "STRESSES AND STRAINS\r\n"
                                 "Max. Nominal Strain\t1000\r\n"
                                 "Min. Nominal. Strain\t-1000\r\n"
                                 "Max. Nominal. Stress\t200.000\r\n"
                                 "Min. Nominal. Stress\t-200.000\r\n"
                                 "Max. Notch. Strain\t1000\r\n"
                                 "Min. Notch. Strain\t-1000\r\n"
                                 "Max. Notch. Stress\t200.000\r\n"
                                 "Min. Notch. Stress\t-200.000\r\n"
                                 "\r\n" +
                                 material;
    EXPECT_EQ(text(a, "ResultString"), expected);
    // The material block can also be read by itself, and must match the end of the report to the
    // last line end.
    EXPECT_EQ(text(a, "MaterialString"), material);
    // LE_Re_NOM and LE_Re_NCH are both the negative of NU = 0.3, which fits a notch that stays
    // elastic.
    expectKeywords(a, {{"LE_Material", material},
                       {"LE_METHOD", "StrainLife"},
                       {"LE_MATDESC", "Test steel"},
                       {"LE_E", "200000"},
                       {"LE_SU", "900.0"},
                       {"LE_SY", "600.0"},
                       {"LE_SFP", "600.0"},
                       {"LE_B", "-0.092"},
                       {"LE_B2", "0.000"},
                       {"LE_EFP", "0.260"},
                       {"LE_C", "-2.000"},
                       {"LE_TFP", "350.0"},
                       {"LE_B0", "-0.100"},
                       {"LE_GFP", "0.400"},
                       {"LE_C0", "-0.500"},
                       {"LE_G", "80000"},
                       {"LE_NU", "0.300"},
                       {"LE_Re_NOM", "-0.300"},
                       {"LE_Re_NCH", "-0.300"},
                       {"LE_KP", "100000.0"},
                       {"LE_NP", "0.100"},
                       {"LE_FLC", "10000000"},
                       {"LE_FLS", "0.0"},
                       {"LE_HYSTERESIS", "0.000"},
                       {"LE_MEANMODE", "Morrow"},
                       {"LE_NOTCH", "Neuber"},
                       {"LE_KF", "1.000"},
                       {"LE_MAX_NOMINAL_STRAIN", "1000"},
                       {"LE_MIN_NOMINAL_STRAIN", "-1000"},
                       {"LE_MAX_NOTCH_STRAIN", "1000"},
                       {"LE_MIN_NOTCH_STRAIN", "-1000"},
                       {"LE_MAX_NOTCH_STRESS", "200.0"},
                       {"LE_MIN_NOTCH_STRESS", "-200.0"},
                       {"LE_BLOCKS_TO_FAILURE", "3.837E+04"},
                       {"LE_HOURS_TO_FAILURE", "5.330E-01"}});
}

TEST_F(HistoryReports, CrackGrowth) {
    // A corner crack (Y = 0.79577) growing from 1 mm to 10 mm. With closure
    // at a positive minimum only, each cycle's compressive part is cut off:
    // dS = (40 + 1000) ue * E = 208 MPa, so Sum = 2 * 208^3 a pass, and
    // blocks = 2 (AI^-1/2 - AF^-1/2) / (C Y^3 pi^3/2 Sum) = 85630.08.
    KeloHandle a = analysisOfHistory("CrackGrowth");
    set(a, "GEOM", std::string("Corner Crack"));
    set(a, "Closure", std::string("Min Stress"));
    // The intensity Y * 208 * sqrt(pi * a) grows from about 9.3 at AI to 29.3 at AF. It stays
    // between TSI = 2 and CSI = 100, so neither limit cuts the growth short and the plain integral
    // holds.
    for (auto [name, value] : {std::pair{"E", E},
                               {"SU", 600.0},
                               {"SY", 400.0},
                               {"CGI", 1e-11},
                               {"CGE", 3.0},
                               {"TSI", 2.0},
                               {"CSI", 100.0},
                               {"RRATIO", 0.0},
                               {"AI", 0.001},
                               {"AF", 0.01},
                               {"Width", 1.0}})
        set(a, name, value);
    // Prints the report on failure, since that is where a refused crack gives its reason.
    ASSERT_EQ(run(a), 1) << text(a, "ResultString");
    // The 208 MPa come from the bin values: mean 40 plus amplitude 1000 is a peak of 1040
    // microstrain, times 0.2 MPa. The lower end, 40 - 1000, is negative and counts as zero.
    const double pi = 3.14159, Y = 0.7957749963, sum = 2 * std::pow(208.0, 3);
    // With exponent 3 the integrand goes as a^-3/2, whose integral is 2 * (31.623 - 10) = 43.246.
    // Divided by the growth of one pass, about 5.05e-4, it gives the blocks.
    const double blocks = 2 * (1 / std::sqrt(0.001) - 1 / std::sqrt(0.01)) /
                          (1e-11 * std::pow(Y, 3) * std::pow(pi, 1.5) * sum);
    // Ties the literals below to the formula: if an input above changes, this stops the test
    // before the texts are compared. The engine's own result is checked only as the four digits of
    // 8.563E+04.
    ASSERT_NEAR(blocks, 85630.08, 0.01) << "the hand calculation in the comment";
    // Unlike the other two material blocks, this one has no line end after its last line, and so
    // the report ends without one too.
    const std::string material = "MATERIAL PROPERTIES\r\n"
                                 "Material Name\tTest steel\r\n"
                                 "Elastic Modulus\t200000\r\n"
                                 "Ultimate Strength\t600\r\n"
                                 "Yield Strength\t400\r\n"
                                 "Paris Law Intercept\t1.000E-11\r\n"
                                 "Paris Law Exponent\t3.000\r\n"
                                 "Threshold Stress Intensity\t2.000\r\n"
                                 "Critical Stress Intensity\t100.000\r\n"
                                 "Matl. Property Ratio\t0.000";
    // 85630.08 blocks of 0.05 s: 1.1893 hours.
    const std::string expected = "CRACK GROWTH ESTIMATE\r\n" + inputLines("8.563E+04", "1.19") +
                                 "CRACK GROWTH PARAMETERS\r\n"
                                 "Initial Crack Size\t0.00100\r\n"
                                 "Final Crack Size\t0.01000\r\n"
                                 "Plate Width\t1.00000\r\n"
                                 "Geometry\tCorner Crack\r\n"
                                 "Closure Model\tMin Stress\r\n"
                                 "\r\n" +
                                 material;
    EXPECT_EQ(text(a, "ResultString"), expected);
    // The keywords carry the crack sizes with three decimals, 0.001 and 0.010, where the report
    // has five. LE_DISTUNITS is not set by this test, so the unit comes from elsewhere than the
    // inputs above.
    expectKeywords(a, {{"LE_Material", material},
                       {"LE_METHOD", "CrackGrowth"},
                       {"LE_MATDESC", "Test steel"},
                       {"LE_E", "200000"},
                       {"LE_SU", "600.0"},
                       {"LE_SY", "400.0"},
                       {"LE_CGI", "1.000E-11"},
                       {"LE_CGE", "3.000"},
                       {"LE_TSI", "2.0"},
                       {"LE_CSI", "100.0"},
                       {"LE_RRATIO", "0.000"},
                       {"LE_GEOM", "Corner Crack"},
                       {"LE_CLOSUREMODEL", "Min Stress"},
                       {"LE_AI", "0.001"},
                       {"LE_AF", "0.010"},
                       {"LE_DISTUNITS", "m."},
                       {"LE_BLOCKS_TO_FAILURE", "8.563E+04"},
                       {"LE_HOURS_TO_FAILURE", "1.19"}});
}

} // namespace
} // namespace fatigue_stack
