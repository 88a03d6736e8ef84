#include "displays/plain_text.h"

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
    if (inFront) {
        box.setWindowModality(Qt::WindowModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // Over the middle of the window it belongs to, once it has its size.
        const QPointer<QWidget> over(parent);
        QTimer::singleShot(0, &box, [&box, over] {
            if (over && over->isVisible())
                box.move(over->frameGeometry().center() - box.rect().center());
        });
    }
    return QMessageBox::StandardButton(box.exec());
}

} // namespace displays
