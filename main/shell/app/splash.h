// Splash1: the start-up window shown while the program loads.
#pragma once

#include <QSplashScreen>

namespace shell::ui {

QSplashScreen* makeSplash();

} // namespace shell::ui
