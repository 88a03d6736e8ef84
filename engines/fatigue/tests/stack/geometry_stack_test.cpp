// Crack geometry factors through the stack: the kernel's geometry list, the
// engine's closed forms and the tables the installation ships. The factor is
// seen in the refusal of an initial crack below the threshold, whose message
// carries K0 = Y(AI) * dS * sqrt(pi * AI) for the effective range dS; a huge
// threshold makes every crack such a refusal.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

// It enters on both sides of a comparison, in the closed forms and in factor(), which divides it
// out of K0 again.
constexpr double kPi = 3.14159; // the factors' own value of pi
// The threshold must stay above every intensity asked for here, or no refusal would carry K0. Even
// Y = 100 at a = 0.796 gives only 100 * 1000 * sqrt(3.14159 * 0.796), about 1.6e5.
constexpr double E = 200000, range = 1000, threshold = 1e7;
// Two different sizes, neither of them 1, so dividing the crack by the wrong one shows: a = 0.4 is
// q = 0.5 of the plate but 0.32 of the rod.
constexpr double plateWidth = 0.8, rodDiameter = 1.25;

// Filled by position in braces below, so the order width, depth, radius matters; {} takes the
// three defaults.
struct Sizes {
    double width = plateWidth, depth = 0.1, radius = 1.0;
};

// Turns a list position and a crack size into a measured geometry factor: crack() sets up the
// analysis, and factor() runs it and solves the reported K0 for Y.
class GeometryStack : public Stack {
  protected:
    // The kernel's name of the geometry at a position of its list.
    std::string geometryName(KeloHandle a, int position) {
        // The kernel hands out a string that the caller must give back with
        // keloObjectDeleteString, so it is copied before the release. A null name becomes an empty
        // string.
        char* name = nullptr;
        // Positions count from 1 and the kernel's index from 0, so position 1 asks for entry 0.
        // ASSERT is not possible here, as it needs a function that returns void.
        EXPECT_EQ(keloObjectGetNewString(a, "GEOM", "Limits", position - 1, &name), 1);
        std::string text = name ? name : "";
        if (name)
            keloObjectDeleteString(name);
        return text;
    }

    // Only prepares the analysis. The caller runs it, because some callers expect a refusal in the
    // report and others a failed run.
    KeloHandle crack(int position, double ai, const Sizes& sizes,
                     const std::string& userTable = "") {
        KeloHandle a = analysis("CrackGrowth");
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "GEOM", geometryName(a, position));
        set(a, "Closure", std::string("Min Stress"));
        set(a, "MinInput", 0.0);
        set(a, "MaxInput", range / E);
        // The first pair is spelled out to fix the element type as const char* and double; the
        // braced entries after it convert to that type. CSI is ten times the threshold, so K0
        // stays below it as well.
        for (auto [name, value] : {std::pair{"E", E},
                                   {"SU", 600.0},
                                   {"SY", 400.0},
                                   {"CGI", 1e-11},
                                   {"CGE", 3.0},
                                   {"TSI", threshold},
                                   {"CSI", 10 * threshold},
                                   {"AI", ai},
                                   {"AF", 0.999},
                                   {"Width", sizes.width},
                                   {"RodDiameter", rodDiameter},
                                   {"Depth", sizes.depth},
                                   {"Radius", sizes.radius}})
            set(a, name, value);
        set(a, "StressIntensityFile", userTable);
        return a;
    }

    // Y at crack size ai, read back from the refusal; NaN when there is none.
    double factor(int position, double ai, const Sizes& sizes = {},
                  const std::string& userTable = "") {
        // The strain runs from 0 to range / E = 0.005, which is a stress range of exactly 1000
        // MPa, the dS that the last line divides by.
        KeloHandle a = crack(position, ai, sizes, userTable);
        // A refused crack still counts as a successful run: the answer is 1 and the refusal is
        // found only in the report.
        EXPECT_EQ(run(a), 1) << position;
        const std::string report = text(a, "ResultString");
        const std::string lead = "Initial Stress Intensity of ";
        size_t at = report.find(lead);
        EXPECT_NE(at, std::string::npos) << report;
        // EXPECT does not leave the function, so this return keeps the parsing below from using
        // npos as an offset. The NaN then fails the caller's EXPECT_NEAR too.
        if (at == std::string::npos)
            return NAN;
        // strtod stops at the first character that is not part of the number, so the rest of the
        // message does no harm. It also takes a minus sign, which position 17 needs.
        double K0 = std::strtod(report.c_str() + at + lead.size(), nullptr);
        // Inverts K0 = Y * dS * sqrt(pi * a). For Y = 0.79577 at a = 0.08 the report carries about
        // 398.94, and dividing by 1000 * 0.50133 gives Y back.
        return K0 / (range * std::sqrt(kPi * ai));
    }
};

