#include "analysis/control_binders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <algorithm>
#include <map>
#include <vector>

#include "analysis/analysis_services.h"
#include "controls/property_sheet.h"
#include "objects/number_rules.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace analysis {

namespace {

using objects::fits;
using objects::NumberRule;
using objects::numberRule;
using objects::ruleText;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string refusalWords(const std::string& name, const std::string& takes,
                         const std::string& typed, const std::string& kept) {
    return name + " takes " + takes + ": \"" + typed + "\" is not taken, it stays " + kept + ".";
}

// The caption a field shows beside it (its buddy label), without the
// mnemonic marks and a closing colon; "" when it has none.
std::string captionOf(const QWidget& field) {
    for (const QLabel* label : field.window()->findChildren<QLabel*>()) {
        if (label->buddy() != &field)
            continue;
        // "&&" shows one ampersand; a single one marks the mnemonic.
        const QString text = label->text();
        QString caption;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != '&')
                caption += text[i];
            else if (i + 1 < text.size() && text[i + 1] == '&')
                caption += text[++i];
        }
        caption = caption.trimmed();
        if (caption.endsWith(':'))
            caption.chop(1);
        return caption.trimmed().toStdString();
    }
    return "";
}

// Refusing keeps what the property holds and says so, naming the field as
// the object labels it, else by the caption the user sees beside it: the
// property's own name is the program's, not the user's.
std::string refusalText(const QWidget& field, objects::keloObject& obj, const std::string& prop,
                        const NumberRule& rule, const std::string& typed, const std::string& kept) {
    std::string name = obj.label(prop);
    if (name.empty())
        name = captionOf(field);
    if (name.empty())
        name = prop;
    return refusalWords(name, ruleText(rule), typed, kept);
}

// Where a decimal comma made the text no number, the number it would be with
// a point.
std::string decimalHint(const std::string& typed) {
    if (typed.find(',') == std::string::npos)
        return "";
    std::string pointed = typed;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return vb::ValOfWholeText(pointed) ? " Decimals follow a point: " + pointed + "." : "";
}

// The fields whose value was refused, until their dialog takes them.
std::vector<QPointer<QWidget>>& refusedFields() {
    static std::vector<QPointer<QWidget>> fields;
    return fields;
}

// The user's correction of a refused field answers its refusal: the next OK
// or Analyze goes on with what was typed (the store checks it again) instead
// of stopping once more for a refusal the user has already seen and mended.
void forgetRefusalOnCorrection(QWidget& field) {
    if (field.property("refusalCorrectionWatched").toBool())
        return;
    // Only typing counts: an editable box's Return (which also activates
    // its item) is the very key that had the text refused.
    auto* edit = qobject_cast<QLineEdit*>(&field);
    if (!edit)
        edit = field.findChild<QLineEdit*>();
    if (!edit)
        return;
    field.setProperty("refusalCorrectionWatched", true);
    QPointer<QWidget> watched(&field);
    QObject::connect(edit, &QLineEdit::textEdited, &field, [watched] {
        std::erase_if(refusedFields(),
                      [&](const QPointer<QWidget>& refused) { return refused == watched; });
    });
}

void refuse(QWidget& field, const std::string& message) {
    refusedFields().emplace_back(&field);
    forgetRefusalOnCorrection(field);
    if (auto* s = services())
        s->messageBox(message);
}

// The rule a numeric field keeps on itself, so it can refuse a number the
// moment the user leaves it, without the object (which may be gone by then).
NumberRule keptRule(const QWidget& field) {
    NumberRule rule;
    if (QVariant v = field.property("numberLeast"); v.isValid())
        rule.least = v.toDouble();
    if (QVariant v = field.property("numberGreatest"); v.isValid())
        rule.greatest = v.toDouble();
    rule.leastLeftOut = field.property("numberLeastLeftOut").toBool();
    rule.greatestLeftOut = field.property("numberGreatestLeftOut").toBool();
    return rule;
}

