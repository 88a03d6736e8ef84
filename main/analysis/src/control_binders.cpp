#include "analysis/control_binders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <cmath>
#include <map>
#include <vector>

#include "analysis/analysis_services.h"
#include "controls/property_sheet.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace analysis {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// A number typed into a DOUBLE or LONG property, read as the program reads
// every typed number. A LONG that does not fit keeps its old value.
void storeNumber(objects::keloObject& obj, const std::string& prop, const std::string& type,
                 const std::string& text) {
    const double value = vb::Val(text);
    if (type == "LONG" && !(std::fabs(value) <= 2147483647.0 && value >= -2147483648.0)) {
        if (auto* s = services())
            s->messageBox(text + " is too large for " + prop + "; it keeps " +
                          vb::CStr(obj.StrValue(prop, -1)));
        return;
    }
    obj.setValue(prop, -1, vb::Variant(value));
}

void storeTyped(objects::keloObject& obj, const std::string& prop, const std::string& text) {
    const std::string type = obj.etype(prop);
    if (type == "STRING")
        obj.setValue(prop, -1, vb::Variant(text));
    else if (type == "DOUBLE" || type == "LONG")
        storeNumber(obj, prop, type, text);
}

std::string valueText(objects::keloObject& obj, const std::string& prop) {
    const vb::Variant v = obj.value(prop, -1);
    return v.isEmpty() || v.type() == vb::VarType::Byte ? std::string() : vb::CStr(v);
}

template <class T> T* child(QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(name);
}

std::map<QWidget*, std::vector<std::pair<QPointer<QWidget>, bool>>>& savedStates() {
    static std::map<QWidget*, std::vector<std::pair<QPointer<QWidget>, bool>>> states;
    return states;
}

} // namespace

void LoadCombo(QComboBox& combo, objects::keloObject& obj, const std::string& prop) {
    const std::string display = obj.DisplayType(prop);
    if (display == "LIST") {
        const int32_t n = obj.Limits(prop);
        const std::string current = vb::CStr(obj.StrValue(prop, -1));
        combo.clear();
        int match = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const std::string row = obj.DisplayChoice(prop, i);
            combo.addItem(q(row));
            if (row == current)
                match = i;
        }
        combo.setCurrentIndex(match - 1);
        // A stored value that is not among the choices selects none and says so.
        combo.setPlaceholderText(match == 0 && !current.empty()
                                     ? q("\"" + current + "\" is not a choice")
                                     : QString());
        return;
    }
    if (display == "CHANLIST") {
        auto* s = services();
        auto selection = s ? s->selectedChannels() : nullptr;
        if (!selection || selection->Count() == 0)
            return;
        combo.clear();
        int row = 0;
        for (const auto& channel : selection->members())
            combo.addItem(q(std::to_string(row++) + " - " + channel->text("ChanName") + " - " +
                            channel->text("filename")));
        const vb::Variant stored = obj.value(prop, -1);
        const int v = stored.isEmpty() || stored.type() == vb::VarType::Byte ? 0 : vb::CInt(stored);
        combo.setCurrentIndex(v >= 0 && v < combo.count() ? v : 0);
        return;
    }
    if (combo.isEditable())
        combo.setEditText(q(vb::CStr(obj.StrValue(prop, -1))));
    else
        combo.setCurrentText(q(vb::CStr(obj.StrValue(prop, -1))));
}

void StoreCombo(QComboBox& combo, objects::keloObject& obj, const std::string& prop) {
    const std::string display = obj.DisplayType(prop);
    if (display == "LIST") {
        if (combo.currentIndex() >= 0)
            obj.setValue(prop, -1, vb::Variant(obj.Limit(prop, combo.currentIndex() + 1)));
        return;
    }
    if (display == "CHANLIST") {
        obj.setValue(prop, -1, vb::Variant(int16_t(combo.currentIndex())));
        return;
    }
    storeTyped(obj, prop, combo.currentText().toStdString());
}

void LoadText(QLineEdit& text, objects::keloObject& obj, const std::string& prop) {
    text.setEnabled(false);
    text.setText(q(valueText(obj, prop)));
    text.setEnabled(true);
}

void StoreText(QLineEdit& text, objects::keloObject& obj, const std::string& prop) {
    storeTyped(obj, prop, text.text().toStdString());
}

