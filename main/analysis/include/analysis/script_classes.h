// The script analysis classes: one creatable class per analysis type, a thin
// typed front over one private Analysis with no dialog and no key. Every
// property is one key of the analysis object (or of one of its histogram
// dimensions); enum properties store the text at the enum value's position
// among the key's Limits.
//
// An enum value outside its Limits (negative, or at or past their count)
// stores an empty text, which reads as -1; 2147483647 raises Overflow (6).
// A stored text that is not among the Limits reads as -1. A number outside
// its Limits is stored as given and reads back so; a value of a kind the
// member does not convert is a run-time error. A value the run does not take
// (a number outside its Limits, an enum value with no entry) makes Run
// return False, naming the member and what it takes, until the member is
// given one it takes.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "automation/class_builder.h"
#include "automation/type_library.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace analysis {

class ScriptAnalysis : public vb::Object, public std::enable_shared_from_this<ScriptAnalysis> {
  public:
    ScriptAnalysis(std::string className, const std::string& analysisType);
    // The collection goes before the Kelo object it mirrors.
    ~ScriptAnalysis() override;
    std::string className() const override { return className_; }
    Analysis& analysis() { return *analysis_; }

    vb::Variant plainGet(const std::string& key, vb::VarType type);
    // A number outside the key's Limits is stored, and Run starts nothing
    // until the member `name` is given a value it takes.
    void plainLet(const std::string& key, vb::VarType type, const vb::Variant& value,
                  const std::string& name);
    // The same for a key of member d of the histogram dimensions.
    void dimensionLet(int32_t d, const std::string& key, const vb::Variant& value,
                      const std::string& name);
    // Runs the analysis; false, without a run and saying why, while a member
    // keeps a value other than the one the script gave it last.
    bool Run();
    int32_t choiceGet(const std::string& key);
    void choiceLet(const std::string& key, int32_t value, const std::string& name);
    // The enum member of dimension d on the analysis object's Limits of key.
    void dimensionChoiceLet(int32_t d, const std::string& key, int32_t value,
                            const std::string& name);
    // Member d (from 1) of the histogram dimensions; an error when there is none.
    objects::keloObject& dimension(int32_t d);
    // The object of "StatsChannels" for input channel (from 1); 0 when none.
    KeloHandle statsChannelHandle(int32_t channel);

    int32_t heldMatrixType = 0;
    int32_t heldBinType = 0;

  private:
    // The Limits entry at `value` (from 0) of owner's key stored in target's
    // key; `noted` names it among the values a run waits for.
    void choiceLetOn(objects::keloObject& owner, objects::keloObject& target,
                     const std::string& key, int32_t value, const std::string& noted,
                     const std::string& name);
    std::string className_;
    std::shared_ptr<Analysis> analysis_;
};

// A property on one key of the analysis object, of a plain type.
template <class T>
void addPlainProperty(automation::ClassBuilder<T>& b, const char* name, const std::string& key,
                      vb::VarType type) {
    b.property(
        name, {}, [key, type](T& o, automation::Arguments&) { return o.plainGet(key, type); },
        [key, type, name = std::string(name)](T& o, automation::Arguments& a) {
            o.plainLet(key, type, a.assigned(), name);
            return vb::Variant();
        });
}

// An enum property over the Limits of one key of the analysis object.
template <class T>
void addChoiceProperty(automation::ClassBuilder<T>& b, const char* name, const std::string& key) {
    b.property(
        name, {}, [key](T& o, automation::Arguments&) { return vb::Variant(o.choiceGet(key)); },
        [key, name = std::string(name)](T& o, automation::Arguments& a) {
            o.choiceLet(key, vb::CLng(a.assigned()), name);
            return vb::Variant();
        });
}

// The members every script analysis class ends with: Channels, Output, Run,
// ResultString and Save.
template <class T> void addScriptCommonMembers(automation::ClassBuilder<T>& b) {
    using automation::Arguments;
    using vb::Variant;
    using vb::VarType;
    static const Variant none;
    b.property("Channels", {}, [](T& o, Arguments&) {
        auto c = o.analysis().Channels();
        return c ? Variant(vb::ObjectRef(c)) : Variant(vb::ObjectRef());
    });
    b.help("Returns a reference to a collection of Channel objects representing the data channels "
           "to be displayed or analyzed.");
    b.property(
        "Output", {}, [](T& o, Arguments&) { return o.plainGet("Output", VarType::String); },
        [](T& o, Arguments& a) {
            o.plainLet("Output", VarType::String, a.assigned(), "Output");
            return none;
        });
    b.fileName();
    b.help("Sets/returns the valid pathname for the output file of this analysis.");
    b.method("Run", {}, [](T& o, Arguments&) {
        try {
            return Variant(o.Run());
        } catch (const vb::Error&) {
            return Variant(false);
        }
    });
    b.help("Executes the analysis specified by this object. Returns true if successful.");
    b.method("ResultString", {},
             [](T& o, Arguments&) { return Variant(o.analysis().ResultString()); });
    b.help("Returns a string representing a summary of the results of an analysis run.");
    b.method("Save", {{"filename", VarType::String}}, [](T& o, Arguments& a) {
        o.analysis().SaveTelling(a.asString(0));
        return none;
    });
    b.fileName("filename");
    b.help("Saves this analysis object to a disk file in an Tazmero Object Format.");
}

// The output type names of WriteFile, by the value of its enum tzOutputFormats.
const std::array<const char*, 13>& WriteFileOutputTypes();

// Analysis, AnalysisCollection, the script classes and their enums.
void registerAnalysisClasses(automation::TypeLibrary& library);
// The fatigue script classes (StrainLife ... WeldLife) with their enums.
void registerFatigueClasses(automation::TypeLibrary& library);
// Material and MaterialsList.
void registerMaterialClasses(automation::TypeLibrary& library);

} // namespace analysis