void watchNumberField(QWidget& field, QLineEdit* edit, objects::keloObject& obj,
                      const std::string& prop) {
    const std::string type = obj.etype(prop);
    if (!edit || (type != "DOUBLE" && type != "LONG"))
        return;
    const NumberRule rule = numberRule(obj, prop, type);
    field.setProperty("numberRefusal", q(refusalText(field, obj, prop, rule, "%1", "%2")));
    field.setProperty("numberLeast", rule.least ? QVariant(*rule.least) : QVariant());
    field.setProperty("numberGreatest", rule.greatest ? QVariant(*rule.greatest) : QVariant());
    field.setProperty("numberLeastLeftOut", rule.leastLeftOut);
    field.setProperty("numberGreatestLeftOut", rule.greatestLeftOut);
    field.setProperty("numberInForce", q(vb::CStr(obj.StrValue(prop, -1))));
    // What the field takes shows on it, unless the dialog gave it a tip.
    const QString tip = q("Takes " + ruleText(rule) + ".");
    if (field.toolTip().isEmpty() || field.toolTip() == field.property("numberTip"))
        field.setToolTip(tip);
    field.setProperty("numberTip", tip);
    if (field.property("numberWatched").toBool())
        return;
    field.setProperty("numberWatched", true);
    QObject::connect(edit, &QLineEdit::editingFinished, &field, [&field, edit] {
        // A run disabling the field is no user leaving it: the store decides.
        if (!edit->isEnabled())
            return;
        const QString typed = edit->text();
        const std::optional<double> number = TypedNumber(typed.toStdString());
        if (number && fits(keptRule(field), *number))
            return;
        const QString inForce = field.property("numberInForce").toString();
        edit->setText(inForce);
        refuse(field, field.property("numberRefusal").toString().arg(typed, inForce).toStdString() +
                          (number ? "" : decimalHint(typed.toStdString())));
    });
}

// Stores the text by the property's type. A number the property does not
// take is refused: nothing is stored, and the field shows the value in force
// again (which a stored value becomes).
void storeField(QWidget& field, QLineEdit* edit, objects::keloObject& obj, const std::string& prop,
                const std::string& text) {
    const std::string type = obj.etype(prop);
    if (type == "STRING") {
        obj.setValue(prop, -1, vb::Variant(text));
        return;
    }
    if (type != "DOUBLE" && type != "LONG")
        return;
    const std::optional<double> number = TypedNumber(text);
    const NumberRule rule = numberRule(obj, prop, type);
    const bool taken = number && fits(rule, *number);
    if (taken)
        obj.setValue(prop, -1, vb::Variant(*number));
    const std::string inForce = vb::CStr(obj.StrValue(prop, -1));
    if (field.property("numberWatched").toBool())
        field.setProperty("numberInForce", q(inForce));
    if (taken)
        return;
    if (edit)
        edit->setText(q(inForce));
    refuse(field,
           refusalText(field, obj, prop, rule, text, inForce) + (number ? "" : decimalHint(text)));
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
        combo.setPlaceholderText(
            match == 0 && !current.empty() ? q("\"" + current + "\" is not a choice") : QString());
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
    watchNumberField(combo, combo.lineEdit(), obj, prop);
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
    storeField(combo, combo.lineEdit(), obj, prop, combo.currentText().toStdString());
}

void LoadText(QLineEdit& text, objects::keloObject& obj, const std::string& prop) {
    text.setEnabled(false);
    text.setText(q(valueText(obj, prop)));
    text.setEnabled(true);
    watchNumberField(text, &text, obj, prop);
}

void StoreText(QLineEdit& text, objects::keloObject& obj, const std::string& prop) {
    storeField(text, &text, obj, prop, text.text().toStdString());
}

std::optional<double> TypedNumber(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return 0.0;
    return vb::ValOfWholeText(text);
}

void RefuseTyped(QLineEdit& field, const std::string& name, const std::string& takes,
                 const std::string& typed, const std::string& kept) {
    field.setText(q(kept));
    refuse(field,
           refusalWords(name, takes, typed, kept) + (TypedNumber(typed) ? "" : decimalHint(typed)));
}

int TakeRefusals(const QWidget& dialog) {
    auto& fields = refusedFields();
    int taken = 0;
    std::erase_if(fields, [&](const QPointer<QWidget>& field) {
        if (!field)
            return true;
        if (field != &dialog && !dialog.isAncestorOf(field))
            return false;
        ++taken;
        return true;
    });
    return taken;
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
