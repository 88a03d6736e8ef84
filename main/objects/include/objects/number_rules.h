// What a DOUBLE or LONG property takes, read from its Limits as the kernel
// checks them: two limits are its least and greatest value, either end open
// (''), and a limit written ">0" (or "<1") leaves the number itself out. A
// LONG is also a 32-bit whole number. The dialogs' fields and the script
// runs refuse a value with the same rule and say it in the same words.
#pragma once

#include <optional>
#include <string>

#include "objects/kelo_object.h"

namespace objects {

struct NumberRule {
    bool whole = false;
    std::optional<double> least, greatest;
    bool leastLeftOut = false, greatestLeftOut = false; // "above" and "below"
};

// The rule of `prop` (of Kelo type `type`, "DOUBLE" or "LONG").
NumberRule numberRule(objects::keloObject& obj, const std::string& prop, const std::string& type);
// "a whole number from 1 to 99", "a number from 0 up", "a number above 0", ...
std::string ruleText(const NumberRule& rule);
bool fits(const NumberRule& rule, double value);

// keloObject.value let from a script member `name`. What the object stores
// is the kernel's to say: a value of a kind the property's type does not
// convert stores nothing; a number outside the property's rule is stored by
// an analysis (its run refuses it) and not by objects that check it as it is
// set. Returns what the script is told when it runs the object: the text
// names `name`, what it takes and, when nothing was stored, the value it
// keeps; empty when the value fits or the wrapper has no object.
std::string SetFromScript(keloObject& obj, const std::string& prop, int32_t index,
                          const vb::Variant& value, const std::string& name);

} // namespace objects
