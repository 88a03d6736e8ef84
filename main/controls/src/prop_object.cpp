/*
 * Shows the properties of a keloObject as rows of a property list and writes the user's edits back
 * to it. attach() must come first, as it supplies the list that LoadPropSheet fills. Loading
 * copies each property's key, label, type, description and value into parallel vectors, and
 * BuildSheet turns these into rows. A row's tag holds the number of its key, and the list's
 * callbacks use it to get from a row to its property. Edited values pass through Commit, which
 * converts the shown text by the property's type before writing it.
 */
#include "controls/prop_object.h"

#include <QColorDialog>
#include <QFontDialog>

#include "controls/control_host.h"
#include "controls/ordered_list_dialog.h"
#include "services/utilities.h"
#include "vbrt/conversions.h"

namespace controls {

using proplist::ItemKind;

namespace {

// A platform picker shown through the UI services.
class PickerDialog : public shell::ModalDialog {
  public:
    // Holds only a reference, so the dialog must outlive the picker; callers declare it first in
    // the same scope.
    PickerDialog(QDialog& dialog, std::string name) : dialog_(dialog), name_(std::move(name)) {}
    std::string dialogName() const override { return name_; }
    void runModal() override { dialog_.exec(); }
    void cancelModal() override { dialog_.reject(); }

