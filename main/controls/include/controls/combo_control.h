// ComboControl: a drop-down combo box whose edit part is covered by a plain
// text box. The host fills the list; the text box holds the text being
// edited, keeps its caret while the host inserts quoted tokens, and reports
// a right click so that the host can offer a menu of tokens.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <string>

#include "vbrt/variant.h"

namespace controls {

class ComboControlEvents {
  public:
    virtual ~ComboControlEvents() = default;
    virtual void ShowPopup() {}
};

class ComboControl : public QWidget, public vb::Object {
    Q_OBJECT
  public:
    explicit ComboControl(QWidget* parent = nullptr);
    std::string className() const override { return "ComboControl"; }

    ComboControlEvents* events = nullptr;

    std::string Text() const;
    void setText(const std::string& text);
    void Clear();
    void AddItem(const std::string& item);
    // Inserts the token at the caret, in double quotes.
    void InsertText(const std::string& token);

    QComboBox* Combo;
    QLineEdit* TxtBox;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace controls
