#include "displays/plain_text.h"

#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace displays {

QLabel* PlainLabel(QWidget* parent) {
    return PlainLabel(QString(), parent);
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString PlainToolTip(const QString& text) {
    // A tool tip has no format of its own: one that might be read as markup
    // goes as the markup of its plain text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

QMessageBox::StandardButton PlainMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            BoxModality modality) {
    const bool inFront = modality == BoxModality::InFront;
    // A parent would make the box modal to it (Qt follows the parent's
    // chain), also the one a window manager gives a dialog.
    QMessageBox box(icon, title, QString(), buttons, inFront ? nullptr : parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (inFront)
        PlaceInFront(box, parent);
    return QMessageBox::StandardButton(box.exec());
}

namespace {

// Brings its window back whenever it is minimised.
class KeepShown : public QObject {
  public:
    explicit KeepShown(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::WindowStateChange &&
            window_.windowState().testFlag(Qt::WindowMinimized))
            // Once the window manager is done with the change.
            QTimer::singleShot(0, this, [this] {
                window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
                window_.show();
                window_.raise();
                window_.activateWindow();
            });
        return false;
    }

  private:
    QWidget& window_;
};

} // namespace

void PlaceInFront(QWidget& box, QWidget* over, bool centre) {
    box.setWindowModality(Qt::WindowModal);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The program's filter of input while a script waits lets it through.
    box.setProperty("answersWhileBusy", true);
    new KeepShown(box);
    if (!centre)
        return;
    // Over the middle of the window it belongs to, once it has its size.
    const QPointer<QWidget> owner(over);
    QTimer::singleShot(0, &box, [&box, owner] {
        if (owner && owner->isVisible())
            box.move(owner->frameGeometry().center() - box.rect().center());
    });
}

} // namespace displays
