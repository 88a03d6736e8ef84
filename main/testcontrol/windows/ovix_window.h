// The Ovix driver's control panel: one button per operation and a feedback
// box. Closing it by the user only hides it; showing it tells the server to
// show its own window ("SHOW"), leaving it "HIDE".
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "testcontrol/ovix_driver_windows.h"

class QPlainTextEdit;
class QPushButton;

namespace testcontrol {

class OvixWindow : public QWidget {
  public:
    OvixWindow(OvixNodeDriver& driver, QWidget* parent = nullptr);

    QPushButton* button(const QString& caption) const;
    QPlainTextEdit* feedback() const { return feedback_; }
    // Shows the driver's feedback text.
    void refresh();
    // Hides for good (the node's teardown); "HIDE" goes to the server.
    void unload();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void add(const QString& caption, int left, int top, std::function<void()> action);

    OvixNodeDriver& driver_;
    QPlainTextEdit* feedback_;
    std::map<QString, QPushButton*> buttons_;
};

// Shows each Ovix node's window on demand and drops it with the node.
class OvixWindows : public OvixDriverWindows {
  public:
    explicit OvixWindows(QWidget* parent = nullptr) : parent_(parent) {}
    void Show(OvixNodeDriver& driver) override;
    void Unload(OvixNodeDriver& driver) override;
    OvixWindow* window(OvixNodeDriver& driver) const;

  private:
    QWidget* parent_;
    std::map<OvixNodeDriver*, std::unique_ptr<OvixWindow>> windows_;
};

} // namespace testcontrol
