// The base of the program's generic modal dialogs: shown through the UI
// services, so tests and quiet runs answer them instead of a user.
#pragma once

#include <QDialog>

#include <string>

#include "services/ui_services.h"

namespace controls {

class ModalForm : public QDialog, public shell::ModalDialog {
    Q_OBJECT
  public:
    explicit ModalForm(std::string name, QWidget* parent = nullptr);
    std::string dialogName() const override { return name_; }
    // Shows the dialog modally and returns when it is closed.
    void ShowModal();
    // What the dialog does each time it is activated, before it shows.
    virtual void activate() {}
    void runModal() override { exec(); }
    void cancelModal() override { reject(); }
    // Sizes the window in twips.
    void resizeTwips(int width, int height);
    int twipsToPixels(int value) const;
    int pixelsToTwips(int value) const;

  private:
    std::string name_;
};

} // namespace controls
