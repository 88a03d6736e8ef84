// The automation classes of the analysis framework: Analysis and
// AnalysisCollection, and the script analysis classes built from one table.
#include <array>
#include <stdexcept>
#include <utility>

#include "analysis/analysis_collection.h"
#include "analysis/script_classes.h"
#include "automation/class_builder.h"
#include "member_table.h"
#include "objects/kelo_api.h"

namespace analysis {

// Analysis and AnalysisCollection (analysis_registration.cpp).
void registerAnalysisObjectClasses(automation::TypeLibrary& library);
// WriteFile (write_file_class.cpp).
void registerWriteFileClass(automation::TypeLibrary& library);

using automation::Arguments;
using automation::ClassBuilder;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

namespace {

// What the setters below hand back: a setter has no result, but its function must return a
// Variant.
const Variant none;

// The rows from here to kOutputType are used by more than one class, so that key, kind and help
// stay the same in each. The tables take copies of them when classSpecs is first called, which
// therefore must not happen before these constants are initialised.
const MemberSpec kHysteresis{"Hysteresis", "Hysteresis", Kind::Plain, VarType::Double,
                             "Sets/gets the value of the hysteresis which is the minimum "
                             "acceptable range between between adjacent peaks and valleys"};
const MemberSpec kTriggerType{"TriggerType", "TriggerType", Kind::Choice, VarType::Long,
                              "Sets/returns the trigger types for this analysis."};
const MemberSpec kTriggerChannel{
    "TriggerChannelIndex", "TriggerChannelIndex", Kind::Plain, VarType::Long,
    "Sets/returns the index of the channel in the Channels property to be used as the trigger "
    "channel. The first channel has an index of 1."};
const MemberSpec kUseTrigger{
    "UseTrigger", "UseTrigger", Kind::Plain, VarType::Boolean,
    "Sets/gets a value that determines whether triggering is be used in this datamode."};
const MemberSpec kAddElapsed{"AddElapsedTime", "AddElapsedTime", Kind::Plain, VarType::Boolean,
                             "Sets/returns a value indicating whether a time stamp channel will "
                             "be added to the output file."};
// The numbers in the help text are those of the tzOutputTypes enum in registerEnums; change the
// two together.
const MemberSpec kOutputType{"OutputType", "OutputType", Kind::Choice, VarType::Long,
                             "Sets/returns the channel data type for output file of this "
                             "analysis. Allowable types are\r\n \r\n"
                             "     otype32BitFloat = 0\r\n"
                             "     otype16BitInteger = 1\r\n"
                             "     otype8BitInteger = 2\r\n "};
// The four texts for bins and bounds serve both the members fixed to dimension 1 and those of
// TimeAtLevel, which take the dimension as an argument.
const char* const kNumBinsHelp = "Sets/returns the number of bins for the specified dimension";
const char* const kBinTypeHelp = "Sets/gets the bintype for the specified dimension of the matrix.";
const char* const kLowerBoundHelp = "Sets/gets the value of the lower bound of bin number 1 of "
                                    "the specified histogram dimension.";
const char* const kUpperBoundHelp =
    "Sets/gets the value of the upper bound of highest in-range bin (number=numbins) of the "
    "specified histogram dimension.";

// The members shared by Rainflow and PeakValleyMatrix. Each call builds a new vector, so each
// class has its own copy. Its bin and bound members take no dimension argument and work on
// dimension 1.
std::vector<MemberSpec> matrixMembers() {
    return {kHysteresis,
            {"MatrixType", "MatrixType", Kind::MatrixType, VarType::Long,
             "Sets/gets the matrixtype of the peak/valley-based histogram."},
            kTriggerType,
            kTriggerChannel,
            kUseTrigger,
            {"NumBins", "NumBins", Kind::Dimension, VarType::Long, kNumBinsHelp},
            {"BinType", "BinType", Kind::HeldBinType, VarType::Long, kBinTypeHelp},
            {"LowerBound", "LowerBound", Kind::Dimension, VarType::Double, kLowerBoundHelp},
            {"UpperBound", "UpperBound", Kind::Dimension, VarType::Double, kUpperBoundHelp}};
}

// The position of a row is part of a C++ type: row 0, Rainflow, becomes ScriptClass<classSpecs,
// 0>. A row added or removed needs the count in registerAnalysisClasses changed with it, or
// registration throws.
const std::vector<ClassSpec>& classSpecs() {
    // Built once, at the first call, and kept for the rest of the program, so the references that
    // callers take to its rows stay valid.
    static const std::vector<ClassSpec> specs = {
        {"Rainflow", "Rainflow",
         "A Rainflow object provides properties and methods for rainflow cycle counting data from "
         "one or more Channel objects.",
         matrixMembers()},
        {"PeakValleyMatrix", "PeakValleyMatrix",
         "A PeakValleyMatrix object provides properties and methods for peak valley cycle "
         "counting data from one or more Channel objects.",
         matrixMembers()},
        {"TimeAtLevel",
         "TimeAtLevel",
         "A TimeAtLevel object provides properties and methods for creating multible dimension "
         "time at level matrices from one or more Channel objects.",
         {kTriggerType,
          kTriggerChannel,
          kUseTrigger,
          {"NumBins", "NumBins", Kind::DimensionAt, VarType::Long, kNumBinsHelp},
          {"BinType", "BinType", Kind::DimensionChoiceAt, VarType::Long, kBinTypeHelp},
          {"LowerBound", "LowerBound", Kind::DimensionAt, VarType::Double, kLowerBoundHelp},
          {"UpperBound", "UpperBound", Kind::DimensionAt, VarType::Double, kUpperBoundHelp}}},
        {"TimeHistory",
         "TimeHistory",
         "A TimeHistory object provides properties and methods for creating triggered time "
         "histories from one or more Channel objects.",
         {kTriggerType, kTriggerChannel, kAddElapsed, kOutputType}},
        {"PeakValley",
         "PeakValley",
         "A PeakValley object provides properties and methods for creating sequential peak valley "
         "histories from one or more Channel objects.",
         {kTriggerType,
          kTriggerChannel,
          kAddElapsed,
          kOutputType,
          kUseTrigger,
          kHysteresis,
          {"Slice", "Slice", Kind::Plain, VarType::Boolean,
           "Sets/gets a value that determines whether to peak valley slice mode."}}},
        // Burst histories word four of the shared members their own way.
        {"BurstHistory",
         "BurstHistory",
         "A BurstHistory object provides properties and methods for creating triggered burst time "
         "histories from one or more Channel objects.",
         {{"TriggerType", "TriggerType", Kind::Choice, VarType::Long,
           "Sets/returns a parameter that determines when a burst of data is to be collected."},
          {"TriggerChannelIndex", "TriggerChannelIndex", Kind::Plain, VarType::Long,
           "Sets/returns the index of the input channel in the Channels property to be used as "
           "the trigger. The first channel in the Channels property has an index of 0."},
          {"MaxNumBursts", "MaxNumBursts", Kind::Plain, VarType::Long,
           "Sets/returns the maximum number of bursts to record. "},
          {"PreTriggerLength", "PreTriggerLength", Kind::Plain, VarType::Double,
           "Sets/returns the amount of data, in seconds, to store before the the burst "
           "occurrence (trigger condition is met)."},
          {"PostTriggerLength", "PostTriggerLength", Kind::Plain, VarType::Double,
           "Sets/returns the amount of data, in seconds, to store after the the burst "
           "occurrence (trigger condition is met)."},
          {"AddElapsedTime", "AddElapsedTime", Kind::Plain, VarType::Boolean,
           "Sets/returns a parameter which determines whether to add an Elapsed Time Channel to "
           "the data that is being analyzed. This may be useful in determining when particular "
           "events happened during the test."},
          {"OutputType", "OutputType", Kind::Choice, VarType::Long,
           "Sets/returns a parameter which indicates which number format is used to stare the "
           "burst data."}}},
        {"Calculator",
         "Calculator",
         "A Calculator object provides properties and methods for creating a new channel which is "
         "an arithmetic or boolean combination of one or more Channel objects.",
         {{"ID", "ID", Kind::Plain, VarType::String,
           "Sets/returns the ID which is the name used to identify a particular Signal "
           "Calculator output channel."},
          {"Description", "Description", Kind::Plain, VarType::String,
           "Sets/returns a description for the channel created by the Signal Calculator."},
          {"Units", "Units", Kind::Plain, VarType::String,
           "Sets/returns the engineering units for the channel created by the Signal "
           "Calculator."},
          {"UserMax", "UserMax", Kind::Plain, VarType::Double,
           "Sets/returns an estimated maximum value for the channel created by the Signal "
           "Calculator. This is useful for plotting purposes."},
          {"UserMin", "UserMin", Kind::Plain, VarType::Double,
           "Sets/returns an estimated minimum value for the channel created by the Signal "
           "Calculator. This is useful for plotting purposes."},
          {"Equation", "Equation", Kind::Plain, VarType::String,
           "Sets/returns a string containing the equation used by the Signal Calculator. Refer "
           "to the Tazmero Help System for a complete description of avaliable operators and "
           "formatting rules."}}},
        {"Statistics",
         "Statistics",
         "A Statistics object provides properties and methods for creating a table of user "
         "selectable statistical parameters from one or more Channel objects.",
         {}},
        {"RelativeDamage",
         "RelativeDamage",
         "A RelativeDamage object provides properties and methods for creating a table of "
         "comparable relative fatigue lives of two or more Channel objects.",
         {{"TimeToUse", "TimeToUse", Kind::Choice, VarType::Long,
           "Sets/gets which elapsed time to use in the relative damage calculation."}}},
    };
    return specs;
}

using Table = const std::vector<ClassSpec>& (*)();

// One C++ type per row: scripts make objects of a class without arguments.
template <Table table, std::size_t N> class ScriptClass : public ScriptAnalysis {
  public:
    // Fetches its row again through the table function, since the row is known to the type only by
    // its index. With the table itself a template argument, row 0 here and row 0 of the spectral
    // table give two different types.
    ScriptClass() : ScriptAnalysis(table()[N].name, table()[N].type) {}
};

// Only Long is made a whole number; every other type is converted to Double. The dimension members
// use it so that the engine gets the type declared in the row and not whatever the script
// assigned.
Variant typedNumber(VarType type, const Variant& value) {
    return type == VarType::Long ? Variant(vb::CLng(value)) : Variant(vb::CDbl(value));
}

// Adds one row as one property, with the kind choosing how it reads and writes. Key, type and name
// are copied into the lambdas, which run when a script uses the member, long after this call. A
// new Kind needs a case of its own: without one nothing is added, and the help call at the end has
// no property to describe.
template <class T> void addMember(ClassBuilder<T>& b, const MemberSpec& m) {
    const std::string key = m.key;
    const VarType type = m.type;
    const Parameter dimensionArgument{"dimension", VarType::Long};
    switch (m.kind) {
    case Kind::Self:
        // The reference shares ownership with the script object, so the object must already be
        // held by a shared_ptr when this is read; otherwise shared_from_this throws. No setter is
        // given, which makes it read only.
        b.property(m.name, {},
                   [](T& o, Arguments&) { return Variant(vb::ObjectRef(o.shared_from_this())); });
        break;
    case Kind::Plain:
        addPlainProperty(b, m.name, key, type);
        break;
    case Kind::Choice:
        addChoiceProperty(b, m.name, key);
        break;
    case Kind::MatrixType:
        // Reads back the number held in the script object and does not ask the engine.
        b.property(
            m.name, {}, [](T& o, Arguments&) { return Variant(o.heldMatrixType); },
            [key, name = std::string(m.name)](T& o, Arguments& a) {
                const int32_t v = vb::CLng(a.assigned());
                o.choiceLet(key, v, name);
                // Kept only after choiceLet has returned: if that call throws, the old value still
                // reads back.
                o.heldMatrixType = v;
                return none;
            });
        break;
    case Kind::HeldBinType:
        // Kept here, and given to dimension 1 so the engine bins as asked.
        b.property(
            m.name, {}, [](T& o, Arguments&) { return Variant(o.heldBinType); },
            [key](T& o, Arguments& a) {
                const int32_t v = vb::CLng(a.assigned());
                objects::keloObject& dim = o.dimension(1);
                // The script's number counts from 0, so with two choices 0 and 1 pass, while 2 and
                // -1 raise an invalid procedure call. The largest 32-bit number raises an overflow
                // instead, as adding 1 to it below would overflow. The test must therefore stay
                // ahead of that addition.
                if (v < 0 || v >= dim.DisplayChoices(key))
                    vb::raise(v == 2147483647 ? vb::errOverflow : vb::errInvalidProcedureCall);
                // Choices are numbered from 1 here, so an assigned 0 stores the text of choice 1.
                // What the dimension receives is the text and not the number.
                dim.setValue(key, -1, Variant(dim.DisplayChoice(key, v + 1)));
                // Set last, so a refused value or a failed store leaves the number that reads back
                // unchanged.
                o.heldBinType = v;
                return none;
            });
        break;
    case Kind::Dimension:
        // The same as the DimensionAt case with the dimension fixed at 1, which is why it takes no
        // argument.
        b.property(
            m.name, {}, [key](T& o, Arguments&) { return o.dimension(1).value(key, -1); },
            [key, type, name = std::string(m.name)](T& o, Arguments& a) {
                o.dimensionLet(1, key, typedNumber(type, a.assigned()), name);
                return none;
            });
        break;
    case Kind::DimensionAt:
        // Argument 0 is the dimension in both directions; the value being set is not among the
        // arguments by number but comes from assigned().
        b.property(
            m.name, {dimensionArgument},
            [key](T& o, Arguments& a) { return o.dimension(a.asLong(0)).value(key, -1); },
            [key, type, name = std::string(m.name)](T& o, Arguments& a) {
                o.dimensionLet(a.asLong(0), key, typedNumber(type, a.assigned()), name);
                return none;
            });
        break;
    case Kind::DimensionChoiceAt:
        b.property(
            m.name, {dimensionArgument},
            [key](T& o, Arguments& a) {
                // The dimension holds the choice as text, while its list of Limits belongs to the
                // analysis object, so the two are brought together here. The index found counts
                // from 1 and the script's from 0: a text found at 2 reads as 1, and an index of 0
                // would read as -1.
                const std::string text = vb::CStr(o.dimension(a.asLong(0)).value(key, -1));
                return Variant(o.analysis().KeloObject().IndexFromLimits(key, text) - 1);
            },
            [key, name = std::string(m.name)](T& o, Arguments& a) {
                // The reverse of the getter: the script's number goes in as it is, and
                // dimensionChoiceLet is given the member's name along with the key.
                o.dimensionChoiceLet(a.asLong(0), key, vb::CLng(a.assigned()), name);
                return none;
            });
        break;
    }
    // One call for all kinds, after the switch, because it belongs to the property that was just
    // added.
    b.help(m.help);
}

// The results of Statistics: one key of the results object of a channel.
// Each help string names what the member gives in one sentence they share.
template <class T> void addStatisticsResults(ClassBuilder<T>& b) {
    using namespace objects::modKELOapi;
    // Both arguments are declared Integer to scripts, though the getters read them with asLong.
    const Parameter channel{"Channel", VarType::Integer};
    const Parameter dimension{"dimension", VarType::Integer};
    // Makes a whole sentence from a few words: "mean value" becomes "Gets the mean value of the
    // specified channel and dimension after the Statistics object Run method has been called."
    const auto help = [](const char* what) {
        return std::string("Gets the ") + what +
               " of the specified channel and dimension after the Statistics object Run method "
               "has been called.";
    };
    b.property("filename", {channel}, [](T& o, Arguments& a) {
        // Takes a channel but no dimension, and so always reads index 0 of the key. An empty name
        // is shown to the script as NA.
        const std::string text =
            GetPropString(o.statsChannelHandle(a.asLong(0)), "FileName", "", 0, "");
        return Variant(text.empty() ? std::string("NA") : text);
    });
    b.help("Gets the filename for the specified channel after the Statistics object Run method "
           "has been called. ");
    // Each row holds a key, what to answer when there is no text, and the words for the help.
    // Units answer 0 where the other two answer NA.
    const struct {
        const char* key;
        const char* missing;
        const char* what;
    } texts[] = {{"ChanName", "NA", "channel name"},
                 {"AxisLabel", "NA", "label"},
                 {"AxisUnits", "0", "units"}};
    // The captures below make strings of their own: names from a structured binding cannot simply
    // be captured by name before C++20, and the getter must not depend on this loop's variables.
    for (const auto& [key, missing, what] : texts) {
        b.property(key, {channel, dimension},
                   [key = std::string(key), missing = std::string(missing)](T& o, Arguments& a) {
                       const KeloHandle h = o.statsChannelHandle(a.asLong(0));
                       // A channel without a results object has handle 0; it is not asked for
                       // anything and ends as the missing text, just like an empty answer.
                       const std::string text =
                           h ? GetPropString(h, key, "", a.asLong(1), "") : std::string();
                       // Cuts the text at its first zero character: "kN", a zero and then other
                       // characters give "kN". With no zero, find returns npos and the whole text
                       // is kept. The test for empty comes before the cut, so a text that begins
                       // with a zero gives an empty string and not the missing text.
                       return Variant(text.empty() ? missing : text.substr(0, text.find('\0')));
                   });
        b.help(help(what));
    }
    // Each name is both the property that scripts see and the key in the results object, so
    // renaming one here changes what is read.
    const std::pair<const char*, const char*> numbers[] = {
        {"XLower", "x lower limit"},
        {"XUpper", "x upper limit"},
        {"MaxValue", "maximum value"},
        {"MinValue", "minimum value"},
        {"MaxScan", "maximum scan number"},
        {"MinScan", "minimum scan number"},
        {"MaxTime", "maximum time in seconds"},
        {"MinTime", "minimum time in seconds"},
        {"Mean", "mean value"},
        {"StdDev", "standard deviation"},
        {"Variance", "variance"},
        {"RMS", "root mean square (RMS)"},
        {"Kurtosis", "kurtosis"},
        {"Skewness", "skewness"},
        {"CrestFactor", "crest factor"},
        {"UserMax", "user-defined maximum limit"},
        {"UserMin", "user-defined minimum limit"},
        {"OverloadTime", "total time in seconds spent outside user limits"},
        {"OverloadCounts", "total number of samples outside user limits"}};
    for (const auto& [name, what] : numbers) {
        const std::string key = name;
        // Scan numbers and the overload count are whole and read as Long; the other 16 read as
        // Double. A new whole-number result must be named here, or scripts will get it as a
        // Double.
        const bool whole = key == "MaxScan" || key == "MinScan" || key == "OverloadCounts";
        b.property(name, {channel, dimension}, [key, whole](T& o, Arguments& a) {
            const KeloHandle h = o.statsChannelHandle(a.asLong(0));
            if (whole) {
                const Variant v = GetPropLong(h, key, "", a.asLong(1), int32_t(0));
                // A Byte answer is not converted but replaced by 0. The zero has the member's own
                // type, Long here and Double below, so the type a script sees does not change with
                // the outcome.
                return Variant(v.type() == VarType::Byte ? int32_t(0) : vb::CLng(v));
            }
            const Variant v = GetPropDouble(h, key, "", a.asLong(1), 0.0);
            return Variant(v.type() == VarType::Byte ? 0.0 : vb::CDbl(v));
        });
        b.help(help(what));
    }
}

// Builds the class of one row, from its own members through the extras of Statistics to the
// members common to the script classes. The builder is handed to the library last, when all of
// them are in place.
template <Table table, std::size_t N> void registerScriptClass(automation::TypeLibrary& library) {
    using T = ScriptClass<table, N>;
    const ClassSpec& spec = table()[N];
    ClassBuilder<T> b(spec.name, spec.help);
    b.creatable();
    for (const MemberSpec& m : spec.members)
        addMember(b, m);
    // The row for Statistics has no members, because its results take a channel and mostly a
    // dimension, which no Kind describes. They are recognised by the class name, so renaming that
    // row would lose them.
    if (std::string(spec.name) == "Statistics")
        addStatisticsResults(b);
    addScriptCommonMembers(b);
    b.registerIn(library);
}

// Calls registerScriptClass once for each index, from left to right, so the classes enter the
// library in table order.
template <Table table, std::size_t... N>
void registerScriptClasses(automation::TypeLibrary& library, std::index_sequence<N...>) {
    // The indexes are fixed at compile time but the table is filled at run time, so the two can
    // only be compared here. With too few rows an index would run past the end; with too many, the
    // last classes would be left out unnoticed. The test comes before the first class of the table
    // is registered.
    if (table().size() != sizeof...(N))
        throw std::logic_error("the count of script classes does not match their table");
    (registerScriptClass<table, N>(library), ...);
}

// The numbers are what scripts pass and read, so existing values must stay as they are. The
// choices of an analysis count from 0, as addMember expects: binUserDefined is 1 and selects
// choice 2 of a dimension.
void registerEnums(automation::TypeLibrary& library) {
    using automation::EnumInfo;
    library.add(EnumInfo{"tzMatrixTypes",
                         {{"mtypeRangeMean", 0}, {"mtypeRangeOnly", 1}, {"mtypeToFrom", 2}}});
    library.add(EnumInfo{"tzTriggerTypes", {{"trgGate", 0}, {"trgTrigger", 1}, {"trgOneShot", 2}}});
    // Kept apart from tzTriggerTypes because the same numbers mean different things: 1 is
    // trgTrigger there and trgFalseTrue here.
    library.add(EnumInfo{"tzBurstTriggerTypes", {{"trgWhenTrue", 0}, {"trgFalseTrue", 1}}});
    library.add(EnumInfo{"tzBinTypes", {{"binEvenlyDivided", 0}, {"binUserDefined", 1}}});
    library.add(EnumInfo{"tzTimeToUseTypes", {{"reldamRunTime", 0}, {"reldamAcqTime", 1}}});
    library.add(
        EnumInfo{"tzOutputTypes",
                 {{"otype32BitFloat", 0}, {"otype16BitInteger", 1}, {"otype8BitInteger", 2}}});
    // Declared in this order; wfQUV (10) comes before wfASCIIVision (9).
    library.add(EnumInfo{"tzOutputFormats",
                         {{"wfInvalidFormat", -1},
                          {"wfQUF", 0},
                          {"wfDAC", 1},
                          {"wfRPCIII", 2},
                          {"wfASCII", 3},
                          {"wfMatLab", 4},
                          {"wfGPSMS", 5},
                          {"wfGPSDeLorme", 6},
                          {"wfMDAS", 7},
                          {"wfMatLab5", 8},
                          {"wfQUV", 10},
                          {"wfASCIIVision", 9},
                          {"wfWAV", 11},
                          {"wfJPG", 12}}});
}

} // namespace

// The one entry point for the analysis classes. The enums go in first, then the two table-driven
// groups, then the classes registered by functions of their own.
void registerAnalysisClasses(automation::TypeLibrary& library) {
    registerEnums(library);
    registerSpectralEnums(library);
    // The 9 is the number of rows in classSpecs, from Rainflow to RelativeDamage. A tenth row
    // needs a 10 here, or registerScriptClasses throws a logic_error.
    registerScriptClasses<classSpecs>(library, std::make_index_sequence<9>{});
    registerScriptClasses<spectralClassSpecs>(library,
                                              std::make_index_sequence<kSpectralClassCount>{});
    registerWriteFileClass(library);
    registerFatigueClasses(library);
    registerMaterialClasses(library);
    registerAnalysisObjectClasses(library);
}

} // namespace analysis
