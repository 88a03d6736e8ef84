// The script classes Material and MaterialsList.
//
// Material wraps one "Analysis::Material" object. It frees what it owns: the
// object it created, or one it loaded from a file; the current material of a
// MaterialsList is the list's and only borrowed. A list that ends lets go of
// it, so a SelectedMaterial a script still holds then wraps nothing (reads 0
// and "", ignores writes) instead of a deleted object.
#pragma once

#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "objects/kelo_object.h"

namespace analysis {

class MaterialScript : public vb::Object {
  public:
    MaterialScript();
    ~MaterialScript() override;
    std::string className() const override { return "Material"; }

    objects::keloObject& KeloObject() { return *wrapper_; }
    KeloHandle Handle() const { return wrapper_->Handle(); }
    // Wraps an object of another owner; an object this Material owned is freed.
    void borrow(KeloHandle handle);
    bool Load(const std::string& filename);
    void Save(const std::string& filename);

  private:
    void freeOwned();
    std::shared_ptr<objects::keloObject> wrapper_;
};

class MaterialsListScript : public vb::Object {
  public:
    MaterialsListScript();
    ~MaterialsListScript() override;
    std::string className() const override { return "MaterialsList"; }

    Analysis& analysis() { return *analysis_; }
    // Nothing when the list object could not be made.
    std::shared_ptr<MaterialScript> SelectedMaterial() const { return selected_; }
    bool Run();
    void SetCurrentMaterial(int32_t index);
    const std::string& ResultString() const { return table_; }

  private:
    std::shared_ptr<Analysis> analysis_;
    std::shared_ptr<MaterialScript> selected_;
    KeloHandle listMaterial_ = 0; // the list's current material, lent to selected_
    std::string table_;
};

} // namespace analysis
