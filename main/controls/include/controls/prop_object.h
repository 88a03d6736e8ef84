// PropObject binds the whole parameter set of one Kelo object to a property
// list: the parameters come in the order of the object's "DisplayOrder",
// each as the item its type asks for; every edit goes back into the object;
// drop-down lists come from a parameter's limits and display choices or from
// the object's input channels; RESULT items run the object's engine.
#pragma once

#include <QLabel>

#include <memory>
#include <string>
#include <vector>

#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"
#include "proplist/property_list.h"
#include "vbrt/variant.h"

namespace controls {

// The window told to refresh its own controls after an edit in the sheet.
class SheetOwner {
  public:
    virtual ~SheetOwner() = default;
    virtual void UpdateControls() = 0;
};

// What the binder sets on the sheet window.
struct SheetWindow {
    QWidget* window = nullptr;
    QLabel* Header = nullptr;
    QLabel* Description = nullptr;
};

class PropObject {
  public:
    SheetWindow frm;
    proplist::PropertyList* prp = nullptr;
    SheetOwner* OwnerFrm = nullptr;
    bool ExternalChange = false;

    // Connects the list's events to the handlers below.
    void attach(proplist::PropertyList* list);
    void LoadPropSheet(std::shared_ptr<objects::keloObject> obj);
    // Splits s at each "|" into the parts FontParts gives.
    void FillList(const std::string& s);
    const std::vector<std::string>& FontParts() const { return fontParts_; }
    void ApplyChange(const std::string& name, const std::string& value);

    void OnFillChoices(int item, QStringList& list);
    void OnSelectItem(int item);
    void OnValueChanged(int item, const QString& text);
    void OnItemButton(int item, QString& text);
    void OnGroupOpened(int item);
    void OnGroupClosed(int item);

    int32_t NumKeys() const { return int32_t(keys_.size()); }
    const std::string& ResultFile() const { return resultFile_; }
    const vb::Variant& SheetValue(int32_t k) const { return values_[k - 1]; }

  private:
    void BuildSheet();
    void Commit(int32_t k, const std::string& text);
    void ClearResultValues();
    void EditOrderedList(int32_t k);
    void write(int32_t k, const vb::Variant& value);
    void FontFromText(QFont& font, const std::string& text);
    // The parameter an item stands for (1-based), 0 for none.
    int32_t keyIndex(int item) const;
    const std::string& type(int32_t k) const { return types_[k - 1]; }

    std::shared_ptr<objects::keloObject> obj_;
    std::vector<std::string> keys_, labels_, types_, descriptions_;
    std::vector<vb::Variant> values_;
    std::vector<std::string> fontParts_;
    std::vector<std::string> choiceTexts_, choiceValues_;
    std::string resultFile_, objectTypeName_;
    std::shared_ptr<objects::keloCollection> inputChannels_;
};

std::string FileNameOnly(const std::string& path);

} // namespace controls
