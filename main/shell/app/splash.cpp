#include "splash.h"

#include <QPainter>
#include <QPixmap>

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
    p.setFont(QFont("Liberation Sans", 9));
    p.drawText(QRect(0, 215, 470, 30), Qt::AlignRight | Qt::AlignVCenter,
               "Kavro  -  version " + QString(TAZMERO_VERSION));
    p.end();
    return new QSplashScreen(picture);
}

} // namespace shell::ui