  private:
    QDialog& dialog_;
    std::string name_;
};

// Gives an empty Variant as an empty string, without passing it to CStr.
std::string text(const vb::Variant& v) {
    return v.isEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

// Shortens a path for display, taking both kinds of slash as separators. Only the first extension
// is kept: "/data/run.1.dat" gives "run.1". A name that starts with a dot, or a path that ends in
// a slash, gives an empty string.
std::string FileNameOnly(const std::string& path) {
    if (path.empty())
        return {};
    std::size_t slash = path.find_last_of("/\\");
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = last.find('.');
    std::string name = last.substr(0, dot);
    if (name.empty())
        return {};
    if (dot == std::string::npos)
        return name;
    std::string ext = last.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
    return name + "." + ext;
}

// The callbacks capture this object by its address, so it must stay alive and in place as long as
// the list can call them.
void PropObject::attach(proplist::PropertyList* list) {
    prp = list;
    prp->onFillChoices = [this](int item, QStringList& l) { OnFillChoices(item, l); };
    prp->onSelectItem = [this](int item) { OnSelectItem(item); };
    prp->onValueChanged = [this](int item, const QString& t) { OnValueChanged(item, t); };
    prp->onItemButton = [this](int item, QString& t) { OnItemButton(item, t); };
    prp->onGroupOpened = [this](int item) { OnGroupOpened(item); };
    prp->onGroupClosed = [this](int item) { OnGroupClosed(item); };
    // An empty result tells the list that the user cancelled; the font picker below works the same
    // way.
    prp->chooseColour = [](QColor now) -> std::optional<QColor> {
        QColorDialog dialog(now);
        PickerDialog picker(dialog, "ColorDialog");
        ui().ShowModal(picker);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    };
    prp->chooseFont = [](QFont now) -> std::optional<QFont> {
        QFontDialog dialog(now);
        PickerDialog picker(dialog, "FontDialog");
        ui().ShowModal(picker);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedFont();
    };
}

// Keys are numbered from 1 throughout the class, and key k sits at index k - 1 of each vector. obj
// must not be null.
void PropObject::LoadPropSheet(std::shared_ptr<objects::keloObject> obj) {
    obj_ = std::move(obj);
    // A negative size counts as no properties.
    int32_t n = std::max(obj_->size("DisplayOrder"), 0);
    objectTypeName_ = text(obj_->value("ObjectType"));
    keys_.assign(n, {});
    labels_.assign(n, {});
    types_.assign(n, {});
    descriptions_.assign(n, {});
    values_.assign(n, {});
    for (int32_t k = 1; k <= n; ++k) {
        std::string key = text(obj_->value("DisplayOrder", k - 1));
        keys_[k - 1] = key;
        labels_[k - 1] = obj_->label(key);
        // The display type wins over the property's own type where there is one.
        std::string t = obj_->DisplayType(key);
        types_[k - 1] = t.empty() ? obj_->etype(key) : t;
        const std::string& kind = types_[k - 1];
        // These two kinds get only a placeholder here: BuildSheet reads the channels, and
        // EditOrderedList the list's elements, straight from the object.
        if (kind == "ICHANLIST")
            values_[k - 1] = vb::Variant(int32_t(0));
        else if (kind == "ORDEREDLIST")
            values_[k - 1] = vb::Variant(std::string());
        else if (kind == "DOUBLE" || kind == "LONG")
            values_[k - 1] = vb::Variant(text(obj_->StrValue(key)));
        else
            values_[k - 1] = obj_->value(key);
        descriptions_[k - 1] = obj_->Description(key);
    }
    resultFile_.clear();
    BuildSheet();
    if (frm.Header)
        frm.Header->clear();
    if (frm.Description)
        frm.Description->clear();
    // Shows the first property's texts until a row is selected, unless the sheet starts with a
    // group.
    if (n > 0 && types_[0] != "GROUP") {
        if (frm.Header)
            frm.Header->setText(QString::fromStdString(keys_[0]));
        if (frm.Description)
            frm.Description->setText(QString::fromStdString(descriptions_[0]));
    }
    if (frm.window)
        frm.window->setWindowTitle(QString::fromStdString(obj_->ObjectType()));
}

// Rebuilds all rows from the vectors, with redrawing off until they are complete. A type without a
// branch here adds no row, and a channel list can add several, so row numbers and key numbers
// don't match.
void PropObject::BuildSheet() {
    prp->setRedraw(false);
    prp->Clear();
    for (int32_t k = 1; k <= NumKeys(); ++k) {
        const std::string& kind = type(k);
        QString caption = QString::fromStdString(labels_[k - 1]);
        QString v = QString::fromStdString(text(values_[k - 1]));
        int item = -1;
        if (kind == "DOUBLE" || kind == "LONG" || kind == "STRING") {
            item = prp->AddItem(caption, ItemKind::Text, v);
        } else if (kind == "LIST" || kind == "CHANLIST") {
            // A LIST shows its stored limit as its display choice.
            QString shown = v;
            // Equal counts mean that the display choices pair up with the limits, so the stored
            // limit can be shown as its choice. Otherwise the stored value is shown as it is.
            if (kind == "LIST" && obj_->DisplayChoices(keys_[k - 1]) == obj_->Limits(keys_[k - 1]))
                shown = QString::fromStdString(
                    obj_->DisplayChoiceFromLimits(keys_[k - 1], v.toStdString()));
            item = prp->AddItem(caption, ItemKind::List, shown);
        } else if (kind == "ORDEREDLIST") {
            item = prp->AddItem(caption, ItemKind::Button, "");
        } else if (kind == "ICHANLIST") {
            if (obj_->size(keys_[k - 1]) > 0) {
                // Kept in a member because OnFillChoices builds the choices of CHANLIST rows from
                // it.
                inputChannels_ = std::make_shared<objects::keloCollection>();
                inputChannels_->Init(obj_, keys_[k - 1]);
                for (const auto& channel : inputChannels_->members())
                    item = prp->AddItem(QString::fromStdString(text(channel->value("ChanName"))),
                                        ItemKind::Text,
                                        QString::fromStdString(text(channel->value("FileName"))));
            }
        } else if (kind == "BOOL") {
            item = prp->AddItem(caption, ItemKind::Boolean,
                                vb::CBool(values_[k - 1]) ? "True" : "False");
        } else if (kind == "GROUP") {
            item = prp->AddItem(caption, ItemKind::Group, "");
            QFont bold = prp->font();
            bold.setBold(true);
            prp->setItemFont(item, bold);
            // A nonzero value means open. OnGroupOpened and OnGroupClosed store 1 and 0, so the
            // state survives a rebuild.
            prp->setOpen(item, !values_[k - 1].isEmpty() && vb::CDbl(values_[k - 1]) != 0);
        } else if (kind == "RESULT" || kind == "TABLERESULT" || kind == "QUFRESULT") {
            item = prp->AddItem(caption, ItemKind::Button, "");
            prp->setColour(item, QColor(0, 255, 255));
        } else if (kind == "PLOT") {
            item = prp->AddItem(caption, ItemKind::Button, "PLOT");
            prp->setColour(item, QColor(255, 255, 0));
        } else if (kind == "FILE") {
            // Only the short name is shown; values_ keeps the full path.
            item = prp->AddItem(caption, ItemKind::Button,
                                QString::fromStdString(FileNameOnly(v.toStdString())));
        } else if (kind == "COLOR") {
            item = prp->AddItem(caption, ItemKind::Colour, "");
            if (!values_[k - 1].isEmpty() && !v.isEmpty()) {
                // Red is in the lowest byte, then green, then blue: 255 is pure red and 65280 pure
                // green.
                int32_t c = vb::CLng(values_[k - 1]);
                prp->setColour(item, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            }
        } else if (kind == "FONT") {
            // Starts from the list's own font, which remains in use if the stored text has too few
            // parts.
            QFont font = prp->font();
            FontFromText(font, v.toStdString());
            item = prp->AddItem(caption, ItemKind::Font, font.family());
            prp->setItemFont(item, font);
        }
        // The tag is the only link from the row back to its key.
        if (item >= 0)
            prp->setTag(item, QString::number(k));
    }
    prp->setRedraw(true);
}

// Splits at the bars into fontParts_, 200 parts at most. The added bar closes the last part, so
// "a|b" becomes "a|b|" and gives "a" and "b". An empty part in the middle is kept, but one at the
// end is dropped, and an empty text gives no parts.
void PropObject::FillList(const std::string& s) {
    fontParts_.clear();
    std::string rest = s + "|";
    while (rest.size() > 1 && fontParts_.size() < 200) {
        std::size_t bar = rest.find('|');
        fontParts_.push_back(rest.substr(0, bar));
        rest.erase(0, bar + 1);
    }
}

// Expects family, size, bold, italic, underline and strikeout in that order, and leaves the font
// alone if there are fewer than six parts. "Serif|9.75|True|False|False|False" gives a bold Serif
// of 10 points, as the size is rounded. Flags count as set only when spelled exactly "True".
void PropObject::FontFromText(QFont& font, const std::string& text) {
    FillList(text);
    if (fontParts_.size() <= 5)
        return;
    font.setFamily(QString::fromStdString(fontParts_[0]));
    font.setPointSize(int(std::lround(vb::Val(fontParts_[1]))));
    auto flag = [this](int i) { return fontParts_[i] == "True"; };
    font.setBold(flag(2));
    font.setItalic(flag(3));
    font.setUnderline(flag(4));
    font.setStrikeOut(flag(5));
}

// Returns 0 for a row that doesn't exist or has no valid tag. Keys start at 1, so callers can take
// 0 as "no property".
int32_t PropObject::keyIndex(int item) const {
    if (item < 0 || item >= prp->count())
        return 0;
    bool ok = false;
    int32_t k = prp->tag(item).toInt(&ok);
    return ok && k >= 1 && k <= NumKeys() ? k : 0;
}

// Besides filling the list, this leaves the texts and their stored values in choiceTexts_ and
// choiceValues_, where Commit looks up the picked text. All rows share these two vectors, so they
// describe the row that was filled last.
void PropObject::OnFillChoices(int item, QStringList& list) {
    int32_t k = keyIndex(item);
    if (k == 0)
        return;
    choiceTexts_.clear();
    choiceValues_.clear();
    const std::string& key = keys_[k - 1];
    if (type(k) == "LIST") {
        int32_t c = std::min(obj_->Limits(key), 200);
        // Display choices are offered only if there is one for each limit; otherwise the limits
        // themselves are.
        bool byChoice = c == obj_->DisplayChoices(key);
        for (int32_t i = 1; i <= c; ++i) {
            choiceTexts_.push_back(byChoice ? obj_->DisplayChoice(key, i) : obj_->Limit(key, i));
            choiceValues_.push_back(obj_->Limit(key, i));
        }
    } else if (type(k) == "CHANLIST") {
        if (!inputChannels_)
            return;
        for (const auto& channel : inputChannels_->members()) {
            std::string entry =
                text(channel->value("ChanName")) + " - " + text(channel->value("FileName"));
            choiceTexts_.push_back(entry);
            choiceValues_.push_back(entry);
            if (choiceTexts_.size() >= 200)
                break;
        }
    } else {
        return;
    }
    list.clear();
    for (const std::string& t : choiceTexts_)
        list << QString::fromStdString(t);
}

void PropObject::OnSelectItem(int item) {
    int32_t k = keyIndex(item);
    if (k == 0)
        return;
    bool group = type(k) == "GROUP";
    if (frm.Header)
        frm.Header->setText(group ? QString() : QString::fromStdString(labels_[k - 1]));
    if (frm.Description)
        frm.Description->setText(group ? QString() : QString::fromStdString(descriptions_[k - 1]));
}

// Updates values_ as well as the object, so that a later BuildSheet finds the group open.
void PropObject::OnGroupOpened(int item) {
    if (int32_t k = keyIndex(item)) {
        values_[k - 1] = vb::Variant(int32_t(1));
        write(k, values_[k - 1]);
    }
}

void PropObject::OnGroupClosed(int item) {
    if (int32_t k = keyIndex(item)) {
        values_[k - 1] = vb::Variant(int32_t(0));
        write(k, values_[k - 1]);
    }
}

void PropObject::OnValueChanged(int item, const QString& t) {
    int32_t k = keyIndex(item);
    if (k == 0)
        return;
    Commit(k, t.toStdString());
    // The owner is refreshed only for the user's own edits, not while ApplyChange is pushing a
    // value in. The value is already committed at this point, so an exception from the refresh is
    // dropped without losing the edit.
    if (!ExternalChange && OwnerFrm) {
        try {
            OwnerFrm->UpdateControls();
        } catch (const std::exception&) {
        }
    }
}

// Passes -1 as the index to set a property as a whole, where EditOrderedList passes an element's
// index.
void PropObject::write(int32_t k, const vb::Variant& value) {
    obj_->setValue(keys_[k - 1], -1, value);
}

// Turns the text shown in a row into the value its type stores, keeps it in values_ and writes it
// to the object. For LIST and CHANLIST, OnFillChoices must have run for the same row first, and a
// text that is not among the choices changes nothing.
void PropObject::Commit(int32_t k, const std::string& t) {
    const std::string& kind = type(k);
    if (kind == "LIST" || kind == "CHANLIST") {
        for (std::size_t i = 0; i < choiceTexts_.size(); ++i) {
            if (choiceTexts_[i] != t)
                continue;
            // A LIST stores the limit that belongs to the text, a CHANLIST the position counted
            // from 0, so picking the third channel stores 2.
            values_[k - 1] =
                kind == "LIST" ? vb::Variant(choiceValues_[i]) : vb::Variant(int16_t(i));
            write(k, values_[k - 1]);
            return;
        }
        return;
    }
    if (kind == "FONT" || kind == "COLOR") {
        // The picker's choice: a colour number, or the family of the item's
        // font, written as the whole font text.
        if (kind == "COLOR") {
            values_[k - 1] = vb::Variant(int32_t(vb::Val(t)));
        } else {
            // Starts from the stored description, so whatever the picked font doesn't supply is
            // kept.
            shell::FontDescription font = shell::ParseFontDescription(text(values_[k - 1]));
            int item = -1;
            for (int i = 0; i < prp->count(); ++i)
                if (keyIndex(i) == k)
                    item = i;
            QFont f = item >= 0 ? prp->itemFont(item) : QFont(QString::fromStdString(t));
            font.Name = f.family().toStdString();
            // pointSize() is -1 for a font sized in pixels; the old size then stays.
            font.Size = f.pointSize() > 0 ? f.pointSize() : font.Size;
            font.Bold = f.bold();
            font.Italic = f.italic();
            font.Underline = f.underline();
            font.Strikethru = f.strikeOut();
            values_[k - 1] = vb::Variant(shell::FormatFontDescription(font));
        }
        write(k, values_[k - 1]);
        return;
    }
    if (kind == "BOOL" || kind == "GROUP") {
        // Only the exact text "True" switches it on. values_ keeps 1 or 0, while the object is
        // given a boolean.
        bool on = t == "True";
        values_[k - 1] = vb::Variant(int32_t(on ? 1 : 0));
        write(k, vb::Variant(on));
        return;
    }
    values_[k - 1] = vb::Variant(t);
    try {
        write(k, vb::Variant(t));
    } catch (const vb::Error&) {
        // A text the property cannot take is not written; the item keeps it.
    }
}

// Sets a property by name from outside, both in its row and in the object. A name that is not on
// the sheet is ignored.
void PropObject::ApplyChange(const std::string& name, const std::string& value) {
    for (int32_t k = 1; k <= NumKeys(); ++k) {
        if (keys_[k - 1] != name)
            continue;
        // Raised before the rows change, so an OnValueChanged call made meanwhile won't refresh
        // the owner.
        ExternalChange = true;
        for (int i = 0; i < prp->count(); ++i)
            if (keyIndex(i) == k)
                prp->setValue(i, QString::fromStdString(value));
        if (type(k) == "LIST") {
            // The pushed text is a display choice: its entries decide the limit.
            QStringList entries;
            // Run only for its effect on the shared choice vectors; the entries are not used.
            // Without it Commit would search the choices of whichever row was filled before.
            for (int i = 0; i < prp->count(); ++i)
                if (keyIndex(i) == k)
                    OnFillChoices(i, entries);
        }
        Commit(k, value);
        ExternalChange = false;
    }
}

// Blanks only what the rows show; values_ and the object keep their results.
void PropObject::ClearResultValues() {
    for (int i = 0; i < prp->count(); ++i) {
        int32_t k = keyIndex(i);
        if (k && (type(k) == "RESULT" || type(k) == "TABLERESULT"))
            prp->setValue(i, "");
    }
}

// Handles a press on a row's button. What is left in shown goes back to the list through the
// reference, so each branch sets it to suit the outcome.
void PropObject::OnItemButton(int item, QString& shown) {
    int32_t k = keyIndex(item);
    if (k == 0)
        return;
    ClearResultValues();
    const std::string& kind = type(k);
    const std::string& key = keys_[k - 1];
    if (kind == "ORDEREDLIST") {
        EditOrderedList(k);
        shown.clear();
    } else if (kind == "FILE") {
        std::string filter = obj_->SubProperty(key, "FileFilter");
        std::string path = ui().ChooseOpenFile(labels_[k - 1], filter, "");
        // A cancelled dialog keeps the file the parameter had.
        if (path.empty()) {
            shown = QString::fromStdString(FileNameOnly(text(values_[k - 1])));
            return;
        }
        values_[k - 1] = vb::Variant(path);
        shown = QString::fromStdString(FileNameOnly(path));
        write(k, values_[k - 1]);
    } else if (kind == "RESULT" || kind == "QUFRESULT") {
        // The result is requested and the output file named before the engine runs, and the
        // property is read back afterwards. If the run fails, values_ keeps its former value,
        // which is then shown, and no result file is reported.
        obj_->setValue(key, -1, vb::Variant("True"));
        resultFile_ = shell::NextFreeOutputName(host().outputFilesDir, objectTypeName_);
        obj_->setValue("Output", -1, vb::Variant(resultFile_));
        if (obj_->CallSub("keloObjectRunEngine")) {
            values_[k - 1] = obj_->value(key);
            if (host().addResultFile)
                host().addResultFile(resultFile_);
        }
        shown = QString::fromStdString(text(values_[k - 1]));
    } else if (kind == "TABLERESULT") {
        obj_->CallSub("keloObjectRunEngine");
        shown.clear();
    }
}

// Edits the list through the dialog, in the order it needs: reset, candidates, current elements,
// start, show.
void PropObject::EditOrderedList(int32_t k) {
    const std::string& key = keys_[k - 1];
    frmOrderedList dialog;
    dialog.ResetOrderedList();
    int32_t candidates = obj_->DisplayChoices(key);
    for (int32_t i = 1; i <= candidates; ++i)
        dialog.AddCandidate(obj_->DisplayChoice(key, i));
    int32_t size = std::max(obj_->size(key), 0);
    for (int32_t i = 0; i < size; ++i)
        dialog.AddChoice(text(obj_->StrValue(key, i)));
    dialog.StartOrderedList();
    dialog.ShowModal();
    if (!dialog.OKSelected)
        return;
    // Reached only after OK, so cancelling leaves the object untouched. Clearing first keeps old
    // elements from outliving a shorter list: going from five to three would otherwise leave
    // elements 3 and 4.
    obj_->Clear(key);
    // Choices count from 1 and elements from 0, so choice 1 goes to element 0.
    for (int32_t i = 1; i <= dialog.NumChoices; ++i)
        obj_->setValue(key, i - 1, vb::Variant(dialog.GetChoice(i)));
}

} // namespace controls