// The closed forms, written out once more from their published expressions.
struct ClosedForm {
    // Position in the kernel's list, counted from 1 as geometryName() expects.
    int position;
    // Selects the length that q is multiplied by to get the crack size: the rod's diameter if
    // true, else the width in sizes.
    bool rod;
    std::vector<double> q;
    // Takes the ratio and the absolute crack size, since some forms depend on a itself or on its
    // relation to the notch and not on q.
    std::function<double(double q, double a, const Sizes&)> Y;
    Sizes sizes = {};
};

// Holds for 0 < q < 1: q = 0 divides zero by zero, and the cosine goes to zero towards q = 1. A
// very short crack tends to 0.752 + 0.37 = 1.122; q = 0.5 gives about 2.83.
double EdgeTension(double q) {
    double t = kPi * q / 2;
    return (0.752 + 2.02 * q + 0.37 * std::pow(1 - std::sin(t), 3)) * std::sqrt(std::tan(t) / t) /
           std::cos(t);
}
// Shares the short-crack limit of the tension form, 0.923 + 0.199 = 1.122, but grows more slowly:
// about 1.48 at q = 0.5.
double EdgeBending(double q) {
    double t = kPi * q / 2;
    return (0.923 + 0.199 * std::pow(1 - std::sin(t), 4)) * std::sqrt(std::tan(t) / t) /
           std::cos(t);
}
// r falls with depth, from 1 at q = 0 to 0.95 at q = 0.5 and 0.8 at q = 1. The 24th power is
// therefore negligible over the whole range: at most 14 * 0.2^24, about 2e-16.
double SurfaceCrack(double q) {
    double r = 1 - 0.2 * q * q;
    double M1 = 1.13 - 0.09 * r, M2 = -0.54 + 0.89 / (0.2 + r),
           M3 = 0.5 - 1 / (0.65 + r) + 14 * std::pow(1 - r, 24);
    return (M1 + M2 * q * q + M3 * std::pow(q, 4)) * (1.12 + 0.35 * q * q) * std::sqrt(r) /
           std::sqrt(1 + 1.464 * std::pow(r, 1.65));
}

