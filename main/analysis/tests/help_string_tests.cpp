// The help strings of the type library: every class and member of the
// analysis scripts carries the text scripts and stored documents know, word
// for word, slips of spelling and trailing blanks included; members with no
// such text carry none.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/script_classes.h"
#include "automation/type_library.h"
#include "objects/registration.h"
#include "shell/application.h"

namespace {

// Checks the help text in the type library against one expected list, in both directions.
// quotedTexts() builds that list as class, member and text rows, some from shared wording and some
// written out for a single class, while programLibrary() registers the program's classes into a
// fresh library. The first test walks the list and requires the same string in the library; the
// second walks the members of the analysis classes and requires a row for each one that has text.
// Together they make a row and a non-empty help string imply each other for those members. Each
// test builds its own library and list.
struct Quoted {
    std::string className;
    std::string member; // empty: the class (and interface) text
    // Compared character for character, so blanks, double blanks and \r\n sequences in it count.
    // Every row has a non-empty text; a member meant to have no text is left out of the list
    // instead, and the second test relies on that.
    std::string text;
};

// This constant and the next three, with kSave, are the wording of the five members common to the
// analysis classes. One edit here changes the expectation for all 23 classes in the loop near the
// end of quotedTexts(), so wording peculiar to one class needs a row of its own instead.
const char* const kChannels = "Returns a reference to a collection of Channel objects "
                              "representing the data channels to be displayed or analyzed.";
const char* const kOutput = "Sets/returns the valid pathname for the output file of this analysis.";
const char* const kRun =
    "Executes the analysis specified by this object. Returns true if successful.";
const char* const kResultString =
    "Returns a string representing a summary of the results of an analysis run.";
const char* const kSave = "Saves this analysis object to a disk file in an Tazmero Object Format.";
// Shared by Rosette, where the member is called Modulus, and by the classes whose member is called
// E: StrainLife, StressLife, CrackGrowth, WeldLife and Material.
const char* const kModulus = "Sets/gets the modulus of elasticity for use in stress calculations.";

// The texts of the eight cycle-counting and table classes, shared by every
// class that has the member unless the class gives its own.
const std::map<std::string, std::string> kCountingTexts = {
    {"Hysteresis", "Sets/gets the value of the hysteresis which is the minimum acceptable range "
                   "between between adjacent peaks and valleys"},
    {"MatrixType", "Sets/gets the matrixtype of the peak/valley-based histogram."},
    {"TriggerType", "Sets/returns the trigger types for this analysis."},
    {"TriggerChannelIndex", "Sets/returns the index of the channel in the Channels property to be "
                            "used as the trigger channel. The first channel has an index of 1."},
    {"UseTrigger",
     "Sets/gets a value that determines whether triggering is be used in this datamode."},
    {"NumBins", "Sets/returns the number of bins for the specified dimension"},
    {"BinType", "Sets/gets the bintype for the specified dimension of the matrix."},
    {"LowerBound", "Sets/gets the value of the lower bound of bin number 1 of the specified "
                   "histogram dimension."},
    {"UpperBound", "Sets/gets the value of the upper bound of highest in-range bin "
                   "(number=numbins) of the specified histogram dimension."},
    {"AddElapsedTime", "Sets/returns a value indicating whether a time stamp channel will be "
                       "added to the output file."},
    {"OutputType", "Sets/returns the channel data type for output file of this analysis. "
                   "Allowable types are\r\n \r\n     otype32BitFloat = 0\r\n     "
                   "otype16BitInteger = 1\r\n     otype8BitInteger = 2\r\n "},
    {"Slice", "Sets/gets a value that determines whether to peak valley slice mode."},
};

// Returns the expected rows in a fixed order, which decides only the order in which mismatches are
// reported. A class and member pair should appear once: a second row with another text could not
// be met, because the library's single string would have to equal both. Leaving out a row has an
// effect too, since the second test then requires that member of an analysis class to be blank.
std::vector<Quoted> quotedTexts() {
    std::vector<Quoted> q;
    // Takes std::string so that literals, the shared constants and concatenated strings can all be
    // passed alike. An empty second argument makes a row for the class text itself.
    auto add = [&q](const std::string& c, const std::string& m, const std::string& t) {
        q.push_back({c, m, t});
    };
    // Adds one row per named member, with the wording taken from kCountingTexts. The lookup uses
    // at(), so a member name missing from the map throws std::out_of_range and fails the test,
    // where operator[] would not even compile on the const map. Only members whose wording matches
    // the shared text belong in such a list.
    auto counting = [&](const std::string& c, std::vector<std::string> members) {
        for (const std::string& m : members)
            add(c, m, kCountingTexts.at(m));
    };

    add("Rainflow", "",
        "A Rainflow object provides properties and methods for rainflow cycle counting data from "
        "one or more Channel objects.");
    add("PeakValleyMatrix", "",
        "A PeakValleyMatrix object provides properties and methods for peak valley cycle counting "
        "data from one or more Channel objects.");
    // These two classes have the same nine texts, so 18 rows come from this loop. The member lists
    // of the classes that follow are shorter on purpose: TimeAtLevel, for example, has no
    // Hysteresis or MatrixType row, so a help string on such a member there would fail the second
    // test.
    for (const char* c : {"Rainflow", "PeakValleyMatrix"})
        counting(c, {"Hysteresis", "MatrixType", "TriggerType", "TriggerChannelIndex", "UseTrigger",
                     "NumBins", "BinType", "LowerBound", "UpperBound"});
    add("TimeAtLevel", "",
        "A TimeAtLevel object provides properties and methods for creating multible dimension "
        "time at level matrices from one or more Channel objects.");
    counting("TimeAtLevel", {"TriggerType", "TriggerChannelIndex", "UseTrigger", "NumBins",
                             "BinType", "LowerBound", "UpperBound"});
    add("TimeHistory", "",
        "A TimeHistory object provides properties and methods for creating triggered time "
        "histories from one or more Channel objects.");
    // UseTrigger is not in this list although the shared map has a text for it. If TimeHistory has
    // a member of that name, it must carry no text.
    counting("TimeHistory", {"TriggerType", "TriggerChannelIndex", "AddElapsedTime", "OutputType"});
    add("PeakValley", "",
        "A PeakValley object provides properties and methods for creating sequential peak valley "
        "histories from one or more Channel objects.");
    // Besides the output texts it shares with TimeHistory, this class takes Hysteresis and is the
    // only user of the map's Slice entry.
    counting("PeakValley", {"TriggerType", "TriggerChannelIndex", "AddElapsedTime", "OutputType",
                            "UseTrigger", "Hysteresis", "Slice"});
    add("BurstHistory", "",
        "A BurstHistory object provides properties and methods for creating triggered burst time "
        "histories from one or more Channel objects.");
    // The burst class does not go through counting(), because its wording differs even where the
    // member names match. TriggerType, TriggerChannelIndex, AddElapsedTime and OutputType all have
    // shared texts, yet the rows here replace them. Registering the shared text on this class
    // would keep the second test passing, as the names are quoted, but fail the first.
    add("BurstHistory", "TriggerType",
        "Sets/returns a parameter that determines when a burst of data is to be collected.");
    // The index base is part of the wording: this text says the first channel has index 0, while
    // the shared TriggerChannelIndex text says 1. The two rows must therefore stay separate.
    add("BurstHistory", "TriggerChannelIndex",
        "Sets/returns the index of the input channel in the Channels property to be used as the "
        "trigger. The first channel in the Channels property has an index of 0.");
    add("BurstHistory", "MaxNumBursts", "Sets/returns the maximum number of bursts to record. ");
    add("BurstHistory", "PreTriggerLength",
        "Sets/returns the amount of data, in seconds, to store before the the burst occurrence "
        "(trigger condition is met).");
    add("BurstHistory", "PostTriggerLength",
        "Sets/returns the amount of data, in seconds, to store after the the burst occurrence "
        "(trigger condition is met).");
    add("BurstHistory", "AddElapsedTime",
        "Sets/returns a parameter which determines whether to add an Elapsed Time Channel to the "
        "data that is being analyzed. This may be useful in determining when particular events "
        "happened during the test.");
    add("BurstHistory", "OutputType",
        "Sets/returns a parameter which indicates which number format is used to stare the burst "
        "data.");
    add("Calculator", "",
        "A Calculator object provides properties and methods for creating a new channel which is "
        "an arithmetic or boolean combination of one or more Channel objects.");
    add("Calculator", "ID",
        "Sets/returns the ID which is the name used to identify a particular Signal Calculator "
        "output channel.");
    add("Calculator", "Description",
        "Sets/returns a description for the channel created by the Signal Calculator.");
    add("Calculator", "Units",
        "Sets/returns the engineering units for the channel created by the Signal Calculator.");
    // Statistics also has UserMax and UserMin, with other texts. Rows are told apart by class and
    // member together, so the same member name may recur freely in different classes.
    add("Calculator", "UserMax",
        "Sets/returns an estimated maximum value for the channel created by the Signal "
        "Calculator. This is useful for plotting purposes.");
    add("Calculator", "UserMin",
        "Sets/returns an estimated minimum value for the channel created by the Signal "
        "Calculator. This is useful for plotting purposes.");
    add("Calculator", "Equation",
        "Sets/returns a string containing the equation used by the Signal Calculator. Refer to "
        "the Tazmero Help System for a complete description of avaliable operators and "
        "formatting rules.");
    add("Statistics", "",
        "A Statistics object provides properties and methods for creating a table of user "
        "selectable statistical parameters from one or more Channel objects.");
    // Kept out of the table below because it does not fit the pattern: it says "for the specified
    // channel" without a dimension and ends in a blank. The member name is in lower case here, and
    // the second test compares names exactly, so the registered name must be spelled the same way.
    add("Statistics", "filename",
        "Gets the filename for the specified channel after the Statistics object Run method has "
        "been called. ");
    // Each pair gives a member and the phrase that varies inside a common sentence. For StdDev the
    // result is "Gets the standard deviation of the specified channel and dimension after the
    // Statistics object Run method has been called." A member whose text departs from that
    // sentence in any character needs its own add() call.
    for (const auto& [member, what] : std::vector<std::pair<const char*, const char*>>{
             {"ChanName", "channel name"},
             {"AxisLabel", "label"},
             {"AxisUnits", "units"},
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
             {"OverloadCounts", "total number of samples outside user limits"}})
        add("Statistics", member,
            std::string("Gets the ") + what +
                " of the specified channel and dimension after the Statistics object Run method "
                "has been called.");

    add("WriteFile", "",
        "A WriteFile object provides properties and methods for creating new data files of user "
        "selected format containing then contents of one or more Channel objects.");
    add("WriteFile", "OutputType",
        "Sets/gets the data file format to write the selected channels.");
    add("WriteFile", "NumOutputNames",
        "Gets the number of unique data files that will be created by the WriteFile object.");
    add("WriteFile", "OutputNames",
        "Gets the name of output file for the specified index. The total number of files is gicen "
        "by NumOutputNames.");
    add("WriteFile", "PadWithZeroes",
        "Sets/gets the number zero data points to add the the end of the sequentail data "
        "channel.");
    add("WriteFile", "Delimiter",
        "Sets/gets the ASCII delimiter with which to separate data columns in an ASCII file.");
    add("WriteFile", "OutputMetaData",
        "Sets/gets whether to output metadata for an ASCII output file.");
    add("WriteFile", "AddTimeChannel",
        "Sets/gets whether to add a time channel column to an ASCII output file.");

    add("Rosette", "",
        "A Rosette object provides properties and methods for creating time history outputs of "
        "varioius stress and strain components from strain Channel objects from rosette strain "
        "gages.");
    add("Rosette", "RosetteType",
        "Sets/gets the type of rosette strain gage which is to be analyzed.");
    add("Rosette", "ModulusUnits", "Sets/gets the engineering units for modulus of elesticity.");
    add("Rosette", "Modulus", kModulus);
    add("Rosette", "PoissonRatio", "Sets/gets Poisson's Ratio.");
    add("Rosette", "BeginAngle",
        "Sets/gets a starting angle in degrees for stress and strain calculations.");
    add("Rosette", "EndAngle",
        "Sets/gets an ending angle in degrees for stress and strain calculations.");
    add("Rosette", "AngleIncrement",
        "Sets/gets an angle increment in degrees for stress and strain calculations.");
    // Ending shared by the four texts that depend on the angle range: tensile and shear, for
    // strain and for stress. It begins with a blank and closes the sentence, so the part before it
    // must end in a word. The axial, principal and VonMises texts do without it and carry their
    // own full stop.
    const char* const atAngles = " at angles specified by BeginAngle, EndAngle and AngleIncrement.";
    add("Rosette", "OutputAxialStrain", "Sets/gets whether to output axial strains.");
    add("Rosette", "OutputPrincipalStrain", "Sets/gets whether to output principal strains.");
    // The std::string wrapper is needed because two C strings cannot be joined with +. The same
    // holds for the other joined texts in this function.
    add("Rosette", "OutputTensileStrain",
        std::string("Sets/gets whether to output tensile strains") + atAngles);
    add("Rosette", "OutputShearStrain",
        std::string("Sets/gets whether to output shear strains") + atAngles);
    add("Rosette", "OutputAxialStress", "Sets/gets whether to output axial stresses.");
    add("Rosette", "OutputPrincipalStress", "Sets/gets whether to output principal stresses.");
    add("Rosette", "OutputTensileStress",
        std::string("Sets/gets whether to output tensile stresses") + atAngles);
    add("Rosette", "OutputShearStress",
        std::string("Sets/gets whether to output shear stresses") + atAngles);
    add("Rosette", "OutputVonMisesStress",
        "Sets/gets whether to output VonMises equivalent stresses.");

    // Common tail of the Window texts of AutoPower, Filter, FFT and FRF. It starts with a blank
    // and the word "analysis", so the caller's part must stop right after the name: "Sets/returns
    // the window type for this FFT" becomes "... for this FFT analysis. It is the type of ...".
    // Being a std::string, it lets a literal be joined in front of it directly.
    const std::string windowText =
        " analysis. It is the type of time domain window to be used to weight the time block of "
        "data before it is transformed.";
    // One text for the RMS member of both AutoPower and FRF. The RMS member of Statistics is
    // worded differently and comes from the table above.
    const char* const rms = "Sets/returns the RMS parameter which determines whether an root mean "
                            "square calculation is performed.";
    add("AutoPower", "",
        "An AutoPower object provides properties and methods for creating autopower and power "
        "spectral density outputs from one or more Channel objects.");
    // The name is written "Autopower" in this text and the Blocksize one, but "AutoPower" in the
    // rows after them. The comparison is case-sensitive, so the rows cannot be generated from the
    // class name.
    add("AutoPower", "Window", "Sets/returns the window type for this Autopower" + windowText);
    add("AutoPower", "Blocksize", "Sets/returns the blocksize for this Autopower analysis.");
    add("AutoPower", "Overlap", "Sets/returns the percentage overlap for this AutoPower analysis.");
    add("AutoPower", "Weighting", "Sets/returns the weighting type for this AutoPower analysis.");
    add("AutoPower", "AverageType", "Sets/returns the average type for this AutoPower analysis.");
    add("AutoPower", "dBRef", "Sets/returns the DB reference for this AutoPower analysis. ");
    add("AutoPower", "SpectralUnits",
        "Sets/returns the spectral units for this AutoPower analysis.");
    add("AutoPower", "RMS", rms);
    add("AutoPower", "IntDiff", "Sets/returns the IntDiff option for this AutoPower analysis.");
    add("Filter", "",
        "A Filter object provides properties and methods for creating time histories containing "
        "one or more digitally filtered Channel objects.");
    // Ends with a carriage return, a line feed and a blank, all of which are part of the expected
    // string. Trimming or normalising line ends on either side would break the match.
    add("Filter", "FilterType",
        "Sets/returns the FilterType parameter which indicates the type of filtering to be "
        "performed.\r\n ");
    add("Filter", "PassType",
        "Sets/returns the PassType parameter which indicates the filter frequency range. ");
    add("Filter", "Window", "Sets/returns the window type for this Filter" + windowText);
    add("Filter", "Order",
        "Sets/returns the Order parameter which indicates the filter order.  Ranges available are "
        "1 to 40 for Butterworth filters, 1 to 398 for FIR filters.");
    add("Filter", "Cutoff1",
        "Sets/returns the Cutoff1 parameter.  Cutoffs are used to determine break frequencies.  "
        "Cuttoff1 can be used with all filter types.");
    add("Filter", "Cutoff2",
        "Sets/returns the Cutoff2 parameter.  Cutoffs are used to determine break frequencies.  "
        "Cuttoff2 is only available when using either the Band Pass or Band Stop filters.");
    add("Filter", "ZeroPhase",
        "Sets/returns the ZeroPhase parameter which indicates if Forward and Backward filtering "
        "is to be performed.");

    add("FFT", "",
        "An FFT object provides properties and methods for creating Fast Fourier Transforms from "
        "one or more time history Channel objects.");
    add("FFT", "Window", "Sets/returns the window type for this FFT" + windowText);
    // Only the class text is quoted for IFFT, apart from the five common members added at the end.
    // Any other IFFT member must therefore have an empty help string.
    add("IFFT", "",
        "An IFFT object provides properties and methods for creating time domain outputs from one "
        "or more frequency domain Channel objects. ");
    add("FRF", "",
        "An FRF object provides properties and methods for creating various frequency response "
        "outputs from one reference Channel object and one or more response Channel objects.");
    add("FRF", "Window", "Sets/returns the window type for this FRF" + windowText);
    add("FRF", "Blocksize", "Sets/returns the blocksize for this FRF analysis.");
    add("FRF", "Overlap", "Sets/returns the percentage overlap for this FRF analysis.");
    add("FRF", "Weighting", "Sets/returns the weighting type for this FRF analysis.");
    add("FRF", "AverageType", "Sets/returns the average type for this FRF analysis.");
    add("FRF", "dBRef", "Sets/returns the DB reference for this FRF analysis. ");
    add("FRF", "SpectralUnits", "Sets/returns the spectral units for this FRF analysis.");
    // The member name is used twice, as the row's key and inside the sentence. StoreXPwr gives
    // "Sets/returns status of StoreXPwr parameter indicating if an output channel containing Cross
    // Power data for this FRF analysis should be generated." Renaming a member here thus changes
    // its expected text as well.
    for (const auto& [member, data] : std::vector<std::pair<const char*, const char*>>{
             {"StoreFRF", "Frequency Response"},
             {"StoreAutoPwr", "Auto Power"},
             {"StoreXPwr", "Cross Power"},
             {"StoreCoherence", "Coherence"},
             {"StoreODSFRF", "Operating Deflection Shape"}})
        add("FRF", member,
            std::string("Sets/returns status of ") + member +
                " parameter indicating if an output channel containing " + data +
                " data for this FRF analysis should be generated.");
    add("FRF", "RMS", rms);
    add("Resample", "",
        "A Resample object provides properties and methods for creating time histories at "
        "arbitrarily chosen sample rate from one or more Channel objects.");
    add("Resample", "SampleRate", "The sample rate to which the channel should be modified. ");
    add("Upsample", "",
        "An Upsample object provides properties and methods for creating time histories at user "
        "chosen integer multiple sample rates from one or more Channel objects.");
    add("Upsample", "Mode", "Sets/gets the operating mode of the Upsample object.");
    add("Upsample", "Factor", "Sets/gets the integer factor by which all channels are upsampled.");

    // The class texts of StrainLife, StressLife, LoadLife, CrackGrowth and WeldLife end without a
    // full stop, unlike that of RelativeDamage. Adding one for consistency would make the
    // comparison fail.
    add("StrainLife", "",
        "A StrainLife object provides properties and methods for predicting fatigue life by the "
        "strain life method (local strain approach)");
    add("StrainLife", "E", kModulus);
    add("RelativeDamage", "",
        "A RelativeDamage object provides properties and methods for creating a table of "
        "comparable relative fatigue lives of two or more Channel objects.");
    add("RelativeDamage", "TimeToUse",
        "Sets/gets which elapsed time to use in the relative damage calculation.");
    add("StressLife", "",
        "A StressLife object provides properties and methods for predicting fatigue life by the "
        "stress life method (long life fatigue approach)");
    add("StressLife", "E", kModulus);
    // No E row follows, in contrast to the strain, stress, crack and weld classes. A modulus text
    // on a LoadLife member would be reported by the second test.
    add("LoadLife", "",
        "A LoadLife object provides properties and methods for predicting fatigue life components "
        "whose load life curve is known or can be estimated");
    add("CrackGrowth", "",
        "A CrackGrowth object provides properties and methods for predicting fatigue life by the "
        "principles of linear elastic fracture mechanics");
    add("CrackGrowth", "AnalysisMode", "Sets/gets the analysis mode of the crack growth anaylsis");
    add("CrackGrowth", "GeometryFactor",
        "A description of the object to be modeled. Choose from the list below. If USER STRESS "
        "INTENSITY FILE is choosen, a valid crack geometry file must be specified in the "
        "parameter details.");
    add("CrackGrowth", "E", kModulus);
    add("WeldLife", "",
        "A WeldLife object provides properties and methods for predicting fatigue life of welded "
        "joints");
    add("WeldLife", "E", kModulus);
    // Material and MaterialsList are not in the loop over the analysis classes below, so the five
    // common texts are not expected on them. The second test still covers both, which means a
    // common text registered on either would be reported.
    add("Material", "",
        "A Material object provides a properties and methods for the a single material. This "
        "includes strain-life, stress-life and crack-growth material properties.");
    add("Material", "E", kModulus);
    add("MaterialsList", "",
        "A MaterialList object provides a data base strain-life, stress-life and crack-growth "
        "material properties of approximately 170 materials.");

    // Every analysis class ends with the same five members and texts.
    for (const char* c :
         {"Rainflow",     "PeakValleyMatrix", "TimeAtLevel", "TimeHistory",    "PeakValley",
          "BurstHistory", "Calculator",       "Statistics",  "WriteFile",      "Rosette",
          "AutoPower",    "Filter",           "FFT",         "IFFT",           "FRF",
          "Resample",     "Upsample",         "StrainLife",  "RelativeDamage", "StressLife",
          "LoadLife",     "CrackGrowth",      "WeldLife"}) {
        // The loop adds 23 times 5, or 115, rows. An analysis class added to the program needs its
        // name here and in the class list of the second test; with only the latter, its common
        // texts would be reported as unquoted.
        add(c, "Channels", kChannels);
        add(c, "Output", kOutput);
        add(c, "Run", kRun);
        add(c, "ResultString", kResultString);
        add(c, "Save", kSave);
    }

    // Outside the analyses: the object wrappers and the root's conversions.
    add("keloObject", "", "Standard Tazmero keloObject implemented in Perl.");
    // This row, the one before it and the two Application rows are checked in one direction only.
    // The second test does not visit these classes, so extra texts on their members go unnoticed.
    add("keloCollection", "", "Standard collection of kelo objects.");
    add("Application", "INI2XML",
        "Returns a string with an XML representation of an INI-style file.");
    add("Application", "XML2INI",
        "Returns a string with an INI-style representaion of an XML document specified by dom.");
    return q;
}

// Fills one library from all three registration functions, because the quoted rows reach beyond
// the analysis classes to keloObject, keloCollection and Application. With a registration left
// out, the lookups of its classes would find nothing and the first test would stop there.
automation::TypeLibrary programLibrary() {
    automation::TypeLibrary library;
    objects::registerObjectClasses(library);
    shell::registerApplication(library);
    analysis::registerAnalysisClasses(library);
    return library;
}

// Goes from the list to the library. A missing class or member ends the test at once, while a
// differing text is recorded and the loop carries on, so a single run can show all wording
// mismatches as long as every name is found.
TEST(HelpStrings, EveryQuotedClassAndMemberCarriesItsTextAsWritten) {
    const automation::TypeLibrary library = programLibrary();
    for (const Quoted& q : quotedTexts()) {
        const automation::ClassInfo* info = library.findClass(q.className);
        // Must be an ASSERT: it returns from the test when the class is not found, before info is
        // dereferenced below. The check on m further down serves the same purpose.
        ASSERT_NE(info, nullptr) << q.className;
        // A row with no member name is about the class, so it is compared with the description and
        // the member lookup is skipped.
        if (q.member.empty()) {
            EXPECT_EQ(info->description, q.text) << q.className;
            continue;
        }
        const automation::Member* m = info->find(q.member);
        ASSERT_NE(m, nullptr) << q.className << "." << q.member;
        EXPECT_EQ(m->help, q.text) << q.className << "." << q.member;
    }
}

// A text on a member that has none of its own is a text in the wrong place
// (a shared row reused where the class words it differently, say).
TEST(HelpStrings, NoAnalysisMemberCarriesATextItsClassDoesNotGiveIt) {
    const automation::TypeLibrary library = programLibrary();
    // Maps each class to the names of its quoted members. Class-text rows are left out, as this
    // test looks at members only. The texts are not kept either, because whether the wording is
    // right is already settled by the first test.
    std::map<std::string, std::set<std::string>> quoted;
    for (const Quoted& q : quotedTexts())
        if (!q.member.empty())
            quoted[q.className].insert(q.member);
    // Counts the members visited, with or without text, for the check at the end of the test.
    std::size_t membersSeen = 0;
    for (const char* c :
         {"Rainflow",     "PeakValleyMatrix", "TimeAtLevel", "TimeHistory",    "PeakValley",
          "BurstHistory", "Calculator",       "Statistics",  "WriteFile",      "Rosette",
          "AutoPower",    "Filter",           "FFT",         "IFFT",           "FRF",
          "Resample",     "Upsample",         "StrainLife",  "RelativeDamage", "StressLife",
          "LoadLife",     "CrackGrowth",      "WeldLife",    "Material",       "MaterialsList"}) {
        // The list of classes is written out, not derived from the quoted rows, and includes
        // Material and MaterialsList for 25 in all. A class absent from it is not examined here,
        // whatever texts its members carry.
        const automation::ClassInfo* info = library.findClass(c);
        ASSERT_NE(info, nullptr) << c;
        for (const automation::Member& m : info->members) {
            ++membersSeen;
            if (!m.help.empty()) {
                // Indexing with a class that has no member rows, such as MaterialsList, creates an
                // empty set, so every text found on its members is a failure. The message prints
                // the text itself, which helps show which shared row was attached by mistake.
                // Using EXPECT lets the loop go on to report further cases.
                EXPECT_TRUE(quoted[c].count(m.name)) << c << "." << m.name << ": " << m.help;
            }
        }
    }
    // Guards against passing on nothing: if the classes were registered with few or no members,
    // the loops above would find no stray text and succeed. At least 301 members must have been
    // seen. The figure is a lower limit, not an exact count, so adding members does not require
    // changing it.
    EXPECT_GT(membersSeen, 300u);
}

} // namespace
