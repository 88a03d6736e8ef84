// The fatigue script classes: StrainLife, StressLife, LoadLife, CrackGrowth
// and WeldLife, each a row of the table below over one analysis object, with
// the members every fatigue class shares, and PlotResults, GetProperties and
// (strain life) Load and NominalLoop.
#include <cstdint>
#include <utility>

#include "analysis/listed_properties.h"
#include "analysis/material_classes.h"
#include "analysis/run_flows.h"
#include "analysis/script_classes.h"
#include "automation/class_builder.h"
#include "automation/record.h"

namespace analysis {

using automation::Arguments;
using automation::ClassBuilder;
using vb::Variant;
using vb::VarType;

namespace {

// A row names its help string ("" for none), so no member is declared
// without a place for it.
struct FatigueMember {
    // Keeps the pointers and copies no text, so what is passed has to outlive the member; the
    // string literals in the table do. A row that leaves out the fifth value describes no file
    // name, and only StressIntensityFile gives it.
    constexpr FatigueMember(const char* name, const char* key, VarType type, const char* help,
                            bool fileName = false)
        : name(name), key(key), type(type), help(help), fileName(fileName) {}
    // The member name that scripts see, which may differ from the key of the property behind it:
    // ScaleFactor works on SCALE and ClosureMode on Closure.
    const char* name;
    const char* key;
    VarType type; // Long: an enum over the key's Limits
    const char* help;
    bool fileName; // the text is a file's name
};

// One script class as data. The name shown to scripts and the analysis type are separate, since
// two rows differ in them: StrainLife creates a StrainLifeUI and CrackGrowth a CrackGrowthUI.
struct FatigueClassSpec {
    const char* name;
    const char* type; // given to Analysis.Create
    const char* help;
    std::vector<FatigueMember> members;
    bool materials; // PlotResults and GetProperties
};

// An alias of Long and not a type of its own: registerFatigueClass takes any Long row for a
// choice, so a plain whole number cannot be described in this table without another mark.
constexpr VarType kEnum = VarType::Long;
constexpr VarType kReal = VarType::Double;
constexpr VarType kText = VarType::String;
constexpr VarType kSwitch = VarType::Boolean;

// Rows used by more than one class are written once and copied into each spec. CrackGrowth spells
// out its own AnalysisMode row, because that one carries a help text.
const FatigueMember kMode{"AnalysisMode", "AnalysisMode", kEnum, ""};
const FatigueMember kMaterialName{"MaterialName", "MaterialName", kText, ""};
const FatigueMember kStressUnits{"StressUnits", "StressUnits", kEnum, ""};
const FatigueMember kLimitMode{"FatigueLimitMode", "FatLimitMode", kEnum, ""};

// A Double member on the key of its own name.
constexpr FatigueMember real(const char* name, const char* help = "") {
    return {name, name, kReal, help};
}

// The modulus reads the same in every class that has it.
const FatigueMember kModulus =
    real("E", "Sets/gets the modulus of elasticity for use in stress calculations.");

// The members of every fatigue class, after its own.
const std::vector<FatigueMember>& commonMembers() {
    // Built on the first call and kept from then on, so the pointer that registerFatigueClass
    // takes to it stays valid.
    static const std::vector<FatigueMember> members = {
        real("MinInput"),
        real("MaxInput"),
        {"ScaleFactor", "SCALE", kReal, ""},
        {"offset", "OFFSET", kReal, ""},
        real("KF"),
        real("DamageSum"),
        real("BlocksToFailure"),
        real("HoursToFailure"),
        {"OutputDamageHistogram", "OUTPUTDAMAGEHIST", kSwitch, ""},
        {"OutputCycleHistogram", "OUTPUTCYCLEHIST", kSwitch, ""},
        {"OutputExceedance", "OUTPUTEXCEEDANCE", kSwitch, ""},
        {"OutputMaterials", "OUTPUTMATERIALS", kSwitch, ""},
    };
    return members;
}

// The position of a row is its identity: FatigueClass<N> and registerFatigueClass<N> both read row
// N, from 0 for StrainLife to 4 for WeldLife. Rows may change places, as both look up the same
// index, but adding or removing one also means changing the count in registerFatigueClasses.
const std::vector<FatigueClassSpec>& fatigueSpecs() {
    static const std::vector<FatigueClassSpec> specs = {
        {"StrainLife",
         "StrainLifeUI",
         "A StrainLife object provides properties and methods for predicting fatigue life by the "
         "strain life method (local strain approach)",
         {kMode,
          {"MeanMode", "MeanMode", kEnum, ""},
          {"NotchRule", "NOTCH", kEnum, ""},
          kLimitMode,
          kMaterialName,
          kModulus,
          real("G"),
          real("NU"),
          real("SU"),
          real("SY"),
          real("SFP"),
          real("B"),
          real("EFP"),
          real("C"),
          real("KP"),
          real("NP"),
          real("TFP"),
          real("B0"),
          real("GFP"),
          real("C0"),
          real("KP90"),
          {"OutputHysteresisLoops", "OUTPUTLOOPS", kSwitch, ""}},
         true},
        {"StressLife",
         "StressLife",
         "A StressLife object provides properties and methods for predicting fatigue life by the "
         "stress life method (long life fatigue approach)",
         {kMode,
          {"MeanMode", "MeanMode", kEnum, ""},
          kLimitMode,
          kMaterialName,
          kStressUnits,
          kModulus,
          real("SU"),
          real("SY"),
          real("SLI"),
          real("SLS"),
          real("SLS2")},
         false},
        {"LoadLife",
         "LoadLife",
         "A LoadLife object provides properties and methods for predicting fatigue life "
         "components whose load life curve is known or can be estimated",
         {kMode, {"ComponentName", "ComponentName", kText, ""}, real("LLI"), real("LLS")},
         false},
        {"CrackGrowth",
         "CrackGrowthUI",
         "A CrackGrowth object provides properties and methods for predicting fatigue life by the "
         "principles of linear elastic fracture mechanics",
         {{"AnalysisMode", "AnalysisMode", kEnum,
           "Sets/gets the analysis mode of the crack growth anaylsis"},
          {"ClosureMode", "Closure", kEnum, ""},
          kMaterialName,
          {"GeometryFactor", "GEOM", kEnum,
           "A description of the object to be modeled. Choose from the list below. If USER "
           "STRESS INTENSITY FILE is choosen, a valid crack geometry file must be specified in "
           "the parameter details."},
          kModulus,
          real("SY"),
          real("CGI"),
          real("CGE"),
          real("TSI"),
          real("CSI"),
          real("RRATIO"),
          real("AI"),
          real("AF"),
          real("Width"),
          real("Depth"),
          real("Radius"),
          real("RodDiameter"),
          {"percent", "Percent", kReal, ""},
          {"StressIntensityFile", "StressIntensityFile", kText, "", true}},
         true},
        {"WeldLife",
         "WeldLife",
         "A WeldLife object provides properties and methods for predicting fatigue life of welded "
         "joints",
         {kMode,
          {"WeldName", "WeldName", kText, ""},
          kStressUnits,
          kModulus,
          real("SU"),
          real("BS5400Constant"),
          real("BS5400Slope"),
          real("BS5400Delta"),
          real("STDEV")},
         false},
    };
    return specs;
}

// Gives each row a C++ type of its own, which ClassBuilder needs as its template argument, without
// writing five classes by hand. The constructor passes the row's name and analysis type on; the
// index is not range-checked, so N has to be below the number of rows.
template <std::size_t N> class FatigueClass : public ScriptAnalysis {
  public:
    FatigueClass() : ScriptAnalysis(fatigueSpecs()[N].name, fatigueSpecs()[N].type) {}
};

// Adds the two members of the rows whose materials flag is set, StrainLife and CrackGrowth. It is
// a template because the handlers receive the concrete script class T.
template <class T> void addMaterialMembers(ClassBuilder<T>& b) {
    b.method("PlotResults", {{"filename", VarType::String}}, [](T&, Arguments& a) {
        PlotFileChannels(a.asString(0), INT32_MAX);
        return Variant();
    });
    // The call names the argument but not the method, so it has to stay right behind PlotResults
    // and ahead of the next method.
    b.fileName("filename");
    b.method("GetProperties", {{"mat", VarType::Object}}, [](T& o, Arguments& a) {
        auto mat = a.asObject<MaterialScript>(0);
        // Without a material or an analysis handle the script gets False, and neither object's
        // properties are touched.
        if (!mat || o.analysis().eHandle == 0)
            return Variant(false);
        objects::keloObject& own = o.analysis().KeloObject();
        // The analysis object is passed twice, at the front together with the list name
        // MatPropList and again at the end, with the material's object between them. The script
        // sees True only for a result above 0, so a call that copies nothing reads as False.
        return Variant(CopyListedProperties(own, "MatPropList", mat->KeloObject(), own) > 0);
    });
}

// Describes the record that NominalLoop hands out. The field names are looked up as text there, so
// a renamed field has to change in both places.
const automation::RecordInfo& stressStrainLoopInfo() {
    static const automation::RecordInfo info{"StressStrainLoop",
                                             {{"MaxStress", VarType::Double},
                                              {"MinStress", VarType::Double},
                                              {"MaxStrain", VarType::Double},
                                              {"MinStrain", VarType::Double}}};
    return info;
}

template <class T> void addStrainLifeMembers(ClassBuilder<T>& b) {
    // The nominal loop the type library documents: the same four values always.
    b.property("NominalLoop", {}, [](T&, Arguments&) {
        // The record is found by its name when a script reads the property, not while the class is
        // being built, so stressStrainLoopInfo must have been added to the library by then. Each
        // read asks for a new record.
        vb::ObjectRef loop = automation::typeLibrary().newRecord("StressStrainLoop");
        // A cast to a reference throws std::bad_cast if the object is no Record, so the lines
        // below never work on a null pointer. The reference is valid as long as loop holds the
        // object.
        auto& record = dynamic_cast<automation::Record&>(*loop);
        record.field("MaxStress") = Variant(300.0);
        record.field("MinStress") = Variant(-300.0);
        record.field("MaxStrain") = Variant(0.003);
        record.field("MinStrain") = Variant(-0.003);
        return Variant(loop);
    });
    b.method("Load", {{"filename", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.analysis().Load(a.asString(0))); });
    b.fileName("filename");
}

// Turns row N into a registered class: its own members come first, then the common ones, then the
// extras that the row asks for. registerIn comes last, when the builder holds all the members.
template <std::size_t N> void registerFatigueClass(automation::TypeLibrary& library) {
    using T = FatigueClass<N>;
    const FatigueClassSpec& spec = fatigueSpecs()[N];
    ClassBuilder<T> b(spec.name, spec.help);
    b.creatable();
    // The list holds pointers, so both tables are walked in place without copying a vector.
    for (const std::vector<FatigueMember>* members : {&spec.members, &commonMembers()})
        for (const FatigueMember& m : *members) {
            // The type picks the helper: NotchRule is kEnum and becomes a choice on NOTCH, while
            // SU is kReal and becomes a plain property that is told its type. The choice helper
            // gets no type, as Long is implied.
            if (m.type == kEnum)
                addChoiceProperty(b, m.name, m.key);
            else
                addPlainProperty(b, m.name, m.key, m.type);
            // Neither help nor fileName is told which member it means, so both have to follow the
            // property just added, before the loop goes on to the next row.
            b.help(m.help);
            if (m.fileName)
                b.fileName();
        }
    if (spec.materials)
        addMaterialMembers(b);
    // The name is a const char*, so it is wrapped in a string to compare the text; == on the bare
    // pointers would compare addresses.
    if (std::string(spec.name) == "StrainLife")
        addStrainLifeMembers(b);
    addScriptCommonMembers(b);
    b.registerIn(library);
}

// The fold over the comma operator calls registerFatigueClass once per index from left to right,
// so the classes are registered in table order.
template <std::size_t... N>
void registerFatigueClassRows(automation::TypeLibrary& library, std::index_sequence<N...>) {
    (registerFatigueClass<N>(library), ...);
}

// Adds the named constants for scripts, and the loop record at the end. A changed number alters
// what a script passes under an unchanged name, and scripts that hold the bare number do not
// follow the change.
void registerFatigueEnums(automation::TypeLibrary& library) {
    using automation::EnumInfo;
    // Each class has its own set of analysis modes, told apart by prefix. The values 0 to 2 exist
    // in all five sets, but 3 exists only here, as strain life has two plots.
    library.add(EnumInfo{"enAnalysisModes",
                         {{"enVariableAmplitude", 0},
                          {"enConstantAmplitude", 1},
                          {"enStrainLifePlot", 2},
                          {"enStressStrainPlot", 3}}});
    library.add(EnumInfo{
        "snAnalysisModes",
        {{"snVariableAmplitude", 0}, {"snConstantAmplitude", 1}, {"snStressLifePlot", 2}}});
    library.add(
        EnumInfo{"pnAnalysisModes",
                 {{"pnVariableAmplitude", 0}, {"pnConstantAmplitude", 1}, {"pnLoadLifePlot", 2}}});
    // cgConstantAmplitude and dAdNPlot stand for the same values here and in
    // cgClosureModes, so a script gets the same number by either enum.
    library.add(
        EnumInfo{"cgAnalysisModes",
                 {{"cgVariableAmplitude", 0}, {"cgConstantAmplitude", 1}, {"dAdNPlot", 2}}});
    library.add(
        EnumInfo{"wnAnalysisModes",
                 {{"wnVariableAmplitude", 0}, {"wnConstantAmplitude", 1}, {"wnWeldLifePlot", 2}}});
    library.add(EnumInfo{
        "enMeanModes",
        {{"enMorrow", 0}, {"enSWT", 1}, {"enEpsilon", 2}, {"enGamma", 3}, {"enFatemi", 4}}});
    library.add(EnumInfo{"enNotchRules",
                         {{"enNeuber", 0},
                          {"enNeuberElastic", 1},
                          {"enGlinka", 2},
                          {"enGlinkaElastic", 3},
                          {"enExperimental", 4}}});
    library.add(EnumInfo{"tzFatigueLimitModes",
                         {{"enLimitSlopeIsZero", 0},
                          {"enLimitSlopeIsHalfOfSNSlope", 1},
                          {"enLimitSlopeAsEntered", 2},
                          {"enLimitSlopeEqualsSNSlope", 3}}});
    library.add(EnumInfo{"snMeanModes", {{"snGoodman", 0}, {"snGerber", 1}, {"snNone", 2}}});
    library.add(EnumInfo{"tzStressUnits", {{"fatMPA", 0}, {"fatKSI", 1}}});
    library.add(EnumInfo{"cgClosureModes",
                         {{"cgFromMaxStress", 0}, {"cgConstantAmplitude", 1}, {"dAdNPlot", 2}}});
    // The position in this array is the enum value: cgEdgeCrkPlateTension is 0, cgCornerCrack 15
    // and cgEdgeCrkTensionNoBending 32. A name inserted in the middle would shift the value of
    // every name after it.
    const char* geometries[] = {"cgEdgeCrkPlateTension",
                                "cgEdgeCrkPlateBending",
                                "cgDblEdgeCrkPlateTension",
                                "cgDblEdgeCrkPlateBending",
                                "cgCtrCrkPlateTension",
                                "cgCtrCrkPlateBending",
                                "cgCtrCrkRodTension",
                                "cgCtrCrkRodBending",
                                "cgCtrCrkRodTorsion",
                                "cgEdgeCrkRodTension",
                                "cgEdgeCrkRodBending",
                                "cgEdgeCrkRodTorsion",
                                "cgHoleCrkEdgeCrkTension",
                                "cgHoleCtrDblEdgeCrkTension_R_5B",
                                "cgHoleCtrDblEdgeCrkTension_R_25B",
                                "cgCornerCrack",
                                "cgSAEKeyholeSpecimen",
                                "cgShallowNchEdgeCrkTension_1",
                                "cgShallowNchEdgeCrkTension_2",
                                "cgRectTubeBending",
                                "cgDblButtWeldToeCrkTension",
                                "cgDblButtWeldToeCrkbending",
                                "cgSurfCrkUnweldedTension_1",
                                "cgSurfCrkUnweldedTension_2",
                                "cgSurfCrkDblFilletWeldTension_1",
                                "cgSurfCrkDblFilletWeldTension_2",
                                "cgDlbFilletWeldToeCrkBending",
                                "cgDlbFilletWeldRootCrkTension",
                                "cgDlbFilletWeldRootCrkBending",
                                "cgOneSideLapWeldRootCrkTension",
                                "cgOneSideLapWeldRootCrkBending",
                                "cgSurfCrkTension",
                                "cgEdgeCrkTensionNoBending"};
    EnumInfo geometry{"cgGeometryFactors", {}};
    // The size is cast to int32_t so that the comparison stays signed and v has the type used for
    // the enum value.
    for (int32_t v = 0; v < int32_t(std::size(geometries)); ++v)
        geometry.values.emplace_back(geometries[v], v);
    // The list is moved into the library, so geometry is not to be read after this line.
    library.add(std::move(geometry));
    library.add(stressStrainLoopInfo());
}

} // namespace

// Adds the enums and the loop record before the classes, so StressStrainLoop is already in the
// library when StrainLife with its NominalLoop is registered.
void registerFatigueClasses(automation::TypeLibrary& library) {
    registerFatigueEnums(library);
    // The 5 has to equal the number of rows in fatigueSpecs: a sixth row would stay unregistered
    // without any message, and with only four rows the index 4 would read past the end of the
    // vector.
    registerFatigueClassRows(library, std::make_index_sequence<5>{});
}

} // namespace analysis