const std::vector<ClosedForm>& ClosedForms() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ClosedForm> forms = {
        {1, false, {0.1, 0.5}, [](double q, double, const Sizes&) { return EdgeTension(q); }},
        {2, false, {0.1, 0.5}, [](double q, double, const Sizes&) { return EdgeBending(q); }},
        {3,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             return 1.12 * (1 - 0.5 * q - 0.015 * q * q + 0.091 * q * q * q) / std::sqrt(1 - q);
         }},
        {4,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             double p = 1 - q;
             return (4 / (3 * kPi) * (1 + 0.5 * p + 0.375 * p * p + 0.3125 * std::pow(p, 3)) -
                     0.47 * std::pow(p, 4) + 0.633 * std::pow(p, 5)) *
                    std::pow(p, -1.5);
         }},
        {5,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             return (1 - 0.025 * q * q + 0.06 * std::pow(q, 4)) / std::sqrt(std::cos(kPi * q / 2));
         }},
        {6,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             return 0.5 * (1 + 0.4079 * std::pow(q, 4) + 0.1456 * std::pow(q, 6));
         }},
        {7,
         true,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             return 2 / kPi * std::sqrt(1 - q) / (1 - q * q) *
                    (1 + 0.5 * q - 0.625 * q * q + 0.421 * q * q * q);
         }},
        {10,
         true,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             // p is the uncracked share of the diameter. As q goes to 0 the bracket tends to 2.243
             // and Y to half of that, 1.12; as p shrinks, Y grows without bound.
             double p = 1 - q;
             return 0.5 / std::pow(p, 1.5) *
                    (1 + 0.5 * p + 0.375 * p * p - 0.363 * std::pow(p, 3) + 0.731 * std::pow(p, 4));
         }},
        {11,
         true,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             double p = 1 - q;
             return 0.375 / std::pow(p, 2.5) *
                    (1 + 0.5 * p + 0.375 * p * p + 0.3125 * std::pow(p, 3) +
                     0.2734 * std::pow(p, 4) + 0.537 * std::pow(p, 5));
         }},
        {12,
         true,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             // Differs from position 11 only in the divisor 1.3 and the last coefficient, 0.208
             // for 0.537, so a mix-up of the two positions shows clearly: the short-crack limits
             // are 0.77 and 1.12.
             double p = 1 - q;
             return 0.375 / 1.3 / std::pow(p, 2.5) *
                    (1 + 0.5 * p + 0.375 * p * p + 0.3125 * std::pow(p, 3) +
                     0.2734 * std::pow(p, 4) + 0.208 * std::pow(p, 5));
         }},
        {16, false, {0.1, 0.5}, [](double, double, const Sizes&) { return 0.7957749963; }},
        {17,
         false,
         {0.1, 0.5},
         [](double, double a, const Sizes&) {
             // Depends on the absolute crack size, not on the width. The value is negative at both
             // ratios: a = 0.08 gives x = 0.0216, a polynomial of -46.39 and Y of about -92.5.
             double x = a / 3.7;
             return (-54.98 + 417.28 * x - 939.76 * x * x + 739.31 * x * x * x) /
                    std::sqrt(kPi * a);
         }},
        // Depth and radius put q = 0.1 before the notch's reach and 0.5 beyond it.
        {18,
         false,
         {0.1, 0.5},
         [](double, double a, const Sizes& s) {
             // With depth 0.5 and radius 2 the reach is 0.13. a = 0.08 lies inside and gives
             // sqrt(1 + 7.69 * 0.5) = 2.20; a = 0.4 lies beyond and gives 1.12 * 1.5 = 1.68.
             if (a < 0.13 * std::sqrt(s.depth * s.radius))
                 return std::sqrt(1 + 7.69 * std::sqrt(s.depth / s.radius));
             return 1.12 * std::sqrt(1 + s.depth / a);
         },
         {plateWidth, 0.5, 2.0}},
        {19,
         false,
         {0.1, 0.5},
         [](double, double a, const Sizes& s) {
             // Depth 0.1 and radius 1 give a reach of 0.3162 / 1.3162 = 0.240, between the two
             // cracks of 0.08 and 0.4. The expected factors are 1.83 and 1.25.
             double reach = std::sqrt(s.depth * s.radius) / (1 + std::sqrt(s.depth / s.radius));
             if (a < reach)
                 return 1.12 * (1 + 2 * std::sqrt(s.depth / s.radius));
             return 1.12 * std::sqrt(1 + s.depth / a);
         },
         {plateWidth, 0.1, 1.0}},
        {20,
         false,
         {0.1, 0.17, 0.5, 0.7},
         [](double q, double, const Sizes&) {
             // The pieces are tested from the top down, so each condition relies on the ones
             // before it having failed. The four ratios 0.7, 0.5, 0.17 and 0.1 reach one piece
             // each.
             if (q > 0.6)
                 return 27.283 - 87.326 * q + 72.77 * q * q;
             if (q > 0.2)
                 return 0.207 / std::sqrt(q) - 1.231 * std::sqrt(q) + 13.416 * std::pow(q, 1.5) -
                        29.478 * std::pow(q, 2.5) + 22.453 * std::pow(q, 3.5);
             if (q > 0.15)
                 return 0.5212 + 0.72054 * q;
             return 0.6365;
         }},
        {21,
         false,
         {0.05, 0.1, 0.5},
         [](double q, double, const Sizes&) {
             // The magnification is 1.375 at q = 0.05 and falls to 1 at q = 0.1. The two pieces
             // meet there, so it does not matter to which side rounding of a / width puts that
             // ratio.
             return q < 0.1 ? EdgeTension(q) * (1 + 0.75 * (1 - 10 * q)) : EdgeTension(q);
         }},
        {24, false, {0.1, 0.5}, [](double, double, const Sizes&) { return 0.66; }},
        // Beyond a/W = 0.1 the fillet-weld toe crack in bending is the plain strip.
        {27, false, {0.5}, [](double q, double, const Sizes&) { return EdgeBending(q); }},
        {28,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) {
             return (0.72 + 0.12 * q) / std::sqrt(std::cos(kPi * q / 2));
         }},
        {29, false, {0.1, 0.5}, [](double q, double, const Sizes&) { return 0.6 * q; }},
        {32, false, {0.1, 0.5}, [](double q, double, const Sizes&) { return SurfaceCrack(q); }},
        {33,
         false,
         {0.1, 0.5},
         [](double q, double, const Sizes&) { return 5 / std::sqrt(20 - 13 * q - 7 * q * q); }},
    };
    return forms;
}

