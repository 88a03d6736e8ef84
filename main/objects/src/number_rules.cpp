#include "objects/number_rules.h"

#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace objects {

namespace {

struct Limit {
    double value;
    bool leftOut;
};

std::optional<Limit> limitValue(objects::keloObject& obj, const std::string& prop, int32_t i) {
    std::string text = obj.Limit(prop, i);
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const bool leftOut = text[start] == '>' || text[start] == '<';
    if (leftOut)
        text.erase(0, start + 1);
    return Limit{vb::Val(text), leftOut};
}

std::string numberText(double x) {
    return vb::CStr(vb::Variant(x));
}

} // namespace

NumberRule numberRule(objects::keloObject& obj, const std::string& prop, const std::string& type) {
    NumberRule rule;
    rule.whole = type == "LONG";
    if (rule.whole) {
        rule.least = -2147483648.0;
        rule.greatest = 2147483647.0;
    }
    if (obj.DisplayType(prop) != "LIST" && obj.Limits(prop) == 2) {
        if (auto least = limitValue(obj, prop, 1);
            least && (!rule.least || least->value >= *rule.least)) {
            rule.least = least->value;
            rule.leastLeftOut = least->leftOut;
        }
        if (auto greatest = limitValue(obj, prop, 2);
            greatest && (!rule.greatest || greatest->value <= *rule.greatest)) {
            rule.greatest = greatest->value;
            rule.greatestLeftOut = greatest->leftOut;
        }
    }
    return rule;
}

std::string ruleText(const NumberRule& rule) {
    const std::string text = rule.whole ? "a whole number" : "a number";
    const bool low = rule.least && !(rule.whole && *rule.least <= -2147483648.0);
    const bool high = rule.greatest && !(rule.whole && *rule.greatest >= 2147483647.0);
    const std::string least = low ? numberText(*rule.least) : "";
    const std::string greatest = high ? numberText(*rule.greatest) : "";
    const std::string above = rule.leastLeftOut ? " above " + least : " from " + least;
    const std::string below = rule.greatestLeftOut ? " below " + greatest : " up to " + greatest;
    if (low && high)
        return rule.leastLeftOut || rule.greatestLeftOut
                   ? text + above + " and" + below
                   : text + " from " + least + " to " + greatest;
    if (low)
        return text + above + (rule.leastLeftOut ? "" : " up");
    return high ? text + below : text;
}

bool fits(const NumberRule& rule, double value) {
    if (rule.least && (value < *rule.least || (rule.leastLeftOut && value == *rule.least)))
        return false;
    return !(rule.greatest &&
             (value > *rule.greatest || (rule.greatestLeftOut && value == *rule.greatest)));
}

namespace {

// The number a DOUBLE or LONG property would store from `value`; none for a
// value that stores no number (an empty text clears, a text that is no
// number is not written).
std::optional<double> storedNumber(const vb::Variant& value, bool whole) {
    switch (value.type()) {
    case vb::VarType::String:
        if (value.get<std::string>().empty())
            return std::nullopt;
        [[fallthrough]];
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Single:
    case vb::VarType::Double:
        try {
            // Whole numbers as the LONG setter makes them, a half to the even one.
            return whole ? double(vb::CLng(vb::Variant(vb::CDbl(value)))) : vb::CDbl(value);
        } catch (const vb::Error&) {
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

} // namespace

std::string SetFromScript(keloObject& obj, const std::string& prop, int32_t index,
                          const vb::Variant& value, const std::string& name) {
    if (obj.Handle() == 0)
        return {};
    const std::string type = obj.etype(prop);
    const bool numeric = type == "DOUBLE" || type == "LONG";
    std::string typed;
    try {
        typed = vb::CStr(value);
    } catch (const vb::Error&) {
        typed = "the value";
    }
    std::string takes;
    // 1: stored; 0: the kernel refused it; -1: not sent, because the property
    // has no type the wrapper writes (nothing to say), an empty value cleared
    // a number, or the value does not convert to a number (refused).
    const int32_t set = obj.setValue(prop, index, value);
    const bool clears = (value.type() == vb::VarType::String && value.get<std::string>().empty()) ||
                        value.type() == vb::VarType::Byte;
    if (set > 0 || (set == -1 && (!numeric || clears))) {
        if (!numeric)
            return {};
        // An object that stores a number outside its range (an analysis)
        // holds it as given; the run waits for one the property takes.
        const NumberRule rule = numberRule(obj, prop, type);
        const std::optional<double> number = storedNumber(value, rule.whole);
        if (!number || fits(rule, *number))
            return {};
        return name + " takes " + ruleText(rule) + ", not " + typed + ".";
    }
    if (numeric) {
        takes = ruleText(numberRule(obj, prop, type));
    } else if (obj.DisplayType(prop) == "LIST" || type == "STRING") {
        const int32_t n = obj.Limits(prop);
        for (int32_t i = 1; i <= n; ++i)
            takes += (i == 1 ? "one of \"" : i == n ? "\" or \"" : "\", \"") + obj.Limit(prop, i);
        if (n > 0)
            takes += "\"";
    }
    const std::string kept = vb::CStr(obj.StrValue(prop, index));
    return name +
           (takes.empty() ? " does not take " + typed
                          : " takes " + takes + ": " + typed + " is not taken") +
           ", it stays " + (kept.empty() ? "empty" : kept) + ".";
}

} // namespace objects
