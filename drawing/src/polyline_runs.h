// Tests watch the pieces a polyline is drawn in through this hook.
#pragma once

#include <QPoint>

namespace tormex {
// Called with every polyline piece drawn; null when nobody watches.
extern void (*polylineObserver)(const QPoint* points, int count);
} // namespace tormex