TEST_F(GeometryStack, ClosedFormsAtTheirCrackRatios) {
    for (const ClosedForm& form : ClosedForms())
        for (double q : form.q) {
            // A rod's diameter stands in for the width.
            double a = q * (form.rod ? rodDiameter : form.sizes.width);
            double expected = form.Y(q, a, form.sizes);
            // The relative part needs fabs because position 17 is negative. The absolute part
            // leads for factors below 0.5: Y = 0.06 allows 6e-7 + 5e-6.
            EXPECT_NEAR(factor(form.position, a, form.sizes), expected,
                        1e-5 * std::fabs(expected) + 5e-6)
                << "position " << form.position << ", q " << q;
        }
}

// One closed form and one table. At q = 0.995 the expression of position 1 itself would exceed
// 3000, so 100 can only come from a separate rule for cracks this long.
TEST_F(GeometryStack, NearTheFullWidthTheFactorIs100) {
    for (int position : {1, 23})
        EXPECT_NEAR(factor(position, 0.995 * plateWidth), 100.0, 1e-5) << position;
}

// The points of a shipped table, read from the installed file as plain text.
std::vector<std::pair<double, double>> InstalledTable(int position) {
    // A file that cannot be opened leaves the vector empty, which the caller's check on the number
    // of points reports.
    std::ifstream in(std::string(TZ_STAGE_DIR) + "/UtilityFiles/CASE_" + std::to_string(position) +
                     ".FAB");
    std::vector<std::pair<double, double>> points;
    std::string line;
    // rfind with position 0 is a prefix test, so a carriage return at the end of the line does not
    // matter. The loop leaves the stream just after the DM_Start line, where the numbers begin.
    while (std::getline(in, line) && line.rfind("DM_Start=", 0) != 0) {
    }
    double x, y;
    while (in >> x >> y)
        points.emplace_back(x, y);
    return points;
}

TEST_F(GeometryStack, ShippedTablesAreReadAndInterpolated) {
    // With the closed forms above this covers positions 1 to 33; 34 is the user's table. Position
    // 27 is in both lists, as its table serves only the short cracks.
    for (int position : {8, 9, 13, 14, 15, 22, 23, 25, 26, 27, 30, 31}) {
        const auto points = InstalledTable(position);
        // Three points are the least for which i + 1 below is a valid index: size 3 gives i = 1
        // and i + 1 = 2, while size 2 would run past the end.
        ASSERT_GE(points.size(), 3u) << position;
        ASSERT_LE(points.size(), 51u) << position;
        const size_t i = points.size() / 2;
        const auto [x0, y0] = points[i];
        const auto [x1, y1] = points[i + 1];
        // A quarter of the way to the next point rather than halfway, so that interpolation with
        // swapped weights would fail. The expected Y uses the same weights.
        const double between = 0.75 * x0 + 0.25 * x1;
        for (auto [x, expected] : {std::pair{x0, y0}, {between, 0.75 * y0 + 0.25 * y1}}) {
            Sizes sizes;
            const bool rod = position == 8 || position == 9;
            double a = x * (rod ? rodDiameter : sizes.width);
            if (position == 13) {
                // Its table runs over a / (a + R), in an unbounded plate.
                sizes = {1000, 0.1, 1.0};
                // Solves x = a / (a + R) for a: x = 0.2 with R = 1 gives a = 0.25, and 0.25 / 1.25
                // = 0.2. It must follow the new sizes, whose radius it uses.
                a = x * sizes.radius / (1 - x);
            }
            EXPECT_NEAR(factor(position, a, sizes), expected, 1e-5 * std::fabs(expected) + 5e-6)
                << "position " << position << ", x " << x;
        }
    }
}

