// The control binders: each dialog control shows one named property of the
// analysis object and writes it back, as the property's "DisplayType" and
// "Type" say. Combo boxes, text boxes, check boxes, list views of checkable
// items (each item's Qt::UserRole data names its property) and the list box
// of selected channels; the trigger group several dialogs share; and the
// guard that keeps a dialog inert while its analysis runs.
#pragma once

#include <memory>
#include <string>

#include "objects/kelo_object.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace analysis {

// A number that a DOUBLE or LONG property does not take (outside its Limits,
// or past 32 bits for a LONG) is refused: the property keeps its value, the
// field shows it again and a message says what the field takes. Numeric
// fields also refuse such a number as soon as the user leaves them.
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
