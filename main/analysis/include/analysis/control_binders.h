// The control binders: each dialog control shows one named property of the
// analysis object and writes it back, as the property's "DisplayType" and
// "Type" say. Combo boxes, text boxes, check boxes, list views of checkable
// items (each item's Qt::UserRole data names its property) and the list box
// of selected channels; the trigger group several dialogs share; and the
// guard that keeps a dialog inert while its analysis runs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objects/kelo_object.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace analysis {

// A number that a DOUBLE or LONG property does not take (outside its Limits,
// or past 32 bits for a LONG), and a text that is not wholly a number, are
// refused: the property keeps its value, the field shows it again and a
// message says what the field takes. Numeric fields also refuse such a text
// as soon as the user leaves them.
void LoadCombo(QComboBox& combo, objects::keloObject& obj, const std::string& prop);
void StoreCombo(QComboBox& combo, objects::keloObject& obj, const std::string& prop);
void LoadText(QLineEdit& text, objects::keloObject& obj, const std::string& prop);
void StoreText(QLineEdit& text, objects::keloObject& obj, const std::string& prop);
void LoadCheck(QCheckBox& check, objects::keloObject& obj, const std::string& prop);
void StoreCheck(QCheckBox& check, objects::keloObject& obj, const std::string& prop);
void LoadCheckedItems(QListWidget& list, objects::keloObject& obj);
void StoreCheckedItems(QListWidget& list, objects::keloObject& obj);
// The selected channels as "ChanN - name - file" rows; yellow and empty when
// one of them is not sequential.
void LoadChannelList(QListWidget& list);

// The refusals in the dialog's fields since the last call; a dialog neither
// runs nor saves over one.
int TakeRefusals(const QWidget& dialog);

// The number a numeric field's text stands for: the whole text read as a
// number, blanks aside (an empty field reads 0). None for a text that is not
// wholly a number, such as "12,5" typed with a keypad's decimal comma: read
// up to the comma it would be another number than the one meant.
std::optional<double> TypedNumber(const std::string& text);
// Refuses what was typed into a numeric field that no property binds: the
// field shows `kept` again and the user is told, in the words every refused
// field uses; TakeRefusals of its dialog counts it.
void RefuseTyped(QLineEdit& field, const std::string& name, const std::string& takes,
                 const std::string& typed, const std::string& kept);

// The dialog's children UseTrigger, TriggerType, TriggerChannel, Label1, Label2.
void EnableTriggerControls(QWidget& dialog, int useTrigger);
void LoadTriggerGroup(QWidget& dialog, objects::keloObject& obj);
void StoreTriggerGroup(QWidget& dialog, objects::keloObject& obj);

// restore false disables every control of the dialog, remembering its state
// (per dialog, so one dialog's run cannot spoil another's); true puts the
// states back.
void SuspendControls(QWidget& dialog, bool restore);

// Every parameter of the object in the main window's one property sheet,
// which is shown (and brought to the front) with it.
void ShowDetails(std::shared_ptr<objects::keloObject> obj);

} // namespace analysis
