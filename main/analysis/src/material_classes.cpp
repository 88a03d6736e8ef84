/*
 * Gives scripts a single material and a list of materials, each a C++ object around a kernel
 * object. A MaterialScript either owns its kernel object or borrows one; the list lends its own
 * material to the MaterialScript that scripts get as SelectedMaterial, and takes it back when it
 * goes. Choosing a row recalculates the list, which refills the table text. The registering
 * functions at the end turn both into automation classes whose getters and setters go through the
 * wrapper by key.
 */
#include "analysis/material_classes.h"

#include <filesystem>
#include <utility>

#include "analysis/script_classes.h"
#include "automation/class_builder.h"
#include "objects/kelo_api.h"
#include "objects/number_rules.h"
#include "vbrt/conversions.h"

namespace analysis {

using automation::Arguments;
using automation::ClassBuilder;
using vb::Variant;
using vb::VarType;

MaterialScript::MaterialScript() : wrapper_(std::make_shared<objects::keloObject>()) {
    wrapper_->Create("Analysis::Material");
}

MaterialScript::~MaterialScript() {
    try {
        freeOwned();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

// A borrowed handle is left alone, since another object will delete it; handle 0 means there is
// nothing to delete.
void MaterialScript::freeOwned() {
    if (wrapper_->owned() && wrapper_->Handle() != 0)
        wrapper_->Delete();
}

void MaterialScript::borrow(KeloHandle handle) {
    // Must come before the new handle is set: afterwards the owned object could no longer be
    // reached through the wrapper and would be left behind.
    freeOwned();
    wrapper_->setHandle(handle);
}

bool MaterialScript::Load(const std::string& filename) {
    // With an error code passed in, the file test answers false for a path it cannot examine,
    // where the other overload would throw into the script.
    std::error_code error;
    if (filename.empty() || !std::filesystem::is_regular_file(filename, error))
        return false;
    // A borrowed object stays with its owner; an owned one is freed by the wrapper.
    return wrapper_->Load(filename);
}

void MaterialScript::Save(const std::string& filename) {
    if (wrapper_->Handle() == 0)
        return;
    // An empty name is left to the wrapper's own Save; only a real name goes to the saving call
    // that is given the words for its message.
    if (filename.empty())
        return wrapper_->Save(filename);
    objects::modKELOapi::SaveObjectTelling(wrapper_->Handle(), filename, "The material");
}

MaterialsListScript::MaterialsListScript() : analysis_(std::make_shared<Analysis>()) {
    if (!analysis_->Create("MaterialsList"))
        return;
    // The first row is chosen and calculated before the material's handle is fetched below. If the
    // list could not be created, the constructor has already returned and selected_ stays null.
    SetCurrentMaterial(1);
    listMaterial_ =
        objects::modKELOapi::GetPropObject(KeloHandle(analysis_->eHandle), "Material", "", -1, 0);
    selected_ = std::make_shared<MaterialScript>();
    selected_->borrow(listMaterial_);
}

MaterialsListScript::~MaterialsListScript() {
    // A SelectedMaterial that outlives the list must not reach into it.
    if (selected_ && !selected_->KeloObject().owned() && selected_->Handle() == listMaterial_)
        selected_->borrow(0);
    // Drops only the list's share. A script may still hold the object, which is why its handle was
    // set to 0 first, while the list's material still existed.
    selected_.reset();
    analysis_->setChannels(nullptr);
    try {
        analysis_->Delete();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

bool MaterialsListScript::Run() {
    // Cleared before anything can fail, so a failed run leaves an empty table and not the text of
    // the run before.
    table_.clear();
    if (analysis_->eHandle == 0)
        return false;
    objects::keloObject& list = analysis_->KeloObject();
    if (!list.CallSub("CalculateMaterial"))
        return false;
    table_ = vb::CStr(list.value("TableString", -1));
    return true;
}

void MaterialsListScript::SetCurrentMaterial(int32_t index) {
    if (analysis_->eHandle == 0)
        return;
    // Scripts count from 1 and the kernel's rows from 0: index 1 sets MaterialRow 0, index 5 sets
    // row 4. The run that follows brings the table into line with the new row; its result is not
    // handed on.
    analysis_->KeloObject().setValue("MaterialRow", -1, Variant(vb::CInt(Variant(index - 1))));
    Run();
}

namespace {

// The material's properties in interface order, with their help strings
// ("" for none).
const std::pair<const char*, const char*> kMaterialProperties[] = {
    {"MaterialName", ""},
    {"E", "Sets/gets the modulus of elasticity for use in stress calculations."},
    {"G", ""},
    {"NU", ""},
    {"SU", ""},
    {"SY", ""},
    {"SFP", ""},
    {"B", ""},
    {"EFP", ""},
    {"C", ""},
    {"KP", ""},
    {"NP", ""},
    {"TFP", ""},
    {"B0", ""},
    {"GFP", ""},
    {"C0", ""},
    {"KP90", ""},
    {"CGI", ""},
    {"CGE", ""},
    {"TSI", ""},
    {"CSI", ""},
    {"RRATIO", ""},
    {"SLI", ""},
    {"SLS", ""}};

// An absent object and an empty value read alike: an empty string for text, 0 for a number. The
// script therefore gets the declared type in both cases.
Variant materialGet(MaterialScript& m, const std::string& key, VarType type) {
    Variant v;
    if (m.Handle() != 0)
        v = m.KeloObject().value(key, -1);
    if (type == VarType::String)
        return Variant(v.isEmpty() ? std::string() : vb::CStr(v));
    return Variant(v.isEmpty() ? 0.0 : vb::CDbl(v));
}

void materialLet(MaterialScript& m, const std::string& key, VarType type, const Variant& value) {
    // Converted before the handle is looked at, so a value that will not convert fails in the same
    // way with or without an object. With no object a good value is dropped.
    const Variant typed =
        type == VarType::String ? Variant(vb::CStr(value)) : Variant(vb::CDbl(value));
    if (m.Handle() != 0)
        objects::SetFromScript(m.KeloObject(), key, -1, typed, key);
}

void registerMaterial(automation::TypeLibrary& library) {
    using T = MaterialScript;
    ClassBuilder<T> b("Material",
                      "A Material object provides a properties and methods for the a single "
                      "material. This includes strain-life, stress-life and crack-growth material "
                      "properties.");
    b.creatable();
    for (const auto& [name, help] : kMaterialProperties) {
        const std::string key = name;
        // The name is the one text among the 24 properties; the other 23 are numbers. Key and type
        // are captured by value because the getters and setters are called long after this loop
        // has ended.
        const VarType type = key == "MaterialName" ? VarType::String : VarType::Double;
        b.property(
            name, {}, [key, type](T& m, Arguments&) { return materialGet(m, key, type); },
            [key, type](T& m, Arguments& a) {
                materialLet(m, key, type, a.assigned());
                return Variant();
            });
        // Stands directly after the property it describes, as the fileName calls do after their
        // members; keep them together when adding or moving one.
        b.help(help);
    }
    b.method("Save", {{"filename", VarType::String}}, [](T& m, Arguments& a) {
        m.Save(a.asString(0));
        return Variant();
    });
    b.fileName("filename");
    b.method("Load", {{"filename", VarType::String}},
             [](T& m, Arguments& a) { return Variant(m.Load(a.asString(0))); });
    b.fileName("filename");
    b.registerIn(library);
}

void registerMaterialsList(automation::TypeLibrary& library) {
    using T = MaterialsListScript;
    ClassBuilder<T> b("MaterialsList",
                      "A MaterialList object provides a data base strain-life, stress-life and "
                      "crack-growth material properties of approximately 170 materials.");
    b.creatable();
    b.property("SelectedMaterial", {},
               [](T& o, Arguments&) { return automation::objectOrNothing(o.SelectedMaterial()); });
    b.method("SetCurrentMaterial", {{"Index", VarType::Integer}}, [](T& o, Arguments& a) {
        o.SetCurrentMaterial(a.asInteger(0));
        return Variant();
    });
    // Without a kernel object the getter gives an empty string and the setter does nothing, so
    // scripts can use the property even when the list could not be created.
    b.property(
        "Output", {},
        [](T& o, Arguments&) {
            return Variant(o.analysis().eHandle
                               ? vb::CStr(o.analysis().KeloObject().value("Output"))
                               : std::string());
        },
        [](T& o, Arguments& a) {
            if (o.analysis().eHandle)
                o.analysis().KeloObject().setValue("Output", -1, Variant(vb::CStr(a.assigned())));
            return Variant();
        });
    b.fileName();
    b.method("Run", {}, [](T& o, Arguments&) { return Variant(o.Run()); });
    b.method("ResultString", {}, [](T& o, Arguments&) { return Variant(o.ResultString()); });
    b.method("Save", {{"filename", VarType::String}}, [](T& o, Arguments& a) {
        if (o.analysis().eHandle)
            o.analysis().SaveTelling(a.asString(0));
        return Variant();
    });
    b.fileName("filename");
    b.registerIn(library);
}

} // namespace

void registerMaterialClasses(automation::TypeLibrary& library) {
    registerMaterial(library);
    registerMaterialsList(library);
}

} // namespace analysis
