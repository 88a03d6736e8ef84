/*
 * Paints the start-up picture in memory and wraps it in a splash screen that shows the program
 * version along its bottom edge.
 */
#include "splash.h"

#include <QPainter>
#include <QPixmap>

#include "shell/feature_visibility.h"

namespace shell::ui {

QSplashScreen* makeSplash() {
    QPixmap picture(480, 260);
    picture.fill(QColor(24, 52, 88));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont title("Liberation Sans", 36, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 60, 480, 70), Qt::AlignCenter, "Tazmero");
    p.setFont(QFont("Liberation Sans", 11));
    p.drawText(QRect(0, 130, 480, 30), Qt::AlignCenter, "Data analysis for test engineers");
    // Painting has to end before the pixmap is handed on, since a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    auto* splash = new QSplashScreen(picture);
    splash->setFont(QFont("Liberation Sans", 9));
    // The version as the title bar and the About box give it.
    splash->showMessage(QString::fromStdString("Kavro  -  " + shell::ProgramVersion()),
                        Qt::AlignRight | Qt::AlignBottom, Qt::white);
    return splash;
}

} // namespace shell::ui
