// Labels, tool tips and message boxes that show their text as it is, as the
// Windows controls do. Qt takes a text that looks like markup as rich text:
// a file name, a unit's reply or a script's string could then show itself as
// a large green success, an image, or hide the sentence around it. A window
// that builds markup on purpose sets Qt::RichText itself and escapes every
// part it quotes (QString::toHtmlEscaped).
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace displays {

QLabel* PlainLabel(QWidget* parent = nullptr);
QLabel* PlainLabel(const QString& text, QWidget* parent = nullptr);

// A tool tip that shows `text` as it is, on one line per line of the text.
QString PlainToolTip(const QString& text);

// How a box stands to the program's other windows while it waits.
enum class BoxModality {
    // Over its parent, which takes no input until it closes.
    Parent,
    // In front of its parent but modal to no window: the caller holds back
    // the input other windows must not take (a script's box, whose script's
    // stop controls still take theirs).
    InFront,
};

// Makes `box` stand as BoxModality::InFront says: modal to no window, on
// top, with no minimise button, and over the middle of `over` once it has its
// size when `centre`. A box that waits for its answer cannot be lost: one the
// window manager minimises all the same comes back at once. It takes its
// keys and clicks while the program holds back other input (the property
// "answersWhileBusy").
void PlaceInFront(QWidget& box, QWidget* over, bool centre = true);

// A modal box showing `text` as it is; the button pressed, or the escape
// button's when the box was closed without one.
QMessageBox::StandardButton
PlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                BoxModality modality = BoxModality::Parent);

} // namespace displays
