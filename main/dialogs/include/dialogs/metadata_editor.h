// frmEditMetadata, "Edit Metadata": the metadata of the selected channels.
// It shows the first channel's values; each row the user edits is marked,
// and OK writes the marked rows to every selected channel.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>

#include "objects/channels_collection.h"
#include "services/ui_services.h"

namespace dialogs {

// The leading number of a text: "." decimal point, optional exponent after
// E or D, blanks skipped; nullopt when the text has no leading number or it
// is out of range.
std::optional<double> ParseNumber(const std::string& text);

class frmEditMetadata : public QDialog, public shell::ModalDialog {
    Q_OBJECT
  public:
    frmEditMetadata(objects::ChannelsCollection& selected, shell::UiServices& ui,
                    QWidget* parent = nullptr);

    void FillMetadataList();
    // Makes a row (0-based) current, as a click on it does.
    void chooseRow(int row);
    // The user's typing into the edit box (every key, Delete included).
    void typeValue(const std::string& text);
    void toggleMultiLine();
    // "Add Keyword": a new "Key" row named in place; rename gives its name.
    void AddKeywordRow();
    void renameCurrent(const std::string& name);
    // OK: false (and nothing written) when a user limit is not a number.
    bool PressOK();
    // Writes the marked rows to the selected channels; true when a row was written.
    bool SaveMetadata();

    int rowCount() const { return Options->topLevelItemCount(); }
    std::string rowText(int row) const;
    std::string rowKey(int row) const;
    bool rowMarked(int row) const;

    QTreeWidget* Options;
    QLabel* EditLabel;
    QLineEdit* EditBox;
    QPlainTextEdit* MultiBox;
    QPushButton *Lines, *AddKeyword, *OKButton, *CancelButton, *HelpButton;
    bool MultiLineMode = false;

    // Runs after a write (the channel list rebuilds its first tab).
    std::function<void()> channelsChanged;

    std::string dialogName() const override { return "frmEditMetadata"; }
    void runModal() override { exec(); }
    void cancelModal() override { reject(); }

  private:
    void AddMetadataRow(const std::string& name, const std::string& value,
                        const std::string& group);
    bool WriteChannelMetadata(objects::Channel& channel);
    void layoutMode();
    QTreeWidgetItem* current() const { return Options->currentItem(); }
    void setMark(QTreeWidgetItem* item);

    objects::ChannelsCollection& selected_;
    shell::UiServices& ui_;
    int rowCounter_ = 0;
    bool filling_ = false;
};

} // namespace dialogs
