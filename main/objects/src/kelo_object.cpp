/*
 * Wraps one kernel handle as a script object and gives access to its properties by name. Three
 * fields work together: the handle, whether this wrapper must delete it, and whether it has
 * already been deleted. Most methods fetch the handle through live(), which raises an error after
 * a delete. Reading and writing first ask for the property's type and then choose the matching
 * typed call; the text versions also accept paths to a nested object and translate between stored
 * values and displayed choices.
 */
#include "objects/kelo_object.h"

#include <cstdlib>

#include "automation/type_library.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "vbrt/conversions.h"

namespace objects {

using namespace modKELOapi;

// A handle of 0 passes, since only an explicit delete raises the error; the typed getters answer 0
// with their default.
KeloHandle keloObject::live() {
    if (deleted_)
        automation::raiseError(keloErrObjectDeleted, "keloObject",
                               "The Kelo object " + std::to_string(handle_) + " was deleted.");
    return handle_;
}

// Deletes the object held so far only if this wrapper owns it, it still exists and it is not the
// very handle being put in.
void keloObject::replaceHandle(KeloHandle handle, bool owned) {
    if (owned_ && !deleted_ && handle_ != 0 && handle_ != handle)
        DeleteObject(handle_);
    handle_ = handle;
    owned_ = owned;
    deleted_ = false;
}

// Drops the previous handle without deleting it, and the new one is borrowed. An owned object must
// therefore be deleted or handed over before this is called.
void keloObject::setHandle(KeloHandle handle) {
    handle_ = handle;
    owned_ = false;
    deleted_ = false;
}

void keloObject::adoptOwned(KeloHandle handle) {
    setHandle(handle);
    // Must follow setHandle, which resets ownership. A handle of 0 is never owned.
    owned_ = handle != 0;
}

std::shared_ptr<keloObject> keloObject::Clone() {
    auto copy = std::make_shared<keloObject>();
    copy->adoptOwned(keloObjectClone(context().root, live()));
    return copy;
}

void keloObject::Delete() {
    // A second Delete raises the error from live(). The number stays in handle_ afterwards, so
    // that message can still name it.
    KeloHandle h = live();
    if (h != 0) {
        DeleteObject(h);
        deleted_ = true;
        owned_ = false;
    }
}

bool keloObject::Create(const std::string& name) {
    if (deleted_)
        owned_ = false;
    KeloHandle h = NewObject(context().root, "KELO::" + name);
    // Runs even when creation failed: the wrapper then holds 0, and an object it owned before is
    // gone.
    replaceHandle(h, h != 0);
    return h != 0;
}

bool keloObject::CallSub(const std::string& subname) {
    try {
        return CallObjectSub(live(), subname) != 0;
    } catch (const vb::Error&) {
        return false;
    }
}

bool keloObject::Load(const std::string& filename) {
    // Unlike Create, a failed load returns before anything is replaced, so the wrapper keeps its
    // present object.
    KeloHandle h = RestoreObject(context().root, filename);
    if (h == 0)
        return false;
    if (deleted_)
        owned_ = false;
    replaceHandle(h, true);
    return true;
}

void keloObject::Save(const std::string& filename) {
    // The kernel's result is not passed on; SaveObjectTelling is the route that reports a failure
    // to the user.
    keloObjectSave(live(), filename.c_str());
}

void keloObject::Clear(const std::string& prop) {
    keloObjectClear(live(), prop.c_str(), nullptr, -1);
}

int32_t keloObject::size(const std::string& prop, int32_t index) {
    return GetPropSize(live(), prop, "", index);
}

std::string keloObject::attributeText(const std::string& prop, const std::string& attr,
                                      int32_t index) {
    return GetPropString(live(), prop, attr, index, "");
}

int32_t keloObject::attributeSize(const std::string& prop, const std::string& attr) {
    return GetPropSize(live(), prop, attr, -1);
}

std::string keloObject::etype(const std::string& prop) {
    return attributeText(prop, "Type");
}
std::string keloObject::SubProperty(const std::string& prop, const std::string& subprop) {
    return attributeText(prop, subprop);
}
std::string keloObject::Order(const std::string& prop) {
    return attributeText(prop, "Order");
}
std::string keloObject::label(const std::string& prop) {
    return attributeText(prop, "Label");
}
std::string keloObject::DisplayType(const std::string& prop) {
    return attributeText(prop, "DisplayType");
}
std::string keloObject::Description(const std::string& prop) {
    return attributeText(prop, "Description");
}
int32_t keloObject::DisplayChoices(const std::string& prop) {
    return attributeSize(prop, "DisplayChoices");
}
int32_t keloObject::Limits(const std::string& prop) {
    return attributeSize(prop, "Limits");
}
// Limits count from 1 for callers and from 0 in the kernel.
std::string keloObject::Limit(const std::string& prop, int32_t index) {
    return attributeText(prop, "Limits", index - 1);
}
std::string keloObject::DisplayChoice(const std::string& prop, int32_t index) {
    // Without display choices the stored limits serve as the displayed texts.
    if (DisplayChoices(prop) == 0)
        return Limit(prop, index);
    return attributeText(prop, "DisplayChoices", index - 1);
}
std::string keloObject::ObjectType() {
    return attributeText("ObjectType", "Default");
}

// With limits "1" and "2" shown as "Red" and "Blue", "2" gives "Blue". A property without display
// choices returns the text unchanged, and a text that matches no limit gives "NA". The loop does
// not stop at a match, so the last of several equal limits wins.
std::string keloObject::DisplayChoiceFromLimits(const std::string& prop,
                                                const std::string& limitstr) {
    int32_t n = DisplayChoices(prop);
    if (n == 0)
        return limitstr;
    std::string result = "NA";
    for (int32_t i = 1; i <= n; ++i)
        if (Limit(prop, i) == limitstr)
            result = DisplayChoice(prop, i);
    return result;
}

// The reverse lookup: "Blue" gives "2" in the same example. Here a property without display
// choices gives "NA", because the loop does not run.
std::string keloObject::LimitsFromDisplayChoice(const std::string& prop,
                                                const std::string& choicestr) {
    int32_t n = DisplayChoices(prop);
    std::string result = "NA";
    for (int32_t i = 1; i <= n; ++i)
        if (DisplayChoice(prop, i) == choicestr)
            result = Limit(prop, i);
    return result;
}

int32_t keloObject::IndexFromLimits(const std::string& prop, const std::string& limitstr) {
    int32_t n = Limits(prop);
    // 0 means not found, which cannot clash with a real position since those start at 1.
    int32_t result = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (Limit(prop, i) == limitstr)
            result = i;
    return result;
}

vb::Variant keloObject::value(const std::string& prop, int32_t index) {
    KeloHandle h = live();
    std::string type = etype(prop);
    if (type == "DOUBLE")
        return GetPropDouble(h, prop, "", index, 0);
    if (type == "LONG")
        return GetPropLong(h, prop, "", index, 0);
    // An object comes back as its handle in a plain number, which keloCollection::Init turns into
    // a handle again.
    if (type == "OBJECT")
        return int32_t(GetPropObject(h, prop, "", index, 0));
    if (type == "BOOL")
        return GetPropBool(h, prop, "", index, false);
    if (type == "STRING")
        return GetPropString(h, prop, "", index, "");
    // A type outside these five gives an Empty value; setValue answers the same case with -1.
    return vb::Variant();
}

int32_t keloObject::setValue(const std::string& prop, int32_t index, const vb::Variant& newValue) {
    KeloHandle h = live();
    std::string type = etype(prop);
    if (type == "DOUBLE")
        return SetPropDouble(h, prop, "", index, newValue);
    if (type == "LONG")
        return SetPropLong(h, prop, "", index, newValue);
    if (type == "OBJECT")
        return keloObjectSetObject(h, prop.c_str(), nullptr, index, KeloHandle(vb::CLng(newValue)));
    if (type == "BOOL")
        return SetPropBool(h, prop, "", index, newValue);
    if (type == "STRING")
        return SetPropString(h, prop, "", index, vb::CStr(newValue));
    return -1;
}

namespace {
// The leading decimal number of a text, to the nearest whole number.
int32_t leadingIndex(const std::string& text) {
    // strtod stops at the first character that does not fit, so "3abc" gives 3, and text without a
    // leading number gives 0.
    return int32_t(vb::roundHalfEven(std::strtod(text.c_str(), nullptr)));
}
} // namespace

// Splits a path and changes both arguments in place. "Layers.2|Colour.1" returns the handle of
// element 2 of Layers, leaves prop as "Colour" and sets index to 1. The numbers go to the kernel
// as written, without a shift from 1 to 0.
KeloHandle keloObject::ResolvePropertyPath(std::string& prop, int32_t& index) {
    KeloHandle target = live();
    auto bar = prop.find('|');
    if (bar != std::string::npos) {
        std::string objectPart = prop.substr(0, bar);
        prop = prop.substr(bar + 1);
        // Without a number after the object's name, -1 is passed as its element.
        int32_t element = -1;
        auto dot = objectPart.find('.');
        if (dot != std::string::npos) {
            element = leadingIndex(objectPart.substr(dot + 1));
            objectPart = objectPart.substr(0, dot);
        }
        KeloHandle found = GetPropObject(target, objectPart, "", element, 0);
        // If the named object is not found, the target stays this object.
        if (found != 0)
            target = found;
    }
    auto dot = prop.find('.');
    // The caller's index is replaced only when the path carries one of its own.
    if (dot != std::string::npos) {
        index = leadingIndex(prop.substr(dot + 1));
        prop = prop.substr(0, dot);
    }
    return target;
}

vb::Variant keloObject::StrValue(const std::string& path, int32_t index) {
    std::string prop = path;
    KeloHandle target = ResolvePropertyPath(prop, index);
    std::string type = etype(prop);
    if (type == "DOUBLE")
        return GetPropString(target, prop, "", index, "");
    if (type == "BOOL") {
        vb::Variant b = GetPropBool(target, prop, "", index, false);
        // A failed read gives the no-value marker instead of a Boolean, and that shows as "False".
        return std::string(b.type() == vb::VarType::Boolean && b.get<bool>() ? "True" : "False");
    }
    std::string text = GetPropString(target, prop, "", index, "");
    if (DisplayType(prop) == "LIST")
        text = DisplayChoiceFromLimits(prop, text);
    return text;
}

void keloObject::setStrValue(const std::string& path, int32_t index, vb::Variant& newValue) {
    std::string prop = path;
    KeloHandle target = ResolvePropertyPath(prop, index);
    std::string type = etype(prop);
    if (type == "DOUBLE" || type == "LONG") {
        // An empty text leaves a number as it is; passed on, it would make the numeric setters
        // clear the property.
        if (newValue.isString() && newValue.get<std::string>().empty())
            return;
        if (type == "DOUBLE")
            SetPropDouble(target, prop, "", index, newValue);
        else
            SetPropLong(target, prop, "", index, newValue);
    } else if (type == "OBJECT") {
        keloObjectSetObject(target, prop.c_str(), nullptr, index, KeloHandle(vb::CLng(newValue)));
    } else if (type == "BOOL") {
        // Only the exact text "True" counts as true. It is passed as 1 or 0, the two whole numbers
        // SetPropBool accepts.
        SetPropBool(target, prop, "", index, int32_t(vb::CStr(newValue) == "True" ? 1 : 0));
    } else if (type == "STRING") {
        // The caller's own value is overwritten with the stored limit, so after the call it no
        // longer holds the displayed text.
        if (DisplayType(prop) == "LIST")
            newValue = LimitsFromDisplayChoice(prop, vb::CStr(newValue));
        SetPropString(target, prop, "", index, vb::CStr(newValue));
    }
}

bool keloObject::AttachProperty(KeloHandle parentHandle, const std::string& prop) {
    // The handle is only borrowed from the parent, so this wrapper does not own it. A property
    // without an object leaves 0 and returns false.
    setHandle(GetPropObject(parentHandle, prop, "", -1, 0));
    return handle_ != 0;
}

void keloObject::RemoveProperty(const std::string& prop) {
    keloObjectRemove(live(), prop.c_str());
}

} // namespace objects
