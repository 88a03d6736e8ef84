// keloObject: the program's wrapper of one Kelo handle, typed by each
// property's own "Type" attribute, with display texts, limits and display
// choices, and the object's create, load, save, clone and delete.
//
// Ownership: Create, Load and Clone give the wrapper an owned handle; a
// handle given through Handle or AttachProperty is borrowed. Create and Load
// release the owned object they replace and never a borrowed one. After
// Delete every member but Handle raises an automation error until a new
// handle is given.
#pragma once

#include <memory>
#include <string>

#include "keloapi.h"
#include "vbrt/variant.h"

namespace objects {

// The error a deleted wrapper raises: vbObjectError + 513.
inline constexpr int32_t keloErrObjectDeleted = int32_t(0x80040000u) + 513;

class keloObject : public vb::Object {
  public:
    std::string className() const override { return "keloObject"; }

    KeloHandle Handle() const { return handle_; }
    void setHandle(KeloHandle handle); // borrowed
    std::shared_ptr<keloObject> Clone();
    void Delete();
    bool Create(const std::string& name);
    bool CallSub(const std::string& subname);
    bool Load(const std::string& filename);
    void Save(const std::string& filename);
    void Clear(const std::string& prop);
    int32_t size(const std::string& prop, int32_t index = -1);
    vb::Variant StrValue(const std::string& prop, int32_t index = -1);
    // newValue may be replaced by the stored limit of a LIST property.
    void setStrValue(const std::string& prop, int32_t index, vb::Variant& newValue);
    vb::Variant value(const std::string& prop, int32_t index = -1);
    // The set's result: 0 when the kernel refused the value, -1 when nothing
    // was written (a type not written, or a text that is no number).
    int32_t setValue(const std::string& prop, int32_t index, const vb::Variant& newValue);
    std::string etype(const std::string& prop);
    std::string SubProperty(const std::string& prop, const std::string& subprop);
    std::string Order(const std::string& prop);
    std::string label(const std::string& prop);
    std::string DisplayType(const std::string& prop);
    std::string Description(const std::string& prop);
    int32_t DisplayChoices(const std::string& prop);
    std::string DisplayChoice(const std::string& prop, int32_t index);
    std::string DisplayChoiceFromLimits(const std::string& prop, const std::string& limitstr);
    std::string LimitsFromDisplayChoice(const std::string& prop, const std::string& choicestr);
    int32_t Limits(const std::string& prop);
    std::string Limit(const std::string& prop, int32_t index);
    int32_t IndexFromLimits(const std::string& prop, const std::string& limitstr);
    std::string ObjectType();

    // For the program's own classes.
    const std::string& FileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    bool AttachProperty(KeloHandle parentHandle, const std::string& prop);
    void RemoveProperty(const std::string& prop);
    // "A.2|B" and "B.3": rewrites prop and index, answers the target object.
    KeloHandle ResolvePropertyPath(std::string& prop, int32_t& index);
    // Marks the handle as owned (a caller that hands over an owned handle).
    void adoptOwned(KeloHandle handle);
    bool owned() const { return owned_; }

  private:
    KeloHandle live(); // the handle, or the deleted-wrapper error
    std::string attributeText(const std::string& prop, const std::string& attr, int32_t index = -1);
    int32_t attributeSize(const std::string& prop, const std::string& attr);
    void replaceHandle(KeloHandle handle, bool owned);

    KeloHandle handle_ = 0;
    bool owned_ = false;
    bool deleted_ = false;
    std::string fileName_;
};

} // namespace objects