// A table file of n points in the data layout of the shipped ones, Y = 1 + x.
void WriteTable(const std::filesystem::path& file, int n) {
    // Needs n of at least 2, as the step divides by n - 1. The header announces two channels of n
    // points, and each data row holds one value of both.
    std::ostringstream text;
    text << "DM_TestTitle=user table\r\nDM_Operator=\r\nDM_NumLogChans=2\r\nDM_NumDataModes=1\r\n";
    for (int channel : {1, 2})
        text << "\r\nDM_LogicalChan=" << channel
             << "\r\nDM_ChanType=SEQUENTIAL\r\nDM_NumberType=FLOAT_64BIT\r\nDM_ChanName=c"
             << channel << "\r\nDM_NumPoints=" << n
             << "\r\nDM_NumDims=2\r\nDM_DataMode=1\r\nDM_DataModeType=TIMHIS\r\n"
                "DM_AxisLabel.Dim1=point\r\nDM_AxisLabel.Dim2=c\r\nDM_AxisUnits.Dim1=\r\n"
                "DM_AxisUnits.Dim2=\r\nDM_SampleRate=1\r\nDM_TimeBase=0\r\n";
    text << "\r\nDM_Start=\r\n";
    for (int k = 0; k < n; ++k) {
        // x runs from 0 to 0.9 whatever n is; 51 points lie 0.018 apart.
        double x = 0.9 * k / (n - 1);
        text << x << '\t' << 1 + x << "\r\n";
    }
    // Binary mode keeps the written line ends from being translated on Windows. The temporary
    // stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << text.str();
}

TEST_F(GeometryStack, UserTablesAreReadUpTo51PointsAndMissingTablesFail) {
    // The user's table is named relative to the installation's UtilityFiles folder.
    const auto utility = std::filesystem::path(TZ_STAGE_DIR) / "UtilityFiles";
    // Gives the name without the .FAB extension that the files on disk carry.
    auto name = [&](const char* file) {
        return std::filesystem::relative(folder / file, utility).string();
    };
    // The two files sit on either side of the limit: 51 points are accepted and 52 refused.
    WriteTable(folder / "full.FAB", 51);
    WriteTable(folder / "long.FAB", 52);
    const int user = 34;

    // x = 0.4 falls between the table's points 0.396 and 0.414. As Y = 1 + x is linear,
    // interpolation must give 1.4 with no error of its own.
    EXPECT_NEAR(factor(user, 0.4 * plateWidth, {}, name("full")), 1.4, 1e-5);

    struct Refused {
        const char* file;
        const char* message;
    } refused[] = {
        {"", "ERROR: No table of geometry factors for geometry 34 (Stress Intensity File)"},
        {"long", "has 52 points (at most 51)"},
    };
    for (const Refused& c : refused) {
        // An empty name is passed on as it is, since name("") would yield the path of the scratch
        // folder instead of no table.
        KeloHandle a = crack(user, 0.4 * plateWidth, {}, *c.file ? name(c.file) : "");
        ::testing::internal::CaptureStderr();
        // Unlike a refused crack, a missing table fails the run itself: the answer is 0 and the
        // reason goes to stderr. factor(), which expects 1, cannot be used here.
        int32_t answer = run(a);
        std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, 0) << c.file;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // The general message must come in both cases, so the table that is too long yields its
        // own reason and this one.
        EXPECT_NE(messages.find("ERROR: No table of geometry factors for geometry 34"),
                  std::string::npos)
            << messages;
    }
}

} // namespace
} // namespace fatigue_stack
