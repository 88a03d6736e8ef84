// The data lamp, drawn offscreen: one flash is green for one 100 ms tick,
// then white with the timer stopped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include "data_lamp.h"
#include "main_window.h"

namespace {

using shell::ui::DataLamp;

QColor drawn(DataLamp& lamp) {
    QImage image = lamp.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Runs events until `done` or the limit; answers the milliseconds it took.
template <class F> qint64 waitFor(F done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.elapsed();
}

TEST(DataLamp, OneFlashIsGreenForOneTickThenWhite) {
    DataLamp lamp;
    lamp.resize(9, 9);
    EXPECT_EQ(drawn(lamp), QColor(Qt::white));

    lamp.TweakLED();
    EXPECT_EQ(drawn(lamp), QColor(0, 255, 0));
    EXPECT_TRUE(lamp.timer().isActive());
    EXPECT_EQ(lamp.timer().interval(), 100);

    qint64 took = waitFor([&] { return lamp.colour() == QColor(Qt::white); }, 2000);
    EXPECT_GE(took, 90);
    EXPECT_EQ(drawn(lamp), QColor(Qt::white));
    EXPECT_FALSE(lamp.timer().isActive());
    // No second tick turns it green again.
    waitFor([] { return false; }, 250);
    EXPECT_EQ(lamp.colour(), QColor(Qt::white));
}

TEST(DataLamp, TheMainWindowFlashesTheLampInItsStatusStrip) {
    shell::ui::MainWindow window;
    auto* lamp = window.statusStrip()->dataLamp();
    window.TweakLED();
    EXPECT_EQ(lamp->colour(), QColor(0, 255, 0));
    waitFor([&] { return !lamp->timer().isActive(); }, 2000);
    EXPECT_EQ(lamp->colour(), QColor(Qt::white));
}

} // namespace
