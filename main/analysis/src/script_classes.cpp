/*
 * Puts a script's reads and writes through to the kernel object of one Analysis and starts its
 * run. A plain member's value is converted to its declared type, set on the object, and the
 * outcome noted on the Analysis under the property's key; a choice outside the list is noted with
 * a text rather than raised as an error. Choices cross between the script's count from 0 and the
 * kernel's Limits, counted from 1. Members of a histogram dimension are noted too, with the
 * dimension's number in their key.
 */
#include "analysis/script_classes.h"

#include <string>
#include <utility>

#include "analysis/analysis_services.h"
#include "objects/kelo_api.h"
#include "objects/number_rules.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace analysis {

using namespace objects::modKELOapi;
using vb::Variant;
using vb::VarType;

ScriptAnalysis::ScriptAnalysis(std::string className, const std::string& analysisType)
    : className_(std::move(className)), analysis_(std::make_shared<Analysis>()) {
    analysis_->Create(analysisType);
}

ScriptAnalysis::~ScriptAnalysis() {
    analysis_->setChannels(nullptr);
    try {
        analysis_->Delete();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

Variant ScriptAnalysis::plainGet(const std::string& key, VarType type) {
    Variant v;
    if (analysis_->eHandle != 0) {
        v = analysis_->KeloObject().value(key, -1);
        // A Byte counts as no value here, so the switch below answers with the type's own zero:
        // 0.0, 0, False or an empty text.
        if (v.isEmpty() || v.type() == VarType::Byte)
            v = Variant();
    }
    switch (type) {
    case VarType::Double:
        return Variant(v.isEmpty() ? 0.0 : vb::CDbl(v));
    case VarType::Long:
        return Variant(v.isEmpty() ? int32_t(0) : vb::CLng(v));
    case VarType::Boolean:
        return Variant(v.isEmpty() ? false : vb::CBool(v));
    default:
        return Variant(v.isEmpty() ? std::string() : vb::CStr(v));
    }
}

void ScriptAnalysis::plainLet(const std::string& key, VarType type, const Variant& value,
                              const std::string& name) {
    // Left before the conversion, so without an object even a value that does not convert raises
    // nothing.
    if (analysis_->eHandle == 0)
        return;
    Variant typed;
    switch (type) {
    case VarType::Double:
        typed = Variant(vb::CDbl(value));
        break;
    case VarType::Long:
        typed = Variant(vb::CLng(value));
        break;
    case VarType::Boolean:
        typed = Variant(vb::CBool(value));
        break;
    default:
        typed = Variant(vb::CStr(value));
    }
    analysis_->noteScriptValue(
        key, objects::SetFromScript(analysis_->KeloObject(), key, -1, typed, name));
}

void ScriptAnalysis::dimensionLet(int32_t d, const std::string& key, const Variant& value,
                                  const std::string& name) {
    objects::keloObject& dim = dimension(d);
    analysis_->noteScriptValue("HistDimensions(" + std::to_string(d) + ")." + key,
                               objects::SetFromScript(dim, key, -1, value, name));
}

bool ScriptAnalysis::Run() {
    return analysis_->RunFromScript(className_ + ".Run");
}

void ScriptAnalysis::choiceLetOn(objects::keloObject& owner, objects::keloObject& target,
                                 const std::string& key, int32_t value, const std::string& noted,
                                 const std::string& name) {
    // Checked ahead of the handles: this number raises an overflow even when there is no object to
    // write to.
    if (value == 2147483647)
        vb::raise(vb::errOverflow);
    if (owner.Handle() == 0 || target.Handle() == 0)
        return;
    const int32_t n = owner.Limits(key);
    if (value >= 0 && value < n) {
        // Scripts count from 0, Limit from 1: with four entries, 3 sets entry 4, while 4 and -1
        // fall through to the refusal.
        target.setValue(key, -1, Variant(owner.Limit(key, value + 1)));
        analysis_->noteScriptValue(noted, {});
        return;
    }
    // No entry stands for the value: the member holds no choice (an empty
    // text, read as -1), and a run waits for one it takes.
    target.Clear(key);
    std::string choices;
    // Three entries A, B and C read "A, B or C"; a single entry stands alone, as the test for the
    // first comes before the one for the last.
    for (int32_t i = 1; i <= n; ++i)
        choices += (i == 1 ? "" : i == n ? " or " : ", ") + owner.Limit(key, i);
    analysis_->noteScriptValue(noted, name + " takes 0 to " + std::to_string(n - 1) + " (" +
                                          choices + "): " + std::to_string(value) +
                                          " is not taken, it holds no choice.");
}

int32_t ScriptAnalysis::choiceGet(const std::string& key) {
    if (analysis_->eHandle == 0)
        return -1;
    objects::keloObject& obj = analysis_->KeloObject();
    // Entry 1 reads as 0, and an index of 0 as -1, the answer for no choice.
    return obj.IndexFromLimits(key, vb::CStr(plainGet(key, VarType::String))) - 1;
}

void ScriptAnalysis::choiceLet(const std::string& key, int32_t value, const std::string& name) {
    objects::keloObject& obj = analysis_->KeloObject();
    choiceLetOn(obj, obj, key, value, key, name);
}

void ScriptAnalysis::dimensionChoiceLet(int32_t d, const std::string& key, int32_t value,
                                        const std::string& name) {
    // The list of choices is asked of the analysis itself, the value is set on the dimension.
    choiceLetOn(analysis_->KeloObject(), dimension(d), key, value,
                "HistDimensions(" + std::to_string(d) + ")." + key, name);
}

objects::keloObject& ScriptAnalysis::dimension(int32_t d) {
    auto dims = analysis_->HistDimensions();
    if (!dims)
        vb::raise(vb::errObjectRequired);
    auto member = dims->Item(Variant(d));
    if (!member)
        vb::raise(vb::errSubscriptOutOfRange);
    return *member;
}

KeloHandle ScriptAnalysis::statsChannelHandle(int32_t channel) {
    const KeloHandle h = KeloHandle(analysis_->eHandle);
    const int32_t n = h ? GetPropSize(h, "StatsChannels", "", -1) : 0;
    // Channels count from 1 and the kernel's array from 0. Without an object n is 0, so any
    // channel gives 0.
    if (channel < 1 || channel > n)
        return 0;
    return GetPropObject(h, "StatsChannels", "", channel - 1, 0);
}

} // namespace analysis