void LoadCheck(QCheckBox& check, objects::keloObject& obj, const std::string& prop) {
    const vb::Variant v = obj.value(prop, -1);
    const bool on = !v.isEmpty() && v.type() != vb::VarType::Byte && vb::CBool(v);
    check.setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void StoreCheck(QCheckBox& check, objects::keloObject& obj, const std::string& prop) {
    // A greyed box counts as checked.
    obj.setValue(prop, -1, vb::Variant(check.checkState() != Qt::Unchecked));
}

void LoadCheckedItems(QListWidget& list, objects::keloObject& obj) {
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        const vb::Variant v = obj.value(item->data(Qt::UserRole).toString().toStdString(), -1);
        const bool on = !v.isEmpty() && v.type() != vb::VarType::Byte && vb::CBool(v);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void StoreCheckedItems(QListWidget& list, objects::keloObject& obj) {
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        obj.setValue(item->data(Qt::UserRole).toString().toStdString(), -1,
                     vb::Variant(item->checkState() != Qt::Unchecked));
    }
}

void LoadChannelList(QListWidget& list) {
    list.clear();
    auto* s = services();
    auto selection = s ? s->selectedChannels() : nullptr;
    bool sequential = true;
    if (selection)
        for (const auto& channel : selection->members())
            if (channel->text("ChanType") != "SEQUENTIAL")
                sequential = false;
    list.setStyleSheet(sequential ? "QListWidget { background: white; }"
                                  : "QListWidget { background: rgb(255, 255, 0); }");
    if (!sequential || !selection)
        return;
    int i = 1;
    for (const auto& channel : selection->members())
        list.addItem(q("Chan" + std::to_string(i++) + " - " + channel->text("ChanName") + " - " +
                       channel->text("filename")));
}

void EnableTriggerControls(QWidget& dialog, int useTrigger) {
    for (const char* name : {"Label1", "Label2", "TriggerType", "TriggerChannel"})
        if (auto* w = child<QWidget>(dialog, name))
            w->setEnabled(useTrigger == 1);
}

void LoadTriggerGroup(QWidget& dialog, objects::keloObject& obj) {
    auto* use = child<QCheckBox>(dialog, "UseTrigger");
    if (use)
        LoadCheck(*use, obj, "UseTrigger");
    if (auto* type = child<QComboBox>(dialog, "TriggerType"))
        LoadCombo(*type, obj, "TriggerType");
    if (auto* channel = child<QComboBox>(dialog, "TriggerChannel"))
        LoadCombo(*channel, obj, "TriggerChannelIndex");
    EnableTriggerControls(dialog, use && use->checkState() == Qt::Checked ? 1 : 0);
}

void StoreTriggerGroup(QWidget& dialog, objects::keloObject& obj) {
    if (auto* type = child<QComboBox>(dialog, "TriggerType"))
        StoreCombo(*type, obj, "TriggerType");
    if (auto* channel = child<QComboBox>(dialog, "TriggerChannel"))
        StoreCombo(*channel, obj, "TriggerChannelIndex");
    if (auto* use = child<QCheckBox>(dialog, "UseTrigger"))
        StoreCheck(*use, obj, "UseTrigger");
}

void SuspendControls(QWidget& dialog, bool restore) {
    auto& states = savedStates();
    if (!restore) {
        auto& saved = states[&dialog];
        saved.clear();
        // Each control's own state, not the one its disabled parent gives it.
        const auto controls = dialog.findChildren<QWidget*>();
        for (QWidget* control : controls)
            saved.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
        for (QWidget* control : controls)
            control->setEnabled(false);
        return;
    }
    const auto found = states.find(&dialog);
    if (found == states.end())
        return;
    for (auto& [control, enabled] : found->second)
        if (control)
            control->setEnabled(enabled);
    states.erase(found);
}

void ShowDetails(std::shared_ptr<objects::keloObject> obj) {
    controls::PrpSheetMDI& sheet = controls::SharedPropertySheet();
    // The shared sheet answers to no dialog: a dialog that wants its edits
    // back opens a sheet of its own.
    sheet.OwnerFrm = nullptr;
    sheet.LoadPropSheet(std::move(obj));
    sheet.ShowInMainWindow();
}

} // namespace analysis
